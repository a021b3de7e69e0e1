// The packets of a replay: effective bytes and timestamps in edit order, without dropped packets or copies.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pcap/index/store/schema_records.hpp"
#include "pcap/model/packet_filter.hpp"

namespace pcap {

// One packet to replay.
struct ReplayPacket {
  std::int64_t packet_number = 0;
  std::uint32_t timestamp_sec = 0;
  std::uint32_t timestamp_usec = 0;  // fraction in the capture's timestamp resolution
  std::uint32_t link_type = 0;
  std::vector<std::uint8_t> bytes;   // effective bytes
  friend bool operator==(const ReplayPacket&, const ReplayPacket&) = default;
};

// The packets of a replay. Single-packet mode: that packet alone, whatever its mark, with its captured
// timestamp; "packet {} not found" when it does not exist. Otherwise the packets the filter (none: all)
// selects whose mark is keep (any mark the filter asks for is replaced), with effective timestamps, in edit
// order then packet number, at most limit (0 counts as 1). Opens its own index connection and the capture file
// once. Fails with the first SQLite or file error and then returns no packets.
Result<std::vector<ReplayPacket>> read_packets_for_replay(const IndexedCapture& capture,
                                                          const std::optional<PacketFilter>& filter, bool single_packet,
                                                          std::uint64_t packet_number, std::uint64_t limit);

}  // namespace pcap
