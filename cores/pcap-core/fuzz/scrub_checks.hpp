// The checks every scrubber fuzz target makes on one kernel run over a frame whose payload is the fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pcap/model/rule_preview.hpp"

namespace pcapfuzz {

// Where the payload and the transport checksum field of a built frame lie.
struct FrameShape {
  std::size_t payload_offset = 0;
  std::size_t payload_len = 0;
  std::size_t checksum_offset = 0;  // the 2-byte transport checksum field
};

// Traps unless the length is kept, nothing outside the payload differs but the checksum field, `changed` holds
// exactly when bytes_changed is above 0, and bytes_changed equals (exact) or is at least (not exact) the number
// of payload bytes that differ.
inline void check_scrub(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                        const FrameShape& shape, const pcap::PacketRewriteOutcome& outcome, bool exact) {
  if (before.size() != after.size()) __builtin_trap();
  std::uint64_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const bool in_payload = i >= shape.payload_offset && i < shape.payload_offset + shape.payload_len;
    const bool in_checksum = i == shape.checksum_offset || i == shape.checksum_offset + 1;
    if (in_payload) {
      ++differing;
    } else if (!in_checksum) {
      __builtin_trap();
    }
  }
  if (outcome.changed != (outcome.bytes_changed > 0)) __builtin_trap();
  if (exact ? outcome.bytes_changed != differing : outcome.bytes_changed < differing) __builtin_trap();
  if (!outcome.warnings.empty()) __builtin_trap();
}

// Frames cannot carry more than an IPv4 packet holds: longer inputs are cut there.
inline constexpr std::size_t kMaxFuzzPayload = 60000;

}  // namespace pcapfuzz
