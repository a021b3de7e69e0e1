// Packet annotation: the link-type rows, the EtherType rule, ARP, IPv4, ICMP, IPv6, TCP and UDP.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pcap/capture/annotation.hpp"
#include "pcap/text/utf8.hpp"
#include "support/frames.hpp"

namespace annotation_test {

namespace {

using namespace pcaptest;
using namespace pcaptest::tcp_flags;

// An omitted argument means the field must be absent, not that it goes unchecked: {"TCP"} demands
// no addresses, ports or info. The constructor is not explicit, so the tables below can write an
// expectation as a nested brace list.
struct Expect {
  Expect(std::string p, std::optional<std::string> s = {}, std::optional<std::string> d = {},
         std::optional<std::uint16_t> sp = {}, std::optional<std::uint16_t> dp = {},
         std::optional<std::string> i = {})
      : protocol(std::move(p)), src(std::move(s)), dst(std::move(d)), src_port(sp), dst_port(dp), info(std::move(i)) {}
  std::string protocol;
  std::optional<std::string> src;
  std::optional<std::string> dst;
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::string> info;
};

// One table row. The name is put into the failure trace, since rows of a table share the same
// assertion lines.
struct Case {
  std::string name;
  std::uint32_t link_type;
  ByteBuffer bytes;
  Expect expect;
};

// Builds a record for an uncut packet, with both lengths equal to the buffer size. Packet number 7
// is arbitrary but must stay in step with the check in expect_annotation, which uses it to see
// that the record's own fields survive decoding.
pcap::PacketAnnotation annotate(std::uint32_t link_type, const ByteBuffer& bytes) {
  pcap::PacketRecordHeader record;
  record.packet_number = 7;
  record.captured_len = static_cast<std::uint32_t>(bytes.size());
  record.original_len = record.captured_len;
  record.link_type = link_type;
  return pcap::reannotate_packet(record, bytes);
}

// Uses non-fatal checks, so one wrong row reports all its differing fields and the rows after it
// still run.
void expect_annotation(const Case& c) {
  SCOPED_TRACE(c.name);
  const pcap::PacketAnnotation a = annotate(c.link_type, c.bytes);
  EXPECT_EQ(a.protocol, c.expect.protocol);
  EXPECT_EQ(a.src, c.expect.src);
  EXPECT_EQ(a.dst, c.expect.dst);
  EXPECT_EQ(a.src_port, c.expect.src_port);
  EXPECT_EQ(a.dst_port, c.expect.dst_port);
  EXPECT_EQ(a.info, c.expect.info);
  EXPECT_EQ(a.packet_number, 7u);
}

// 0x0800 is the EtherType of IPv4. Without tags the IP header starts at byte 14, which the byte
// patches in the tests below rely on.
ByteBuffer eth4(const ByteBuffer& ip, const std::vector<VlanSpec>& tags = {}) { return ethernet(ip, 0x0800, tags); }

// Shared base header. Tests that need other fields copy it and change the copy.
const Ipv4Fields kV4 = ipv4_fields("10.0.0.1", "10.0.0.2");
const Ipv6Address kA6 = ip6("2001:db8::1");
// The groups are 2001:db8:0:0:1:0:0:2, with two zero runs of equal length. The expected text is
// 2001:db8::1:0:0:2 because the first run is the one shortened, so this address checks the tie as
// well as the formatting.
const Ipv6Address kB6 = ip6("2001:db8:0:0:1::2");

// Ethernet, a 20-byte IPv4 header, then TCP, so the TCP header starts at byte 34. The default
// window is what shows up as Win=1000 in the expected info lines.
ByteBuffer tcp4(std::uint16_t sport, std::uint16_t dport, std::uint8_t flags, const ByteBuffer& payload,
                std::uint16_t window = 1000) {
  return eth4(ipv4_tcp(kV4, tcp_fields(sport, dport, flags, window), payload));
}
// Same layout as tcp4, with the UDP header at byte 34.
ByteBuffer udp4(std::uint16_t sport, std::uint16_t dport, const ByteBuffer& payload) {
  return eth4(ipv4_udp(kV4, sport, dport, payload));
}

TEST(PacketAnnotation, StartsFromTheRecordWithProtocolUnknown) {
  // The values are positional and differ from one another, so two fields copied in swapped order
  // would show. Captured length 42 and original length 60 in particular must not be mixed up.
  pcap::PacketRecordHeader record{3, 24, 40, 1732800000, 10000, 42, 60, 1};
  const pcap::PacketAnnotation a = pcap::new_packet_annotation(record);
  EXPECT_EQ(a.packet_number, 3u);
  EXPECT_EQ(a.record_offset, 24u);
  EXPECT_EQ(a.data_offset, 40u);
  EXPECT_EQ(a.timestamp_sec, 1732800000u);
  EXPECT_EQ(a.timestamp_frac, 10000u);
  EXPECT_EQ(a.captured_len, 42u);
  EXPECT_EQ(a.original_len, 60u);
  EXPECT_EQ(a.link_type, 1u);
  EXPECT_EQ(a.protocol, "UNKNOWN");
  // One check for five optionals: a single one that is set makes the whole expression true and
  // fails the test.
  EXPECT_FALSE(a.src || a.dst || a.src_port || a.dst_port || a.info);
}

TEST(PacketAnnotation, LinkLayers) {
  // Protocol 99 and next header 59 have no decoder of their own, so the result depends on the link
  // layer and the IP header alone. The same two packets are wrapped in the different link types
  // below.
  const ByteBuffer ip = ipv4(ipv4_fields("192.0.2.1", "192.0.2.2", 99), bytes_of("xyz"));
  const ByteBuffer ip6pkt = ipv6(kA6, kB6, 59, bytes_of("abcd"));
  // The byte count in the info is the IP payload, without the header: "xyz" gives 3 B here and
  // "abcd" gives 4 B in the IPv6 row.
  const Expect v4 = {"IPv4", "192.0.2.1", "192.0.2.2", {}, {}, "IP proto 99 (3 B)"};
  const Expect v6 = {"IPv6", "2001:db8::1", "2001:db8::1:0:0:2", {}, {}, "next header 59 (4 B)"};
  // The short rows sit one byte under the header size: 3 of 4 for null, 13 of 14 for Ethernet, 15
  // of 16 for SLL and 19 of 20 for SLL2. They keep the link layer's name. Null families 24, 28 and
  // 30 all mean IPv6, in either byte order. An unhandled EtherType reports ETHERNET even inside
  // SLL or SLL2. The cut VLAN tag ends after its control field, before the inner EtherType. An
  // unknown link type prints as unsigned, hence 4294967295 and not -1.
  const std::vector<Case> cases = {
      {"null short", kLinkNull, {2, 0, 0}, {"LOOPBACK"}},
      {"null IPv4 little-endian", kLinkNull, null_loopback(ip, 2), v4},
      {"null IPv4 big-endian", kLinkNull, null_loopback(ip, 2, true), v4},
      {"null family 30 little-endian", kLinkNull, null_loopback(ip6pkt, 30), v6},
      {"null family 30 big-endian", kLinkNull, null_loopback(ip6pkt, 30, true), v6},
      {"null family 24", kLinkNull, null_loopback(ip6pkt, 24), v6},
      {"null family 28", kLinkNull, null_loopback(ip6pkt, 28, true), v6},
      {"null family 7", kLinkNull, null_loopback(ip, 7), {"LOOPBACK"}},
      {"ethernet 13 bytes", kLinkEthernet, ByteBuffer(13, 0), {"ETHERNET"}},
      {"ethernet IPv4", kLinkEthernet, eth4(ip), v4},
      {"ethernet two VLAN tags", kLinkEthernet, eth4(ip, {{0x88A8, 100}, {0x8100, 200}}), v4},
      {"ethernet five tags of all kinds", kLinkEthernet,
       eth4(ip, {{0x9100, 1}, {0x88A8, 2}, {0x8100, 3, 7, true}, {0x8100, 4}, {0x8100, 5}}), v4},
      {"ethernet cut VLAN tag", kLinkEthernet, ByteBuffer{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x00, 0, 1},
       {"ETHERNET"}},
      {"ethernet IPv6", kLinkEthernet, ethernet(ip6pkt, 0x86DD), v6},
      {"ethernet LLDP", kLinkEthernet, ethernet(bytes_of("lldp"), 0x88CC), {"ETHERNET"}},
      {"raw empty", kLinkRaw, {}, {"RAW"}},
      {"raw IPv4", kLinkRaw, ip, v4},
      {"raw IPv6", kLinkRaw, ip6pkt, v6},
      {"raw version 5", kLinkRaw, {0x50, 1, 2}, {"RAW"}},
      {"SLL 15 bytes", kLinkSll, ByteBuffer(15, 0), {"SLL"}},
      {"SLL LLDP", kLinkSll, sll(bytes_of("x"), 0x88CC), {"ETHERNET"}},
      {"SLL IPv4", kLinkSll, sll(ip, 0x0800), v4},
      {"SLL2 19 bytes", kLinkSll2, ByteBuffer(19, 0), {"SLL2"}},
      {"SLL2 IPv6", kLinkSll2, sll2(ip6pkt, 0x86DD), v6},
      {"SLL2 other", kLinkSll2, sll2(ip6pkt, 0x1234), {"ETHERNET"}},
      {"link type 228", 228, ip, {"LINKTYPE_228"}},
      {"link type 4294967295", 4294967295u, {}, {"LINKTYPE_4294967295"}},
  };
  for (const Case& c : cases) expect_annotation(c);
}

TEST(PacketAnnotation, ArpIpv4AndIcmp) {
  const MacAddress server = {0x00, 0x16, 0x3e, 0x7a, 0x8b, 0x9c};
  const Ipv4Address c = ip4("10.24.8.14");
  const Ipv4Address s = ip4("172.16.40.9");
  ByteBuffer not_ipv4_arp = arp(1, kMacA, c, {}, s);
  // Byte 3 is the low byte of ARP's protocol type, so 0x0800 becomes 0x08DD. The addresses can
  // then no longer be read as IPv4, and just the protocol name remains.
  not_ipv4_arp[3] = 0xDD;
  Ipv4Fields ihl4 = kV4;
  Ipv4Fields fragment = kV4;
  // 0x2000 is the more-fragments flag; the low 13 bits are the offset in units of 8 bytes, so 185
  // means 1480. A later fragment does not begin with a UDP header, so no ports may be taken from
  // it even though the protocol field says UDP.
  fragment.flags_and_fragment = 0x2000 | 185;
  Ipv4Fields first_fragment = kV4;
  // Offset 0 with more fragments to come: the UDP header is present here, so ports are decoded as
  // for a whole packet.
  first_fragment.flags_and_fragment = 0x2000;
  Ipv4Fields with_options = kV4;
  // Four option bytes make the header 24 bytes long. Ports 7 and 9 come out right only if UDP is
  // located through the header length field and not at a fixed 20.
  with_options.options = {0x94, 0x04, 0x00, 0x00};  // router alert
  ByteBuffer bad_ihl = eth4(ipv4(kV4, {}));
  // Byte 14 is the first IP byte: version 4 in the high half, header length in 32-bit words in the
  // low half. 4 words are 16 bytes, below the 20-byte minimum.
  bad_ihl[14] = 0x44;
  ByteBuffer long_ihl = eth4(ipv4(kV4, {}));
  long_ihl[14] = 0x4F;  // 60-byte header in a 20-byte packet
  // Total length starts as 26, a 20-byte header plus 6 bytes. The next patch changes its high byte
  // and makes it 0x7F1A, or 32538.
  ByteBuffer long_total = eth4(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 200), bytes_of("abcdef")));
  long_total[16] = 0x7F;  // total length beyond the bytes: the captured length counts
  // Copied after the high byte was patched, so both bytes of the field are rewritten: 22 minus the
  // 20-byte header leaves 2.
  ByteBuffer short_total = long_total;
  short_total[16] = 0;
  short_total[17] = 22;  // total length inside: payload cut to 2 bytes

