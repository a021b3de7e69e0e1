// Address parsers, anonymisation maps and the five address kernels.
#include "pcap/editing/address_rewrite.hpp"

#include <gtest/gtest.h>

#include "kernel_test_frames.hpp"
#include "pcap/net/checksum.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/address_text.hpp"

namespace pcap {
namespace address_rewrite_test {

using namespace kerneltest;

// Checks the path an address takes: parsed from text, collected with others, given a replacement
// by a map or table, and written into packet bytes by the kernels. The expected results are exact
// texts, messages and counts. Replacements go by rank in sorted order, so the tests choose inputs
// whose order of arrival differs from it. Kernels change the frame in place and report bytes
// changed, checksum repairs and warnings; some tests call several on one frame, and there the
// later calls depend on the bytes the earlier ones left.
std::string ip4_text(const Ipv4Address& a) { return text::format_ipv4_text(a); }
std::string ip6_text(const Ipv6Address& a) { return text::format_ipv6_text(a); }

// White space around the address is dropped, but nothing else is forgiven: a missing or oversized
// octet, an IPv6 address, a prefix length and letters all end in the same message.
TEST(AddressParsers, Ipv4RewriteAddress) {
  EXPECT_EQ(ip4_text(*parse_ipv4_rewrite_address("  10.1.2.3 \t")), "10.1.2.3");
  for (const char* bad : {"", "10.1.2", "10.1.2.256", "2001:db8::1", "10.1.2.3/24", "a.b.c.d"}) {
    const auto r = parse_ipv4_rewrite_address(bad);
    // Stops the test when a bad text is accepted, since the next line reads the error of a failed
    // result.
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message, "IPv4 rewrite addresses must be valid IPv4");
  }
}

TEST(AddressParsers, MacAddressTable) {
  const MacAddress expected{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  // The same six bytes in the accepted spellings: colons, hyphens, dotted groups of four digits
  // and bare digits, in either letter case and with blanks around them.
  for (const char* good :
       {"00:1a:2b:3c:4d:5e", "00-1A-2B-3C-4D-5E", "001a.2b3c.4d5e", "001A2B3C4D5E", " 00:1a:2b:3c:4d:5e "}) {
    const auto r = parse_mac_address(good);
    ASSERT_TRUE(r) << good;
    EXPECT_EQ(*r, expected);
  }
  struct Bad {
    const char* text;
    const char* message;
  };
  // A wrong number of bytes and a byte that is not hexadecimal have separate messages. The last
  // case ends in one letter of two UTF-8 bytes: it has the length of a hex pair, yet must be
  // refused as non-hex.
  for (const Bad& b : {Bad{"00:1a:2b:3c:4d", "MAC address must contain 6 bytes"},
                       Bad{"00:1a:2b:3c:4d:5e:6f", "MAC address must contain 6 bytes"},
                       Bad{"00:1a:2b:3c:4d:zz", "MAC address contains a non-hex byte"},
                       Bad{"00:1a:2b:3c:4d:\xc3\xa9", "MAC address contains a non-hex byte"}}) {
    const auto r = parse_mac_address(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error().message, b.message);
  }
  EXPECT_EQ(format_mac_address(expected), "00:1a:2b:3c:4d:5e");
}

TEST(AddressParsers, AnonymizationPrefixTable) {
  using Prefix = std::array<std::uint8_t, 2>;
  EXPECT_EQ(*parse_anonymization_prefix(std::nullopt), (Prefix{10, 77}));
  EXPECT_EQ(*parse_anonymization_prefix("192.168.7.0/24"), (Prefix{192, 168}));
  EXPECT_EQ(*parse_anonymization_prefix("  10.9.8.7  "), (Prefix{10, 9}));
  struct Bad {
    const char* text;
    const char* message;
  };
  for (const Bad& b : {Bad{"", "IPv4 anonymization prefix is empty"}, Bad{"   ", "IPv4 anonymization prefix is empty"},
                       Bad{"10.77.0.0 /16", "IPv4 anonymization prefix must start with an IPv4 address"},
                       Bad{"/16", "IPv4 anonymization prefix must start with an IPv4 address"}}) {
    const auto r = parse_anonymization_prefix(std::string_view(b.text));
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error().message, b.message);
  }
}

TEST(AnonymizationMaps, RankOfSortedAddressesNotAppearance) {
  std::set<Ipv4Address> seen;
  for (const char* a : {"10.0.0.9", "8.8.8.8", "192.168.1.1"}) seen.insert(*parse_ipv4_rewrite_address(a));
  const auto map = build_ipv4_anonymization_map(seen, {10, 77});
  EXPECT_EQ(ip4_text(map.at(*parse_ipv4_rewrite_address("10.0.0.9"))), "10.77.0.2");
  EXPECT_EQ(ip4_text(map.at(*parse_ipv4_rewrite_address("8.8.8.8"))), "10.77.0.1");
  EXPECT_EQ(ip4_text(map.at(*parse_ipv4_rewrite_address("192.168.1.1"))), "10.77.0.3");
  const auto other = build_ipv4_anonymization_map(seen, *parse_anonymization_prefix("192.168.7.0/24"));
  EXPECT_EQ(ip4_text(other.begin()->second), "192.168.0.1");
}

// The pass's collector and tables give what the ordered set and maps give: over 200,000 addresses in shuffled
// order with repeats (the collector sorts more than once on the way), every address finds its map replacement,
// and an address not collected finds none.
TEST(AnonymizationMaps, CollectorAndTablesMatchTheOrderedSetAndMaps) {
  std::set<Ipv4Address> set4;
  std::set<Ipv6Address> set6;
  AddressCollector<4> collect4;
  AddressCollector<16> collect6;
  // A fixed start value makes the sequence, and so any failure, the same on each run.
  std::uint64_t x = 1;
  for (int i = 0; i < 300000; ++i) {
    // The unsigned product wraps modulo 2^64, which the generator relies on. The next line takes
    // the high bits, as the low bits of such a generator repeat after short periods.
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const auto v = static_cast<std::uint32_t>(x >> 40) % 200000;  // repeats, in no order
    // The value stays below 200,000 and so fits the last three octets: 199,999 is 0x030d3f and
    // becomes 10.3.13.63.
    const Ipv4Address a4{10, static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v)};
    Ipv6Address a6{0xfd};
    a6[13] = a4[1], a6[14] = a4[2], a6[15] = a4[3];
    for (int twice = 0; twice < 2; ++twice) {  // back to back, as a flow's packets come
      set4.insert(a4);
      collect4.insert(a4);
      set6.insert(a6);
      collect6.insert(a6);
    }
  }
  const std::vector<Ipv4Address> sorted4 = collect4.take();
  const std::vector<Ipv6Address> sorted6 = collect6.take();
  // Both ranges are given with their ends, so a repeat left in the collector's result fails by
  // length even if the common part agrees.
  EXPECT_TRUE(std::equal(sorted4.begin(), sorted4.end(), set4.begin(), set4.end()));
  EXPECT_TRUE(std::equal(sorted6.begin(), sorted6.end(), set6.begin(), set6.end()));
  const auto map4 = build_ipv4_anonymization_map(set4, {10, 77});
  const auto table4 = build_ipv4_anonymization_table(sorted4, {10, 77});
  const auto map6 = build_ipv6_anonymization_map(set6);
  const auto table6 = build_ipv6_anonymization_table(sorted6);
  ASSERT_EQ(table4.size(), map4.size());
  for (const auto& [address, replacement] : map4) {
    const auto* found = table4.find(address);
    // Must stop here on a miss, because the next line reads through the found entry.
    ASSERT_NE(found, table4.end());
    EXPECT_EQ(found->second, replacement);
  }
  for (const auto& [address, replacement] : map6) ASSERT_EQ(table6.find(address)->second, replacement);
  // All collected addresses begin with 10, so this one cannot be among them.
  EXPECT_EQ(table4.find(Ipv4Address{192, 0, 2, 1}), table4.end());
  const MacAddress mac{0, 1, 2, 3, 4, 5};
  const auto macs = build_mac_anonymization_table(std::vector<MacAddress>{mac});
  EXPECT_EQ(macs.find(mac)->second, build_mac_anonymization_map({mac}).at(mac));
  // A table built from no addresses must still answer a lookup, with a null pointer.
  EXPECT_EQ(build_mac_anonymization_table({}).find(mac), nullptr);
}

