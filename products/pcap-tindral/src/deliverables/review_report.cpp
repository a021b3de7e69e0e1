// The review report: gathering, composing, rendering and writing.
#include "deliverables/review_report.hpp"

#include <span>

#include "deliverables/document_text.hpp"
#include "deliverables/report_table_rows.hpp"
#include "deliverables/review_report_parts.hpp"
#include "deliverables/review_scorecard.hpp"
#include "pcap/editing/output_path.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "platform/files/atomic_file.hpp"

namespace tindral {

// Produces the review PDF in separate stages: gathering reads the index and runs the scans,
// composing turns those facts into a block document without further reading, and build_pdf renders
// the bytes. export_review_pdf wraps the stages between a check of the output path and an atomic
// write. Each stage that can fail hands its error up at once, so no report is composed from partly
// gathered facts.
Result<ReviewReportFacts> gather_review_report_facts(const pcap::IndexedCapture& capture,
                                                     const pcap::ResidualIdentifiers* identifiers,
                                                     const std::optional<pcap::PacketFilter>& filter) {
  ReviewReportFacts facts;
  auto overview = pcap::load_capture_overview(capture);
  if (!overview) return fail(overview.error());
  facts.overview = std::move(*overview);
  auto rules = pcap::list_edit_rules(capture);
  if (!rules) return fail(rules.error());
  facts.rules = std::move(*rules);
  auto preflight = pcap::export_preflight(capture.index_path, filter);
  if (!preflight) return fail(preflight.error());
  facts.preflight = std::move(*preflight);
  // The identifiers pointer is passed on as it is, null included. build_review_report scans its
  // baseline with the same set, and both calls must keep sharing it for the before and after
  // figures to be comparable.
  auto after = pcap::scan_secrets(capture, filter, pcap::SecretsScanOptions{.residual = identifiers});
  if (!after) return fail(after.error());
  facts.after = std::move(*after);
  auto inventory = pcap::scan_privacy_inventory(capture, filter, kReportInventoryExamples, kReportInventoryBytes);
  if (!inventory) return fail(inventory.error());
  // Only this count is kept from the inventory. It goes with the after scan into the scorecard and
  // the verdict, so packets left unresolved can influence both.
  facts.after_unresolved = inventory->coverage.unresolved_packets;
  auto sample = pcap::load_packet_sample(capture.index_path, filter, kReportSampleRows);
  if (!sample) return fail(sample.error());
  facts.sample = std::move(*sample);
  return facts;
}

// Blocks appear in the PDF in the order they are pushed here. The time comes in as an argument, so
// equal inputs describe the same report.
pdf::ReportDocument compose_review_report(const ReviewReportFacts& facts, const pcap::SecretsScanReport& baseline,
                                          std::chrono::system_clock::time_point now) {
  const auto& analysis = facts.overview.analysis;
  // The escapes are the UTF-8 bytes of an em dash. The space after \x94 also ends that escape; a
  // hex digit directly behind it would be read as part of it.
  auto document = pdf::new_report("PCAP Tindral \xE2\x80\x94 Verified Artifact Review");
  pdf::push_key_values(document, report_header_pairs(now, facts.overview.facts.source_text, facts.preflight,
                                                     analysis.duration_seconds));
  push_report_scorecard(document, baseline, facts.after, facts.after_unresolved);
  push_report_pipeline(document, facts.rules);

  pdf::push_heading(document, "Detected Network Anomalies", 1);
  if (analysis.findings.empty()) {
    pdf::push_paragraph(document, "No anomalies detected.");
  } else {
    pdf::push_table(document, {"Severity", "Category", "Title", "Evidence", "Packet"},
                    build_report_finding_rows(analysis.findings, kReportFindingRows));
  }

  // The endpoints are only called sanitised while the scorecard's status is one of the clean ones.
  const bool sanitized =
      verdict_allows_sanitized_headings(pcap::secrets_scan_verdict(facts.after, facts.after_unresolved));
  // The verdict takes the same two values as the scorecard above, so heading and status cannot
  // disagree about the inputs. The heading is pushed even when there are no conversations and no
  // table follows.
  pdf::push_heading(document, sanitized ? "Sanitized Conversations" : "Conversations", 1);
  if (!analysis.conversations.empty()) {
    pdf::push_table(document, {"Proto", "Endpoint A", "Endpoint B", "Pkts", "Bytes", "Duration", "Issues"},
                    build_report_conversation_rows(analysis.conversations, kReportConversationRows));
  }

  // Caps the rows again because this function accepts facts from any caller: 40 rows would be cut
  // to 32. The explicit size_t lets std::min compare the size with the 64-bit constant on
  // platforms where their types differ.
  push_report_sample(document, std::span<const pcap::SamplePacketRow>(facts.sample).first(
                                   std::min<std::size_t>(facts.sample.size(), kReportSampleRows)));
  return document;
}

// Gathers, settles which baseline to show, then composes and renders. With identifiers given, the
// caller's baseline report is not shown; a fresh scan takes its place. Without them the caller's
// report is used as it is and this extra scan is skipped.
Result<std::vector<std::uint8_t>> build_review_report(const pcap::IndexedCapture& capture,
                                                      const pcap::SecretsScanReport& baseline,
                                                      const pcap::ResidualIdentifiers* identifiers,
                                                      std::optional<pcap::PacketFilter> filter,
                                                      std::chrono::system_clock::time_point now) {
  auto facts = gather_review_report_facts(capture, identifiers, filter);
  if (!facts) return fail(facts.error());
  // The after scan searches the baseline's identifiers at any offset; the before figures are measured by the
  // same rule, over the capture as opened, so that removing identifiers can never show more exposures after.
  std::optional<pcap::SecretsScanReport> searched_baseline;
  if (identifiers != nullptr) {
    // No filter is passed, so the before figures cover the whole capture even when the after
    // figures cover a filtered subset.
    auto before = pcap::scan_secrets(capture, std::nullopt,
                                     pcap::SecretsScanOptions{.residual = identifiers, .as_opened = true});
    if (!before) return fail(before.error());
    searched_baseline = std::move(*before);
  }
  auto bytes = pdf::build_pdf(compose_review_report(*facts, searched_baseline ? *searched_baseline : baseline, now));
  // The report engine has its own error type, which is turned into text here to fit this
  // function's Result.
  if (!bytes) return fail(pdf::display_report_error(bytes.error()));
  return std::move(*bytes);
}

Result<std::vector<std::uint8_t>> build_review_report(const pcap::IndexedCapture& capture,
                                                      const pcap::SecretsScanReport& baseline,
                                                      const pcap::ResidualIdentifiers* identifiers,
                                                      std::optional<pcap::PacketFilter> filter) {
  // The clock is read before the call begins, so "Generated" shows when the build was started, not
  // when the scans finished.
  return build_review_report(capture, baseline, identifiers, std::move(filter), std::chrono::system_clock::now());
}

Result<void> export_review_pdf(const pcap::IndexedCapture& capture, const pcap::SecretsScanReport& baseline,
                               const pcap::ResidualIdentifiers* identifiers, const std::string& output_path,
                               std::optional<pcap::PacketFilter> filter) {
  // Runs before any scan, because replacing the capture or its index would destroy the data that
  // the report is read from.
  if (auto guarded = pcap::prepare_document_output(capture.source_path.string(), capture.index_path.string(),
                                                   output_path);
      !guarded) {
    return guarded;
  }
  auto bytes = build_review_report(capture, baseline, identifiers, std::move(filter));
  if (!bytes) return fail(bytes.error());
  // The whole PDF is in memory by now, so a failed scan or rendering has returned before the
  // output path is written.
  auto written = platform::write_file_atomically(output_path, std::as_bytes(std::span(*bytes)));
  if (!written) return fail(written.error().to_error());
  return {};
}

}  // namespace tindral