  // How much survives depends on where decoding stops. A broken IPv4 header gives the protocol
  // name alone, while a one-byte ICMP message keeps the addresses and loses just the info. 27
  // bytes is one short of an IPv4 ARP message. The ping texts need code 0: type 8 with code 1
  // falls back to the plain type and code line.
  const std::vector<Case> cases = {
      {"ARP request", kLinkEthernet, ethernet(arp(1, kMacA, c, {}, s), 0x0806),
       {"ARP", "10.24.8.14", "172.16.40.9", {}, {}, "Who has 172.16.40.9? Tell 10.24.8.14"}},
      {"ARP reply", kLinkEthernet, ethernet(arp(2, server, s, {}, c), 0x0806),
       {"ARP", "172.16.40.9", "10.24.8.14", {}, {}, "172.16.40.9 is at 00:16:3e:7a:8b:9c"}},
      {"ARP other opcode", kLinkEthernet, ethernet(arp(9, server, s, {}, c), 0x0806),
       {"ARP", "172.16.40.9", "10.24.8.14", {}, {}, "ARP opcode 9 (172.16.40.9 -> 10.24.8.14)"}},
      {"ARP 27 bytes", kLinkEthernet, ethernet(ByteBuffer(27, 0), 0x0806), {"ARP"}},
      {"ARP not IPv4", kLinkEthernet, ethernet(not_ipv4_arp, 0x0806), {"ARP"}},
      {"IPv4 19 bytes", kLinkRaw, ByteBuffer{0x45, 0, 0, 19, 0, 0, 0, 0, 64, 6, 0, 0, 1, 2, 3, 4, 5, 6, 7},
       {"IPv4"}},
      {"IPv4 IHL 4", kLinkEthernet, bad_ihl, {"IPv4"}},
      {"IPv4 header longer than bytes", kLinkEthernet, long_ihl, {"IPv4"}},
      {"IPv4 non-first fragment", kLinkEthernet, eth4(ipv4_udp(fragment, 1, 2, bytes_of("a"))),
       {"IPv4", "10.0.0.1", "10.0.0.2", {}, {}, "IPv4 fragment offset 1480"}},
      {"IPv4 first fragment", kLinkEthernet, eth4(ipv4_udp(first_fragment, 1000, 2000, bytes_of("ab"))),
       {"UDP", "10.0.0.1", "10.0.0.2", 1000, 2000, "1000 -> 2000 Len=2"}},
      {"IPv4 with options", kLinkEthernet, eth4(ipv4_udp(with_options, 7, 9, {})),
       {"UDP", "10.0.0.1", "10.0.0.2", 7, 9, "7 -> 9 Len=0"}},
      {"IPv4 total length beyond bytes", kLinkEthernet, long_total,
       {"IPv4", "10.0.0.1", "10.0.0.2", {}, {}, "IP proto 200 (6 B)"}},
      {"IPv4 total length inside bytes", kLinkEthernet, short_total,
       {"IPv4", "10.0.0.1", "10.0.0.2", {}, {}, "IP proto 200 (2 B)"}},
      {"ICMP echo request", kLinkEthernet, eth4(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(8, 0, {}))),
       {"ICMP", "10.0.0.1", "10.0.0.2", {}, {}, "Echo (ping) request"}},
      {"ICMP echo reply", kLinkEthernet, eth4(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(0, 0, {}))),
       {"ICMP", "10.0.0.1", "10.0.0.2", {}, {}, "Echo (ping) reply"}},
      {"ICMP unreachable", kLinkEthernet, eth4(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(3, 4, {}))),
       {"ICMP", "10.0.0.1", "10.0.0.2", {}, {}, "Destination unreachable (code 4)"}},
      {"ICMP time exceeded", kLinkEthernet, eth4(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(11, 1, {}))),
       {"ICMP", "10.0.0.1", "10.0.0.2", {}, {}, "Time exceeded (code 1)"}},
      {"ICMP echo with a code", kLinkEthernet, eth4(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(8, 1, {}))),
       {"ICMP", "10.0.0.1", "10.0.0.2", {}, {}, "type 8 code 1"}},
      {"ICMP one byte", kLinkEthernet, eth4(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), ByteBuffer{8})),
       {"ICMP", "10.0.0.1", "10.0.0.2"}},
  };
  for (const Case& c : cases) expect_annotation(c);
}

