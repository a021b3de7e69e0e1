/*
 * Joins the facts held by the capture handle with a fresh analysis of its index. Conversations and
 * endpoints are limited while the analysis runs, whereas findings are cut afterwards.
 */
#include "pcap/index/store/overview.hpp"

#include <utility>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

Result<CaptureOverview> load_capture_overview(const IndexedCapture& capture) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  // Only the lists' heads are kept, so only they are built.
  auto analysis = analyze_capture(*conn, AnalysisListLimits{kOverviewConversations, kOverviewEndpoints});
  if (!analysis) return fail(analysis.error());
  CaptureOverview o;
  o.facts = capture.facts;
  o.analysis = std::move(*analysis);
  // The size test stops resize from padding a short list: 12 findings stay 12, 80 become 50.
  if (o.analysis.findings.size() > kOverviewFindings) o.analysis.findings.resize(kOverviewFindings);
  return o;
}

}  // namespace pcap
