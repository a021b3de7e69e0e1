/*
 * Builds Ethernet frames between the two incident hosts in memory and writes frame lists out as a
 * capture. The UDP helper also supplies the DNS query that opens the identifier set.
 */
#include "support/incident_frames.hpp"

#include <string_view>

#include "support/pcap_writer.hpp"

namespace tindraltest {

using namespace pcaptest;

ByteBuffer incident_client_to_server(Bytes udp_payload, std::uint16_t sport, std::uint16_t dport) {
  // The destination MAC comes before the source MAC, the reverse of the IPv4 fields, which name
  // the sender first.
  return ethernet(ipv4_udp(ipv4_fields(kIncidentClient, kIncidentServer), sport, dport, udp_payload), 0x0800, {},
                  kIncidentServerMac, kIncidentClientMac);
}

std::vector<ByteBuffer> identifiers_where_rewritten_frames() {
  // The answer repeats query id 7 and swaps ports 51000 and 53, addresses and MACs, so the two
  // frames form one DNS exchange.
  std::vector<ByteBuffer> frames = {
      incident_client_to_server(dns_query(7, kIncidentHost), 51000, 53),
      ethernet(ipv4_udp(ipv4_fields(kIncidentServer, kIncidentClient), 53, 51000,
                        dns_response(7, kIncidentHost, 0, ip4(kIncidentServer))),
               0x0800, {}, kIncidentClientMac, kIncidentServerMac)};
  frames.push_back(ethernet(ipv4_tcp(ipv4_fields(kIncidentClient, kIncidentServer),
                                     tcp_fields(40000, 443, tcp_flags::kTcpAck), tls_client_hello(kIncidentHost)),
                            0x0800, {}, kIncidentServerMac, kIncidentClientMac));
  frames.push_back(ethernet(ipv4_tcp(ipv4_fields(kIncidentClient, kIncidentServer),
                                     tcp_fields(40001, 80, tcp_flags::kTcpAck | tcp_flags::kTcpPsh),
                                     http_request("GET", "/status", kIncidentHost, {"Accept: */*"})),
                            0x0800, {}, kIncidentServerMac, kIncidentClientMac));
  return frames;
}

bool write_frames_capture(const std::string& path, const std::vector<ByteBuffer>& frames) {
  ClassicPcapFileWriter writer(path);
  std::uint32_t i = 0;
  for (const ByteBuffer& f : frames) {
    // The post-increment gives the first frame second 1700000000 and the fourth 1700000003, each
    // with a zero fraction; the view borrows the frame's bytes without copying them.
    writer.add(1700000000 + i++, 0, std::string_view(reinterpret_cast<const char*>(f.data()), f.size()));
  }
  return writer.close();
}

}  // namespace tindraltest
