// The secrets scan after the program's own anonymisers and scrubbers ran: their outputs are not leaks, at any
// length a placeholder was cut to, which proves that the exclusions compare with the texts the scrubbers write;
// and addresses inside payloads (ARP bodies, DNS answers, ICMP quotes) are both anonymised and counted.
#include <gtest/gtest.h>

#include <functional>

#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/address_rewrite.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/editing/scrub.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace privacy_scrubbed_test {

namespace {

using namespace pcap;
using namespace pcaptest;

// Gives one rule for each anonymiser and scrubber. Only the action is set, so the tests rely on a
// default rule being enabled and applying to all the packets.
std::vector<PcapEditRule> sanitising_rules() {
  std::vector<PcapEditRule> rules;
  for (PcapEditAction action : {PcapEditAction{action::AnonymizeIpv4{}}, PcapEditAction{action::AnonymizeIpv6{}},
                                PcapEditAction{action::AnonymizeMac{}}, PcapEditAction{action::ScrubHttpSecrets{}},
                                PcapEditAction{action::ScrubDnsNames{}}, PcapEditAction{action::ScrubTlsSni{}}}) {
    PcapEditRule rule;
    rule.action = action;
    rules.push_back(rule);
  }
  return rules;
}

class ScrubbedSecrets : public TempDirTest {};

TEST_F(ScrubbedSecrets, ScrubbedPacketsCountNoLeak) {
  const std::string token = net::payment_live_secret_key_prefix() + "a1p3j5v5v2o3u7y0l1x2";
  // Both addresses have an even first octet, which makes them unicast, and lie outside the
  // anonymised range, so the first scan counts them.
  const MacAddress client = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, server = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5f};
  // Together the frames hold every leak kind except an e-mail address. A new leak kind needs a
  // frame here, or the check before the rules fails for it.
  const std::vector<FixtureFrame> frames = {
      {ethernet(ipv4_udp(ipv4_fields("10.1.2.3", "10.1.2.53"), 40000, 53, dns_query(1, "www.example.com")), 0x0800,
                {}, server, client)},
      {ethernet(ipv4_tcp(ipv4_fields("10.1.2.3", "172.16.0.80"), tcp_fields(40001, 80, tcp_flags::kTcpAck),
                         http_request("GET", "/", "www.example.com",
                                      {"Authorization: Bearer " + token, "Cookie: session=abcdefgh12345678"})),
                0x0800, {}, server, client)},
      {ethernet(ipv4_tcp(ipv4_fields("10.1.2.3", "172.16.0.44"), tcp_fields(40002, 443, tcp_flags::kTcpAck),
                         tls_client_hello("secure.example.org")),
                0x0800, {}, server, client)},
      {ethernet(ipv6_udp(ip6("fe80::1"), ip6("fe80::2"), 5353, 5353, dns_query(2, "printer.local")), 0x86DD, {},
                server, client)},
      // Addresses inside payloads: an ARP body, a DNS answer, and the header an ICMP error quotes.
      {ethernet(arp(2, server, ip4("10.1.2.53"), client, ip4("10.1.2.3")), 0x0806, {}, client, server)},
      {ethernet(ipv4_udp(ipv4_fields("10.1.2.53", "10.1.2.3"), 53, 40000,
                         dns_response(1, "www.example.com", 0, ip4("172.16.0.81"))),
                0x0800, {}, client, server)},
      {ethernet(ipv4(ipv4_fields("172.16.0.1", "10.1.2.3", 1),
                     icmp(3, 1, [] {
                       ByteBuffer rest = {0, 0, 0, 0};
                       const ByteBuffer quoted = ipv4_udp(ipv4_fields("10.1.2.3", "172.16.0.99"), 40003, 9, {});
                       rest.insert(rest.end(), quoted.begin(), quoted.end());
                       return rest;
                     }())),
                0x0800, {}, client, server)},
  };
  const IndexedCapture c = effective_capture(dir_.path().string(), "s.pcap", frames);
  auto before = scan_secrets(c, std::nullopt);
  ASSERT_TRUE(before) << before.error().message;
  // Each kind must be found before the rules are stored; otherwise the zero expected after them
  // would prove nothing about that kind.
  for (std::size_t k = 0; k < kLeakKindCount; ++k) {
    if (k == static_cast<std::size_t>(LeakKind::Email)) continue;
    EXPECT_GT(before->kinds[k].occurrences, 0u) << leak_kind_name(static_cast<LeakKind>(k));
  }
  auto stored = replace_edit_rules(c, sanitising_rules());
  ASSERT_TRUE(stored) << stored.error().message;
  // The same capture is scanned again without being imported anew, so the stored rules alone
  // account for the difference.
  auto after = scan_secrets(c, std::nullopt);
  ASSERT_TRUE(after) << after.error().message;
  // Names each leftover with its kind and text, which the total below could not tell.
  for (const LeakRecord& leak : after->leaks) ADD_FAILURE() << leak_kind_name(leak.kind) << ": " << leak.text;
  EXPECT_EQ(after->total_leaks, 0u);
  EXPECT_EQ(secrets_scan_verdict(*after), SecretsVerdict::Clean);
}

