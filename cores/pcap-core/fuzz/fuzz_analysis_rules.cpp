// The per-row rule pass of the capture analysis over a sequence of rows decoded from the input: no rule may
// fail, read outside a preview or record more than 600 findings; the kept list is the first 500.
//
// Input: rows, each 9 header bytes then the preview: link selector, protocol selector, presence bits (source,
// destination, source port, destination port, info), source and destination port (big-endian 16-bit each),
// an address selector, the preview length (up to 64), then that many preview bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pcap/index/store/analysis_rules.hpp"

namespace {

constexpr const char* kProtocols[] = {"TCP", "tcp", "UDP", "Udp", "DNS", "dns", "ARP", "TLS", "HTTP", "ICMP", "X", ""};
constexpr std::uint32_t kLinks[] = {1, 101, 0, 113, 276};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pcap::AnalysisRuleTables tables;
  std::vector<pcap::CaptureFinding> findings;
  pcap::AnalysisCounters counters;
  std::uint64_t number = 0;
  std::size_t at = 0;
  while (at + 9 <= size) {
    const std::uint8_t* h = data + at;
    pcap::AnalysisRow row;
    row.packet_number = ++number;
    row.link_type = kLinks[h[0] % 5];
    row.protocol = kProtocols[h[1] % 12];
    const std::string a = "10.0.0." + std::to_string(h[6] & 3), b = "10.0.0." + std::to_string((h[6] >> 2) & 3);
    if (h[2] & 1) row.source = a;
    if (h[2] & 2) row.destination = b;
    if (h[2] & 4) row.source_port = static_cast<std::uint16_t>(h[3] << 8 | h[4]);
    if (h[2] & 8) row.destination_port = static_cast<std::uint16_t>(h[4] << 8 | h[5]);
    if (h[2] & 16) row.info = std::string(" GET /x ");
    const std::size_t len = std::min<std::size_t>(h[7] % 65, size - at - 9);
    row.preview.assign(h + 9, h + 9 + len);
    at += 9 + len;
    const auto key = pcap::conversation_key_text(row.protocol, row.source, row.destination, row.source_port,
                                                 row.destination_port);
    pcap::tcp_stream_findings(row, key, tables, findings, counters);
    pcap::dns_error_findings(row, key, tables, findings);
    pcap::network_findings(row, key, tables, findings);
  }
  pcap::tcp_handshake_findings(tables, findings);
  pcap::dns_response_findings(tables, findings);
  if (findings.size() > pcap::kFindingsRecorded) std::abort();
  if (findings.size() > pcap::kFindingsKept) findings.resize(pcap::kFindingsKept);
  if (findings.size() > pcap::kFindingsKept) std::abort();
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const std::string suffix = "-" + std::to_string(i + 1);
    const std::string& id = findings[i].id;
    if (!findings[i].packet_number || id.size() < suffix.size() ||
        id.compare(id.size() - suffix.size(), suffix.size(), suffix) != 0)
      std::abort();
  }
  if (counters.tcp_resets > counters.tcp_segments || counters.tcp_syns > counters.tcp_segments) std::abort();
  return 0;
}
