// The privacy inventory of an indexed capture: what its effective packets still expose (identifiers, names,
// hosts, printable text), which packets were not inspected completely, and how much was inspected. The walk
// reads the index and the capture file and never changes either.
//
// Sections: Rows · Per packet · Driver · JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/json/write.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/privacy/inventory/builder.hpp"
#include "pcap/capture/packet_reader.hpp"

namespace pcap {

// [SECTION] Rows

// One row of the inventory's walk (and of its duplicates statement).
struct InventoryPacketRow {
  std::uint64_t packet_number = 0;
  std::uint64_t data_offset = 0;
  std::uint64_t captured_len = 0;
  std::uint32_t link_type = 0;
  std::string protocol;
  std::optional<std::string> source;
  std::optional<std::string> destination;
  std::optional<std::vector<std::uint8_t>> edited_prefix;  // at most the byte limit of the edited payload
  bool edited = false;
  std::uint64_t effective_length = 0;  // of the edited payload when there is one, else the captured length
  std::string mark;
};

// The current row of a statement over the inventory's column list. Negative integers read as 0 (a link type
// past 32 bits as the largest value); a column of the wrong type fails with the column error.
Result<InventoryPacketRow> read_inventory_packet_row(const Statement& stmt);

// The driver's running totals.
struct InventoryCounters {
  std::uint64_t source_packets = 0;
  std::uint64_t duplicate_packets = 0;
  std::uint64_t dropped_packets = 0;
  std::uint64_t bytes_inspected = 0;
  std::uint64_t packets_prefix_truncated = 0;
  std::uint64_t effective_ordinal = 0;  // raised for every packet scanned; its value is the packet's key
};

// [SECTION] Per packet

// Scans one packet: its key from the ordinal, the source or duplicate count, the bytes to inspect (the edited
// prefix, or min(limit, captured length) bytes read at the row's offset from the scan's capture file), the
// prefix-truncated note "inspected {} of {} packet bytes", then scan_link_layer. Fails only with the read's I/O
// error ("failed to fill whole buffer" for a file shorter than the row says).
Result<void> scan_inventory_packet(const InventoryPacketRow& row, bool duplicate, PacketByteReader& capture_file,
                                   std::uint64_t byte_limit, InventoryBuilder& builder, InventoryCounters& counters);

// [SECTION] Driver

// The inventory of the capture's effective packets, walked as the effective stream (walk_effective_rows: edit
// order, through the filter when given, each duplicate right after the packet it follows; dropped rows are
// counted and skipped with their duplicates).
// The example bound is clamped to 32 and the byte limit to 256 .. 1,048,576. Opens the index and the capture
// file once each. Fails with the first index or file error and then gives no partial inventory.
Result<PrivacyInventory> scan_privacy_inventory(const IndexedCapture& capture, const std::optional<PacketFilter>& filter,
                                                std::uint64_t example_bound, std::uint64_t byte_limit);

// The inventory of a walk that scanned its packets with scan_inventory_packet: the coverage from the counters
// and the clamped bounds (scope "subset" when `subset`), then the builder's findings. Never fails.
PrivacyInventory finish_inventory_walk(InventoryBuilder&& builder, const InventoryCounters& counters,
                                       std::uint64_t bound, std::uint64_t limit, bool subset);

// The inventory of the whole effective capture, and of the part a filter selects (scope "subset").
Result<PrivacyInventory> build_privacy_inventory(const IndexedCapture& capture, std::uint64_t example_bound,
                                                 std::uint64_t byte_limit);
Result<PrivacyInventory> build_privacy_inventory_filtered(const IndexedCapture& capture,
                                                          const std::optional<PacketFilter>& filter,
                                                          std::uint64_t example_bound, std::uint64_t byte_limit);

// [SECTION] JSON

// Writes the member `key` whose value is the inventory's object ("coverage", "exposures", "unresolved"), or
// null when it is absent. Never fails.
void json_entry_privacy_inventory(json::Writer& writer, std::string_view key,
                                  const std::optional<PrivacyInventory>& inventory);
// Writes the member "examples": an array of {"packetNumber", "value"} in the examples' order.
void json_entry_inventory_examples(json::Writer& writer, std::span<const InventoryExample> examples);

}  // namespace pcap