TEST_F(ScrubbedSecrets, TheExampleCaptureLeaksLessAfterTheRules) {
  const std::string path = dir_.file("example.pcap");
  ASSERT_TRUE(write_sample_capture(path));
  auto capture = index_capture_file(path, dir_.file("example.sqlite"));
  ASSERT_TRUE(capture) << capture.error().message;
  auto before = scan_secrets(*capture, std::nullopt);
  ASSERT_TRUE(before);
  ASSERT_TRUE(replace_edit_rules(*capture, sanitising_rules()));
  auto after = scan_secrets(*capture, std::nullopt);
  ASSERT_TRUE(after);
  // The total only has to fall, as the example may keep leaks that these rules do not cover. The
  // IPv4 and MAC counts must reach zero.
  EXPECT_LT(after->total_leaks, before->total_leaks);
  EXPECT_EQ(after->kinds[static_cast<std::size_t>(LeakKind::Ipv4)].occurrences, 0u);
  EXPECT_EQ(after->kinds[static_cast<std::size_t>(LeakKind::Mac)].occurrences, 0u);
}

// One table of scrub-then-scan cases: every value counts as one leak before its scrubber runs and none after,
// whatever length the scrubber had to cut its placeholder to.
TEST(ScrubbedSecretsAtAnyLength, EachValueCountsBeforeAndNotAfterItsScrubber) {
  const MacAddress broadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  const auto tcp = [&](std::uint16_t port, const ByteBuffer& payload) {
    return ethernet(ipv4_tcp(ipv4_fields("192.0.2.1", "192.0.2.2"), tcp_fields(40000, port, tcp_flags::kTcpAck),
                             payload),
                    0x0800, {}, broadcast, broadcast);
  };
  const auto dns = [&](std::string_view name) {
    return ethernet(ipv4_udp(ipv4_fields("192.0.2.1", "192.0.2.53"), 40000, 53, dns_query(7, name)), 0x0800, {},
                    broadcast, broadcast);
  };
  using Scrubber = std::function<PacketRewriteOutcome(std::span<std::uint8_t>)>;
  // Each scrubber works in place on the span and cannot change the frame's length, which is why a
  // placeholder has to be cut to the length of the value it replaces.
  const Scrubber http = [](std::span<std::uint8_t> b) { return scrub_http_secrets_in_packet(1, 1, b); };
  const Scrubber tls = [](std::span<std::uint8_t> b) { return scrub_tls_sni_in_packet(1, 1, b); };
  const Scrubber names = [](std::span<std::uint8_t> b) { return scrub_dns_names_in_packet(1, 1, b); };
  struct Case {
    std::string what;
    ByteBuffer frame;
    // Points at one of the three local functions above, which must outlive the table.
    const Scrubber* scrubber;
    LeakKind kind;
  };
  std::vector<Case> cases;
  // Here n is the length of the whole name: 4 gives "s.io" and 30 gives 27 letters and ".io".
  // Stepping by one tries each cut of the placeholder in that range.
  for (std::size_t n = 4; n <= 30; ++n) {
    const std::string name = std::string(n - 3, 's') + ".io";
    cases.push_back({"TLS name " + name, tcp(443, tls_client_hello(name)), &tls, LeakKind::TlsSni});
  }
  // Lengths run from 1 to 26 characters, with and without a dot.
  for (const char* host : {"h", "api", "a.b", "example.com", "shop.example.internal", "a-rather-long-host.example"}) {
    cases.push_back({std::string("Host ") + host, tcp(80, http_request("GET", "/", host)), &http, LeakKind::HttpHost});
  }
  // The host is left empty so that the header is the only leak. The values include a single
  // character and a lower-case name with no space after the colon, since both the scan and the
  // scrubber must accept these forms.
  for (const char* header : {"Authorization: abc123", "X-Api-Key: k", "Proxy-Authorization: Basic Zm9vOmJhcg==",
                             "X-Auth-Token: 1234567890abcdefghij", "authorization:tok"}) {
    cases.push_back({header, tcp(80, http_request("POST", "/", "", {header})), &http, LeakKind::HttpAuth});
  }
  cases.push_back({"Cookie: a=1", tcp(80, http_request("GET", "/", "", {"Cookie: a=1"})), &http, LeakKind::HttpCookie});
  cases.push_back({"Cookie: long", tcp(80, http_request("GET", "/", "", {"Cookie: session=0123456789abcdef"})), &http,
                   LeakKind::HttpCookie});
  // A response's Set-Cookie is counted under the same kind as a request's Cookie.
  cases.push_back({"Set-Cookie", tcp(80, http_response("HTTP/1.1 200 OK", {"Set-Cookie: id=x; Path=/"})), &http,
                   LeakKind::HttpCookie});
  // Port 9000 and a payload that is not HTTP show that the HTTP scrubber also replaces e-mail
  // addresses in plain TCP text.
  for (const char* address : {"ab@cd.ef", "abc@de.fgh", "first.last@mail.example.org"}) {
    cases.push_back({address, tcp(9000, bytes_of(std::string("mail ") + address + " now")), &http, LeakKind::Email});
  }
  // Labels of one letter leave the least room for a placeholder, and "w.x.y.z" has four of them in
  // a row.
  for (const char* name : {"a", "ab.cd", "a.example.com", "w.x.y.z", "one.two.three.four.five"}) {
    cases.push_back({std::string("DNS ") + name, dns(name), &names, LeakKind::DnsHost});
  }
  // Taken by non-const reference because the scrubber overwrites the frame between the two scans.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Finishing a scan consumes its state, so each of the two scans starts from a fresh one and no
    // count carries over.
    SecretsScanState before;
    scan_packet_for_leaks(before, 1, 1, c.frame);
    const SecretsScanReport b = finish_secrets_scan(std::move(before));
    // The total and the kind must both be 1: the value is found under the expected kind, and
    // nothing else in the frame is counted.
    EXPECT_EQ(b.total_leaks, 1u);
    EXPECT_EQ(b.kinds[static_cast<std::size_t>(c.kind)].occurrences, 1u);
    // The scrubber must report a change; a second scan without leaks would otherwise not show that
    // it had done the work.
    EXPECT_TRUE((*c.scrubber)(c.frame).changed);
    SecretsScanState after;
    scan_packet_for_leaks(after, 1, 1, c.frame);
    const SecretsScanReport a = finish_secrets_scan(std::move(after));
    for (const LeakRecord& leak : a.leaks) ADD_FAILURE() << leak_kind_name(leak.kind) << ": " << leak.text;
    EXPECT_EQ(a.total_leaks, 0u);
  }
}

