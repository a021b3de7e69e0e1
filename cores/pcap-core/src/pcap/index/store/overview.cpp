#include "pcap/index/store/overview.hpp"

#include <utility>

namespace pcap {

Result<CaptureOverview> load_capture_overview(const IndexedCapture& capture) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  auto analysis = analyze_capture(*conn);
  if (!analysis) return fail(analysis.error());
  CaptureOverview o;
  o.facts = capture.facts;
  o.analysis = std::move(*analysis);
  if (o.analysis.findings.size() > kOverviewFindings) o.analysis.findings.resize(kOverviewFindings);
  if (o.analysis.conversations.size() > kOverviewConversations) o.analysis.conversations.resize(kOverviewConversations);
  if (o.analysis.endpoints.size() > kOverviewEndpoints) o.analysis.endpoints.resize(kOverviewEndpoints);
  return o;
}

}  // namespace pcap