TEST(PacketAnnotation, Ipv6) {
  ByteBuffer jumbo = ethernet(ipv6_udp(kA6, kB6, 5, 6, bytes_of("abc")), 0x86DD);
  // Bytes 4 and 5 of the IPv6 header hold the payload length. Zero must not be read as an empty
  // payload: the captured bytes count instead, here an 8-byte UDP header and 3 bytes of data.
  jumbo[14 + 4] = jumbo[14 + 5] = 0;
  ByteBuffer too_long = ethernet(ipv6(kA6, kB6, 250, bytes_of("abcd")), 0x86DD);
  // The field claims 200 bytes but 4 follow, so the info reports 4 B.
  too_long[14 + 5] = 200;
  ByteBuffer short_field = ethernet(ipv6(kA6, kB6, 250, bytes_of("abcd")), 0x86DD);
  // The opposite case: the field says 1 while 4 bytes follow, and the smaller number wins. Bytes
  // after the stated payload are not counted.
  short_field[14 + 5] = 1;
  ByteBuffer version4 = ethernet(ipv6(kA6, kB6, 250, {}), 0x86DD);
  // Puts version 4 under the IPv6 EtherType. The EtherType picks the decoder and the name, but the
  // version mismatch stops it before the addresses.
  version4[14] = 0x40;
  // The 39-byte row is filled with 0x60 so that its version is a valid 6 and the missing fortieth
  // byte is the sole reason to stop. ICMPv6 needs two bytes for type and code; with one, the
  // addresses stay and the info is absent.
  const std::vector<Case> cases = {
      {"IPv6 39 bytes", kLinkEthernet, ethernet(ByteBuffer(39, 0x60), 0x86DD), {"IPv6"}},
      {"IPv6 wrong version", kLinkEthernet, version4, {"IPv6"}},
      {"IPv6 jumbogram", kLinkEthernet, jumbo,
       {"UDP", "2001:db8::1", "2001:db8::1:0:0:2", 5, 6, "5 -> 6 Len=3"}},
      {"IPv6 length beyond bytes", kLinkEthernet, too_long,
       {"IPv6", "2001:db8::1", "2001:db8::1:0:0:2", {}, {}, "next header 250 (4 B)"}},
      {"IPv6 length inside bytes", kLinkEthernet, short_field,
       {"IPv6", "2001:db8::1", "2001:db8::1:0:0:2", {}, {}, "next header 250 (1 B)"}},
      {"ICMPv6", kLinkEthernet, ethernet(ipv6(kA6, kB6, 58, ByteBuffer{128, 0, 0, 0}), 0x86DD),
       {"ICMPv6", "2001:db8::1", "2001:db8::1:0:0:2", {}, {}, "type 128 code 0"}},
      {"ICMPv6 one byte", kLinkEthernet, ethernet(ipv6(kA6, kB6, 58, ByteBuffer{128}), 0x86DD),
       {"ICMPv6", "2001:db8::1", "2001:db8::1:0:0:2"}},
      {"IPv6 TCP", kLinkEthernet, ethernet(ipv6_tcp(kA6, kB6, tcp_fields(59100, 9090, kTcpSyn, 64000), {}), 0x86DD),
       {"TCP", "2001:db8::1", "2001:db8::1:0:0:2", 59100, 9090, "[SYN] Win=64000 Len=0"}},
  };
  for (const Case& c : cases) expect_annotation(c);
}

