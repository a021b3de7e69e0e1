// The residual search: the forms it finds identifiers in (a table over payloads built in code), what the scan
// then counts beside the matcher, the identifiers a baseline scan collects, its bounded memory, and the verdict's
// "inspected" taken from the scan and the privacy inventory together.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pcap/privacy/inventory/inventory.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace privacy_residual_test {

namespace {

using namespace pcap;
using namespace pcaptest;
using Buffer = std::vector<std::uint8_t>;

constexpr MacAddress kBroadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
constexpr MacAddress kClientMac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

ResidualIdentifiers sample_set() {
  ResidualIdentifiers set;
  const Ipv4Address v4 = ip4("10.24.8.14");
  set.add_ipv4(v4);
  set.add_mac(kClientMac);
  const Ipv6Address v6 = ip6("fd00:ac10:24:1::14");
  set.add_ipv6(v6);
  set.add_name(LeakKind::DnsHost, "checkout.acme-prod.internal");
  set.add_name(LeakKind::HttpHost, "www.bbc.co.uk:8080");
  set.add_name(LeakKind::HttpHost, "shop.co.uk");
  set.add_name(LeakKind::Email, "ana.silva@acme.internal");
  return set;
}

struct Found {
  LeakKind kind;
  ResidualForm form;
  std::size_t offset;
  std::string text;
  friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "{" << leak_kind_name(f.kind) << " form " << static_cast<int>(f.form) << " @" << f.offset << " "
             << f.text << "}";
}

std::vector<Found> hits_in(const ResidualIdentifiers& set, const Buffer& bytes) {
  std::vector<Found> out;
  for_each_residual_hit(set, bytes, [&](const ResidualHit& hit) {
    EXPECT_LE(hit.offset + hit.length, bytes.size());
    out.push_back({hit.kind, hit.form, hit.offset, residual_hit_text(hit, bytes)});
  });
  return out;
}

Buffer with_prefix(std::string_view prefix, const Buffer& rest) {
  Buffer out = bytes_of(prefix);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

TEST(ResidualSearch, FindsEveryFormAtAnyOffsetOnNameBoundaries) {
  const ResidualIdentifiers set = sample_set();
  const Ipv4Address v4 = ip4("10.24.8.14");
  const Ipv6Address v6 = ip6("fd00:ac10:24:1::14");
  const Buffer wire_name = {8, 'c', 'h', 'e', 'c', 'k', 'o', 'u', 't', 9, 'a', 'c', 'm', 'e', '-', 'p', 'r', 'o',
                            'd', 8, 'i', 'n', 't', 'e', 'r', 'n', 'a', 'l', 0};
  Buffer wire_child = {11, 'w', 'o', 'r', 'k', 'e', 'r', '-', 'n', 'o', 'd', 'e'};
  wire_child.insert(wire_child.end(), wire_name.begin() + 9, wire_name.end());
  using F = ResidualForm;
  struct Case {
    const char* what;
    Buffer bytes;
    std::vector<Found> expected;
  };
  const std::vector<Case> cases = {
      {"address bytes at odd offsets", with_prefix("\x01\x02\x03", Buffer(v4.begin(), v4.end())),
       {{LeakKind::Ipv4, F::Bytes, 3, "10.24.8.14"}}},
      {"MAC bytes", with_prefix("\x07", Buffer(kClientMac.begin(), kClientMac.end())),
       {{LeakKind::Mac, F::Bytes, 1, "00:1a:2b:3c:4d:5e"}}},
      {"IPv6 bytes", with_prefix("\x01\x01\x01\x01\x01", Buffer(v6.begin(), v6.end())),
       {{LeakKind::Ipv6, F::Bytes, 5, "fd00:ac10:24:1::14"}}},
      {"dotted quad", bytes_of("next-hop=10.24.8.14;"), {{LeakKind::Ipv4, F::Text, 9, "10.24.8.14"}}},
      {"dotted quad inside a longer number", bytes_of("110.24.8.14 10.24.8.140 10.24.8.1400"), {}},
      {"MAC text in capitals with hyphens", bytes_of("client 00-1A-2B-3C-4D-5E up"),
       {{LeakKind::Mac, F::Text, 7, "00:1a:2b:3c:4d:5e"}}},
      {"MAC text inside a WWN", bytes_of("wwn 20:00:00:1a:2b:3c:4d:5e"),
       {{LeakKind::Mac, F::Text, 10, "00:1a:2b:3c:4d:5e"}}},
      {"IPv6 text in another spelling", bytes_of("[FD00:AC10:0024:0001:0000:0000:0000:0014]:443"),
       {{LeakKind::Ipv6, F::Text, 1, "fd00:ac10:24:1::14"}}},
      {"name text case folded", bytes_of("upstream CHECKOUT.Acme-Prod.Internal."),
       {{LeakKind::DnsHost, F::Text, 9, "CHECKOUT.Acme-Prod.Internal"}}},
      {"parent domain of another host", bytes_of("host=worker-node.acme-prod.internal"),
       {{LeakKind::DnsHost, F::Text, 17, "acme-prod.internal"}}},
      {"names off their boundaries", bytes_of("xacme-prod.internal acme-prod.internals acme-prod-internal"), {}},
      {"wire form, whole name once", with_prefix("\xC0", wire_name),
       {{LeakKind::DnsHost, F::Wire, 1, "checkout.acme-prod.internal"}}},
      {"wire form of the parent domain", wire_child, {{LeakKind::DnsHost, F::Wire, 12, "acme-prod.internal"}}},
      {"e-mail address", bytes_of("mailto:Ana.Silva@acme.internal>"),
       {{LeakKind::Email, F::Text, 7, "Ana.Silva@acme.internal"}}},
      {"host without its port, and its parent", bytes_of("www.bbc.co.uk/ and news.bbc.co.uk"),
       {{LeakKind::HttpHost, F::Text, 0, "www.bbc.co.uk"}, {LeakKind::HttpHost, F::Text, 24, "bbc.co.uk"}}},
      {"no public-suffix pair as a parent", bytes_of("other.co.uk"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hits_in(set, c.bytes), c.expected);
  }
}

SecretsScanReport scan_with(const ResidualIdentifiers& set, const Buffer& bytes, std::uint32_t link = 1,
                            std::vector<std::array<std::uint8_t, 2>> prefixes = {}) {
  SecretsScanState state;
  state.anonymized_ipv4_prefixes = std::move(prefixes);
  state.residual = &set;
  state.packets_scanned = 1;
  scan_packet_for_leaks(state, 1, link, bytes);
  return finish_secrets_scan(std::move(state));
}

std::vector<std::pair<std::string, std::uint64_t>> leaks_of(const SecretsScanReport& r, LeakKind kind) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  for (const LeakRecord& leak : r.leaks) {
    if (leak.kind == kind) out.emplace_back(leak.text, leak.offset);
  }
  return out;
}

TEST(ResidualSearch, TheScanCountsOnlyWhatTheMatcherDidNot) {
  const ResidualIdentifiers set = sample_set();
  const Ipv4Address v4 = ip4("10.24.8.14");
  using Leaks = std::vector<std::pair<std::string, std::uint64_t>>;

  // The header's source is the matcher's; the same bytes in the payload are the search's.
  const Buffer payload(v4.begin(), v4.end());
  const Buffer routed = ethernet(ipv4_udp(ipv4_fields("10.24.8.14", "224.0.0.9"), 520, 520, payload), 0x0800, {},
                                 kBroadcast, kBroadcast);
  EXPECT_EQ(leaks_of(scan_with(set, routed), LeakKind::Ipv4), (Leaks{{"10.24.8.14", 26}, {"10.24.8.14", 42}}));

  // A name the matcher records stands for its own occurrence, in whatever form the search meets it; a second
  // occurrence in the same packet is the search's.
  const Buffer query = ethernet(ipv4_udp(ipv4_fields("192.0.2.1", "192.0.2.53"), 40000, 53,
                                         dns_query(7, "checkout.acme-prod.internal")),
                                0x0800, {}, kBroadcast, kBroadcast);
  EXPECT_EQ(scan_with(set, query).kinds[static_cast<std::size_t>(LeakKind::DnsHost)].occurrences, 1u);
  const Buffer request = ethernet(ipv4_tcp(ipv4_fields("192.0.2.1", "192.0.2.2"), tcp_fields(40000, 80, 0x18),
                                           http_request("GET", "/", "www.bbc.co.uk:8080", {"Referer: www.bbc.co.uk"})),
                                  0x0800, {}, kBroadcast, kBroadcast);
  const Leaks hosts = leaks_of(scan_with(set, request), LeakKind::HttpHost);
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0].first, "www.bbc.co.uk:8080");
  EXPECT_EQ(hosts[1].first, "www.bbc.co.uk");

