// The example capture's privacy inventory and secrets scan: the planted credentials, cookies, token and e-mail
// addresses are found, every frame is inspected, and the verdict says leaks remain.
#include <gtest/gtest.h>

#include <algorithm>

#include "pcap/capture/sample_capture.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/temp_dir.hpp"

namespace privacy_sample_test {

namespace {

using namespace pcap;

// Looks only in the examples kept for a kind and wants an exact match, so a shortened text must be
// given here in its shortened form.
bool has_text(const LeakKindSummary& kind, std::string_view text) {
  return std::any_of(kind.examples.begin(), kind.examples.end(), [&](const LeakRecord& r) { return r.text == text; });
}

class SamplePrivacy : public pcaptest::TempDirTest {};

TEST_F(SamplePrivacy, InventoryAndSecretsOfTheExampleCapture) {
  const std::string path = dir_.file("example.pcap");
  ASSERT_TRUE(write_sample_capture(path));
  auto capture = index_capture_file(path, dir_.file("example.sqlite"));
  ASSERT_TRUE(capture) << capture.error().message;

  auto inventory = build_privacy_inventory(*capture, 5, 65536);
  ASSERT_TRUE(inventory) << inventory.error().message;
  EXPECT_EQ(inventory->coverage.source_packets_scanned, 37u);
  EXPECT_EQ(inventory->coverage.packets_prefix_truncated, 0u);
  // The 5 passed to the builder above is the limit on examples for each category, and a category
  // without occurrences must not be listed.
  for (const ExposureSummary& e : inventory->exposures) {
    EXPECT_GT(e.occurrences, 0u) << exposure_category_json(e.category);
    EXPECT_LE(e.examples.size(), 5u);
  }
  // The category's enum value is the index, so the exposures must stay in enum order.
  const auto& hosts = inventory->exposures[static_cast<std::size_t>(ExposureCategory::HttpHost)].examples;
  EXPECT_TRUE(std::any_of(hosts.begin(), hosts.end(),
                          [](const InventoryExample& x) { return x.value == sample::kCheckoutHost; }));

  auto secrets = scan_secrets(*capture, std::nullopt);
  ASSERT_TRUE(secrets) << secrets.error().message;
  const SecretsScanReport& r = *secrets;
  EXPECT_EQ(r.packets_scanned, 37u);
  EXPECT_EQ(r.undecodable_packets, 0u);
  // The prefix has 8 characters, so the token has 28, the longest text that is kept whole. As a
  // bearer key it is therefore expected uncut, while "Bearer " plus the token makes 35 characters
  // and is cut to 7 + 20 = 27 and an ellipsis.
  const std::string token = net::payment_live_secret_key_prefix() + "0b3bfd6b10940fff003f";
  EXPECT_TRUE(has_text(r.kinds[0], "Authorization: " + std::string("Bearer ") + token.substr(0, 20) + "\u2026"));
  EXPECT_TRUE(has_text(r.kinds[0], "X-Api-Key: qz_demo_3a9c0e71b58d24"));
  EXPECT_TRUE(has_text(r.kinds[1], "Set-Cookie: trace=xk_30254613qe; Path=/"));
  EXPECT_TRUE(has_text(r.kinds[2], token));
  EXPECT_TRUE(has_text(r.kinds[3], sample::kCustomerEmail));
  EXPECT_TRUE(has_text(r.kinds[3], sample::kOnCallEmail));
  EXPECT_TRUE(has_text(r.kinds[4], sample::kCheckoutHost));
  // Kinds 4 to 9 are the host, server and DNS names and the IPv4, IPv6 and MAC addresses.
  for (std::size_t k = 4; k < 10; ++k) EXPECT_GT(r.kinds[k].occurrences, 0u) << leak_kind_name(r.kinds[k].kind);
  EXPECT_EQ(secrets_scan_verdict(r), SecretsVerdict::LeaksRemain);
}

}  // namespace

}  // namespace privacy_sample_test
