// The privacy scorecard of the review report.
#include "deliverables/review_scorecard.hpp"

#include <algorithm>
#include <string>

namespace tindral {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a leak kind is added.
std::string_view report_leak_kind_label(pcap::LeakKind kind) noexcept {
  switch (kind) {
    case pcap::LeakKind::HttpAuth: return "HTTP Authorization / API Key Headers";
    case pcap::LeakKind::HttpCookie: return "HTTP Cookies";
    case pcap::LeakKind::BearerKey: return "Bearer Tokens / JWTs / API Keys";
    case pcap::LeakKind::Email: return "Email Addresses";
    case pcap::LeakKind::HttpHost: return "HTTP Host Headers";
    case pcap::LeakKind::TlsSni: return "TLS SNI Hostnames";
    case pcap::LeakKind::DnsHost: return "DNS Hostnames";
    case pcap::LeakKind::Ipv4: return "IPv4 Addresses";
    case pcap::LeakKind::Ipv6: return "IPv6 Addresses";
    case pcap::LeakKind::Mac: return "Ethernet MAC Addresses";
  }
  // Reached only by a value that matches no case above, because each case returns.
  return "Unknown";
}

void push_report_scorecard(pdf::ReportDocument& document, const pcap::SecretsScanReport& before,
                           const pcap::SecretsScanReport& after, std::uint64_t after_unresolved) {
  pdf::push_heading(document, "Privacy & Secret Sanitization Scorecard", 1);
  std::string status;
  // The verdict looks at the after scan alone; the before scan feeds only the counts further down.
  // The status text stays empty if the verdict matches none of the cases.
  switch (pcap::secrets_scan_verdict(after, after_unresolved)) {
    case pcap::SecretsVerdict::LeaksRemain:
      // The three escaped bytes are a UTF-8 em dash. The space after them ends the last hex
      // escape, which a following hex digit would extend.
      status = "EXPOSURES REMAINING \xE2\x80\x94 REVIEW BEFORE EXTERNAL SHARING";
      break;
    case pcap::SecretsVerdict::Clean: status = "CLEAN (0 detected exposures across all inspected packets)"; break;
    case pcap::SecretsVerdict::CleanOnInspectedPackets:
      status = "CLEAN ON INSPECTED PACKETS (see uninspected packet count)";
      break;
    case pcap::SecretsVerdict::NotInspected: status = "NOT INSPECTED \xE2\x80\x94 NO PACKET COULD BE SCANNED"; break;
  }
  pdf::push_key_values(document, {{"Status", status},
                                  {"Exposures before tindral", std::to_string(before.total_leaks)},
                                  {"Exposures after tindral", std::to_string(after.total_leaks)},
                                  {"Uninspected packets",
                                   std::to_string(pcap::uninspected_packets(after, after_unresolved))}});
  std::vector<std::vector<std::string>> rows;
  // Kinds are paired by index, so both scans must list them in the same order. The shorter list
  // sets the row count, which keeps both index reads in range.
  const std::size_t pairs = std::min(before.kinds.size(), after.kinds.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto& b = before.kinds[i];
    const auto& a = after.kinds[i];
    if (b.occurrences == 0 && a.occurrences == 0) continue;
    // The label comes from the before side only. Counts of 5 and 0 give "Cleared", while 0 and 2
    // still give a row, marked "Remaining".
    rows.push_back({std::string(report_leak_kind_label(b.kind)), std::to_string(b.occurrences),
                    std::to_string(a.occurrences), a.occurrences > 0 ? "Remaining" : "Cleared"});
  }
  if (!rows.empty()) pdf::push_table(document, {"Category", "Before", "After", "Status"}, rows);
}

}  // namespace tindral
