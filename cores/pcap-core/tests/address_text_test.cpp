// Address texts: RFC 5952 IPv6 and dotted-quad IPv4.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pcap/text/address_text.hpp"

namespace address_text_test {

namespace {

// Compares the IPv6 and IPv4 texts with exact strings. This helper lets a case list its eight
// groups as they are read: it writes each high byte first, so 0x2001 becomes the bytes 20 and 01,
// the order the formatter expects.
std::array<std::uint8_t, 16> groups(std::array<std::uint16_t, 8> g) {
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(g[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(g[i]);
  }
  return bytes;
}

TEST(Ipv6Text, FollowsRfc5952) {
  struct Case {
    std::array<std::uint16_t, 8> g;
    const char* text;
  };
  // The rows set the rules for "::" against each other. In 2001:0:0:1::1 the run of three zeros
  // beats the earlier run of two, which is then written out as "0:0"; the last row does the same
  // with a run that reaches the end.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
      {{0, 0, 0, 0, 0, 0xffff, 0x0102, 0x0304}, "::ffff:1.2.3.4"},
      {{0, 0, 0, 0, 0, 0, 0x0102, 0x0304}, "::102:304"},       // IPv4-compatible stays hexadecimal
      {{0, 0, 0, 0, 0xffff, 0, 0x0102, 0x0304}, "::ffff:0:102:304"},  // IPv4-translated too
      {{0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}, "2001:db8::1:0:0:1"},  // the first of two equal runs
      {{0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}, "2001:db8:0:1:1:1:1:1"},  // a single zero group is kept
      {{0x2001, 0, 0, 1, 0, 0, 0, 1}, "2001:0:0:1::1"},          // the longest run wins
      {{0xfd00, 0xac10, 0x24, 1, 0, 0, 0, 0x14}, "fd00:ac10:24:1::14"},
      {{0xABCD, 0xEF01, 0x0abc, 0x00de, 0x000f, 0xffff, 0xffff, 0xffff}, "abcd:ef01:abc:de:f:ffff:ffff:ffff"},
      {{0, 0, 1, 0, 0, 0, 0, 0}, "0:0:1::"},
  };
  // The expected text is printed too, which names the failing row.
  for (const auto& c : cases) EXPECT_EQ(pcap::text::format_ipv6_text(groups(c.g)), c.text) << c.text;
}

TEST(Ipv4Text, DottedQuadWithoutLeadingZeros) {
  EXPECT_EQ(pcap::text::format_ipv4_text(std::array<std::uint8_t, 4>{10, 24, 8, 14}), "10.24.8.14");
  EXPECT_EQ(pcap::text::format_ipv4_text(std::array<std::uint8_t, 4>{0, 0, 0, 0}), "0.0.0.0");
  // Octets of three, two and one digits; the zeros inside 100 must stay.
  EXPECT_EQ(pcap::text::format_ipv4_text(std::array<std::uint8_t, 4>{255, 100, 99, 9}), "255.100.99.9");
}

}  // namespace

}  // namespace address_text_test