  // An address inside the current rules' anonymiser range is not counted; undecodable packets are searched.
  const Buffer in_range = ethernet(ipv4_udp(ipv4_fields("192.0.2.1", "192.0.2.2"), 1, 2, Buffer{10, 77, 0, 5}),
                                   0x0800, {}, kBroadcast, kBroadcast);
  ResidualIdentifiers anonymised_range;
  anonymised_range.add_ipv4(ip4("10.77.0.5"));
  EXPECT_EQ(scan_with(anonymised_range, in_range, 1, {{10, 77}}).total_leaks, 0u);
  EXPECT_EQ(scan_with(anonymised_range, in_range, 1, {}).total_leaks, 1u);
  const SecretsScanReport cooked = scan_with(set, sll(ipv4_udp(ipv4_fields("10.24.8.14", "10.0.0.2"), 1, 2,
                                                               bytes_of("x")), 0x0800), kLinkSll);
  EXPECT_EQ(cooked.undecodable_packets, 1u);
  EXPECT_EQ(leaks_of(cooked, LeakKind::Ipv4), (Leaks{{"10.24.8.14", 28}}));
}

// One run of bytes counts once per kind: 64 '0' bytes hold 48.48.48.48 at 61 overlapping offsets and
// 30:30:30:30:30:30 at 59, and are one IPv4 and one MAC hit; hits that only touch are still two.
TEST(ResidualSearch, OverlappingHitsOfAKindAreOneHit) {
  ResidualIdentifiers set;
  set.add_ipv4(ip4("48.48.48.48"));
  set.add_ipv4(ip4("10.24.8.14"));
  set.add_mac(MacAddress{0x30, 0x30, 0x30, 0x30, 0x30, 0x30});
  const auto scan = [&](const Buffer& payload, std::string_view source) {
    return scan_with(set, ethernet(ipv4_udp(ipv4_fields(source, "192.0.2.2"), 1, 2, payload), 0x0800, {},
                                   kBroadcast, kBroadcast));
  };
  const SecretsScanReport run = scan(Buffer(64, '0'), "192.0.2.1");
  EXPECT_EQ(run.kinds[static_cast<std::size_t>(LeakKind::Ipv4)].occurrences, 1u);
  EXPECT_EQ(run.kinds[static_cast<std::size_t>(LeakKind::Mac)].occurrences, 1u);
  EXPECT_EQ(leaks_of(run, LeakKind::Ipv4), (std::vector<std::pair<std::string, std::uint64_t>>{{"48.48.48.48", 42}}));

  // Two runs of '0' apart, and two copies of another address that touch without overlapping, are two each.
  Buffer apart(4, '0');
  apart.push_back('x');
  apart.insert(apart.end(), 4, '0');
  EXPECT_EQ(scan(apart, "192.0.2.1").kinds[static_cast<std::size_t>(LeakKind::Ipv4)].occurrences, 2u);
  const Buffer touching = {10, 24, 8, 14, 10, 24, 8, 14};
  EXPECT_EQ(scan(touching, "192.0.2.1").kinds[static_cast<std::size_t>(LeakKind::Ipv4)].occurrences, 2u);

  // The destination 192.0.2.2 ends the header; a source of 48.48.48.48 is the matcher's and the payload's run
  // starts right after the UDP header, so only the run is the search's.
  const SecretsScanReport matched = scan(Buffer(6, '0'), "48.48.48.48");
  EXPECT_EQ(leaks_of(matched, LeakKind::Ipv4),
            (std::vector<std::pair<std::string, std::uint64_t>>{{"48.48.48.48", 26}, {"48.48.48.48", 42}}));
}

