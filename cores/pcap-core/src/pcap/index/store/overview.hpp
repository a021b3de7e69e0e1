// The capture overview: the capture's facts from its handle together with its analysis, three of the
// analysis' lists cut to what the interface shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pcap/index/store/analysis_records.hpp"
#include "pcap/index/store/schema_records.hpp"
#include "pcap/result.hpp"

namespace pcap {

inline constexpr std::size_t kOverviewFindings = 50;
inline constexpr std::size_t kOverviewConversations = 20;
inline constexpr std::size_t kOverviewEndpoints = 20;

struct CaptureOverview {
  CaptureFacts facts;        // the handle's, as it stood
  CaptureAnalysis analysis;  // findings cut to 50, conversations to 20, endpoints to 20, in the analysis' order
  friend bool operator==(const CaptureOverview&, const CaptureOverview&) = default;
};

// The overview: the facts copied from the handle as it stands (the index is not read for them) and
// analyze_capture on a connection of its own to capture.index_path (closed on every path). Fails with the
// open's or the analysis' error; no partial overview. Reads only.
Result<CaptureOverview> load_capture_overview(const IndexedCapture& capture);

}  // namespace pcap
