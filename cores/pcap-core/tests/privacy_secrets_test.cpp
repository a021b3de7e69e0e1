// The secrets scan: the matcher's cases as tables over frames built by the test builders, the driver over
// imported captures (drops, per-row link types, the exclusion ranges of the index's rules, errors), the verdict,
// and a cross-check of its identifier and name counts with tshark. Key-shaped tokens are assembled at run time.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "pcap/editing/scrub_text.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/effective_capture.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace privacy_secrets_test {

namespace {

using namespace pcap;
using namespace pcaptest;
using Buffer = std::vector<std::uint8_t>;

// A group address, which the scan does not count. Frames use it for both MACs when a test is about
// something else.
constexpr MacAddress kBroadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// A token of `n` characters after the prefix, generated so that no source line holds a key-shaped text.
std::string token(const std::string& prefix, std::size_t n) {
  // The letters step by 7 through the alphabet: a, h, o, v, c and so on. The result depends only
  // on the arguments, so an expected text can be built by the same call as the frame.
  std::string t = prefix;
  for (std::size_t i = 0; i < n; ++i) t += static_cast<char>('a' + (i * 7) % 26);
  return t;
}

// The default MACs are for tests that want them counted or do not look at them; the others pass
// kBroadcast for both.
Buffer udp_frame(std::string_view src, std::string_view dst, std::uint16_t sport, std::uint16_t dport,
                 const Buffer& payload, const MacAddress& dmac = kMacB, const MacAddress& smac = kMacA) {
  return ethernet(ipv4_udp(ipv4_fields(src, dst), sport, dport, payload), 0x0800, {}, dmac, smac);
}

// Documentation addresses and broadcast MACs keep the headers free of leaks, so only the payload
// matters.
Buffer tcp_frame(std::uint16_t dport, const Buffer& payload) {
  return ethernet(ipv4_tcp(ipv4_fields("192.0.2.1", "192.0.2.2"), tcp_fields(40000, dport, tcp_flags::kTcpAck),
                           payload),
                  0x0800, {}, kBroadcast, kBroadcast);
}

// Scans a single frame without a capture or an index. What the scan driver would supply is set by
// hand: the packet count and the excluded IPv4 ranges, each given as its first two octets.
SecretsScanReport scan_one(const Buffer& bytes, std::uint32_t link = 1,
                           std::vector<std::array<std::uint8_t, 2>> prefixes = {{10, 77}}) {
  SecretsScanState state;
  state.anonymized_ipv4_prefixes = std::move(prefixes);
  state.packets_scanned = 1;
  scan_packet_for_leaks(state, 1, link, bytes);
  return finish_secrets_scan(std::move(state));
}

// Keeps the order of the report and any duplicates, so a comparison with a list checks both.
std::vector<std::string> texts_of(const SecretsScanReport& r, LeakKind kind) {
  std::vector<std::string> out;
  for (const LeakRecord& leak : r.leaks) {
    if (leak.kind == kind) out.push_back(leak.text);
  }
  return out;
}

// The expected form of a text that is too long: 27 characters and an ellipsis, 28 in all.
std::string ellipsis(std::string_view text) { return std::string(text.substr(0, 27)) + "\u2026"; }

TEST(SecretsMatcher, IdentifiersAndTheirExclusions) {
  struct V4 {
    const char* address;
    std::vector<std::array<std::uint8_t, 2>> prefixes;
    bool counted;
  };
  const std::vector<std::array<std::uint8_t, 2>> rule = {{10, 77}};
  const std::vector<V4> v4 = {
      {"10.77.3.4", rule, false},        {"127.0.0.1", rule, false},       {"239.1.1.1", rule, false},
      {"192.0.2.9", rule, false},        {"198.51.100.7", rule, false},    {"203.0.113.5", rule, false},
      {"0.0.0.0", rule, false},          {"255.255.255.255", rule, false}, {"10.0.0.1", rule, true},
      {"192.168.1.1", rule, true},       {"192.0.3.1", rule, true},        {"10.77.3.4", {}, true},
      {"192.168.200.3", {{192, 168}}, false},
  };
  for (const V4& c : v4) {
    const auto r = scan_one(udp_frame(c.address, "127.0.0.2", 1, 2, bytes_of("x"), kBroadcast, kBroadcast), 1,
                            c.prefixes);
    EXPECT_EQ(texts_of(r, LeakKind::Ipv4), c.counted ? std::vector<std::string>{c.address} : std::vector<std::string>{})
        << c.address;
  }
  struct V6 {
    const char* address;
    bool counted;
  };
  // Unlike IPv4, a multicast address such as ff02::1 is counted here.
  for (const V6& c : {V6{"2001:db8:cafe::1", false}, V6{"::", false}, V6{"::1", false}, V6{"fe80::1", true},
                      V6{"ff02::1", true}}) {
    const auto r = scan_one(ethernet(ipv6_udp(ip6(c.address), ip6("::1"), 1, 2, bytes_of("x")), 0x86DD, {},
                                     kBroadcast, kBroadcast));
    EXPECT_EQ(texts_of(r, LeakKind::Ipv6), c.counted ? std::vector<std::string>{c.address} : std::vector<std::string>{})
        << c.address;
  }
  struct Mac {
    MacAddress mac;
    bool counted;
  };
  // Addresses starting with 02:54:49 are excluded and those starting with 02:53:55 are not, so the
  // whole three-octet prefix decides and not just the locally administered bit.
  for (const Mac& c : {Mac{kBroadcast, false}, Mac{{0x01, 0x00, 0x5e, 0, 0, 1}, false}, Mac{{}, false},
                       Mac{{0x02, 0x54, 0x49, 0, 0, 7}, false}, Mac{{0x02, 0x53, 0x55, 0, 0, 7}, true},
                       Mac{{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, true}}) {
    const auto r = scan_one(udp_frame("127.0.0.1", "127.0.0.2", 1, 2, bytes_of("x"), c.mac, kBroadcast));
    // Index 9 is the MAC kind; the summaries are in the order of the enum.
    EXPECT_EQ(r.kinds[9].occurrences, c.counted ? 1u : 0u) << net::format_mac_text(c.mac);
  }
  // A unicast source is counted; an ARP frame adds the sender and target of its body and is decodable.
  const auto arp_r = scan_one(ethernet(arp(1, kMacA, ip4("10.0.0.1"), MacAddress{}, ip4("10.0.0.2")), 0x0806, {},
                                       kBroadcast, kMacA));
  // The same MAC is listed twice, once from the Ethernet source and once from the ARP sender,
  // since each occurrence counts. The all-zero target and the broadcast destination add nothing,
  // so the total is two MACs and two IPv4 addresses.
  EXPECT_EQ(texts_of(arp_r, LeakKind::Mac), (std::vector<std::string>{"02:00:00:00:00:0a", "02:00:00:00:00:0a"}));
  EXPECT_EQ(texts_of(arp_r, LeakKind::Ipv4), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(arp_r.total_leaks, 4u);
  EXPECT_EQ(arp_r.undecodable_packets, 0u);
  // Undecodable shapes.
  Buffer ihl_low = udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("x"));
  // Byte 14 is the first one after the Ethernet header. 0x44 means version 4 with a header of 4
  // words, 16 bytes, which is below the minimum of 20.
  ihl_low[14] = 0x44;
  // In turn: one byte less than an Ethernet header, an EtherType that is not decoded, the short
  // IPv4 header, one byte less than an IPv6 header, and a frame whose bytes 12 and 13 give the
  // EtherType 0x8181.
  for (const Buffer& b : {Buffer(13, 0), ethernet(bytes_of("lldp"), 0x88CC), ihl_low,
                          ethernet(Buffer(39, 0x60), 0x86DD), Buffer(16, 0x81)}) {
    EXPECT_EQ(scan_one(b).undecodable_packets, 1u);
  }
  // These bytes decode as Ethernet; only the link type 113, Linux cooked capture, makes the packet
  // undecodable.
  EXPECT_EQ(scan_one(udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("x")), 113).undecodable_packets, 1u);
}

TEST(SecretsMatcher, PayloadRules) {
  const std::string live = net::payment_live_secret_key_prefix();
  const std::string long_token = token(live, 52);  // 60 characters
  struct Case {
    const char* what;
    Buffer frame;
    std::vector<std::pair<LeakKind, std::string>> leaks;
  };
  // The default host is itself a leak, so a case that keeps it must expect it, and a case about
  // something else passes a placeholder or a reserved name.
  auto http = [](const std::vector<std::string>& headers, std::string_view host = "h.example.com") {
    return tcp_frame(80, http_request("GET", "/", host, headers));
  };
  // Loopback addresses and broadcast MACs leave the text as the only possible leak.
  auto udp = [](std::string_view text) {
    return udp_frame("127.0.0.1", "127.0.0.2", 1000, 2000, bytes_of(text), kBroadcast, kBroadcast);
  };
  Buffer cut_tcp = tcp_frame(80, http_request("GET", "/", "x.example.com"));
  // The data offset is in the upper half of byte 12 of the TCP header, here byte 14 + 20 + 12 = 46
  // of the frame. The value 4 claims 16 bytes, fewer than the fixed 20, so the payload cannot be
  // located and its host must not be reported.
  cut_tcp[14 + 20 + 12] = 0x40;  // data offset 4: no payload
  std::vector<std::string> forty;
  // Expected leaks are listed in the order the scan records them. One value can count under two
  // kinds: the bearer token is both an authorization header and a key. In a header leak only the
  // value is shortened, not the header's name. A key needs at least four characters after its
  // prefix, and a DNS name is taken as scrubbed only if each of its labels has the placeholder
  // form.
  const std::vector<Case> cases = {
      {"bearer with a prefixed 60-character token",
       http({"Authorization: Bearer " + long_token}),
       {{LeakKind::HttpHost, "h.example.com"},
        {LeakKind::HttpAuth, "Authorization: " + ellipsis("Bearer " + long_token)},
        {LeakKind::BearerKey, ellipsis(long_token)}}},
      {"redacted cookie, lower-case cookie, placeholder host",
       http({"Cookie: REDACTEDxxxx", "cookie: id=42", "X-Api-Key: short", "Accept: */*"}, kPlaceholderHost),
       {{LeakKind::HttpCookie, "cookie: id=42"}, {LeakKind::HttpAuth, "X-Api-Key: short"}}},
      {"redacted host and invalid suffix", http({}, "redacted-host"), {}},
      {"host under the reserved domain", http({}, "printer.invalid"), {}},
      {"prefix and three characters", udp(" " + token(live, 3) + " "), {}},
      {"prefix and four characters", udp(" " + token(live, 4) + " "), {{LeakKind::BearerKey, token(live, 4)}}},
      {"prefix at the very end", udp("xx " + live), {}},
      {"upper-case prefix", udp(token(net::cloud_access_key_id_prefix(), 16)),
       {{LeakKind::BearerKey, token(net::cloud_access_key_id_prefix(), 16)}}},
      {"e-mail in plain UDP", udp("mail alice.b+x@mail.example.org now"),
       {{LeakKind::Email, "alice.b+x@mail.example.org"}}},
      {"shortest e-mail", udp("a@b.c"), {{LeakKind::Email, "a@b.c"}}},
      {"domain without a dot", udp("user@localhost"), {}},
      {"at sign first and last", udp("@abc.de x@"), {}},
      {"e-mail placeholder", udp(std::string(kEmailPlaceholder)), {}},
      {"scrubbed DNS name", udp_frame("127.0.0.1", "127.0.0.2", 40000, 53, dns_query(1, "h01xx.h02xxxxxxx"),
                                      kBroadcast, kBroadcast),
       {}},
      {"DNS name with one other label",
       udp_frame("127.0.0.1", "127.0.0.2", 40000, 53, dns_query(1, "h01xx.example"), kBroadcast, kBroadcast),
       {{LeakKind::DnsHost, "h01xx.example"}}},
      {"DNS over TCP after its length prefix",
       ethernet(ipv4_tcp(ipv4_fields("127.0.0.1", "127.0.0.2"), tcp_fields(40000, 53, tcp_flags::kTcpAck),
                         dns_over_tcp(dns_query(1, "tcp.example"))),
                0x0800, {}, kBroadcast, kBroadcast),
       {{LeakKind::DnsHost, "tcp.example"}}},
      {"TLS server name", tcp_frame(443, tls_client_hello("secure.example.org")),
       {{LeakKind::TlsSni, "secure.example.org"}}},
      {"TLS placeholder", tcp_frame(443, tls_client_hello(kTlsPlaceholderHost)), {}},
      {"TCP data offset below 5", cut_tcp, {}},
  };
  for (const Case& c : cases) {
    const SecretsScanReport r = scan_one(c.frame);
    // Comparing the full list also catches leaks that a case does not expect.
    std::vector<std::pair<LeakKind, std::string>> got;
    for (const LeakRecord& leak : r.leaks) got.emplace_back(leak.kind, leak.text);
    EXPECT_EQ(got, c.leaks) << c.what;
  }

  // Offsets and lengths point at the bytes in the packet.
  const Buffer frame = udp("x a@b.cd");
  const SecretsScanReport r = scan_one(frame);
  ASSERT_EQ(r.leaks.size(), 1u);
  EXPECT_EQ(std::string(frame.begin() + static_cast<std::ptrdiff_t>(r.leaks[0].offset),
                        frame.begin() + static_cast<std::ptrdiff_t>(r.leaks[0].offset + r.leaks[0].length)),
            "a@b.cd");

  // A payload made of repeated prefixes is one token, found in linear time.
  std::string repeated;
  // Each repetition could start a token of its own. The scan has to go on after the end of the
  // token it found; trying every start again would make the time grow with the square of the
  // length.
  for (int i = 0; i < 200000; ++i) repeated += net::json_web_token_prefix();
  EXPECT_EQ(scan_one(udp(repeated)).kinds[2].occurrences, 1u);
  // None of these has a name before it or a domain after it, and rejecting each one must not mean
  // a walk through the whole run.
  std::string ats(200000, '@');
  EXPECT_EQ(scan_one(udp(ats)).total_leaks, 0u);
}

TEST(SecretsMatcher, RecordingCountsListsAndTruncates) {
  SecretsScanState state;
  const std::string t = token(net::code_host_personal_token_prefix(), 36);
  // Packets 1 to 3 repeat one token, and packets 4 to 300 each bring a different text recorded as
  // an e-mail address.
  for (std::uint64_t p = 1; p <= 300; ++p) {
    record_leak(state, LeakRecord{p <= 3 ? t : "v" + std::to_string(p), p, 0, 1,
                                  p <= 3 ? LeakKind::BearerKey : LeakKind::Email});
  }
  const SecretsScanReport r = finish_secrets_scan(std::move(state));
  // The list of leaks stops at 250 while the counters go on to 300, so totals must be read from
  // the counters and not from the size of the list.
  EXPECT_EQ(r.leaks.size(), 250u);
  EXPECT_EQ(r.total_leaks, 300u);
  EXPECT_EQ(r.packets_with_leaks, 300u);
  EXPECT_EQ(r.kinds[2].occurrences, 3u);
  EXPECT_EQ(r.kinds[2].packets, 3u);
  // Examples are distinct texts: three records of one token give a single example, and 297
  // different texts are cut to five.
  EXPECT_EQ(r.kinds[2].examples.size(), 1u);
  EXPECT_EQ(r.kinds[3].examples.size(), 5u);
  ASSERT_EQ(r.kinds.size(), 10u);
  EXPECT_EQ(leak_kind_message_key(LeakKind::Mac), "secret.mac");
  EXPECT_EQ(leak_kind_label(LeakKind::BearerKey), "Bearer / JWT / API Keys");
  // The limit is 28 characters. At 29 the text becomes 27 characters and an ellipsis, so the
  // shortened form is never longer than the limit.
  EXPECT_EQ(truncated_token_text(std::string(28, 'a')), std::string(28, 'a'));
  EXPECT_EQ(truncated_token_text(std::string(29, 'a')), std::string(27, 'a') + "\u2026");
}

class SecretsScanTest : public TempDirTest {
 protected:
  // Frames beyond the end of `links` are taken as Ethernet. The counter gives each capture its own
  // file name, so a test can hold several without one overwriting another.
  IndexedCapture capture(const std::vector<Buffer>& frames, std::vector<std::uint32_t> links = {}) {
    std::vector<FixtureFrame> fixture;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      fixture.push_back({frames[i], i < links.size() ? links[i] : kLinkEthernet});
    }
    return effective_capture(dir_.path().string(), "c" + std::to_string(++count_) + ".pcap", fixture);
  }
  // ASSERT macros need a function returning void, so a failed scan is reported with EXPECT and an
  // empty report is returned for the caller to go on with.
  static SecretsScanReport scan(const IndexedCapture& c) {
    auto r = scan_secrets(c, std::nullopt);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? *r : SecretsScanReport{};
  }
  // Writes the rule straight into the index. The packets are not rewritten, so a test sees only
  // what the rule does to the excluded ranges. The length of the id fills the last column, so ids
  // of different lengths get different values there.
  static void add_rule(const IndexedCapture& c, const std::string& id, const PcapEditAction& action, bool enabled) {
    std::string json;
    serialize_edit_action(action, json);
    std::string quoted;
    // A quote inside an SQL string literal is written twice.
    for (char ch : json) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    edit_index(c, "insert into edit_rules values ('" + id + "','r'," + (enabled ? "1" : "0") + ",'{}','" + quoted +
                      "','{}'," + std::to_string(id.size()) + ")");
  }
  int count_ = 0;
};

