// Payload find and replace: the one kernel that may change a packet's length. It replaces in the transport
// payload (fixing the IP and UDP lengths through the field writer) and falls back to the whole packet, where
// only replacements as long as the find are applied: no length field can follow a change elsewhere.
//
// Sections: Bytes · Kernel · Passes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "pcap/editing/layer_layout.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// [SECTION] Bytes

struct ByteReplacement {
  std::vector<std::uint8_t> bytes;
  std::uint64_t count = 0;  // occurrences replaced
};

// Every occurrence of `find` in `haystack`, from the left and never overlapping, replaced by `replacement`
// (exactly, or under ASCII case folding); a replacement's bytes are never searched again. The find must not be
// empty (an empty find gives a copy and count 0). Reserves the input's length once; never fails.
ByteReplacement replace_all_bytes(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> find,
                                  std::span<const std::uint8_t> replacement, bool case_sensitive);

// [SECTION] Kernel

inline constexpr std::string_view kRewriteReplaceOutsidePayload = "rewrite.replace-outside-payload";

struct PayloadReplaceResult {
  std::vector<std::uint8_t> bytes;
  std::uint64_t count = 0;
  PacketRewriteOutcome outcome;
};

// Replaces in the packet's transport payload when it holds the find (lengths rewritten, bytes_changed the
// larger of the old and new payload length, checksums repaired when asked); otherwise in the whole packet:
// with a replacement as long as the find, bytes_changed is occurrences x the length and, when asked,
// repair_checksums_in_packet's repairs are counted; with another length the packet comes back unchanged with
// the warning "rewrite.replace-outside-payload". An empty find changes nothing. Fails only with the two size
// texts of the field writer.
Result<PayloadReplaceResult> replace_payload_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                       std::vector<std::uint8_t> bytes,
                                                       std::span<const std::uint8_t> find,
                                                       std::span<const std::uint8_t> replacement, bool case_sensitive,
                                                       bool repair_checksums);

// [SECTION] Passes

// Runs the kernel (repair on) over every packet the filter selects, dropped ones included, in ascending packet
// number, and stores each changed packet with store_edited_packet. Runs on the caller's connection inside its
// transaction; the first error of the target query, a packet read, the kernel (as an invalid-input error) or a
// store ends the pass, leaving the packets stored so far to the caller's rollback.
Result<void> apply_payload_replace(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                   const PacketFilter& filter, std::span<const std::uint8_t> find,
                                   std::span<const std::uint8_t> replacement, bool case_sensitive);

// The dry run of apply_payload_replace: matchingPackets the number of targets, each outcome merged with
// add_packet_outcome, an empty summary. Writes nothing; fails as the apply pass.
Result<PcapRulePreview> preview_payload_replace(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                                const PacketFilter& filter, std::span<const std::uint8_t> find,
                                                std::span<const std::uint8_t> replacement, bool case_sensitive);

}  // namespace pcap
