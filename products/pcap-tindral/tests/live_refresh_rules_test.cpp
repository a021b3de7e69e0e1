// The live refresh's choice between appended rows and a whole page, and the whole page's row limit.
#include <gtest/gtest.h>

#include "backend/live_refresh_rules.hpp"

namespace live_refresh_rules_test {

namespace {

using namespace tindral;
using pcap::PacketSortColumn;

// Each case changes one thing from a plain view that can append, so a failing name points at the
// one condition that broke. The two accepted orders are edit order and packet number, both
// ascending.
TEST(LiveRefreshRules, OnlyThePlainViewWithALastShownPacketAppends) {
  pcap::PacketFilter none;
  pcap::PacketFilter udp;
  udp.protocol = "UDP";
  pcap::PacketFilter not_edited;
  not_edited.editedOnly = false;  // a field present, even false, is a filter
  struct Case {
    const char* name;
    LiveRefreshView view;
    bool appends;
  };
  // Last shown 0 still appends while nullopt does not: the test is whether a value is present, not
  // whether it is nonzero. A check by truth of the number would fail the third case.
  const Case cases[] = {
      {"plain edit order", {none, false, PacketSortColumn::EditOrder, false, 41}, true},
      {"plain packet order", {none, false, PacketSortColumn::Number, false, 41}, true},
      {"last shown 0", {none, false, PacketSortColumn::EditOrder, false, 0}, true},
      {"no last shown", {none, false, PacketSortColumn::EditOrder, false, std::nullopt}, false},
      {"filtered", {udp, false, PacketSortColumn::EditOrder, false, 41}, false},
      {"filter field set to false", {not_edited, false, PacketSortColumn::EditOrder, false, 41}, false},
      {"searching", {none, true, PacketSortColumn::EditOrder, false, 41}, false},
      {"descending", {none, false, PacketSortColumn::Number, true, 41}, false},
      {"sorted by protocol", {none, false, PacketSortColumn::Protocol, false, 41}, false},
      {"sorted by time", {none, false, PacketSortColumn::Time, false, 41}, false},
      {"sorted by length", {none, false, PacketSortColumn::Length, false, 41}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(live_refresh_appends(c.view), c.appends) << c.name;
}

TEST(LiveRefreshRules, FullPageLimit) {
  struct Case {
    std::uint64_t packets, requested, limit;
  };
  // The limit is the larger of the two counts, held between 1 and 100000. So 5000 packets with
  // 2000 requested give 5000, 10 packets give the requested 2000, and 250000 packets are cut to
  // 100000. Zero for both still gives 1, and UINT64_MAX is capped without overflow.
  const Case cases[] = {
      {0, 0, 1}, {0, 2000, 2000}, {5000, 2000, 5000}, {10, 2000, 2000}, {250000, 2000, 100000}, {3, 0, 3},
      {0, UINT64_MAX, 100000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(live_full_page_limit(c.packets, c.requested), c.limit) << c.packets << " " << c.requested;
  }
}

}  // namespace

}  // namespace live_refresh_rules_test