TEST_F(SecretsScanTest, RulesGiveTheExcludedRangesDropsAndLinkTypesPerRow) {
  const IndexedCapture c =
      capture({udp_frame("10.77.3.4", "192.168.7.9", 1, 2, bytes_of("x"), kBroadcast, kBroadcast),
               udp_frame("10.0.0.1", "127.0.0.1", 1, 2, bytes_of("x"), kBroadcast, kBroadcast)});
  auto ipv4_texts = [](const SecretsScanReport& r) { return texts_of(r, LeakKind::Ipv4); };
  EXPECT_EQ(ipv4_texts(scan(c)), (std::vector<std::string>{"10.77.3.4", "192.168.7.9", "10.0.0.1"}));
  // An action without a range of its own stands for 10.77.x.x.
  add_rule(c, "a", action::AnonymizeIpv4{}, true);
  EXPECT_EQ(ipv4_texts(scan(c)), (std::vector<std::string>{"192.168.7.9", "10.0.0.1"}));
  add_rule(c, "bb", action::AnonymizeIpv4{"192.168.7.0/24"}, true);
  add_rule(c, "ccc", action::AnonymizeIpv4{"10.0.0.0/8"}, false);
  add_rule(c, "dddd", action::AnonymizeIpv4{"not an address"}, true);
  EXPECT_EQ(ipv4_texts(scan(c)), (std::vector<std::string>{"10.0.0.1"}));

  // A dropped row is not scanned.
  edit_index(c, "update packets set mark='drop' where packet_number=2");
  const SecretsScanReport dropped = scan(c);
  EXPECT_EQ(dropped.packets_scanned, 1u);
  // Both addresses of the remaining packet fall in ranges of the enabled rules, so nothing is left
  // to count.
  EXPECT_EQ(dropped.total_leaks, 0u);
  EXPECT_EQ(secrets_scan_verdict(dropped), SecretsVerdict::Clean);

  // A rule row that does not read fails the scan.
  edit_index(c, "insert into edit_rules values ('z','r',1,'{}','not json','{}',99)");
  EXPECT_FALSE(scan_secrets(c, std::nullopt));
}

