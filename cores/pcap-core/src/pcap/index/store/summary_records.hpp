// The capture summary's records (the protocol counts, the summary, the timeline span), without the SQLite
// reads that make them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pcap/index/store/schema_records.hpp"

namespace pcap {

struct ProtocolCount {
  std::string protocol;
  std::int64_t packets = 0;  // rows with that protocol
  std::int64_t dropped = 0;  // of these, rows marked exactly "drop"
  friend bool operator==(const ProtocolCount&, const ProtocolCount&) = default;
};

struct CaptureSummary {
  std::optional<double> time_scale;  // effective / captured duration, when the captured one is above 0 and they differ
  std::vector<ProtocolCount> top_protocols;  // at most ten, most packets first, ties by SQLite's text order
  std::int64_t total_packets = 0;
  std::int64_t kept_packets = 0;  // total - dropped, floored at 0
  std::int64_t dropped_packets = 0;  // mark exactly "drop" (case-sensitive)
  std::int64_t payload_edited_packets = 0;
  std::int64_t reordered_packets = 0;  // edit_order != packet_number
  double captured_duration_seconds = 0;
  double effective_duration_seconds = 0;
  std::uint32_t timestamp_resolution = kDefaultTimestampResolution;
  friend bool operator==(const CaptureSummary&, const CaptureSummary&) = default;
};

struct TimelineSpan {
  double duration_seconds = 0;
  double start_seconds = 0;  // the lowest-numbered packet's effective timestamp
  double bucket_width_seconds = 1.0;
  std::uint64_t bucket_count = 48;
  friend bool operator==(const TimelineSpan&, const TimelineSpan&) = default;
};

}  // namespace pcap
