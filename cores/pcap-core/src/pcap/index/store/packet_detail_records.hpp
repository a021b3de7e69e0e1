// The packet detail's records: one packet's stored row and what the inspector shows for it, without the
// query that loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pcap/editing/checksums.hpp"
#include "pcap/index/store/decode.hpp"
#include "pcap/index/store/packet_list_records.hpp"

namespace pcap {

// One packet's stored row as the detail query reads it: the packet-table fields (with `length` holding the
// stored captured_len) and four of its own.
struct PacketDetailRow {
  PacketListRow row;
  std::int64_t record_offset = 0;
  std::int64_t data_offset = 0;
  std::optional<std::vector<std::uint8_t>> edited_payload;
  std::uint32_t link_type = 0;
  friend bool operator==(const PacketDetailRow&, const PacketDetailRow&) = default;
};

// What the inspector shows for one packet. Owns all its bytes and lists.
struct PacketDetail {
  PacketListRow row;  // `length` holds the number of effective bytes
  std::int64_t record_offset = 0;
  std::int64_t data_offset = 0;
  std::vector<std::uint8_t> captured_bytes;   // read from the capture file
  std::vector<std::uint8_t> effective_bytes;  // the edited payload, else a copy of the captured bytes
  std::vector<std::size_t> changed_offsets;   // ascending positions where the two differ (or one has no byte)
  PacketChecksumStatus captured_checksums;
  PacketChecksumStatus effective_checksums;
  DecodedLayers layers;  // of the effective bytes
  friend bool operator==(const PacketDetail&, const PacketDetail&) = default;
};

}  // namespace pcap
