// The layer locators of the editing engine and their rewrite warnings.
#include <gtest/gtest.h>

#include "layer_test_frames.hpp"
#include "pcap/editing/layer_layout.hpp"

namespace pcap {
namespace layer_layout_test {

using namespace layertest;

// Follows the editing engine as it finds its way into a packet: from link type to network layer,
// then to the IPv4 or IPv6 header, the transport header and the payload. Frames are put together
// byte by byte, so each offset can be worked out by hand, such as 14 for Ethernet plus 20 for
// IPv4. The IPv4 and transport locators append warnings to a list owned by the caller, and the
// tests check both the layout and which failures stay silent. The IPv6 and payload locators report
// failure only by an empty result.
std::vector<std::string> codes(const std::vector<PcapExportWarning>& warnings) {
  std::vector<std::string> out;
  for (const auto& w : warnings) out.push_back(w.code);
  return out;
}

TEST(LocateNetworkLayer, LinkTypes) {
  struct Case {
    const char* what;
    std::uint32_t link;
    Bytes bytes;
    std::optional<LinkLayout> expected;
  };
  const Bytes ip4 = ipv4(6, 0);
  // Link type 0 starts with a 4-byte address family in either byte order, where 2 is IPv4 and 24,
  // 28 and 30 are IPv6. Type 101 has no link header, so the first nibble gives the version. Type
  // 113 holds the protocol in the last 2 of 16 bytes, type 276 in the first 2 of 20. Each VLAN tag
  // adds 4 bytes to the 14 of Ethernet, so two tags give 22. The 16-byte frame ends in the middle
  // of its tag and has no layer.
  const Case cases[] = {
      {"null 2 little-endian", 0, {2, 0, 0, 0}, LinkLayout{0x0800, 4}},
      {"null 2 big-endian", 0, {0, 0, 0, 2}, LinkLayout{0x0800, 4}},
      {"null 24", 0, {24, 0, 0, 0}, LinkLayout{0x86DD, 4}},
      {"null 28 swapped", 0, {0, 0, 0, 28}, LinkLayout{0x86DD, 4}},
      {"null 30", 0, {30, 0, 0, 0}, LinkLayout{0x86DD, 4}},
      {"null 23", 0, {23, 0, 0, 0}, std::nullopt},
      {"null short", 0, {2, 0, 0}, std::nullopt},
      {"ethernet", 1, ethernet(0x0800), LinkLayout{0x0800, 14}},
      {"ethernet short", 1, Bytes(13, 0), std::nullopt},
      {"two tags", 1, cat({ethernet(0x88A8), {0, 1}, be16(0x8100), {0, 2}, be16(0x0800)}), LinkLayout{0x0800, 22}},
      {"0x9100 tag", 1, cat({ethernet(0x9100), {0, 1}, be16(0x86DD)}), LinkLayout{0x86DD, 18}},
      {"16-byte tagged frame", 1, cat({ethernet(0x8100), {0, 1}}), std::nullopt},
      {"other ethertype", 1, ethernet(0x88CC), LinkLayout{0x88CC, 14}},
      {"raw 4", 101, ip4, LinkLayout{0x0800, 0}},
      {"raw 6", 101, {0x60}, LinkLayout{0x86DD, 0}},
      {"raw 5", 101, {0x50}, std::nullopt},
      {"raw empty", 101, {}, std::nullopt},
      {"sll", 113, cat({Bytes(14, 0), be16(0x0800)}), LinkLayout{0x0800, 16}},
      {"sll short", 113, Bytes(15, 0), std::nullopt},
      {"sll2", 276, cat({be16(0x86DD), Bytes(18, 0)}), LinkLayout{0x86DD, 20}},
      {"sll2 short", 276, Bytes(19, 0), std::nullopt},
      {"other link type", 228, ip4, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(locate_network_layer(c.link, c.bytes), c.expected) << c.what;

  // Any number of stacked tags, walked in linear time.
  Bytes many = ethernet(0x8100);
  // Each round completes one tag and announces another by 0x8100. The insert after the loop closes
  // the last one, so there are 10001 tags and the network layer starts at 14 + 4 * 10001 = 40018,
  // exactly the end of the data.
  for (int i = 0; i < 10000; ++i) many.insert(many.end(), {0, 1, 0x81, 0x00});
  many.insert(many.end(), {0, 1, 0x08, 0x00});
  EXPECT_EQ(locate_network_layer(1, many), (LinkLayout{0x0800, many.size()}));
}

TEST(LocateIpv4Header, WarningsAndLayouts) {
  struct Case {
    const char* what;
    std::uint32_t link;
    Bytes bytes;
    bool found;
    std::vector<std::string> warnings;
  };
  Bytes ihl4 = cat({ethernet(0x0800), ipv4(6, 20), Bytes(20, 0)});
  // Byte 14 is the first of the IPv4 header: version in the high nibble, header length in 4-byte
  // words in the low one. 0x44 claims 16 bytes, less than the minimum of 20.
  ihl4[14] = 0x44;
  Bytes version6 = ihl4;
  version6[14] = 0x65;
  Bytes ihl15 = cat({ethernet(0x0800), ipv4(6, 0)});
  // 15 words are 60 bytes, but only 20 are present.
  ihl15[14] = 0x4f;
  // Only an unsupported link type, a cut link layer or an IPv4 frame with too few bytes gives a
  // warning. Packets of other protocols and headers with impossible version or length values are
  // passed over silently.
  const Case cases[] = {
      {"ethernet ipv4", 1, cat({ethernet(0x0800), ipv4(17, 0)}), true, {}},
      {"link type 228", 228, ipv4(17, 0), false, {"rewrite.unsupported-link-type"}},
      {"raw nibble 5", 101, {0x50, 0, 0}, false, {"rewrite.short-link-layer"}},
      {"16-byte tagged frame", 1, cat({ethernet(0x8100), {0, 1}}), false, {"rewrite.short-link-layer"}},
      {"14-byte ipv4 frame", 1, ethernet(0x0800), false, {"rewrite.short-ipv4"}},
      {"14-byte ipv6 frame", 1, ethernet(0x86DD), false, {}},
      {"arp", 1, cat({ethernet(0x0806), Bytes(28, 0)}), false, {}},
      {"ihl 4", 1, ihl4, false, {}},
      {"version 6", 1, version6, false, {}},
      {"ihl 15 in 20 bytes", 1, ihl15, false, {}},
  };
  for (const auto& c : cases) {
    // A new list for each case, because the locator appends and earlier warnings would spoil the
    // comparison.
    std::vector<PcapExportWarning> warnings;
    EXPECT_EQ(locate_ipv4_header(3, c.link, c.bytes, warnings).has_value(), c.found) << c.what;
    EXPECT_EQ(codes(warnings), c.warnings) << c.what;
    for (const auto& w : warnings) {
      EXPECT_EQ(w.severity, "warning");
      EXPECT_EQ(w.packetNumber, 3u);
    }
  }

  std::vector<PcapExportWarning> warnings;
  EXPECT_FALSE(locate_ipv4_header(7, 228, ipv4(6, 0), warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "packet #7 has unsupported link type 228");

  // The length in use: the field when it fits, else the bytes present.
  Bytes frame = cat({ethernet(0x0800), ipv4(6, 1480), Bytes(26, 0)});  // 60 bytes, total length 1500
  // 60 - 14 = 46 bytes are present against 1500 claimed, so 46 is used and the cut is flagged.
  auto cut = locate_ipv4_header(1, 1, frame, warnings);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->total_len, 46u);
  EXPECT_TRUE(cut->length_cut);
  // Bytes 16 and 17 are the total length. 10 is less than the header itself, so the 46 bytes
  // present count instead, but this is not flagged as a cut.
  frame[16] = 0, frame[17] = 10;
  auto small = locate_ipv4_header(1, 1, frame, warnings);
  EXPECT_EQ(small->total_len, 46u);
  EXPECT_FALSE(small->length_cut);
  // 40 fits within the 46 bytes, so the field wins and the last 6 bytes are treated as padding.
  frame[16] = 0, frame[17] = 40;
  EXPECT_EQ(locate_ipv4_header(1, 1, frame, warnings)->total_len, 40u);
  frame[20] = 0x3f, frame[21] = 0xff;  // more fragments, offset 0x1fff
  auto fragment = locate_ipv4_header(1, 1, frame, warnings);
  EXPECT_EQ(fragment->fragment_offset, 0x1fff);
  EXPECT_TRUE(fragment->more_fragments);
  EXPECT_EQ(fragment->protocol, 6);
}

TEST(LocateTransportHeader, FragmentsAndShortHeaders) {
  std::vector<PcapExportWarning> warnings;
  // Needs a frame with a usable IPv4 header, since the result is dereferenced. It shares the
  // warnings list, so the empty checks below cover both locators.
  auto layout_of = [&](const Bytes& frame) { return *locate_ipv4_header(5, 1, frame, warnings); };

  const Bytes tcp_frame = cat({ethernet(0x0800), ipv4(6, 24), tcp(1, 2, 0x10), Bytes(4, 0)});
  auto t = locate_transport_header(5, tcp_frame, layout_of(tcp_frame), warnings);
  ASSERT_TRUE(t);
  // The segment starts at 14 + 20 = 34 and has 20 + 4 = 24 bytes. The checksum offset is counted
  // from the transport header: 16 in TCP, 6 in UDP.
  EXPECT_EQ(*t, (TransportLayout{"tcp", 34, 24, 16, 6}));
  const Bytes udp_frame = cat({ethernet(0x0800), ipv4(17, 8), udp(1, 2, 8)});
  EXPECT_EQ(*locate_transport_header(5, udp_frame, layout_of(udp_frame), warnings),
            (TransportLayout{"udp", 34, 8, 6, 17}));
  EXPECT_TRUE(warnings.empty());

  Bytes later = tcp_frame;
  // Fragment offsets count in units of 8 bytes, so this piece starts 128 bytes into the datagram
  // and holds no TCP header. That is normal, hence no warning.
  later[21] = 0x10;  // fragment offset 16
  EXPECT_FALSE(locate_transport_header(5, later, layout_of(later), warnings));
  EXPECT_TRUE(warnings.empty());
  Bytes first = tcp_frame;
  first[20] = 0x20;  // more fragments, offset 0: treated as whole
  EXPECT_TRUE(locate_transport_header(5, first, layout_of(first), warnings));

  // A TCP header needs at least 20 bytes and a UDP header 8. With 12 and 7 both fail, each with
  // one warning.
  const Bytes short_tcp = cat({ethernet(0x0800), ipv4(6, 12), Bytes(12, 0)});
  EXPECT_FALSE(locate_transport_header(5, short_tcp, layout_of(short_tcp), warnings));
  const Bytes short_udp = cat({ethernet(0x0800), ipv4(17, 7), Bytes(7, 0)});
  EXPECT_FALSE(locate_transport_header(5, short_udp, layout_of(short_udp), warnings));
  ASSERT_EQ(codes(warnings), (std::vector<std::string>{"rewrite.short-transport", "rewrite.short-transport"}));
  EXPECT_EQ(warnings[0].message, "packet #5 is too short for transport checksum repair");

  warnings.clear();
  const Bytes icmp = cat({ethernet(0x0800), ipv4(1, 8), Bytes(8, 0)});
  EXPECT_FALSE(locate_transport_header(5, icmp, layout_of(icmp), warnings));
  EXPECT_TRUE(warnings.empty());
}

TEST(LocateIpv6Header, PayloadLength) {
  // A payload length of zero means that the bytes present are used, here 8 + 4 = 12, without the
  // cut flag. A field of 100 gives the same 12, but flagged.
  const Bytes zero = cat({ethernet(0x86DD), ipv6(17, 0), udp(1, 2, 12), Bytes(4, 0)});
  EXPECT_EQ(locate_ipv6_header(1, zero), (Ipv6HeaderLayout{14, 12, 17, false}));
  const Bytes big = cat({ethernet(0x86DD), ipv6(17, 100), udp(1, 2, 12), Bytes(4, 0)});
  EXPECT_EQ(locate_ipv6_header(1, big), (Ipv6HeaderLayout{14, 12, 17, true}));
  const Bytes exact = cat({ethernet(0x86DD), ipv6(17, 8), udp(1, 2, 8), Bytes(4, 0)});
  EXPECT_EQ(locate_ipv6_header(1, exact)->payload_len, 8u);
  // The first is one byte short of the 40-byte header, and the second is long enough but carries
  // version 4. In the third the EtherType says IPv4, which rules out the IPv6 header behind it.
  EXPECT_FALSE(locate_ipv6_header(1, cat({ethernet(0x86DD), Bytes(39, 0x60)})));
  EXPECT_FALSE(locate_ipv6_header(1, cat({ethernet(0x86DD), Bytes(40, 0x40)})));
  EXPECT_FALSE(locate_ipv6_header(1, cat({ethernet(0x0800), ipv6(17, 0)})));
}

TEST(LocateL4Payload, Ipv4AndIpv6) {
  const Bytes payload = text_bytes("hello");
  // The IPv4 total length excludes the 6 padding bytes, so the payload is 5 bytes long, not 11,
  // and starts at 14 + 20 + 20 = 54.
  const Bytes v4 = cat({eth_ipv4_tcp(payload), Bytes(6, 0xee)});  // padded frame
  EXPECT_EQ(locate_l4_payload(1, 1, v4), (L4PayloadLayout{54, 5, 40000, 80, 6}));
  const Bytes v4udp = cat({ethernet(0x0800), ipv4(17, 13), udp(53, 1000, 13), payload});
  EXPECT_EQ(locate_l4_payload(1, 1, v4udp), (L4PayloadLayout{42, 5, 53, 1000, 17}));
  const Bytes v6 = cat({ethernet(0x86DD), ipv6(6, 0), tcp(443, 2000, 0x18), payload});
  EXPECT_EQ(locate_l4_payload(1, 1, v6), (L4PayloadLayout{74, 5, 443, 2000, 6}));
  const Bytes v6raw = cat({ipv6(17, 13), udp(1, 2, 13), payload});
  EXPECT_EQ(locate_l4_payload(1, 101, v6raw), (L4PayloadLayout{48, 5, 1, 2, 17}));
  // Next header 0 is neither TCP nor UDP, so nothing is found although bytes shaped like UDP
  // follow.
  EXPECT_FALSE(locate_l4_payload(1, 1, cat({ethernet(0x86DD), ipv6(0, 0), udp(1, 2, 8)})));

  // Data offsets below 5 give no payload; one past the segment gives none; a long one shortens the payload.
  for (unsigned off = 0; off < 16; ++off) {
    Bytes frame = cat({ethernet(0x0800), ipv4(6, 40), tcp(1, 2, 0x10, off), Bytes(20, 0)});
    auto layout = locate_l4_payload(1, 1, frame);
    // The segment has 40 bytes and the data offset counts 4-byte words. 5 leaves 20 bytes of
    // payload, and 10 leaves none but still gives a layout, at 34 + 40 = 74. 11 would need 44
    // bytes.
    if (off < 5 || off > 10) {
      EXPECT_FALSE(layout) << off;
    } else {
      ASSERT_TRUE(layout) << off;
      EXPECT_EQ(layout->payload_offset, 34u + off * 4) << off;
      EXPECT_EQ(layout->payload_len, 40u - off * 4) << off;
    }
    Bytes frame6 = cat({ethernet(0x86DD), ipv6(6, 40), tcp(1, 2, 0x10, off), Bytes(20, 0)});
    EXPECT_EQ(locate_l4_payload(1, 1, frame6).has_value(), off >= 5 && off <= 10) << off;
  }
  // A later fragment has no transport layer; a locator warning is never reported.
  Bytes later = v4;
  later[21] = 1;
  EXPECT_FALSE(locate_l4_payload(1, 1, later));
  EXPECT_FALSE(locate_l4_payload(1, 228, v4));
}

TEST(RewriteWarnings, CodesAndMessages) {
  // The packet number is passed first and must appear both in the message and in its own field.
  // Two different causes share the code for an unsupported link type, so only the message tells
  // them apart.
  const std::pair<PcapExportWarning, std::pair<const char*, const char*>> cases[] = {
      {unsupported_link_type_warning(9, 228), {"rewrite.unsupported-link-type", "packet #9 has unsupported link type 228"}},
      {not_ethernet_warning(9, 101), {"rewrite.unsupported-link-type", "packet #9 is link type 101, not Ethernet"}},
      {short_link_layer_warning(9), {"rewrite.short-link-layer", "packet #9 is too short for link/IP rewrite"}},
      {short_ipv4_warning(9), {"rewrite.short-ipv4", "packet #9 is too short for IPv4 rewrite"}},
      {short_transport_warning(9), {"rewrite.short-transport", "packet #9 is too short for transport checksum repair"}},
      {short_ethernet_warning(9), {"rewrite.short-ethernet", "packet #9 is too short for Ethernet MAC rewrite"}},
      {short_vlan_warning(9), {"rewrite.short-vlan", "packet #9 is too short for VLAN rewrite"}},
      {no_vlan_tag_warning(9), {"rewrite.no-vlan-tag", "packet #9 has no existing VLAN tag to rewrite"}},
  };
  for (const auto& [warning, expected] : cases) {
    EXPECT_EQ(warning.code, expected.first);
    EXPECT_EQ(warning.message, expected.second);
    EXPECT_EQ(warning.severity, "warning");
    EXPECT_EQ(warning.packetNumber, 9u);
  }
}

}  // namespace layer_layout_test
}  // namespace pcap