TEST_F(SecretsScanTest, EachRowIsDecodedWithItsOwnLinkTypeAndTheVerdictSaysWhatWasInspected) {
  const Buffer clean_eth = udp_frame("127.0.0.1", "127.0.0.2", 1, 2, bytes_of("nothing"), kBroadcast, kBroadcast);
  const Buffer leaky_eth = udp_frame("127.0.0.1", "127.0.0.2", 1, 2, bytes_of("bob@example.com"), kBroadcast,
                                     kBroadcast);
  const Buffer sll_frame = sll(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 1, 2, bytes_of("x")), 0x0800);
  // The middle packet has another link type. It must count as undecodable without disturbing how
  // the packets on either side are decoded.
  const IndexedCapture mixed = capture({clean_eth, sll_frame, leaky_eth}, {kLinkEthernet, kLinkSll, kLinkEthernet});
  const SecretsScanReport r = scan(mixed);
  EXPECT_EQ(r.packets_scanned, 3u);
  EXPECT_EQ(r.undecodable_packets, 1u);
  EXPECT_EQ(texts_of(r, LeakKind::Email), (std::vector<std::string>{"bob@example.com"}));
  // The leak keeps the number of its packet in the capture, and the undecodable packet before it
  // still takes up a number.
  EXPECT_EQ(r.leaks.at(0).packet_number, 3u);
  EXPECT_EQ(secrets_scan_verdict(r), SecretsVerdict::LeaksRemain);

  edit_index(mixed, "update packets set mark='drop' where packet_number=3");
  // No leak is left, but one packet could not be decoded, so the verdict is limited to the packets
  // that were inspected.
  EXPECT_EQ(secrets_scan_verdict(scan(mixed)), SecretsVerdict::CleanOnInspectedPackets);
  const IndexedCapture only_sll = capture({sll_frame, sll_frame}, {kLinkSll, kLinkSll});
  const SecretsScanReport all_sll = scan(only_sll);
  EXPECT_EQ(all_sll.undecodable_packets, all_sll.packets_scanned);
  // Zero leaks here means only that nothing could be decoded, so the total has to be read together
  // with the undecodable count.
  EXPECT_EQ(all_sll.total_leaks, 0u);

  // An edited payload is scanned whole; a file shorter than a row says is the read error.
  edit_index(mixed, "update packets set mark='keep', edited_payload=null;"
                    "update packets set edited_payload=x'" + std::string("00") + "' where packet_number=1");
  EXPECT_EQ(scan(mixed).undecodable_packets, 2u);
  // Packet 3 is 42 + 15 = 57 bytes long, so the cut of 30 falls inside its data at the end of the
  // file, while its row still gives the full length.
  std::filesystem::resize_file(mixed.source_path, std::filesystem::file_size(mixed.source_path) - 30);
  auto cut = scan_secrets(mixed, std::nullopt);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "failed to fill whole buffer");

  // With a filter only the selected rows are scanned.
  PacketFilter first;
  first.packetEnd = 1;
  auto filtered = scan_secrets(only_sll, first);
  ASSERT_TRUE(filtered);
  EXPECT_EQ(filtered->packets_scanned, 1u);
}