class ResidualScanTest : public TempDirTest {};

// The baseline scan collects what its matcher recorded (not the excluded values); a later scan of the edited
// capture searches for it through the driver.
TEST_F(ResidualScanTest, ABaselineCollectsItsIdentifiersAndALaterScanSearchesThem) {
  const Buffer client = ethernet(ipv4_udp(ipv4_fields("10.24.8.14", "127.0.0.1"), 40000, 53,
                                          dns_query(1, "checkout.acme-prod.internal")),
                                 0x0800, {}, kBroadcast, kClientMac);
  const Buffer metric = ethernet(ipv4_udp(ipv4_fields("10.24.8.15", "239.1.1.1"), 49100, 8125,
                                          bytes_of("HB node=worker.acme-prod.internal")),
                                 0x0800, {}, kBroadcast, kBroadcast);
  const IndexedCapture c = effective_capture(dir_.path().string(), "c.pcap", {{client}, {metric}});
  ResidualIdentifiers set;
  auto baseline = scan_secrets(c, std::nullopt, SecretsScanOptions{.collect = &set});
  ASSERT_TRUE(baseline) << baseline.error().message;
  EXPECT_EQ(set.ipv4_count(), 2u);  // not 127.0.0.1 or 239.1.1.1
  EXPECT_EQ(set.mac_count(), 1u);   // not the broadcast address
  EXPECT_EQ(set.ipv6_count(), 0u);
  EXPECT_EQ(set.name_count(), 1u);
  // The baseline itself counts what the matcher saw; the parent domain in packet 2 is only found by a search.
  EXPECT_EQ(baseline->total_leaks, 4u);
  auto searched = scan_secrets(c, std::nullopt, SecretsScanOptions{.residual = &set});
  ASSERT_TRUE(searched);
  EXPECT_EQ(searched->total_leaks, 5u);
  const LeakRecord& residual = searched->leaks.back();
  EXPECT_EQ(residual.text, "acme-prod.internal");
  EXPECT_EQ(residual.packet_number, 2u);
  EXPECT_EQ(residual.offset, 42u + 15u);
}

