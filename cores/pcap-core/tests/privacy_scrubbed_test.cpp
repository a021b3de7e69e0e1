// The secrets scan after the program's own anonymisers and scrubbers ran as rules: their outputs are not leaks,
// which proves that the exclusions compare with the texts the scrubbers write.
#include <gtest/gtest.h>

#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace pcap;
using namespace pcaptest;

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
  const std::string token = net::payment_live_secret_key_prefix() + "a1b2c3d4e5f6g7h8i9j0";
  const MacAddress client = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, server = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5f};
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
  };
  const IndexedCapture c = effective_capture(dir_.path().string(), "s.pcap", frames);
  auto before = scan_secrets(c, std::nullopt);
  ASSERT_TRUE(before) << before.error().message;
  for (std::size_t k = 0; k < kLeakKindCount; ++k) {
    if (k == static_cast<std::size_t>(LeakKind::Email)) continue;
    EXPECT_GT(before->kinds[k].occurrences, 0u) << leak_kind_name(static_cast<LeakKind>(k));
  }
  auto stored = replace_edit_rules(c, sanitising_rules());
  ASSERT_TRUE(stored) << stored.error().message;
  auto after = scan_secrets(c, std::nullopt);
  ASSERT_TRUE(after) << after.error().message;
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
  EXPECT_LT(after->total_leaks, before->total_leaks);
  EXPECT_EQ(after->kinds[static_cast<std::size_t>(LeakKind::Ipv4)].occurrences, 0u);
  EXPECT_EQ(after->kinds[static_cast<std::size_t>(LeakKind::Mac)].occurrences, 0u);
}

}  // namespace
