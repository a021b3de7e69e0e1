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
  std::uint32_t timestamp_usec = 0;  // effective fraction in microseconds, whatever the capture's resolution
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

// The fraction of a second `frac`, counted in `units_per_second`, in whole microseconds (rounded down; units
// of 0 read as 1). Every reader of a sample takes its fraction as microseconds, on every capture.
std::uint32_t fraction_to_microseconds(std::uint32_t frac, std::uint32_t units_per_second) noexcept;

// The sample's visitor: appends the row, its fraction (in `units_per_second`) put into microseconds, to rows and
// answers Stop once rows holds `wanted` rows.
StreamStep push_sample_row(std::vector<SamplePacketRow>& rows, std::uint64_t wanted, const ExportPacketRow& row,
                           bool duplicate, std::uint32_t units_per_second);

// The first `wanted` rows of the effective stream under the filter (copies included and flagged), their
// fractions in microseconds (the index's timestamp resolution read first). A wanted count of 0 gives an empty
// list without opening the index; otherwise opens the index, completes its schema and walks the stream until
// the sample is full. Fails with the open's, the schema's or the walk's error and
// then returns no rows. Reads nothing beyond the last wanted row.
Result<std::vector<SamplePacketRow>> load_packet_sample(const std::filesystem::path& index_path,
                                                        std::optional<PacketFilter> filter, std::uint64_t wanted);

}  // namespace pcap
