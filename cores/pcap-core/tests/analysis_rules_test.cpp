// The finding rules of the capture analysis, on imported fixture captures: each case gives its frames and the
// exact findings (packet, title, severity, category, evidence) the pass must record.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/analysis_rules.hpp"
#include "support/analysis_fixture.hpp"
#include "support/frames.hpp"

namespace pcap {
namespace analysis_rules_test {

using namespace pcaptest;

// Feeds hand-built frames to the capture analysis and compares the findings, in their order, as
// flat records. Small builders fix the two ends of one TCP connection, so a case states just the
// flags, numbers, payload or window its rule looks at. Packet numbers follow the order of the
// frames and start at 1. The last test instead calls the rule functions directly, on rows it fills
// itself, with tables and counters shared by all calls.
struct Expected {
  std::uint64_t packet;
  std::string title, severity, category, evidence;
  friend bool operator==(const Expected&, const Expected&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Expected& e) {
    return os << "#" << e.packet << " " << e.title << " / " << e.severity << " / " << e.category << " / " << e.evidence;
  }
};

// Keeps the order in which findings were recorded, so the comparison covers it as well. A finding
// without a packet number shows as 0, which no imported frame has. The conversation is not copied;
// other tests check it.
std::vector<Expected> seen(const CaptureAnalysis& a) {
  std::vector<Expected> out;
  for (const auto& f : a.findings) out.push_back({f.packet_number.value_or(0), f.title, f.severity, f.category, f.evidence});
  return out;
}

constexpr const char* kA = "10.0.0.1";
constexpr const char* kB = "10.0.0.2";
using namespace tcp_flags;

// The client's side of the connection, port 40000 to 80. The server's frames mirror the addresses
// and ports, so both belong to one conversation. The default window is not zero, which keeps the
// zero-window rule quiet unless a case asks for it.
ByteBuffer client(std::uint8_t flags, std::uint32_t seq = 1, std::uint32_t ack = 0, std::string_view payload = {},
                  std::uint16_t window = 65535) {
  return tcp_frame(kA, kB, 40000, 80, flags, seq, ack, payload, window);
}
ByteBuffer server(std::uint8_t flags, std::uint32_t seq = 1, std::uint32_t ack = 0, std::string_view payload = {},
                  std::uint16_t window = 65535) {
  return tcp_frame(kB, kA, 80, 40000, flags, seq, ack, payload, window);
}

// The argument is the raw 16-bit field of the IPv4 header: 0x4000 is "don't fragment", 0x2000
// "more fragments", and the low 13 bits are the offset in units of eight bytes.
ByteBuffer fragment(std::uint16_t flags_and_fragment) {
  Ipv4Fields f = ipv4_fields(kA, kB);
  f.flags_and_fragment = flags_and_fragment;
  return ethernet(ipv4_udp(f, 5000, 6000, bytes_of("fragment")), 0x0800);
}

// The address under test is the sender's in the ARP message, and the MAC is used both there and as
// the Ethernet source.
ByteBuffer arp_from(const MacAddress& mac, std::string_view ip) {
  return ethernet(arp(1, mac, ip4(ip), {}, ip4("10.0.0.254")), 0x0806, {}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, mac);
}

const std::string kSyn = "TCP SYN without SYN-ACK";
const std::string kSynEvidence = "no reverse SYN-ACK was observed in this capture";

TEST(AnalysisRules, FindingsOfEachRule) {
  const MacAddress mac_c = {0x02, 0, 0, 0, 0, 0x0c};
  ByteBuffer long_syn_options(40, 1);  // 20 + 40 bytes of TCP header: past the 64-byte preview
  TcpFields syn_with_options = tcp_fields(40000, 80, kTcpSyn);
  // With the Ethernet and IPv4 headers the frame is 14 + 20 + 60 = 94 bytes long.
  syn_with_options.options = long_syn_options;
  Ipv4Fields icmp_ip = ipv4_fields(kB, kA, 1);
  // The four bytes after the ICMP checksum: two unused, then the next-hop MTU, 0x0578 = 1400.
  ByteBuffer icmp_rest = {0, 0, 0x05, 0x78};
  const ByteBuffer inner = ipv4_udp(ipv4_fields(kA, "10.9.9.9"), 1, 2, bytes_of("12345678"));
  // An ICMP error quotes the datagram it is about: 20 bytes of IPv4 header and the 8 bytes of UDP
  // header, without the payload.
  icmp_rest.insert(icmp_rest.end(), inner.begin(), inner.begin() + 28);

  struct Case {
    const char* name;
    std::vector<ByteBuffer> frames;
    std::vector<Expected> findings;
  };
  // Several rows fix when a finding is given, not just that it is. The ACK train is reported once,
  // at the third packet, and the fourth and fifth add nothing. A resent older segment gives two
  // findings, retransmission first. "Don't fragment" alone is no fragmentation, and the offset is
  // printed in its raw units, so 0x00b9 gives 185. The ARP rule keeps the first MAC as its
  // reference: packets 3 and 4 are both compared with packet 1, and a repeat of the same MAC is
  // silent. Error responses are reported with or without their query.
  const Case cases[] = {
      {"a SYN and its retransmission: one pending SYN, the second",
       {client(kTcpSyn), client(kTcpSyn)},
       {{2, kSyn, "warning", "tcp", kSynEvidence}}},
      {"a SYN-ACK before its SYN does not answer it",
       {server(kTcpSyn | kTcpAck), client(kTcpSyn)},
       {{2, kSyn, "warning", "tcp", kSynEvidence}}},
      {"a SYN-ACK answers the SYN", {client(kTcpSyn), server(kTcpSyn | kTcpAck, 1, 2)}, {}},
      {"three pure ACKs, then two more",
       {client(kTcpAck, 5, 100), client(kTcpAck, 5, 100), client(kTcpAck, 5, 100), client(kTcpAck, 5, 100),
        client(kTcpAck, 5, 100)},
       {{3, "Duplicate TCP ACK train", "warning", "tcp", "ACK 100 repeated three times"}}},
      {"the same data twice: a retransmission, not out of order",
       {client(kTcpAck | kTcpPsh, 1000, 1, "0123456789"), client(kTcpAck | kTcpPsh, 1000, 1, "0123456789")},
       {{2, "Possible TCP retransmission", "warning", "tcp", "same sequence 1000 and payload length 10 appeared again"}}},
      {"an older segment resent after a newer one",
       {client(kTcpAck, 1000, 1, "0123456789"), client(kTcpAck, 2000, 1, "0123456789"),
        client(kTcpAck, 1000, 1, "0123456789")},
       {{3, "Possible TCP retransmission", "warning", "tcp", "same sequence 1000 and payload length 10 appeared again"},
        {3, "Possible TCP out-of-order segment", "warning", "tcp", "sequence 1000 arrived after higher sequence 2000"}}},
      {"a SYN whose options pass the preview counts nowhere",
       {ethernet(ipv4_tcp(ipv4_fields(kA, kB), syn_with_options, {}), 0x0800)},
       {}},
      {"reset and zero window",
       {client(kTcpRst), server(kTcpRst | kTcpAck, 1, 1, {}, 0)},
       {{1, "TCP reset", "high", "tcp", "RST flag from 10.0.0.1:40000"},
        {2, "TCP reset", "high", "tcp", "RST flag from 10.0.0.2:80"},
        {2, "TCP zero window", "high", "tcp", "10.0.0.2:80 advertised a zero receive window"}}},
      {"NXDOMAIN without its query, SERVFAIL answering one",
       {udp_frame(kB, kA, 53, 5353, dns_response(0x00ab, "gone.example", 3, std::nullopt)),
        udp_frame(kA, kB, 5353, 53, dns_query(0x1234, "x.example")),
        udp_frame(kB, kA, 53, 5353, dns_response(0x1234, "x.example", 2, std::nullopt))},
       {{1, "DNS NXDOMAIN", "warning", "dns", "response id 0x00ab returned NXDOMAIN"},
        {3, "DNS SERVFAIL", "warning", "dns", "response id 0x1234 returned SERVFAIL"}}},
      {"a response with another id leaves the query pending",
       {udp_frame(kA, kB, 5353, 53, dns_query(1, "x.example")),
        udp_frame(kB, kA, 53, 5353, dns_response(2, "x.example", 0, ip4("1.2.3.4")))},
       {{1, "DNS query without response", "warning", "dns", "no matching response id was observed in this capture"}}},
      {"DF alone, a first fragment, a later fragment",
       {fragment(0x4000), fragment(0x2000), fragment(0x00b9)},
       {{2, "IPv4 fragmentation signal", "info", "icmp", "IPv4 flags/fragment field 0x2000, offset 0"},
        {3, "IPv4 fragmentation signal", "info", "icmp", "IPv4 flags/fragment field 0x00b9, offset 185"}}},
      {"ICMP fragmentation needed",
       {ethernet(ipv4(icmp_ip, icmp(3, 4, icmp_rest)), 0x0800)},
       {{1, "ICMP fragmentation needed", "warning", "icmp",
         "destination unreachable fragmentation needed, next-hop MTU 1400"}}},
      {"an address announced with a second and a third MAC",
       {arp_from(kMacA, "10.0.0.7"), arp_from(kMacA, "10.0.0.7"), arp_from(kMacB, "10.0.0.7"), arp_from(mac_c, "10.0.0.7")},
       {{3, "ARP duplicate IP signal", "high", "arp",
         "10.0.0.7 appeared with MAC 02:00:00:00:00:0a at packet #1 and 02:00:00:00:00:0b here"},
        {4, "ARP duplicate IP signal", "high", "arp",
         "10.0.0.7 appeared with MAC 02:00:00:00:00:0a at packet #1 and 02:00:00:00:00:0c here"}}},
      {"a ClientHello cut short by the preview",
       {tcp_frame(kA, kB, 40001, 443, kTcpAck | kTcpPsh, 1, 1, as_view(tls_client_hello("example.com")))},
       {{1, "TLS ClientHello", "info", "tls", "SNI - ALPN -"}}},
  };
  for (const Case& c : cases) {
    // Each case is analysed on its own frames, so no pending SYN or query reaches the next one.
    const CaptureAnalysis a = analyze_frames(c.frames);
    EXPECT_EQ(seen(a), c.findings) << c.name;
  }
}

// The third frame has a method in lower case and must give no finding; the request and the
// response give one each.
TEST(AnalysisRules, HttpStartLinesOfRequestsAndResponses) {
  const CaptureAnalysis a = analyze_frames({
      client(kTcpAck | kTcpPsh, 1, 1, as_view(http_request("GET", "/index.html", "shop.example"))),
      server(kTcpAck | kTcpPsh, 1, 100, as_view(http_response("HTTP/1.1 200 OK"))),
      client(kTcpAck | kTcpPsh, 500, 1, "get /lower-case HTTP/1.1\r\n"),
  });
  // Must stop here on a wrong count, as the lines below index both findings.
  ASSERT_EQ(a.findings.size(), 2u);
  for (const auto& f : a.findings) {
    EXPECT_EQ(f.title, "HTTP request evidence");
    EXPECT_EQ(f.category, "http");
    EXPECT_EQ(f.severity, "info");
    // The response travels the other way but belongs to the same conversation, which is named with
    // the client first.
    EXPECT_EQ(f.conversation_id, "TCP:10.0.0.1:40000<->10.0.0.2:80");
  }
  EXPECT_EQ(a.findings[0].packet_number, 1u);
  EXPECT_NE(a.findings[0].evidence.find("GET /index.html"), std::string::npos) << a.findings[0].evidence;
  EXPECT_EQ(a.findings[1].packet_number, 2u);
  EXPECT_NE(a.findings[1].evidence.find("200"), std::string::npos) << a.findings[1].evidence;
}

TEST(AnalysisRules, PendingReportsTakeTheFiftyLowestPacketNumbers) {
  std::vector<ByteBuffer> frames;
  // Each query has its own source port and id, so none counts as a repeat of another. They become
  // packets 1 to 60.
  for (std::uint16_t i = 0; i < 60; ++i)
    frames.push_back(udp_frame(kA, kB, static_cast<std::uint16_t>(6000 + i), 53, dns_query(i, "q.example")));
  // These SYNs become packets 61 to 115, also on a port each, and no reply follows.
  for (std::uint16_t i = 0; i < 55; ++i)
    frames.push_back(tcp_frame(kA, kB, static_cast<std::uint16_t>(30000 + i), 443, kTcpSyn, 1, 0, {}, 65535));
  const CaptureAnalysis a = analyze_frames(frames);
  // Fifty reports of each sort: five of the 55 SYNs and ten of the 60 queries are left out.
  ASSERT_EQ(a.findings.size(), 100u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(a.findings[i].title, kSyn);
    // The SYN reports come first although their packets are later, so packets 61 to 110 precede
    // packets 1 to 50.
    EXPECT_EQ(a.findings[i].packet_number, 61 + i);
    EXPECT_EQ(a.findings[50 + i].title, "DNS query without response");
    EXPECT_EQ(a.findings[50 + i].packet_number, 1 + i);
  }
  EXPECT_EQ(a.findings[0].conversation_id, "TCP:10.0.0.1:30000<->10.0.0.2:443");
  EXPECT_EQ(a.findings[50].conversation_id, "DNS:10.0.0.1:6000<->10.0.0.2:53");
  // The limit applies to the reports alone; the counters still hold all packets.
  EXPECT_EQ(a.counters.tcp_syns, 55u);
  EXPECT_EQ(a.counters.dns_packets, 60u);
}

// Rows the rules cannot decode give nothing: other link types, IPv6, previews of any length.
TEST(AnalysisRules, UndecodableRowsYieldNothing) {
  // Tables, findings and counters live through all rounds, so a single finding from any row would
  // show in the checks at the end.
  AnalysisRuleTables tables;
  std::vector<CaptureFinding> findings;
  AnalysisCounters counters;
  // A reset is chosen because it would give a finding at once if it were decoded as Ethernet.
  const ByteBuffer rst = client(kTcpRst);
  for (std::size_t len = 0; len <= rst.size(); ++len) {
    for (std::uint32_t link : {0u, 101u, 113u}) {
      AnalysisRow row;
      row.packet_number = len;
      // The protocol text contradicts the frame, which holds TCP. The UDP counter goes by this
      // text and rises for each row, while the TCP counter must stay at zero.
      row.protocol = "udp";
      row.link_type = link;
      row.preview.assign(rst.begin(), rst.begin() + static_cast<std::ptrdiff_t>(len));
      tcp_stream_findings(row, std::nullopt, tables, findings, counters);
      dns_error_findings(row, std::nullopt, tables, findings);
      network_findings(row, std::nullopt, tables, findings);
    }
  }
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(counters.tcp_segments, 0u);
  // The lengths run from 0 to the full size inclusive, hence the + 1, and each is tried with three
  // link types: a frame of 54 bytes gives 3 * 55 = 165.
  EXPECT_EQ(counters.udp_packets, 3u * (rst.size() + 1));
}

}  // namespace analysis_rules_test
}  // namespace pcap
