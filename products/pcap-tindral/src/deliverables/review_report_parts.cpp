// Header pairs, pipeline and packet sample of the review report.
#include "deliverables/review_report_parts.hpp"

#include <fmt/format.h>

#include "deliverables/document_text.hpp"

namespace tindral {

// Supplies the report's header pairs, its pipeline table and its packet sample. The builders of
// pairs and rows only return text, while the push functions append blocks to the caller's
// document, so their call order decides the layout. Empty input is handled differently: a pipeline
// without enabled rules leaves no trace, but an empty sample keeps its heading and says so in a
// sentence.
std::vector<std::pair<std::string, std::string>> report_header_pairs(std::chrono::system_clock::time_point now,
                                                                     std::string_view source_text,
                                                                     const pcap::ExportPreflight& preflight,
                                                                     double duration_seconds) {
  // The packet and checksum counts come from the export's dry run, not from a written file. A
  // source text without a usable last component, such as "/", shows as "capture.pcap".
  return {
      {"Generated", rfc3339_utc_text(now)},
      {"Source file", last_path_component(source_text).value_or("capture.pcap")},
      {"Export scope", preflight.subset ? "Filtered subset" : "Full effective capture"},
      {"Packets written", std::to_string(preflight.packets)},
      {"Packets dropped", std::to_string(preflight.dropped)},
      {"Packets modified", std::to_string(preflight.changed)},
      {"Checksums repaired", std::to_string(preflight.checksum_repairs)},
      {"Capture duration", fmt::format("{:.3f}s", duration_seconds)},
  };
}

void push_report_pipeline(pdf::ReportDocument& document, std::span<const pcap::PcapEditRule> rules) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& rule : rules) {
    if (!rule.enabled) continue;
    // The number is the position among enabled rules, taken from the rows so far: with the second
    // of three rules disabled, the others are numbered 1 and 2. A rule without a stored preview
    // shows 0 in both count columns.
    rows.push_back({std::to_string(rows.size() + 1), rule.label,
                    std::to_string(rule.preview ? rule.preview->packetsChanged : 0),
                    std::to_string(rule.preview ? rule.preview->checksumRepairs : 0)});
  }
  // Returning before the heading keeps an empty section out of the report.
  if (rows.empty()) return;
  pdf::push_heading(document, "Applied Tindral Pipeline", 1);
  pdf::push_table(document, {"#", "Rule", "Packets Changed", "Checksum Repairs"}, rows);
}

std::vector<std::vector<std::string>> build_report_sample_rows(std::span<const pcap::SamplePacketRow> sample) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(sample.size());
  for (const auto& row : sample) {
    // The microseconds are padded to six digits because they are a fraction: 5 seconds and 42
    // microseconds must read "5.000042", while "5.42" would mean 420000 microseconds. A missing
    // address leaves its cell empty, even when a port is known.
    rows.push_back({std::to_string(row.packet_number), fmt::format("{}.{:06}", row.timestamp_sec, row.timestamp_usec),
                    row.protocol, sample_endpoint_text(row.src, row.src_port, ""),
                    sample_endpoint_text(row.dst, row.dst_port, ""), std::to_string(row.captured_len),
                    row.info.value_or("")});
  }
  return rows;
}

void push_report_sample(pdf::ReportDocument& document, std::span<const pcap::SamplePacketRow> sample) {
  pdf::push_heading(document, "Effective Packet Sample", 1);
  if (sample.empty()) {
    pdf::push_paragraph(document, "Selected scope produces 0 packets.");
    // Stops here so that no table with headings but no rows follows the sentence.
    return;
  }
  pdf::push_table(document, {"#", "Timestamp", "Proto", "Source", "Destination", "Len", "Info"},
                  build_report_sample_rows(sample));
}

}  // namespace tindral
