#include "pcap/index/store/overview.hpp"

#include <utility>

namespace pcap {

Result<CaptureOverview> load_capture_overview(const IndexedCapture& capture) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  auto analysis = analyze_capture(*conn);
  if (!analysis) return fail(analysis.error());
  CaptureOverview o;
  o.source_text = capture.source_text;
  o.first_timestamp_sec = capture.first_timestamp_sec;
  o.first_timestamp_usec = capture.first_timestamp_usec;
  o.last_timestamp_sec = capture.last_timestamp_sec;
  o.last_timestamp_usec = capture.last_timestamp_usec;
  o.packet_count = capture.packet_count;
  o.bytes = capture.bytes;
  o.link_type = capture.link_type;
  o.timestamp_resolution = capture.timestamp_resolution;
  o.analysis = std::move(*analysis);
  if (o.analysis.findings.size() > kOverviewFindings) o.analysis.findings.resize(kOverviewFindings);
  if (o.analysis.conversations.size() > kOverviewConversations) o.analysis.conversations.resize(kOverviewConversations);
  if (o.analysis.endpoints.size() > kOverviewEndpoints) o.analysis.endpoints.resize(kOverviewEndpoints);
  return o;
}

}  // namespace pcap