TEST(PacketAnnotation, TcpClassificationAndInfo) {
  const ByteBuffer post = http_request("POST", "/pay", "shop.internal", {}, "{}");
  const ByteBuffer get = http_request("GET", "/", "h.internal");
  // Type 22, version bytes 3 and 1, and a 92-byte body: these are the numbers in the expected
  // "record type 22 version 3.1 length 92".
  const ByteBuffer handshake = tls_record(22, 0x0301, ByteBuffer(92, 1));
  const ByteBuffer hello = tls_client_hello("checkout.acme-prod.internal");
  // 200 bytes that start with a method prefix but hold no CR LF, so the first line has no end and
  // the info stops at 80 bytes.
  std::string no_crlf(200, 'a');
  no_crlf.replace(0, 4, "GET ");
  // "GET /" is 5 bytes, so 73 fillers put the two-byte character at 78 and 79, and a cut at 80
  // falls just behind it. One more filler in the next string moves it to 79 and 80, where the same
  // cut leaves half a character. That is not valid UTF-8, so the info falls back to the flags
  // line, with Len=131 from 5 + 74 + 2 + 50.
  std::string cut_character = "GET /" + std::string(73, 'b') + "\xc3\xa9" + std::string(50, 'c');  // é at 78..79
  std::string split_character = "GET /" + std::string(74, 'b') + "\xc3\xa9" + std::string(50, 'c');  // é at 79..80
  ByteBuffer short_offset = tcp4(1234, 80, kTcpAck, {});
  // The high half of TCP byte 12 is the header length in 32-bit words. 4 words are 16 bytes, below
  // the 20-byte minimum. The ports lie in the first four bytes and are still reported, but there
  // is no info because the payload start is unknown.
  short_offset[14 + 20 + 12] = 0x40;
  ByteBuffer long_offset = tcp4(1234, 80, kTcpAck, {});
  long_offset[14 + 20 + 12] = 0x60;  // 24-byte header in a 20-byte segment
  TcpFields with_options = tcp_fields(40000, 443, kTcpSyn, 64240);
  // Eight option bytes give a 28-byte header. The expected Len=0 checks that options are not
  // counted as payload.
  with_options.options = {2, 4, 0x05, 0xb4, 1, 1, 4, 2};  // MSS, NOP, NOP, SACK permitted
  // 0xff and 0xfe cannot occur in UTF-8. The prefix still classifies the segment as HTTP; just the
  // info falls back to the flags line.
  const std::string invalid_line = "GET /\xff\xfe HTTP/1.1\r\n\r\n";

  // Classification and info are separate steps: a port or prefix can name the protocol while the
  // info stays the flags line. The rows fix the precedence: a DNS port beats an HTTP prefix, and
  // an HTTP port beats a TLS record. DNS over TCP needs 14 bytes, a 2-byte length and a 12-byte
  // header. So "GET / HTTP/1.1" on port 53 reads as DNS: "T " is id 0x5420, "HT" is 18516
  // questions and "TP" is 21584 answers. TLS is recognised from the leading bytes, but its info
  // needs the whole 5-byte record header.
  const std::vector<Case> cases = {
      {"TCP 19 bytes", kLinkRaw, ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 6), ByteBuffer(19, 0)),
       {"TCP", "10.0.0.1", "10.0.0.2"}},
      {"data offset 4", kLinkEthernet, short_offset, {"TCP", "10.0.0.1", "10.0.0.2", 1234, 80}},
      {"data offset beyond bytes", kLinkEthernet, long_offset, {"TCP", "10.0.0.1", "10.0.0.2", 1234, 80}},
      {"flags line, no flags", kLinkEthernet, tcp4(1, 2, 0, {}), {"TCP", "10.0.0.1", "10.0.0.2", 1, 2,
                                                                   "[NONE] Win=1000 Len=0"}},
      {"flags line order, ECE and CWR unnamed", kLinkEthernet, tcp4(1, 2, 0xFF, bytes_of("abc"), 7),
       {"TCP", "10.0.0.1", "10.0.0.2", 1, 2, "[SYN, ACK, PSH, FIN, RST, URG] Win=7 Len=3"}},
      {"HTTP on 8080 POST", kLinkEthernet, tcp4(54288, 8080, kTcpPsh | kTcpAck, post),
       {"HTTP", "10.0.0.1", "10.0.0.2", 54288, 8080, "POST /pay HTTP/1.1"}},
      {"HTTP port before TLS record", kLinkEthernet, tcp4(54288, 8080, kTcpPsh | kTcpAck, hello),
       {"HTTP", "10.0.0.1", "10.0.0.2", 54288, 8080, "[ACK, PSH] Win=1000 Len=97"}},
      {"HTTP port, first 80 bytes are ASCII control bytes", kLinkEthernet, tcp4(1234, 80, kTcpAck, ByteBuffer{1, 2}),
       {"HTTP", "10.0.0.1", "10.0.0.2", 1234, 80, std::string("\x01\x02")}},
      {"HTTP port as source", kLinkEthernet, tcp4(8888, 1234, kTcpAck, {}),
       {"HTTP", "10.0.0.1", "10.0.0.2", 8888, 1234, "[ACK] Win=1000 Len=0"}},
      {"HTTP by prefix on any port", kLinkEthernet, tcp4(9090, 5000, kTcpAck, bytes_of("HTTP/1.1 200 OK\r\n\r\n")),
       {"HTTP", "10.0.0.1", "10.0.0.2", 9090, 5000, "HTTP/1.1 200 OK"}},
      {"HTTP prefix must be whole", kLinkEthernet, tcp4(9090, 5000, kTcpAck, bytes_of("GET")),
       {"TCP", "10.0.0.1", "10.0.0.2", 9090, 5000, "[ACK] Win=1000 Len=3"}},
      {"HTTP prefix is case-sensitive", kLinkEthernet, tcp4(9090, 5000, kTcpAck, bytes_of("get / HTTP/1.1\r\n")),
       {"TCP", "10.0.0.1", "10.0.0.2", 9090, 5000, "[ACK] Win=1000 Len=16"}},
      {"HTTP without CR LF: 80 bytes", kLinkEthernet, tcp4(9090, 5000, kTcpAck, bytes_of(no_crlf)),
       {"HTTP", "10.0.0.1", "10.0.0.2", 9090, 5000, no_crlf.substr(0, 80)}},
      {"HTTP 80-byte cut after a whole character", kLinkEthernet, tcp4(9090, 5000, kTcpAck, bytes_of(cut_character)),
       {"HTTP", "10.0.0.1", "10.0.0.2", 9090, 5000, cut_character.substr(0, 80)}},
      {"HTTP 80-byte cut inside a character", kLinkEthernet, tcp4(9090, 5000, kTcpAck, bytes_of(split_character)),
       {"HTTP", "10.0.0.1", "10.0.0.2", 9090, 5000, "[ACK] Win=1000 Len=131"}},
      {"HTTP first line not UTF-8", kLinkEthernet, tcp4(9090, 5000, kTcpAck, bytes_of(invalid_line)),
       {"HTTP", "10.0.0.1", "10.0.0.2", 9090, 5000, "[ACK] Win=1000 Len=" + std::to_string(invalid_line.size())}},
      {"HTTP empty first line", kLinkEthernet, tcp4(1234, 80, kTcpAck, bytes_of("\r\nGET")),
       {"HTTP", "10.0.0.1", "10.0.0.2", 1234, 80, "[ACK] Win=1000 Len=5"}},
      {"DNS port before HTTP, 13 bytes", kLinkEthernet, tcp4(53, 40000, kTcpAck, bytes_of("GET / HTTP/1.")),
       {"DNS", "10.0.0.1", "10.0.0.2", 53, 40000, "[ACK] Win=1000 Len=13"}},
      {"DNS port before HTTP, 14 bytes", kLinkEthernet, tcp4(53, 40000, kTcpAck, bytes_of("GET / HTTP/1.1")),
       {"DNS", "10.0.0.1", "10.0.0.2", 53, 40000, "id 0x5420 qd 18516 an 21584"}},
      {"DNS over TCP 13 bytes", kLinkEthernet, tcp4(40000, 5353, kTcpAck, ByteBuffer(13, 0)),
       {"DNS", "10.0.0.1", "10.0.0.2", 40000, 5353, "[ACK] Win=1000 Len=13"}},
      {"DNS over TCP", kLinkEthernet, tcp4(40000, 53, kTcpPsh | kTcpAck, dns_over_tcp(dns_query(0xBEEF, "a.b"))),
       {"DNS", "10.0.0.1", "10.0.0.2", 40000, 53, "id 0xbeef qd 1 an 0"}},
      {"TLS record on any port", kLinkEthernet, tcp4(40000, 7000, kTcpPsh | kTcpAck, handshake),
       {"TLS", "10.0.0.1", "10.0.0.2", 40000, 7000, "record type 22 version 3.1 length 92"}},
      {"TLS record of 4 bytes", kLinkEthernet, tcp4(40000, 7000, kTcpAck, ByteBuffer{23, 3, 3, 0}),
       {"TLS", "10.0.0.1", "10.0.0.2", 40000, 7000, "[ACK] Win=1000 Len=4"}},
      {"TLS minor version 5 is no record", kLinkEthernet, tcp4(40000, 7000, kTcpAck, ByteBuffer{23, 3, 5, 0, 0}),
       {"TCP", "10.0.0.1", "10.0.0.2", 40000, 7000, "[ACK] Win=1000 Len=5"}},
      {"TLS SYN to 443 with options", kLinkEthernet, eth4(ipv4_tcp(kV4, with_options, {})),
       {"TLS", "10.0.0.1", "10.0.0.2", 40000, 443, "[SYN] Win=64240 Len=0"}},
      {"TLS port 8443 data", kLinkEthernet, tcp4(8443, 40000, kTcpAck, bytes_of("zz")),
       {"TLS", "10.0.0.1", "10.0.0.2", 8443, 40000, "[ACK] Win=1000 Len=2"}},
      {"plain TCP", kLinkEthernet, tcp4(40000, 9090, kTcpPsh | kTcpAck, bytes_of("hello")),
       {"TCP", "10.0.0.1", "10.0.0.2", 40000, 9090, "[ACK, PSH] Win=1000 Len=5"}},
  };
  for (const Case& c : cases) expect_annotation(c);
}

