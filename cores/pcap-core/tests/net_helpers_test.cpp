// The shared network helpers: VLAN walk, MAC text, internet checksum and the pseudo-header sums.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pcap/net/checksum.hpp"
#include "pcap/net/vlan.hpp"

namespace net_helpers_test {

namespace {

using Frame = std::vector<std::uint8_t>;
using pcap::net::parse_vlan_stack;
using pcap::net::VlanTag;

Frame ethernet_with_types(const std::vector<std::uint16_t>& types, std::size_t extra = 0) {
  Frame f(12, 0x11);
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i != 0) {  // tag control field before every type after the first
      f.push_back(static_cast<std::uint8_t>(0xA0 | (i & 0x0F)));  // priority 5, DEI 0
      f.push_back(static_cast<std::uint8_t>(0x10 + i));
    }
    f.push_back(static_cast<std::uint8_t>(types[i] >> 8));
    f.push_back(static_cast<std::uint8_t>(types[i]));
  }
  f.resize(f.size() + extra, 0);
  return f;
}

TEST(ParseVlanStack, WalksTagsAndRefusesCutOnes) {
  EXPECT_FALSE(parse_vlan_stack(Frame(13, 0)));
  const auto plain = parse_vlan_stack(ethernet_with_types({0x0800}));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->tags.empty());
  EXPECT_EQ(plain->payload_offset, 14u);
  EXPECT_EQ(plain->ethertype, 0x0800);

  // A 14-byte frame whose type is 0x8100: the tag is cut, so no result for the frame.
  EXPECT_FALSE(parse_vlan_stack(ethernet_with_types({0x8100})));

  // 18 bytes: one tag at 14, payload at 18.
  const auto one = parse_vlan_stack(ethernet_with_types({0x8100, 0x0800}));
  ASSERT_TRUE(one);
  ASSERT_EQ(one->tags.size(), 1u);
  EXPECT_EQ(one->tags[0], (VlanTag{14, 0x111, 5, false}));
  EXPECT_EQ(one->payload_offset, 18u);

  // Any order and depth of the three tag types; no limit on the count.
  const auto five = parse_vlan_stack(ethernet_with_types({0x88A8, 0x8100, 0x9100, 0x8100, 0x8100, 0x86DD}));
  ASSERT_TRUE(five);
  ASSERT_EQ(five->tags.size(), 5u);
  EXPECT_EQ(five->tags[4].offset, 30u);
  EXPECT_EQ(five->payload_offset, 34u);
  EXPECT_EQ(five->ethertype, 0x86DD);

  // Control field bits: priority from the top 3, DEI bit 12, VLAN id the low 12.
  Frame f = ethernet_with_types({0x8100, 0x0806});
  f[14] = 0xF7;
  f[15] = 0xFF;
  const auto bits = parse_vlan_stack(f);
  ASSERT_TRUE(bits);
  EXPECT_EQ(bits->tags[0], (VlanTag{14, 0x7FF, 7, true}));
}

TEST(FormatMacText, SixBytesOrDash) {
  const std::uint8_t eight[] = {0x00, 0x16, 0x3e, 0x7a, 0x8b, 0x9c, 0xff, 0xff};
  EXPECT_EQ(pcap::net::format_mac_text(eight), "00:16:3e:7a:8b:9c");
  EXPECT_EQ(pcap::net::format_mac_text(std::span(eight, 5)), "-");
}

TEST(InternetChecksum, MatchesTheRfc1071ExampleAndVerifiesToZero) {
  // RFC 1071 section 3: the words 0001 f203 f4f5 f6f7 sum to ddf2 folded.
  const std::uint8_t words[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(pcap::net::fold_ones_complement(pcap::net::ones_complement_add(0, words)), 0xddf2);
  EXPECT_EQ(pcap::net::internet_checksum(words), 0x220d);

  // A real IPv4 header (checksum 0xb861) verifies to 0; with the field zeroed it computes that value.
  std::uint8_t header[] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                           0xb8, 0x61, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
  EXPECT_EQ(pcap::net::internet_checksum(header), 0);
  header[10] = header[11] = 0;
  EXPECT_EQ(pcap::net::internet_checksum(header), 0xb861);

  // An odd last byte is the high byte of a word.
  const std::uint8_t odd[] = {0x12};
  EXPECT_EQ(pcap::net::fold_ones_complement(pcap::net::ones_complement_add(0, odd)), 0x1200);
}

TEST(PseudoHeaderSums, ComputeAndVerifyTransportChecksums) {
  std::array<std::uint8_t, 16> src{};
  std::array<std::uint8_t, 16> dst{};
  src[0] = dst[0] = 0xfe;
  src[1] = dst[1] = 0x80;
  src[15] = 1;
  dst[15] = 2;
  // A UDP datagram 1234 -> 53 with four payload bytes and a zero checksum field.
  std::vector<std::uint8_t> udp = {0x04, 0xd2, 0x00, 0x35, 0x00, 0x0c, 0x00, 0x00, 'a', 'b', 'c', 'd'};
  // Hand sum: addresses fe80 + fe80 + 1 + 2, length 12 (0 and 12), next header 17, words of the datagram.
  std::uint64_t expect = 0xfe80u * 2 + 1 + 2 + 12 + 17 + 0x04d2 + 0x0035 + 0x000c + 0x6162 + 0x6364;
  while (expect >> 16) expect = (expect & 0xFFFF) + (expect >> 16);
  const std::uint16_t sum = pcap::net::ipv6_pseudo_header_sum(src, dst, 17, udp);
  EXPECT_EQ(sum, static_cast<std::uint16_t>(~expect));
  udp[6] = static_cast<std::uint8_t>(sum >> 8);
  udp[7] = static_cast<std::uint8_t>(sum);
  EXPECT_EQ(pcap::net::ipv6_pseudo_header_sum(src, dst, 17, udp), 0);

  // Over IPv4 the same datagram with the pseudo-header of two addresses.
  const std::array<std::uint8_t, 4> a = {10, 0, 0, 1};
  const std::array<std::uint8_t, 4> b = {10, 0, 0, 2};
  udp[6] = udp[7] = 0;
  const std::uint16_t v4 = pcap::net::ipv4_pseudo_header_sum(a, b, 17, udp);
  udp[6] = static_cast<std::uint8_t>(v4 >> 8);
  udp[7] = static_cast<std::uint8_t>(v4);
  EXPECT_EQ(pcap::net::ipv4_pseudo_header_sum(a, b, 17, udp), 0);
}

}  // namespace

}  // namespace net_helpers_test
