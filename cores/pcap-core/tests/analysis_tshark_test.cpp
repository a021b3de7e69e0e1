// tshark as the independent judge of the analysis' decoding: on a capture whose headers all lie inside the
// 64-byte preview, our counters and findings fall on the packets tshark's filters select.
#include <gtest/gtest.h>

#include <sstream>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/import.hpp"
#include "support/analysis_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace analysis_tshark_test {

using namespace pcaptest;
using namespace pcaptest::tcp_flags;

// The frame numbers tshark's display filter selects.
std::vector<std::uint64_t> tshark_frames(const std::string& path, const std::string& filter) {
  // Each argument is its own list element, so a filter with spaces or == needs no quoting here. -n
  // turns name resolution off, -Y applies the display filter, and -T fields with -e frame.number
  // prints one number per selected frame.
  std::istringstream out(run_checker({"tshark", "-n", "-r", path, "-Y", filter, "-T", "fields", "-e", "frame.number"}));
  std::vector<std::uint64_t> frames;
  // Blank lines are skipped because std::stoull throws on an empty string. A filter that selects
  // nothing therefore gives an empty vector.
  for (std::string line; std::getline(out, line);)
    if (!line.empty()) frames.push_back(std::stoull(line));
  return frames;
}

// Keeps the order of a.findings, and the comparisons below are order-sensitive: findings must come
// in ascending packet order, as tshark prints frames. A finding without a packet number becomes 0,
// which matches no frame because tshark counts from 1.
std::vector<std::uint64_t> finding_packets(const CaptureAnalysis& a, const std::string& title) {
  std::vector<std::uint64_t> out;
  for (const auto& f : a.findings)
    if (f.title == title) out.push_back(f.packet_number.value_or(0));
  return out;
}

TEST(AnalysisTshark, CountersAndFindingsFallWhereTsharkSees) {
  const char *a = "10.0.0.1", *b = "10.0.0.2", *c = "10.0.0.3", *d = "10.0.0.4", *dns = "10.0.0.53";
  const MacAddress broadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  const auto arp_reply = [&](const MacAddress& mac) {
    return ethernet(arp(2, mac, ip4("10.0.0.7"), kMacA, ip4("10.0.0.1")), 0x0806, {}, broadcast, mac);
  };
  // Packet numbers are the index plus one. 1-3 are a handshake, 4 and 5 carry ten bytes each at
  // 1001 and 1011, and 6 repeats 4. 7 resets that connection. 8 is a SYN that 9 refuses with RST,
  // 10-15 are three DNS exchanges, and 16-17 are the ARP replies. Inserting a frame shifts the
  // literal numbers at the end of the test.
  const std::vector<ByteBuffer> frames = {
      tcp_frame(a, b, 40000, 80, kTcpSyn, 1000, 0, {}),
      tcp_frame(b, a, 80, 40000, kTcpSyn | kTcpAck, 5000, 1001, {}),
      tcp_frame(a, b, 40000, 80, kTcpAck, 1001, 5001, {}),
      tcp_frame(a, b, 40000, 80, kTcpAck | kTcpPsh, 1001, 5001, "0123456789"),
      tcp_frame(a, b, 40000, 80, kTcpAck | kTcpPsh, 1011, 5001, "abcdefghij"),
      tcp_frame(a, b, 40000, 80, kTcpAck | kTcpPsh, 1001, 5001, "0123456789"),
      tcp_frame(b, a, 80, 40000, kTcpRst, 5001, 0, {}),
      tcp_frame(c, d, 40100, 443, kTcpSyn, 77, 0, {}),
      tcp_frame(d, c, 443, 40100, kTcpRst | kTcpAck, 0, 78, {}, 0),
      udp_frame(a, dns, 5353, 53, dns_query(1, "gone.example")),
      udp_frame(dns, a, 53, 5353, dns_response(1, "gone.example", 3, std::nullopt)),
      udp_frame(a, dns, 5354, 53, dns_query(2, "broken.example")),
      udp_frame(dns, a, 53, 5354, dns_response(2, "broken.example", 2, std::nullopt)),
      udp_frame(a, dns, 5355, 53, dns_query(3, "ok.example")),
      udp_frame(dns, a, 53, 5355, dns_response(3, "ok.example", 0, ip4("192.0.2.1"))),
      arp_reply(kMacA),
      arp_reply(kMacB),
  };
  // A millisecond between packets and a second before the resent segment, so tshark's round-trip estimate
  // calls it a retransmission rather than a reordering.
  TempDir dir;
  const std::string path = dir.file("judged.pcap");
  ClassicPcapWriter writer;
  // Index 4 lands at .004 of the first second and index 5 at .005 of the next, so the resent
  // segment comes 1.001 s after the packet before it.
  for (std::size_t i = 0; i < frames.size(); ++i)
    writer.add(1700000000 + (i >= 5 ? 1 : 0), static_cast<std::uint32_t>(i * 1000), as_view(frames[i]));
  writer.write(path);
  auto capture = index_capture_file(path, dir.file("judged.sqlite"));
  // A fatal assertion, because the next line dereferences capture.
  ASSERT_TRUE(capture) << capture.error().message;
  const CaptureAnalysis an = analyze_index(capture->index_path.string());

  // The SYN filter also matches the SYN-ACK, so tcp_syns has to count packets 1, 2 and 8, not just
  // connection attempts. Resets are 7 and 9, with and without ACK.
  EXPECT_EQ(an.counters.tcp_resets, tshark_frames(path, "tcp.flags.reset==1").size());
  EXPECT_EQ(an.counters.tcp_syns, tshark_frames(path, "tcp.flags.syn==1").size());
  EXPECT_EQ(an.counters.dns_packets, tshark_frames(path, "dns").size());
  EXPECT_EQ(an.counters.arp_packets, tshark_frames(path, "arp").size());
  EXPECT_EQ(an.counters.tcp_segments, tshark_frames(path, "tcp").size());
  // From here packet numbers are compared rather than totals, so a finding on the query (10)
  // instead of the response (11) would fail.
  EXPECT_EQ(finding_packets(an, "DNS NXDOMAIN"), tshark_frames(path, "dns.flags.rcode==3"));
  EXPECT_EQ(finding_packets(an, "DNS SERVFAIL"), tshark_frames(path, "dns.flags.rcode==2"));
  EXPECT_EQ(finding_packets(an, "Possible TCP retransmission"), tshark_frames(path, "tcp.analysis.retransmission"));
  EXPECT_EQ(finding_packets(an, "ARP duplicate IP signal"), tshark_frames(path, "arp.duplicate-address-detected"));
  EXPECT_EQ(finding_packets(an, "TCP reset"), tshark_frames(path, "tcp.flags.reset==1"));
  // Not empty by accident: the fixture has each of them.
  EXPECT_EQ(finding_packets(an, "DNS NXDOMAIN"), std::vector<std::uint64_t>{11});
  // Agreement with tshark alone would also hold if both sides were empty; the literal numbers rule
  // that out. The SYN finding has no tshark filter beside it: packet 1 is answered by 2, while 8
  // gets just a reset.
  EXPECT_EQ(finding_packets(an, "Possible TCP retransmission"), std::vector<std::uint64_t>{6});
  EXPECT_EQ(finding_packets(an, "ARP duplicate IP signal"), std::vector<std::uint64_t>{17});
  EXPECT_EQ(finding_packets(an, "TCP SYN without SYN-ACK"), std::vector<std::uint64_t>{8});
}

}  // namespace analysis_tshark_test
}  // namespace pcap
