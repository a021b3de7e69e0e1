// Manual packet edits: one packet marked keep or drop, given new bytes (optionally with its checksums
// repaired), reset to its rule-edited bytes, or searched and replaced within. The edits live in their own
// tables of the index and take effect through the rebuild, which applies them after every rule, so a manual
// edit has the last word on its packet.
//
// Sections: Results · Connection-level writes and queries · Operations.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/result.hpp"

namespace pcap {

// [SECTION] Results

struct PacketBytesOutcome {
  std::uint64_t packet_number = 0;
  std::uint64_t byte_len = 0;          // the packet's byte count after the edit
  bool has_manual_byte_edits = false;  // the packet still has an override or payload row
  friend bool operator==(const PacketBytesOutcome&, const PacketBytesOutcome&) = default;
};

struct PacketReplaceOutcome {
  bool replaced = false;              // at least one occurrence was replaced
  std::uint64_t replacements = 0;     // occurrences replaced
  std::uint64_t checksum_repairs = 0; // from the kernel's outcome
  friend bool operator==(const PacketReplaceOutcome&, const PacketReplaceOutcome&) = default;
};

// [SECTION] Connection-level writes and queries
// On the caller's connection, inside the caller's transaction; none of them rebuilds.

// Whether the packet has a byte override or a manual payload row. Fails with SQLite's text.
Result<bool> packet_has_manual_byte_edits(SqliteConnection& conn, std::uint64_t packet_number);

// Sets the packet's manual mark, creating its manual_packet_edits row or replacing only the mark of an existing
// one (its order and timestamps stay). Does not check that the packet exists. Fails with SQLite's text.
Result<void> upsert_manual_mark(SqliteConnection& conn, std::uint64_t packet_number, PacketMark mark);

// Makes `bytes` the packet's whole manual payload (raw_byte_edited 1) and removes its byte overrides, so the
// packet has exactly one payload row and no override row afterwards. Fails with SQLite's text.
Result<void> store_manual_payload(SqliteConnection& conn, std::uint64_t packet_number,
                                  std::span<const std::uint8_t> bytes);

// [SECTION] Operations
// Each opens its own connection to the capture's index, makes its change and one rebuild in one transaction,
// commits and closes. Any failure rolls everything back: the manual tables and the effective capture stay as
// they were. A packet that is not in the index fails with "packet {} not found" and nothing is stored.

// Marks one packet keep or drop; the mark wins over every rule's mark.
Result<void> set_packet_mark(const IndexedCapture& capture, std::uint64_t packet_number, PacketMark mark);

// Makes the packet's effective bytes exactly the bytes of `hex` (read by parse_hex_payload before the index is
// opened, whose three messages are this operation's errors), with the IPv4 header and TCP/UDP checksums
// computed anew first when `repair_checksums` is set. A packet with a manual payload, and bytes of a length
// other than the packet's captured length or its current effective length, are stored as a manual payload;
// otherwise one byte override per byte that differs from the current effective bytes (none when equal, and
// the rebuild still runs). Returns the packet number, the number of bytes and whether the packet has manual
// byte edits after the rebuild.
Result<PacketBytesOutcome> save_packet_bytes(const IndexedCapture& capture, std::uint64_t packet_number,
                                             std::string_view hex, bool repair_checksums);

// Removes the packet's byte overrides and manual payload, so the rules reach its bytes again; its manual
// mark, order and timestamps stay. Succeeds for a packet without byte edits. Returns the packet number, its
// captured length and false.
Result<PacketBytesOutcome> reset_packet_bytes(const IndexedCapture& capture, std::uint64_t packet_number);

// Replaces every occurrence of the find bytes in the packet's transport payload (hex texts read by
// parse_hex_payload before the index is opened, a blank hex replacement meaning deletion; else the texts'
// UTF-8 bytes as typed) and stores the result as the packet's manual payload. An empty find text, or a pattern
// that does not occur, writes nothing, runs no rebuild and returns `replaced` false. The kernel's failures, and
// a packet whose payload cannot be located (its "rewrite.replace-outside-payload" warning), fail as invalid
// input with the kernel's message.
Result<PacketReplaceOutcome> replace_in_packet(const IndexedCapture& capture, std::uint64_t packet_number, bool is_hex,
                                               std::string_view find, std::string_view replacement,
                                               bool case_sensitive, bool repair_checksums);

}  // namespace pcap