// Anonymised headers do not make a capture clean while the ARP body behind them still names the real hosts.
TEST(ScrubbedSecretsAtAnyLength, AnArpBodyLeftAsItWasIsNotClean) {
  // The map is built from one address so that its first entry is a MAC from the program's own
  // anonymiser. Used as the Ethernet source it is not a leak, which leaves the ARP body as the
  // only place where one can be found.
  const auto map = build_mac_anonymization_map({MacAddress{0, 0x1a, 0, 0, 0, 1}});
  const MacAddress anonymised = map.begin()->second;
  const MacAddress real = {0x00, 0x16, 0x3e, 0x7a, 0x8b, 0x9c};
  const ByteBuffer frame = ethernet(arp(1, real, ip4("172.16.40.9"), MacAddress{}, ip4("10.24.8.14")), 0x0806, {},
                                    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, anonymised);
  SecretsScanState state;
  state.anonymized_ipv4_prefixes = {{10, 77}};
  scan_packet_for_leaks(state, 1, 1, frame);
  const SecretsScanReport r = finish_secrets_scan(std::move(state));
  EXPECT_EQ(r.total_leaks, 3u);  // the body's sender MAC and both of its IPv4 addresses
  EXPECT_EQ(secrets_scan_verdict(r), SecretsVerdict::LeaksRemain);
}

}  // namespace

}  // namespace privacy_scrubbed_test
