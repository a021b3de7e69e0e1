// Addresses inside payloads: ARP bodies, DNS answers and the headers ICMP and ICMPv6 errors quote follow the
// address kernels, the anonymisation maps are built over them, every checksum that covers them stays right,
// and lengths that lie never move a rewrite past the bytes or past the structure's own length.
#include "pcap/editing/address_rewrite.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "kernel_test_frames.hpp"
#include "pcap/net/checksum.hpp"
#include "pcap/net/embedded_addresses.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/address_text.hpp"

namespace pcap {
namespace payload_addresses_test {

using namespace kerneltest;

constexpr MacAddress kZeroMac{};
constexpr MacAddress kBroadcast{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

Ipv4Address v4(std::string_view text) { return *parse_ipv4_rewrite_address(text); }

template <std::size_t N>
std::array<std::uint8_t, N> field(const Bytes& bytes, std::size_t at) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin() + std::ptrdiff_t(at), N, out.begin());
  return out;
}
std::string ip4_at(const Bytes& bytes, std::size_t at) { return text::format_ipv4_text(field<4>(bytes, at)); }
std::string ip6_at(const Bytes& bytes, std::size_t at) { return text::format_ipv6_text(field<16>(bytes, at)); }
std::string mac_at(const Bytes& bytes, std::size_t at) {
  return net::format_mac_text(std::span<const std::uint8_t>(bytes).subspan(at));
}

template <std::size_t N>
Bytes bytes_of_address(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

// A DNS response to a question for `name` whose answers point back at that name, each a type and its data.
Bytes dns_answers(std::string_view name, const std::vector<std::pair<std::uint16_t, Bytes>>& answers) {
  Bytes m = pcaptest::dns_query(0x4242, name);
  m[2] = 0x81, m[3] = 0x80;
  m[6] = std::uint8_t(answers.size() >> 8), m[7] = std::uint8_t(answers.size());
  for (const auto& [type, data] : answers) {
    const Bytes record = {0xc0, 0x0c, std::uint8_t(type >> 8), std::uint8_t(type), 0, 1, 0, 0, 0x0e, 0x10,
                          std::uint8_t(data.size() >> 8), std::uint8_t(data.size())};
    m.insert(m.end(), record.begin(), record.end());
    m.insert(m.end(), data.begin(), data.end());
  }
  return m;
}

// The offsets of a message's answer addresses.
std::vector<std::size_t> answer_offsets(const Bytes& bytes, std::size_t message, std::size_t end) {
  std::vector<std::size_t> out;
  net::DnsAnswerWalk walk(bytes, message, end);
  while (const auto answer = walk.next()) out.push_back(answer->offset);
  return out;
}

// Writes a right ICMPv6 checksum into the IPv6 packet at `at` whose next header is 58.
void fill_icmpv6_checksum(Bytes& p, std::size_t at = 0) {
  p[at + 42] = p[at + 43] = 0;
  const std::uint16_t sum = net::ipv6_pseudo_header_sum(std::span<const std::uint8_t, 16>(p.data() + at + 8, 16),
                                                        std::span<const std::uint8_t, 16>(p.data() + at + 24, 16), 58,
                                                        std::span<const std::uint8_t>(p).subspan(at + 40));
  net::write_be16(p, at + 42, sum);
}

bool icmpv6_checksum_right(const Bytes& p, std::size_t at) {
  return net::ipv6_pseudo_header_sum(std::span<const std::uint8_t, 16>(p.data() + at + 8, 16),
                                     std::span<const std::uint8_t, 16>(p.data() + at + 24, 16), 58,
                                     std::span<const std::uint8_t>(p).subspan(at + 40)) == 0;
}

TEST(PayloadAddresses, ArpBodiesFollowTheIpv4AndMacKernels) {
  const Bytes request = ethernet(pcaptest::arp(1, kMacA, ip4("10.24.8.14"), kZeroMac, ip4("172.16.40.9")), 0x0806,
                                 {}, kBroadcast, kMacA);
  const std::size_t body = 14;
  std::set<Ipv4Address> v4s;
  collect_ipv4_addresses_of_packet(1, request, v4s);
  EXPECT_EQ(v4s, (std::set<Ipv4Address>{v4("10.24.8.14"), v4("172.16.40.9")}));
  std::set<MacAddress> macs;
  collect_macs_of_frame(1, request, macs);
  EXPECT_EQ(macs, std::set<MacAddress>{kMacA});  // neither the broadcast nor the zero target is an identifier

  Bytes anonymised = request;
  const auto o4 = anonymize_ipv4_in_packet(1, 1, anonymised, build_ipv4_anonymization_map(v4s, {10, 77}));
  EXPECT_EQ(o4.bytes_changed, 8u);
  EXPECT_EQ(o4.checksum_repairs, 0u);
  EXPECT_TRUE(o4.warnings.empty());
  EXPECT_EQ(ip4_at(anonymised, body + 14), "10.77.0.1");
  EXPECT_EQ(ip4_at(anonymised, body + 24), "10.77.0.2");
  const auto om = anonymize_macs_in_frame(1, anonymised, build_mac_anonymization_map(macs));
  EXPECT_EQ(om.bytes_changed, 12u);  // the header's source and the body's sender
  EXPECT_EQ(mac_at(anonymised, 6), "02:54:49:00:00:01");
  EXPECT_EQ(mac_at(anonymised, body + 8), "02:54:49:00:00:01");
  EXPECT_EQ(mac_at(anonymised, body + 18), "00:00:00:00:00:00");
  EXPECT_EQ(mac_at(anonymised, 0), "ff:ff:ff:ff:ff:ff");

  Bytes rewritten = request;
  EXPECT_EQ(rewrite_ipv4_in_packet(1, 1, rewritten, v4("172.16.40.9"), v4("192.0.2.9")).bytes_changed, 4u);
  EXPECT_EQ(ip4_at(rewritten, body + 24), "192.0.2.9");
  EXPECT_EQ(rewrite_mac_in_frame(1, 1, rewritten, kMacA, kMacB).bytes_changed, 12u);
  EXPECT_EQ(mac_at(rewritten, body + 8), mac_at(Bytes(kMacB.begin(), kMacB.end()), 0));

  // Behind a VLAN tag, and in a cooked capture for the IPv4 kernels (the MAC kernels read Ethernet only).
  Bytes tagged = ethernet(pcaptest::arp(2, kMacB, ip4("10.0.0.1"), kMacA, ip4("10.0.0.2")), 0x0806, {{0x8100, 5}});
  EXPECT_EQ(rewrite_ipv4_in_packet(1, 1, tagged, v4("10.0.0.2"), v4("10.0.0.3")).bytes_changed, 4u);
  EXPECT_EQ(ip4_at(tagged, 18 + 24), "10.0.0.3");
  Bytes cooked = sll(pcaptest::arp(2, kMacA, ip4("10.0.0.1"), kMacB, ip4("10.0.0.2")), 0x0806);
  EXPECT_EQ(rewrite_ipv4_in_packet(1, 113, cooked, v4("10.0.0.2"), v4("10.0.0.3")).bytes_changed, 4u);
  EXPECT_EQ(ip4_at(cooked, 16 + 24), "10.0.0.3");
}

TEST(PayloadAddresses, DnsAnswersFollowTheAnonymisersAndTheTransportChecksumIsRepaired) {
  const Ipv6Address aaaa = ip6("fd00:ac10::9");
  const Bytes message = dns_answers("shop.example", {{1, bytes_of_address(ip4("172.16.40.9"))},
                                                    {5, {3, 'w', 'w', 'w', 0xc0, 0x0c}},
                                                    {28, bytes_of_address(aaaa)},
                                                    {1, bytes_of_address(ip4("10.0.0.9"))}});
  Bytes udp = eth4_udp("10.0.0.53", "10.0.0.1", 53, 40000, message);
  const std::size_t dns = 14 + 20 + 8;
  const std::vector<std::size_t> answers = answer_offsets(udp, dns, udp.size());
  ASSERT_EQ(answers.size(), 3u);

  std::set<Ipv4Address> v4s;
  collect_ipv4_addresses_of_packet(1, udp, v4s);
  EXPECT_EQ(v4s.size(), 4u);  // the header's two and the two A answers
  const auto map = build_ipv4_anonymization_map(v4s, {10, 77});
  const auto o4 = anonymize_ipv4_in_packet(1, 1, udp, map);
  EXPECT_EQ(o4.bytes_changed, 16u);
  EXPECT_EQ(o4.checksum_repairs, 2u);  // the header and UDP
  expect_checksums_valid(1, udp);
  EXPECT_EQ(ip4_at(udp, answers[0]), text::format_ipv4_text(map.at(v4("172.16.40.9"))));
  EXPECT_EQ(ip4_at(udp, answers[2]), text::format_ipv4_text(map.at(v4("10.0.0.9"))));
  EXPECT_EQ(ip6_at(udp, answers[1]), "fd00:ac10::9");  // AAAA belongs to the IPv6 anonymiser

  std::set<Ipv6Address> v6s;
  collect_ipv6_addresses_of_packet(1, udp, v6s);
  EXPECT_EQ(v6s, std::set<Ipv6Address>{aaaa});
  const auto o6 = anonymize_ipv6_in_packet(1, udp, build_ipv6_anonymization_map(v6s));
  EXPECT_EQ(o6.bytes_changed, 16u);
  EXPECT_EQ(o6.checksum_repairs, 1u);
  expect_checksums_valid(1, udp);
  EXPECT_EQ(ip6_at(udp, answers[1]), "2001:db8:cafe::1");

  // Over TCP, behind the length prefix, carried by IPv6: the IPv4 rewrite still finds its answer.
  Bytes tcp6 = eth6_tcp("2001:db8::53", "2001:db8::1", 53, 40000, dns_over_tcp(message));
  const auto o = rewrite_ipv4_in_packet(1, 1, tcp6, v4("172.16.40.9"), v4("192.0.2.1"));
  EXPECT_EQ(o.bytes_changed, 4u);
  EXPECT_EQ(o.checksum_repairs, 1u);
  EXPECT_TRUE(o.warnings.empty());
  expect_checksums_valid(1, tcp6);
}

// An ICMP error that quotes a whole UDP datagram: afterwards the quote names the new addresses, and the
// quoted header's checksum, the quoted UDP checksum and the ICMP checksum are all right again.
TEST(PayloadAddresses, IcmpErrorQuotesFollowTheHeaderAndEveryChecksumStaysRight) {
  const Bytes datagram = ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 5000, 53, bytes_of("query"));
  Bytes rest = {0, 0, 0, 0};
  rest.insert(rest.end(), datagram.begin(), datagram.end());
  const Bytes error = ethernet(ipv4(ipv4_fields("10.0.0.2", "10.0.0.1", 1), pcaptest::icmp(3, 3, rest)), 0x0800);
  const std::size_t icmp_at = 14 + 20, quote_at = icmp_at + 8;

  std::set<Ipv4Address> v4s;
  collect_ipv4_addresses_of_packet(1, error, v4s);
  EXPECT_EQ(v4s, (std::set<Ipv4Address>{v4("10.0.0.1"), v4("10.0.0.2")}));
  Bytes frame = error;
  const auto outcome = anonymize_ipv4_in_packet(1, 1, frame, build_ipv4_anonymization_map(v4s, {10, 77}));
  EXPECT_EQ(outcome.bytes_changed, 16u);
  EXPECT_EQ(outcome.checksum_repairs, 4u);  // the header, the quoted header, the quoted UDP, the ICMP message
  expect_checksums_valid(1, frame);
  EXPECT_EQ(net::internet_checksum(std::span<const std::uint8_t>(frame).subspan(icmp_at)), 0);
  const PacketChecksumStatus quoted =
      check_packet_checksums(101, Bytes(frame.begin() + std::ptrdiff_t(quote_at), frame.end()));
  EXPECT_EQ(quoted.ipv4_header, ChecksumState::Valid);
  EXPECT_EQ(quoted.transport, ChecksumState::Valid);
  EXPECT_EQ(ip4_at(frame, quote_at + 12), "10.77.0.1");
  EXPECT_EQ(ip4_at(frame, quote_at + 16), "10.77.0.2");

  Bytes untouched = error;
  EXPECT_FALSE(rewrite_ipv4_in_packet(1, 1, untouched, v4("10.0.0.9"), v4("10.0.0.8")).changed);
  EXPECT_EQ(untouched, error);
  Bytes quote_only = error;
  const auto q = rewrite_ipv4_in_packet(1, 1, quote_only, v4("10.0.0.1"), v4("192.0.2.1"));
  EXPECT_EQ(q.bytes_changed, 8u);  // the header's destination and the quote's source
  EXPECT_EQ(net::internet_checksum(std::span<const std::uint8_t>(quote_only).subspan(icmp_at)), 0);

  // An echo reply whose data looks like a header quotes nothing.
  Bytes echo = ethernet(ipv4(ipv4_fields("10.0.0.2", "10.0.0.1", 1), pcaptest::icmp(0, 0, rest)), 0x0800);
  EXPECT_EQ(rewrite_ipv4_in_packet(1, 1, echo, v4("10.0.0.1"), v4("192.0.2.1")).bytes_changed, 4u);
  EXPECT_EQ(ip4_at(echo, quote_at + 12), "10.0.0.1");
}

TEST(PayloadAddresses, Icmpv6ErrorQuotesFollowTheIpv6Anonymiser) {
  const Bytes datagram = ipv6_udp(ip6("fd00::10"), ip6("fd00:2::20"), 5000, 53, bytes_of("query"));
  Bytes message = {2, 0, 0, 0, 0, 0, 0x05, 0xdc};  // packet too big, MTU 1500
  message.insert(message.end(), datagram.begin(), datagram.end());
  Bytes packet = ipv6(ip6("fd00:2::1"), ip6("fd00::10"), 58, message);
  fill_icmpv6_checksum(packet);
  const Bytes frame = ethernet(packet, 0x86DD);
  const std::size_t ip_at = 14, quote_at = ip_at + 48;

  std::set<Ipv6Address> v6s;
  collect_ipv6_addresses_of_packet(1, frame, v6s);
  EXPECT_EQ(v6s, (std::set<Ipv6Address>{ip6("fd00::10"), ip6("fd00:2::1"), ip6("fd00:2::20")}));
  const Ipv6AnonymizationMap all = build_ipv6_anonymization_map(v6s);
  const Ipv6AnonymizationMap quote_only{{ip6("fd00:2::20"), ip6("2001:db8:cafe::9")}};
  for (const Ipv6AnonymizationMap* map : {&all, &quote_only}) {
    Bytes f = frame;
    const auto outcome = anonymize_ipv6_in_packet(1, f, *map);
    EXPECT_EQ(outcome.bytes_changed, map == &all ? 64u : 16u);
    EXPECT_TRUE(icmpv6_checksum_right(f, ip_at));
    const PacketChecksumStatus quoted =
        check_packet_checksums(101, Bytes(f.begin() + std::ptrdiff_t(quote_at), f.end()));
    EXPECT_EQ(quoted.transport, ChecksumState::Valid);
    EXPECT_EQ(ip6_at(f, quote_at + 24), text::format_ipv6_text(map->at(ip6("fd00:2::20"))));
  }
}

// Lengths that lie: a rewrite reaches only bytes inside the packet and inside the structure's declared length.
TEST(PayloadAddresses, LengthsThatLieMoveNoRewritePastTheBytesOrTheStructure) {
  const Bytes answer = dns_answers("a.example", {{1, bytes_of_address(ip4("172.16.40.9"))}});
  const Bytes datagram = ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 5000, 53, bytes_of("query"));
  Bytes rest = {0, 0, 0, 0};
  rest.insert(rest.end(), datagram.begin(), datagram.end());
  const Bytes icmp_error =
      ethernet(ipv4(ipv4_fields("10.0.0.2", "10.0.0.1", 1), pcaptest::icmp(11, 0, rest)), 0x0800);
  const std::size_t dns = 14 + 20 + 8;
  struct Case {
    const char* what;
    Bytes frame;
    std::function<void(Bytes&)> lie;
    std::size_t protected_from;  // bytes from here on must come back unchanged
    std::uint64_t bytes_changed;  // by the IPv4 anonymiser, the header's two addresses included
  };
  const auto udp = eth4_udp("10.0.0.53", "10.0.0.1", 53, 40000, answer);
  const std::vector<Case> cases = {
      {"the IPv4 total length ends inside the answer", udp,
       [&](Bytes& f) { net::write_be16(f, 14 + 2, std::uint16_t(f.size() - 14 - 2)); }, udp.size() - 4, 8},
      {"the answer count claims more answers than there are", udp, [](Bytes& f) { f[dns + 6] = f[dns + 7] = 0xff; },
       udp.size(), 12},
      {"the answer's data length runs past the message", udp, [&](Bytes& f) { f[f.size() - 5] = 0x40; },
       udp.size() - 4, 8},
      {"the question name runs past the message", udp, [](Bytes& f) { f[dns + 12] = 63; }, dns, 8},
      {"a cut compression pointer ends the message", udp,
       [](Bytes& f) { f.resize(dns + 12 + 11 + 4 + 1); f[f.size() - 1] = 0xc0; }, dns, 8},
      {"an ARP body one byte short",
       ethernet(pcaptest::arp(1, kMacA, ip4("10.0.0.1"), kMacB, ip4("10.0.0.2")), 0x0806),
       [](Bytes& f) { f.resize(14 + 27); }, 14, 0},
      {"the IPv4 total length ends inside the quoted destination", icmp_error,
       [&](Bytes& f) { net::write_be16(f, 14 + 2, 20 + 8 + 18); }, 14 + 20 + 8 + 16, 12},
      {"the packet ends inside the quoted destination", icmp_error,
       [&](Bytes& f) { f.resize(14 + 20 + 8 + 18); }, 14 + 20 + 8 + 16, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes frame = c.frame;
    c.lie(frame);
    const Bytes before = frame;
    std::set<Ipv4Address> v4s;
    collect_ipv4_addresses_of_packet(1, frame, v4s);
    Ipv4AnonymizationMap map;
    for (const Ipv4Address& a : v4s) map.emplace(a, Ipv4Address{198, 18, 0, std::uint8_t(map.size() + 1)});
    const auto outcome = anonymize_ipv4_in_packet(1, 1, frame, map);
    EXPECT_EQ(outcome.bytes_changed, c.bytes_changed);
    ASSERT_EQ(frame.size(), before.size());
    EXPECT_TRUE(std::equal(frame.begin() + std::ptrdiff_t(std::min(c.protected_from, frame.size())), frame.end(),
                           before.begin() + std::ptrdiff_t(std::min(c.protected_from, before.size()))));
    // The MAC and IPv6 kernels over the same bytes change nothing they should not, and never fail.
    std::set<MacAddress> macs;
    collect_macs_of_frame(1, frame, macs);
    static_cast<void>(anonymize_macs_in_frame(1, frame, build_mac_anonymization_map(macs)));
    static_cast<void>(anonymize_ipv6_in_packet(1, frame, Ipv6AnonymizationMap{}));
  }
}

}  // namespace payload_addresses_test
}  // namespace pcap