TEST(PacketAnnotation, Udp) {
  ByteBuffer length4 = udp4(1000, 2000, bytes_of("abcdef"));
  // Byte 39 is the low byte of the UDP length field, which includes the 8-byte header. 4 is
  // smaller than that header, so the field is ignored and the 6 captured bytes count.
  length4[14 + 20 + 5] = 4;
  ByteBuffer length_inside = udp4(1000, 2000, bytes_of("abcdef"));
  // 10 minus the 8-byte header leaves 2, although 6 bytes were captured.
  length_inside[14 + 20 + 5] = 10;
  const ByteBuffer query = dns_query(0x4120, "checkout.acme-prod.internal");
  // UDP carries DNS without the 2-byte length, so 12 bytes are enough here where TCP needs 14.
  // With 11 the port still names it DNS, but the info is the plain UDP line. A TLS record start is
  // recognised from three bytes, yet the info remains the UDP line as well.
  const std::vector<Case> cases = {
      {"UDP 7 bytes", kLinkRaw, ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 17), ByteBuffer(7, 0)),
       {"UDP", "10.0.0.1", "10.0.0.2"}},
      {"UDP length field 4: captured length", kLinkEthernet, length4,
       {"UDP", "10.0.0.1", "10.0.0.2", 1000, 2000, "1000 -> 2000 Len=6"}},
      {"UDP length field inside", kLinkEthernet, length_inside,
       {"UDP", "10.0.0.1", "10.0.0.2", 1000, 2000, "1000 -> 2000 Len=2"}},
      {"DNS query", kLinkEthernet, udp4(51420, 53, query),
       {"DNS", "10.0.0.1", "10.0.0.2", 51420, 53, "id 0x4120 qd 1 an 0"}},
      {"DNS response from 5353", kLinkEthernet, udp4(5353, 5353, dns_response(7, "a.b", 0, ip4("1.2.3.4"))),
       {"DNS", "10.0.0.1", "10.0.0.2", 5353, 5353, "id 0x0007 qd 1 an 1"}},
      {"DNS 12 bytes", kLinkEthernet, udp4(1, 53, ByteBuffer{0xab, 0xcd, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0}),
       {"DNS", "10.0.0.1", "10.0.0.2", 1, 53, "id 0xabcd qd 2 an 3"}},
      {"DNS 11 bytes", kLinkEthernet, udp4(1, 53, ByteBuffer(11, 0)),
       {"DNS", "10.0.0.1", "10.0.0.2", 1, 53, "1 -> 53 Len=11"}},
      {"TLS record over UDP", kLinkEthernet, udp4(4000, 5000, ByteBuffer{22, 3, 3}),
       {"TLS", "10.0.0.1", "10.0.0.2", 4000, 5000, "4000 -> 5000 Len=3"}},
      {"TLS port over UDP", kLinkEthernet, udp4(443, 5000, {}),
       {"TLS", "10.0.0.1", "10.0.0.2", 443, 5000, "443 -> 5000 Len=0"}},
      {"telemetry", kLinkEthernet, udp4(49100, 8125, bytes_of("HB")),
       {"UDP", "10.0.0.1", "10.0.0.2", 49100, 8125, "49100 -> 8125 Len=2"}},
  };
  for (const Case& c : cases) expect_annotation(c);
}

