// The analysis's working tables past their first blocks: a block vector over several growing blocks, a text
// table whose arena, entries and lookup grow into blocks mapped on their own, and both moved; the endpoint
// table's packed keys, which must give every text back and tell apart exactly the texts that differ.
#include <gtest/gtest.h>

#include <string>

#include "pcap/index/store/analysis_rules.hpp"
#include "pcap/index/store/analysis_text_table.hpp"

namespace pcap {
namespace analysis_text_table_test {

// Enough elements for several blocks after the first, the last of them above the 2 MiB of a mapped block.
struct EndpointKeyEntry {
  std::uint64_t key = 0;
};

constexpr std::size_t kMany = (std::size_t{1} << kTextTableBlockShift) * 40 + 7;

TEST(AnalysisTextTable, BlockVectorKeepsEveryElementAcrossBlocks) {
  BlockVector<std::string> strings;
  for (std::size_t i = 0; i < kMany; ++i) strings.push_back("element " + std::to_string(i) + " of a long sequence");
  ASSERT_EQ(strings.size(), kMany);
  BlockVector<std::string> moved = std::move(strings);
  EXPECT_EQ(strings.size(), 0u);  // a moved-from vector is empty and usable
  strings.push_back("after the move");
  EXPECT_EQ(strings[0], "after the move");
  for (std::size_t i : {std::size_t{0}, (std::size_t{1} << kTextTableBlockShift) - 1,
                        std::size_t{1} << kTextTableBlockShift, (std::size_t{3} << kTextTableBlockShift) - 1,
                        std::size_t{3} << kTextTableBlockShift, kMany / 2, kMany - 1}) {
    EXPECT_EQ(moved[i], "element " + std::to_string(i) + " of a long sequence") << i;
  }
  moved = std::move(strings);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], "after the move");
}

TEST(AnalysisTextTable, TextsKeepTheirNumbersAsTheTableGrows) {
  TextTable<std::uint64_t> table;
  const auto text = [](std::size_t i) { return "10." + std::to_string(i % 251) + "." + std::to_string(i) + ":443"; };
  for (std::size_t i = 0; i < kMany; ++i) {
    auto [number, added] = table.find_or_add(text(i), i * 3);
    ASSERT_TRUE(added);
    ASSERT_EQ(number, i);
  }
  ASSERT_EQ(table.size(), kMany);
  TextTable<std::uint64_t> moved = std::move(table);
  for (std::size_t i = 0; i < kMany; i += 997) {
    EXPECT_EQ(moved.find_or_add(text(i)), (std::pair<std::size_t, bool>{i, false}));
    EXPECT_EQ(moved.text(i), text(i));
    EXPECT_EQ(moved.value(i), i * 3);
  }
  EXPECT_EQ(moved.find(text(kMany - 1)), kMany - 1);
  EXPECT_EQ(moved.find("10.0.0:80"), std::nullopt);
  EXPECT_EQ(moved.find_or_add(""), (std::pair<std::size_t, bool>{kMany, true}));
}