TEST(AnonymizationMaps, CountersWrap) {
  std::set<Ipv4Address> v4;
  // One address more than a 16-bit suffix can number. Writing k with its high byte first makes the
  // sorted order the counting order, so the address of k has rank k + 1.
  for (std::uint32_t k = 0; k < 65537; ++k) {
    v4.insert(Ipv4Address{1, std::uint8_t(k >> 16), std::uint8_t(k >> 8), std::uint8_t(k)});
  }
  const auto map4 = build_ipv4_anonymization_map(v4, {172, 20});
  const std::vector<Ipv4Address> values = [&] {
    std::vector<Ipv4Address> out;
    for (const auto& [key, value] : map4) out.push_back(value);
    return out;
  }();
  EXPECT_EQ(ip4_text(values[0]), "172.20.0.1");
  // Rank 256 is 0x0100 and carries into the third octet. Rank 65536 is 0x10000, of which the low
  // 16 bits give 0.0, and rank 65537 starts again at 0.1, so two addresses then share a
  // replacement.
  EXPECT_EQ(ip4_text(values[255]), "172.20.1.0");
  EXPECT_EQ(ip4_text(values[65535]), "172.20.0.0");
  EXPECT_EQ(values[65536], values[0]);

  std::set<Ipv6Address> v6;
  for (std::uint32_t k = 0; k < 65536; ++k) {
    Ipv6Address a{};
    a[0] = 0x30, a[14] = std::uint8_t(k >> 8), a[15] = std::uint8_t(k);
    v6.insert(a);
  }
  const auto map6 = build_ipv6_anonymization_map(v6);
  EXPECT_EQ(ip6_text(map6.begin()->second), "2001:db8:cafe::1");
  // The last rank, 65536, does not wrap here: its low 16 bits, now zero, fill the last group and
  // the bits above them go to the fourth group, hence "cafe:1::".
  EXPECT_EQ(ip6_text(map6.rbegin()->second), "2001:db8:cafe:1::");

  const auto mac = build_mac_anonymization_map({MacAddress{0, 1, 2, 3, 4, 5}});
  // The first octet, 02, marks a locally administered unicast address; the counter starts at 1 in
  // the last bytes.
  EXPECT_EQ(format_mac_address(mac.begin()->second), "02:54:49:00:00:01");
}