TEST(PacketAnnotation, ReusedAnnotationKeepsNothingOfTheLastPacket) {
  // The first packet fills the addresses, ports and info; the second, one byte short of an
  // Ethernet header, sets the protocol and nothing else. Any value left standing would come from
  // the first packet, so the order of the two fills matters.
  pcap::PacketRecordHeader record;
  record.link_type = kLinkEthernet;
  pcap::PacketAnnotation a = pcap::new_packet_annotation(record);
  pcap::fill_packet_annotation(a, tcp4(1, 2, kTcpSyn, {}));
  pcap::fill_packet_annotation(a, ByteBuffer(13, 0));
  EXPECT_EQ(a.protocol, "ETHERNET");
  EXPECT_FALSE(a.src || a.dst || a.src_port || a.dst_port || a.info);
}

// Every prefix of a set of frames of every kind: nothing is read outside the bytes (the sanitizers watch each
// cut in its own heap block), the protocol is always set, and every text is valid UTF-8.
TEST(PacketAnnotation, EveryCutOfEveryFrameIsSafe) {
  // The set covers the five link types the decoder knows. The two-byte character in the GET path
  // lets some cuts fall inside a character, which the UTF-8 check below needs to be worth
  // anything.
  const std::vector<std::pair<std::uint32_t, ByteBuffer>> frames = {
      {kLinkEthernet, ethernet(arp(1, kMacA, ip4("1.2.3.4"), {}, ip4("5.6.7.8")), 0x0806, {{0x8100, 5}})},
      {kLinkEthernet, tcp4(54288, 8080, kTcpPsh, http_request("GET", "/\xc3\xa9", "h"))},
      {kLinkEthernet, tcp4(40000, 53, kTcpPsh, dns_over_tcp(dns_query(1, "x.y")))},
      {kLinkEthernet, udp4(53, 1, dns_response(1, "x.y", 3, std::nullopt))},
      {kLinkSll, sll(ipv6_tcp(kA6, kB6, tcp_fields(1, 443, kTcpSyn), tls_client_hello("a.internal")), 0x86DD)},
      {kLinkSll2, sll2(ipv6(kA6, kB6, 58, ByteBuffer{1, 2, 3}), 0x86DD)},
      {kLinkNull, null_loopback(ipv4(ipv4_fields("1.1.1.1", "2.2.2.2", 1), icmp(3, 3, {})), 2)},
      {kLinkRaw, ipv4_udp(kV4, 443, 1, ByteBuffer{23, 3, 3, 0, 1, 9})},
  };
  for (const auto& [link_type, frame] : frames) {
    // Runs from the empty buffer up to and including the full frame, hence <=.
    for (std::size_t n = 0; n <= frame.size(); ++n) {
      const ByteBuffer cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
      const pcap::PacketAnnotation a = annotate(link_type, cut);
      // UNKNOWN is the value an annotation starts with, so seeing it would mean that no decoder
      // set a name. Even zero bytes must yield the link layer's name.
      EXPECT_NE(a.protocol, "UNKNOWN");
      for (const auto* t : {&a.src, &a.dst, &a.info}) {
        // Most texts are absent in short cuts, and an absent one has nothing to check. The failure
        // message prints the offending text.
        if (*t) {
          EXPECT_TRUE(pcap::text::is_valid_utf8(**t)) << **t;
        }
      }
    }
  }
}

}  // namespace

}  // namespace annotation_test