TEST(ResidualIdentifiers, MemoryStaysBoundedPerDistinctIdentifier) {
  ResidualIdentifiers set;
  constexpr std::uint32_t kAddresses = 1000000;
  for (std::uint32_t i = 1; i <= kAddresses; ++i) {
    const std::uint32_t host = 0x0A000000u + i;
    const std::array<std::uint8_t, 4> address = {static_cast<std::uint8_t>(host >> 24),
                                                 static_cast<std::uint8_t>(host >> 16),
                                                 static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)};
    set.add_ipv4(address);
    set.add_ipv4(address);  // seen again: kept once
  }
  EXPECT_EQ(set.ipv4_count(), kAddresses);
  EXPECT_LE(set.memory_bytes(), 64u * kAddresses);

  ResidualIdentifiers names;
  std::string label(63, 'a');
  const std::string suffix = "." + label + "." + label + "." + std::string(61, 'c');  // 253 characters in all
  for (std::size_t i = 0; i < 20000; ++i) {
    std::string first = std::to_string(i) + std::string(63 - std::to_string(i).size(), 'n');
    names.add_name(LeakKind::DnsHost, first + suffix);
  }
  names.add_name(LeakKind::DnsHost, std::string(254, 'x'));  // longer than a name can be: not kept
  EXPECT_EQ(names.name_count(), 20000u);
  EXPECT_LE(names.memory_bytes(), 64u * 20000u + sizeof(ResidualIdentifiers));
}

// A packet is inspected when the scan decoded it and the inventory resolved it: the inventory notes every packet
// the scan cannot decode, and more (an IP protocol it does not decode, fragments), so the larger count is the
// uninspected count.
TEST_F(ResidualScanTest, UninspectedPacketsJoinTheScanAndTheInventory) {
  const Buffer ok = ethernet(ipv4_udp(ipv4_fields("192.0.2.1", "192.0.2.2"), 1, 2, bytes_of("x")), 0x0800, {},
                             kBroadcast, kBroadcast);
  Buffer bad_ipv4 = ok;
  bad_ipv4[14] = 0x43;  // header length of 12 bytes
  const Buffer unknown_type = ethernet(bytes_of("abcdefgh"), 0x88B5, {}, kBroadcast, kBroadcast);
  const Buffer cut_tag = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0, 1, 0x81, 0x00, 0x00};
  Buffer esp = ethernet(ipv4(ipv4_fields("192.0.2.1", "192.0.2.2", 50), bytes_of("spi-seq-and-ciphertext")),
                        0x0800, {}, kBroadcast, kBroadcast);
  const IndexedCapture c = effective_capture(
      dir_.path().string(), "u.pcapng",
      {{ok}, {bad_ipv4}, {unknown_type}, {cut_tag}, {esp}, {sll(ok, 0x0800), kLinkSll}});
  auto scan = scan_secrets(c, std::nullopt);
  auto inventory = build_privacy_inventory(c, 5, 65536);
  ASSERT_TRUE(scan && inventory);
  EXPECT_EQ(scan->undecodable_packets, 4u);
  EXPECT_EQ(inventory->coverage.unresolved_packets, 5u);  // the four, and ESP
  EXPECT_EQ(uninspected_packets(*scan, inventory->coverage.unresolved_packets), 5u);
  EXPECT_EQ(secrets_scan_verdict(*scan, inventory->coverage.unresolved_packets),
            SecretsVerdict::CleanOnInspectedPackets);

  // Of ten packets scanned; when none was inspected, nothing may be called clean.
  struct Verdict {
    std::uint64_t leaks, undecodable, unresolved;
    SecretsVerdict verdict;
  };
  for (const Verdict& v : {Verdict{0, 0, 0, SecretsVerdict::Clean},
                           Verdict{0, 0, 2, SecretsVerdict::CleanOnInspectedPackets},
                           Verdict{0, 3, 0, SecretsVerdict::CleanOnInspectedPackets},
                           Verdict{0, 9, 9, SecretsVerdict::CleanOnInspectedPackets},
                           Verdict{0, 10, 0, SecretsVerdict::NotInspected},
                           Verdict{0, 3, 10, SecretsVerdict::NotInspected},
                           Verdict{1, 10, 10, SecretsVerdict::LeaksRemain},
                           Verdict{1, 0, 0, SecretsVerdict::LeaksRemain}}) {
    SecretsScanReport r;
    r.packets_scanned = 10;
    r.total_leaks = v.leaks;
    r.undecodable_packets = v.undecodable;
    EXPECT_EQ(secrets_scan_verdict(r, v.unresolved), v.verdict) << v.leaks << v.undecodable << v.unresolved;
  }
}

}  // namespace

}  // namespace privacy_residual_test
