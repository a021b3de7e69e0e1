// The parts of the review report's content that depend only on the export's dry run, the rules and the
// packet sample: the eight header pairs, the "Applied Tindral Pipeline" section and the "Effective Packet
// Sample" section with its row builder. Each part appends blocks to the report document through the report
// engine's builders; the clock is passed in.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pcap/editing/export.hpp"
#include "pcap/index/store/sample.hpp"
#include "pcap/model/edit_rule.hpp"
#include "report/document.hpp"

namespace tindral {

// The report's first key/value list: "Generated" (RFC 3339 UTC), "Source file" (the last component of the
// source text, else "capture.pcap"), "Export scope" ("Filtered subset" or "Full effective capture"),
// "Packets written", "Packets dropped", "Packets modified", "Checksums repaired" (the dry run's counts) and
// "Capture duration" ("{:.3f}s"). Never fails.
std::vector<std::pair<std::string, std::string>> report_header_pairs(std::chrono::system_clock::time_point now,
                                                                     std::string_view source_text,
                                                                     const pcap::ExportPreflight& preflight,
                                                                     double duration_seconds);

// With at least one enabled rule: the heading "Applied Tindral Pipeline" and a table "#", "Rule", "Packets
// Changed", "Checksum Repairs" of the enabled rules in list order, numbered from 1 (0 and 0 without a
// preview). Without an enabled rule it appends nothing.
void push_report_pipeline(pdf::ReportDocument& document, std::span<const pcap::PcapEditRule> rules);

// The cells of the packet sample's rows: number, "{sec}.{usec:06}", protocol, source and destination
// ("{address}:{port}", the address alone, or empty), captured length and info (empty when absent).
std::vector<std::vector<std::string>> build_report_sample_rows(std::span<const pcap::SamplePacketRow> sample);

// The heading "Effective Packet Sample", then a table "#", "Timestamp", "Proto", "Source", "Destination",
// "Len", "Info" of the sample, or the paragraph "Selected scope produces 0 packets." when it is empty.
void push_report_sample(pdf::ReportDocument& document, std::span<const pcap::SamplePacketRow> sample);

}  // namespace tindral
