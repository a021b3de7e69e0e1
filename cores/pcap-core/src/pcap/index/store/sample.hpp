// The packet sample of the AI brief and the review report: the first rows of the effective stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pcap/index/store/effective_stream.hpp"

namespace pcap {

// One row of a packet sample.
struct SamplePacketRow {
  std::int64_t packet_number = 0;  // a copy carries its source's number
  std::uint32_t timestamp_sec = 0;   // effective
  std::uint32_t timestamp_usec = 0;  // effective fraction, in resolution units
  std::uint32_t captured_len = 0;    // as captured, also for an edited packet
  std::string protocol;
  std::optional<std::string> src;
  std::optional<std::string> dst;
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::string> info;
  bool duplicate = false;  // emitted as a duplicate copy
  friend bool operator==(const SamplePacketRow&, const SamplePacketRow&) = default;
};

// The sample's visitor: appends the row to rows and answers Stop once rows holds `wanted` rows.
StreamStep push_sample_row(std::vector<SamplePacketRow>& rows, std::uint64_t wanted, const ExportPacketRow& row,
                           bool duplicate);

// The first `wanted` rows of the effective stream under the filter (copies included and flagged). A wanted
// count of 0 gives an empty list without opening the index; otherwise opens the index, completes its schema
// and walks the stream until the sample is full. Fails with the open's, the schema's or the walk's error and
// then returns no rows. Reads nothing beyond the last wanted row.
Result<std::vector<SamplePacketRow>> load_packet_sample(const std::filesystem::path& index_path,
                                                        std::optional<PacketFilter> filter, std::uint64_t wanted);

}  // namespace pcap
