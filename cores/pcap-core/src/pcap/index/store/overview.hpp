// The capture overview: the capture's facts from its handle together with its analysis, three of the
// analysis' lists cut to what the interface shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/schema.hpp"

namespace pcap {

inline constexpr std::size_t kOverviewFindings = 50;
inline constexpr std::size_t kOverviewConversations = 20;
inline constexpr std::size_t kOverviewEndpoints = 20;

struct CaptureOverview {
  std::string source_text;
  std::optional<std::uint32_t> first_timestamp_sec;
  std::optional<std::uint32_t> first_timestamp_usec;
  std::optional<std::uint32_t> last_timestamp_sec;
  std::optional<std::uint32_t> last_timestamp_usec;
  std::uint64_t packet_count = 0;
  std::uint64_t bytes = 0;
  std::uint32_t link_type = 0;
  std::uint32_t timestamp_resolution = kDefaultTimestampResolution;
  CaptureAnalysis analysis;  // findings cut to 50, conversations to 20, endpoints to 20, in the analysis' order
  friend bool operator==(const CaptureOverview&, const CaptureOverview&) = default;
};

// The overview: the first nine fields copied from the handle as it stands (the index is not read for them)
// and analyze_capture on a connection of its own to capture.index_path (closed on every path). Fails with the
// open's or the analysis' error; no partial overview. Reads only.
Result<CaptureOverview> load_capture_overview(const IndexedCapture& capture);

}  // namespace pcap
