// The review report: the PDF that accompanies a sanitised export for human review. build_review_report
// gathers the facts from the index and the scans, composes the document block by block (a pure function of
// the facts, the baseline scan and the clock) and renders it; export_review_pdf guards the output path,
// builds the report and writes the file atomically.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "pcap/editing/export.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/index/store/sample.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "report/document.hpp"

namespace tindral {

inline constexpr std::size_t kReportFindingRows = 30;
inline constexpr std::size_t kReportConversationRows = 15;
inline constexpr std::uint64_t kReportSampleRows = 32;
// The bounds of the scope's privacy inventory, the same as every other caller's.
inline constexpr std::uint64_t kReportInventoryExamples = 5;
inline constexpr std::uint64_t kReportInventoryBytes = 65536;

// What the report says about the export's scope, each from its owner; the report keeps none of it.
struct ReviewReportFacts {
  pcap::CaptureOverview overview;
  std::vector<pcap::PcapEditRule> rules;
  pcap::ExportPreflight preflight;   // the dry run of the scope
  pcap::SecretsScanReport after;     // the secrets scan of the scope
  std::uint64_t after_unresolved = 0;  // the scope's packets that its privacy inventory left unresolved
  std::vector<pcap::SamplePacketRow> sample;  // at most 32 rows of the scope
};

// Gathers, in this order: the overview, the rules, the export's dry run, the secrets scan (with the residual
// search for `identifiers`, the baseline scan's set, when given), the privacy inventory and the packet sample of
// the scope (the filter's packets when one is given). Stops at the first failure with its text.
Result<ReviewReportFacts> gather_review_report_facts(const pcap::IndexedCapture& capture,
                                                     const pcap::ResidualIdentifiers* identifiers,
                                                     const std::optional<pcap::PacketFilter>& filter);

// The report's document: title, the eight header pairs, the privacy scorecard (baseline against the scope),
// the applied pipeline, the anomalies (first 30), the conversations (first 15) and the packet sample.
// Never fails.
pdf::ReportDocument compose_review_report(const ReviewReportFacts& facts, const pcap::SecretsScanReport& baseline,
                                          std::chrono::system_clock::time_point now);

// The report's PDF bytes for the scope, composed at `now`; `identifiers` is the baseline scan's set for the
// residual search of the after scan (none: the matcher alone). Fails with a gathering step's text or the report
// engine's error text.
Result<std::vector<std::uint8_t>> build_review_report(const pcap::IndexedCapture& capture,
                                                      const pcap::SecretsScanReport& baseline,
                                                      const pcap::ResidualIdentifiers* identifiers,
                                                      std::optional<pcap::PacketFilter> filter,
                                                      std::chrono::system_clock::time_point now);
// The same at the current wall-clock time.
Result<std::vector<std::uint8_t>> build_review_report(const pcap::IndexedCapture& capture,
                                                      const pcap::SecretsScanReport& baseline,
                                                      const pcap::ResidualIdentifiers* identifiers,
                                                      std::optional<pcap::PacketFilter> filter);

// Refuses an output that is the source capture, the index or one of its journal files (before anything is
// built), builds the report and writes it with write_file_atomically. On failure the output keeps its
// previous content (or stays absent) and no temporary file remains.
Result<void> export_review_pdf(const pcap::IndexedCapture& capture, const pcap::SecretsScanReport& baseline,
                               const pcap::ResidualIdentifiers* identifiers, const std::string& output_path,
                               std::optional<pcap::PacketFilter> filter);

}  // namespace tindral