// The pair is destination, then source. An address is left out when the lowest bit of its first
// octet is set (01 for multicast, ff for broadcast) or when it is all zeros.
TEST(AnonymizationMaps, UnicastMacsOnly) {
  const MacAddress broadcast{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, multicast{0x01, 0x00, 0x5e, 0x00, 0x00, 0xfb}, zero{},
      unicast{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  const Bytes payload(46, 0);
  auto [d1, s1] = unicast_macs_of_frame(1, ethernet(payload, 0x0800, {}, broadcast, unicast));
  EXPECT_FALSE(d1);
  EXPECT_EQ(s1, unicast);
  auto [d2, s2] = unicast_macs_of_frame(1, ethernet(payload, 0x0800, {}, multicast, zero));
  EXPECT_FALSE(d2);
  EXPECT_FALSE(s2);
  // The same unicast addresses give nothing under link type 113, since the frame is then not read
  // as Ethernet.
  auto [d3, s3] = unicast_macs_of_frame(113, ethernet(payload, 0x0800, {}, unicast, unicast));
  EXPECT_FALSE(d3 || s3);
}

TEST(AddressKernels, RewriteIpv4CountsEvenWhenToEqualsFrom) {
  Bytes frame = eth4_tcp("10.0.0.9", "8.8.8.8", 40000, 80, bytes_of("hello"));
  const Bytes before = frame;
  const Ipv4Address a = *parse_ipv4_rewrite_address("10.0.0.9");
  // Replacing an address by itself counts as a change: four bytes, and two repairs for the IPv4
  // header and TCP. The recomputed checksums equal the old ones, so the frame stays identical.
  const auto same = rewrite_ipv4_in_packet(3, 1, frame, a, a);
  EXPECT_TRUE(same.changed);
  EXPECT_EQ(same.bytes_changed, 4u);
  EXPECT_EQ(same.checksum_repairs, 2u);
  EXPECT_EQ(frame, before);

  const auto moved = rewrite_ipv4_in_packet(3, 1, frame, a, *parse_ipv4_rewrite_address("192.0.2.1"));
  EXPECT_EQ(moved.bytes_changed, 4u);
  EXPECT_EQ(ip4_text(ipv4_endpoints_of_packet(1, frame)->first), "192.0.2.1");
  expect_checksums_valid(1, frame);

  const auto none = rewrite_ipv4_in_packet(3, 1, frame, a, a);
  EXPECT_FALSE(none.changed);
  EXPECT_EQ(none.checksum_repairs, 0u);
}

TEST(AddressKernels, RewriteIpv4OfCutSegmentLeavesTransportAlone) {
  Bytes frame = eth4_tcp("10.0.0.9", "8.8.8.8", 40000, 80, Bytes(200, 'a'));
  frame.resize(frame.size() - 100);  // cut by the snapshot length
  // The IPv4 header is complete, so its checksum can be repaired. The TCP checksum covers 100
  // bytes that are gone, so it is left as it was, and without a warning.
  const auto outcome = rewrite_ipv4_in_packet(5, 1, frame, *parse_ipv4_rewrite_address("8.8.8.8"),
                                              *parse_ipv4_rewrite_address("9.9.9.9"));
  EXPECT_EQ(outcome.bytes_changed, 4u);
  EXPECT_EQ(outcome.checksum_repairs, 1u);  // the header only
  EXPECT_TRUE(outcome.warnings.empty());
  EXPECT_EQ(check_packet_checksums(1, frame).ipv4_header, ChecksumState::Valid);
}

TEST(AddressKernels, RewriteMac) {
  const MacAddress from = kMacA, to{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  // Destination and source both match, at six bytes each, which makes the twelve below. No repair
  // is due, because the IPv4 and TCP checksums do not cover Ethernet addresses.
  Bytes both = ethernet(Bytes(46, 0), 0x0800, {}, kMacA, kMacA);
  const auto outcome = rewrite_mac_in_frame(1, 1, both, from, to);
  EXPECT_EQ(outcome.bytes_changed, 12u);
  EXPECT_EQ(outcome.checksum_repairs, 0u);
  // The source address starts at byte 6, after the destination.
  EXPECT_EQ(net::format_mac_text(std::span<const std::uint8_t>(both).subspan(6)), "02:11:22:33:44:55");

  // A link type other than Ethernet gives a warning that names the packet by the number passed in,
  // here 9.
  Bytes cooked = sll(Bytes(20, 0), 0x0800);
  const auto warned = rewrite_mac_in_frame(9, 113, cooked, from, to);
  ASSERT_EQ(warned.warnings.size(), 1u);
  EXPECT_EQ(warned.warnings[0].code, "rewrite.unsupported-link-type");
  EXPECT_EQ(warned.warnings[0].message, "packet #9 is link type 113, not Ethernet");
  // One byte short of the 14-byte Ethernet header.
  Bytes tiny(13, 0);
  EXPECT_EQ(rewrite_mac_in_frame(2, 1, tiny, from, to).warnings.at(0).code, "rewrite.short-ethernet");
}

TEST(AddressKernels, AnonymizersCountOnlyRealChanges) {
  // IPv4 counts an address whose replacement equals it; MAC and IPv6 do not.
  Bytes frame = eth4_udp("10.77.0.1", "10.77.0.5", 1000, 2000, bytes_of("x"));
  std::set<Ipv4Address> v4{*parse_ipv4_rewrite_address("10.77.0.1")};
  const auto o4 = anonymize_ipv4_in_packet(1, 1, frame, build_ipv4_anonymization_map(v4, {10, 77}));
  EXPECT_EQ(o4.bytes_changed, 4u);
  EXPECT_EQ(o4.checksum_repairs, 2u);

  const MacAddress already{0x02, 0x54, 0x49, 0, 0, 1};
  Bytes eth = ethernet(Bytes(46, 0), 0x0800, {}, already, kMacB);
  // The destination maps to itself and adds nothing; the source gets a new address and adds the
  // six bytes.
  MacAnonymizationMap mac_map{{already, already}, {kMacB, MacAddress{0x02, 0x54, 0x49, 0, 0, 2}}};
  const auto om = anonymize_macs_in_frame(1, eth, mac_map);
  EXPECT_EQ(om.bytes_changed, 6u);
  EXPECT_TRUE(om.warnings.empty());
  EXPECT_FALSE(anonymize_macs_in_frame(113, eth, mac_map).changed);
}

TEST(AddressKernels, Ipv6AnonymizationRepairsTransportAndIcmpv6) {
  Bytes udp = eth6_udp("2001:db8::1", "2001:db8::2", 5000, 53, bytes_of("query"));
  std::set<Ipv6Address> keys{ip6("2001:db8::1"), ip6("2001:db8::2")};
  const auto map = build_ipv6_anonymization_map(keys);
  const auto ou = anonymize_ipv6_in_packet(1, udp, map);
  // Two addresses of sixteen bytes each. There is one repair, where IPv4 needs two, because the
  // IPv6 header has no checksum of its own.
  EXPECT_EQ(ou.bytes_changed, 32u);
  EXPECT_EQ(ou.checksum_repairs, 1u);
  expect_checksums_valid(1, udp);
  EXPECT_EQ(ip6_text(ipv6_endpoints_of_packet(1, udp)->first), "2001:db8:cafe::1");

  // ICMPv6 echo request with a right checksum before.
  Bytes echo = {128, 0, 0, 0, 0x12, 0x34, 0, 1, 'p', 'i', 'n', 'g'};
  Bytes packet = ipv6(ip6("2001:db8::1"), ip6("2001:db8::2"), 58, echo);
  // Computes the ICMPv6 checksum from scratch. The packet starts at the IPv6 header, so the
  // addresses are at bytes 8 and 24, the message at 40 and its checksum at 42. The field must be
  // zero first, as the sum runs over the message that contains it. The addresses are part of the
  // sum, which is why anonymising them calls for a repair.
  const auto fill = [](Bytes& p) {
    p[42] = p[43] = 0;
    const std::uint16_t sum = net::ipv6_pseudo_header_sum(std::span<const std::uint8_t, 16>(p.data() + 8, 16),
                                                          std::span<const std::uint8_t, 16>(p.data() + 24, 16), 58,
                                                          std::span<const std::uint8_t>(p).subspan(40));
    p[42] = std::uint8_t(sum >> 8), p[43] = std::uint8_t(sum);
  };
  fill(packet);
  const auto oi = anonymize_ipv6_in_packet(101, packet, map);
  EXPECT_EQ(oi.bytes_changed, 32u);
  EXPECT_EQ(oi.checksum_repairs, 1u);
  // Filling a copy again must change nothing: the kernel's repaired checksum equals a full
  // computation over the new addresses.
  Bytes expected = packet;
  fill(expected);
  EXPECT_EQ(packet, expected);

  // A message cut short keeps its checksum: it cannot be computed over bytes that are missing.
  Bytes cut = ipv6(ip6("2001:db8::1"), ip6("2001:db8::2"), 58, echo);
  // Eight of the twelve message bytes remain. The addresses lie before the cut and are still
  // replaced.
  cut.resize(cut.size() - 4);
  const auto oc = anonymize_ipv6_in_packet(101, cut, map);
  EXPECT_EQ(oc.bytes_changed, 32u);
  EXPECT_EQ(oc.checksum_repairs, 0u);
}

}  // namespace address_rewrite_test
}  // namespace pcap
