// The conversation key: one text for both directions of a flow.
#include <gtest/gtest.h>

#include "pcap/net/conversation.hpp"

namespace pcap::net {
namespace conversation_test {

using S = std::optional<std::string>;
using P = std::optional<std::uint16_t>;

TEST(ConversationKey, Table) {
  struct Case {
    const char* protocol;
    S src, dst;
    P sp, dp;
    S expected;
  };
  const Case cases[] = {
      {"tcp", "10.0.0.2", "10.0.0.1", 51000, 443, "TCP:10.0.0.1:443<->10.0.0.2:51000"},
      {"TCP", "10.0.0.1", "10.0.0.2", 443, 51000, "TCP:10.0.0.1:443<->10.0.0.2:51000"},
      {"Http", "10.0.0.1", "10.0.0.2", 443, 51000, "TCP:10.0.0.1:443<->10.0.0.2:51000"},
      {"TLS", "10.0.0.1", "10.0.0.2", 443, 51000, "TCP:10.0.0.1:443<->10.0.0.2:51000"},
      {"dns", "10.0.0.9", "10.0.0.1", 53, 5353, "DNS:10.0.0.1:5353<->10.0.0.9:53"},
      {"ARP", "10.0.0.1", "10.0.0.10", {}, {}, "ARP:10.0.0.1<->10.0.0.10"},  // a proper prefix is smaller
      {"icmp", "b", "a", {}, 1, "ICMP:a:1<->b"},
      {"UDP", "x", "x", 1, 1, "UDP:x:1<->x:1"},
      {"TCP", {}, "10.0.0.1", 1, 2, {}},
      {"TCP", "10.0.0.1", {}, 1, 2, {}},
      {"tlsv1", "a", "b", {}, {}, "TLSV1:a<->b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(conversation_key_text(c.protocol, c.src, c.dst, c.sp, c.dp), c.expected) << c.protocol;
  }
  // Bytewise order: a byte above 0x7f sorts after ASCII.
  EXPECT_EQ(conversation_key_text("X", S("\xc3\xa9"), S("z"), {}, {}), S("X:z<->\xc3\xa9"));
}

}  // namespace conversation_test
}  // namespace pcap::net