// Only texts that a packed key gives back exactly are packed (IPv4 into the key itself, IPv6 into a table of
// fixed keys); every text, packed or not, comes back from the table, and a text reached from two splits
// (address "10.0.0.1:80" without a port, address "10.0.0.1" with port 80) is one entry.
TEST(AnalysisTextTable, EndpointTextsPackOnlyWhereTheyComeBackExactly) {
  struct Case {
    std::string_view text;
    bool ipv4;
    bool ipv6;
  };
  const Case cases[] = {
      {"0.0.0.0", true, false},          {"255.255.255.255:65535", true, false}, {"10.0.0.1:0", true, false},
      {"192.168.100.200:54321", true, false}, {"010.0.0.1", false, false},   {"10.0.0.1:080", false, false},
      {"10.0.0.1:65536", false, false},  {"10.0.0.256", false, false},           {"10.0.0", false, false},
      {"10.0.0.1.", false, false},       {"10.0.0.1:", false, false},            {"10.0.0.1:8:8", false, false},
      {"10.0.0.1234", false, false},     {"-", false, false},                    {"", false, false},
      {"1.2.3.4:123456", false, false},  {"aa:bb:cc:dd:ee:ff", false, false},
      // IPv6: the RFC 5952 form alone or with a port; a last group that could be a port reads as the address.
      {"fe80::1:80", false, true},       {"fd00:ac10:24:1::100:86a5:8080", false, true}, {"::", false, true},
      {"::1:65535", false, true},        {"fd00:ac10:24:1:0:100:86a5:8080", false, true},
      {"::ffff:1.2.3.4", false, true},   {"::ffff:1.2.3.4:53", false, true},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff:65535", false, true},
      {"FE80::2", false, false},         {"fe80:0::3", false, false},             {"fe80::0001", false, false},
      {"fd00:ac10:24:1:0:100:86a5:8080:080", false, false}, {"fd00:ac10:24:1:0:100:86a5:8080:65536", false, false},
      {"fe80::4:", false, false},        {":fe80::5", false, false},              {"[fe80::6]:80", false, false},
      {"fe80::7%eth0", false, false},
  };
  EndpointTable<EndpointKeyEntry> table;
  std::string text;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(pack_endpoint_text(cases[i].text).has_value(), cases[i].ipv4) << cases[i].text;
    EXPECT_EQ(pack_ipv6_endpoint_text(cases[i].text).has_value(), cases[i].ipv6) << cases[i].text;
    auto [number, added] = table.find_or_add(cases[i].text);
    ASSERT_TRUE(added) << cases[i].text;
    ASSERT_EQ(number, i);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(table.text(i, text), cases[i].text);
    EXPECT_EQ(table.find_or_add(std::string(cases[i].text)), (std::pair<std::size_t, bool>{i, false}));
  }
  EXPECT_EQ(table.find_or_add("10.0.0.1:0").first, 2u);
  EXPECT_EQ(table.size(), std::size(cases));
  // An address whose last group reads as a port packs as the address alone, with a port as a distinct key.
  EXPECT_EQ(pack_ipv6_endpoint_text("fe80::1:80")->port, 0u);
  EXPECT_EQ(pack_ipv6_endpoint_text("fd00:ac10:24:1::100:86a5:8080")->port, kIpv6EndpointPortBit | 8080);
  EXPECT_NE(pack_ipv6_endpoint_text("fe80::1:80"), pack_ipv6_endpoint_text("fe80::1:80:80"));
}

struct FewHomes {
  std::size_t operator()(std::uint64_t k) const noexcept { return static_cast<std::size_t>(k % 5) * 13; }
};

template <class Map>
void erase_inside_colliding_runs() {
  Map map;
  constexpr std::uint64_t kKeys = 3000;
  for (std::uint64_t k = 0; k < kKeys; ++k) ASSERT_TRUE(map.try_emplace(k, k * 7).second);
  for (std::uint64_t k = 0; k < kKeys; k += 3) map.erase(k);
  map.erase(kKeys + 1);  // absent: nothing changes
  EXPECT_EQ(map.size(), kKeys - kKeys / 3);
  for (std::uint64_t k = 0; k < kKeys; ++k) {
    const std::uint64_t* value = map.find(k);
    if (k % 3 == 0) {
      EXPECT_EQ(value, nullptr) << k;
    } else {
      ASSERT_NE(value, nullptr) << k;
      EXPECT_EQ(*value, k * 7);
    }
  }
  std::uint64_t visited = 0;
  map.for_each([&](std::uint64_t k, std::uint64_t v) {
    EXPECT_EQ(v, k * 7);
    ++visited;
  });
  EXPECT_EQ(visited, map.size());
  for (std::uint64_t k = 0; k < kKeys; k += 3) map.insert_or_assign(k, 1);
  for (std::uint64_t k = 0; k < kKeys; ++k) EXPECT_EQ(*map.find(k), k % 3 == 0 ? 1 : k * 7) << k;
}

// Removing keys from runs of colliding slots keeps every other key reachable and lets removed keys come back,
// whether free slots are flagged or marked by a key no entry has.
TEST(AnalysisTextTable, FlatMapErasesInsideCollidingRuns) {
  erase_inside_colliding_runs<FlatHashMap<std::uint64_t, std::uint64_t, FewHomes>>();
  erase_inside_colliding_runs<FlatHashMap<std::uint64_t, std::uint64_t, FewHomes, FreeSlotKey<~std::uint64_t{0}>>>();
  // A set: the slot holds its key alone.
  static_assert(sizeof(FlatHashSlot<RetransmissionKey, NoValue, FreeSlotKey<RetransmissionKey{kNoDirectionNumber, 0, 0}>>) ==
                sizeof(RetransmissionKey));
}

}  // namespace analysis_text_table_test
}  // namespace pcap
