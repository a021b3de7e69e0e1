// A stand-in for the AI brief's builder so that the worker's snapshots carry a document before the brief's
// own source file (deliverables/ai_brief.cpp) exists: the heading line and the counts. Delete this file when
// that one lands; the two define the same function.
#include <algorithm>

#include <fmt/format.h>

#include "deliverables/ai_brief.hpp"

namespace tindral {

Result<AiBriefDocument> build_ai_brief(const pcap::IndexedCapture&, std::string_view capture_name,
                                       const pcap::CaptureOverview& overview, std::span<const pcap::PcapEditRule>,
                                       const pcap::SecretsScanReport& secrets, std::optional<pcap::PacketFilter>,
                                       const AiBriefOptions&) {
  AiBriefDocument doc;
  doc.text = fmt::format("# PCAP Diagnostic Brief — {}\n", capture_name);
  doc.estimated_tokens = std::max<std::uint64_t>(1, doc.text.size() / 4);
  doc.remaining_leaks = secrets.total_leaks;
  doc.issue_count = overview.analysis.findings.size();
  doc.uninspected_packets = secrets.undecodable_packets;
  return doc;
}

}  // namespace tindral