// Identifier counts equal tshark's address fields less the excluded values; name counts equal tshark's names.
TEST_F(SecretsScanTest, CountsAgreeWithTshark) {
  // The frames bring one case each: a query, its answer with an address inside, an HTTP host, a
  // TLS name behind a VLAN tag with a broadcast destination, and an IPv6 packet with a
  // documentation source and a multicast MAC.
  const std::vector<Buffer> frames = {
      udp_frame("10.0.0.1", "10.0.0.53", 40000, 53, dns_query(1, "www.example.com")),
      udp_frame("10.0.0.53", "10.0.0.1", 53, 40000, dns_response(1, "www.example.com", 0, ip4("93.184.216.34")),
                kMacA, kMacB),
      ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "93.184.216.34"), tcp_fields(40001, 80, tcp_flags::kTcpAck),
                        http_request("GET", "/", "www.example.com")),
               0x0800),
      ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "93.184.216.35"), tcp_fields(40002, 443, tcp_flags::kTcpAck),
                        tls_client_hello("secure.example.org")),
               0x0800, {{0x8100, 7}}, kBroadcast, kMacA),
      ethernet(ipv6_udp(ip6("2001:db8::1"), ip6("fe80::2"), 5353, 5353, dns_query(2, "printer.local")), 0x86DD, {},
               MacAddress{0x33, 0x33, 0, 0, 0, 0xfb}, kMacA),
  };
  const IndexedCapture c = capture(frames);
  const SecretsScanReport r = scan(c);
  // The loops below use positions in this list, so a field that is moved or inserted changes their
  // indices.
  const std::vector<std::string> fields = {"ip.src",       "ip.dst",    "ipv6.src",
                                           "ipv6.dst",     "eth.dst",   "eth.src",
                                           "dns.qry.name", "http.host", "tls.handshake.extensions_server_name",
                                           "dns.a"};
  // Name resolution is off with -n, and occurrence=f prints only the first value of a field. Each
  // frame therefore may hold at most one value per field that the scan counts.
  std::vector<std::string> argv = {"tshark", "-n", "-r", c.source_path.string(), "-T", "fields", "-E",
                                   "separator=/t", "-E", "occurrence=f"};
  for (const std::string& f : fields) argv.insert(argv.end(), {"-e", f});
  std::istringstream lines(run_checker(argv));
  std::uint64_t v4 = 0, v6 = 0, mac = 0, dns = 0, host = 0, sni = 0;
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> col;
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) col.push_back(cell);
    // Reading up to each tab yields no cell for an empty last column, so the row is padded before
    // it is indexed.
    col.resize(fields.size());
    // Column 9 is the address in a DNS answer, which the scan counts like a header address. The
    // sum is 9: two for each of the four IPv4 frames and one for the answer.
    for (int i : {0, 1, 9}) v4 += !col[i].empty();
    for (int i : {2, 3}) v6 += !col[i].empty() && !col[i].starts_with("2001:db8:");
    // An odd first octet marks a group address, which the scan leaves out: ff and 33 are both odd.
    for (int i : {4, 5}) mac += !col[i].empty() && (std::stoi(col[i].substr(0, 2), nullptr, 16) & 1) == 0;
    dns += !col[6].empty();
    host += !col[7].empty();
    sni += !col[8].empty();
  }
  EXPECT_EQ(r.kinds[7].occurrences, v4);
  EXPECT_EQ(r.kinds[8].occurrences, v6);
  EXPECT_EQ(r.kinds[9].occurrences, mac);
  EXPECT_EQ(r.kinds[6].occurrences, dns);
  EXPECT_EQ(r.kinds[4].occurrences, host);
  EXPECT_EQ(r.kinds[5].occurrences, sni);
  // If tshark printed nothing, counts of zero could agree with zero; a product above zero shows
  // that each of these five was really compared.
  EXPECT_GT(v6 * mac * dns * host * sni, 0u);
}

}  // namespace

}  // namespace privacy_secrets_test
