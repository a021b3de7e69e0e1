// The review report's scorecard: the four verdicts (inspected taken from the scan and the inventory), Cleared and
// Remaining rows, and no table without counts.
#include <gtest/gtest.h>

#include <tuple>

#include "deliverables/review_scorecard.hpp"

namespace review_scorecard_test {

namespace {

using namespace tindral;

// Builds a scan result in which only the IPv4 count, the cookie count and the undecodable packets
// vary. Each of the other kinds keeps the default count, and the scan covers ten packets, so ten
// is the number that makes a capture wholly uninspected in the cases below.
pcap::SecretsScanReport report(std::uint64_t ipv4, std::uint64_t cookies, std::uint64_t undecodable) {
  pcap::SecretsScanReport r;
  for (std::uint8_t k = 0; k < 10; ++k) {
    pcap::LeakKindSummary s;
    s.kind = static_cast<pcap::LeakKind>(k);
    if (s.kind == pcap::LeakKind::Ipv4) s.occurrences = ipv4;
    if (s.kind == pcap::LeakKind::HttpCookie) s.occurrences = cookies;
    r.kinds.push_back(s);
  }
  // The total is a field of its own and must agree with the counts per kind: 4 addresses and 1
  // cookie give the 5 expected as exposures before.
  r.total_leaks = ipv4 + cookies;
  r.undecodable_packets = undecodable;
  r.packets_scanned = 10;
  return r;
}

// Relies on the block order heading, pairs, table. std::get throws if block 1 holds another kind
// of block, so a changed layout fails the test.
std::string status_of(const pdf::ReportDocument& d) { return std::get<pdf::KeyValues>(d.blocks[1]).pairs[0].second; }

TEST(ReviewScorecard, VerdictsAndRows) {
  auto clean = pdf::new_report("t");
  push_report_scorecard(clean, report(4, 1, 0), report(0, 0, 0), 0);
  EXPECT_EQ(std::get<pdf::Heading>(clean.blocks[0]).text, "Privacy & Secret Sanitization Scorecard");
  EXPECT_EQ(status_of(clean), "CLEAN (0 detected exposures across all inspected packets)");
  const auto& pairs = std::get<pdf::KeyValues>(clean.blocks[1]).pairs;
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"Exposures before tindral", "5"}));
  EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"Exposures after tindral", "0"}));
  EXPECT_EQ(pairs[3], (std::pair<std::string, std::string>{"Uninspected packets", "0"}));
  ASSERT_EQ(clean.blocks.size(), 3u);
  // Ten kinds go in, but only the two with a count come out as rows.
  const std::vector<std::vector<std::string>> cleared{{"HTTP Cookies", "1", "0", "Cleared"},
                                                      {"IPv4 Addresses", "4", "0", "Cleared"}};
  EXPECT_EQ(std::get<pdf::Table>(clean.blocks[2]).rows, cleared);

  auto uninspected = pdf::new_report("t");
  push_report_scorecard(uninspected, report(4, 0, 0), report(0, 0, 3), 0);
  EXPECT_EQ(status_of(uninspected), "CLEAN ON INSPECTED PACKETS (see uninspected packet count)");
  // Packets the scope's inventory left unresolved are not inspected either; the row counts both kinds.
  for (const auto& [undecodable, unresolved, row] : {std::tuple{0u, 2u, "2"}, std::tuple{3u, 5u, "5"}}) {
    auto unresolved_report = pdf::new_report("t");
    push_report_scorecard(unresolved_report, report(4, 0, 0), report(0, 0, undecodable), unresolved);
    EXPECT_EQ(status_of(unresolved_report), "CLEAN ON INSPECTED PACKETS (see uninspected packet count)");
    // With 3 undecodable and 5 unresolved packets the row reads 5, not the sum 8.
    EXPECT_EQ(std::get<pdf::KeyValues>(unresolved_report.blocks[1]).pairs[3].second, row);
  }

  // No packet of the ten inspected: nothing is called clean.
  for (const auto& [undecodable, unresolved] : {std::pair{10u, 0u}, std::pair{4u, 10u}}) {
    auto none_inspected = pdf::new_report("t");
    push_report_scorecard(none_inspected, report(4, 0, 0), report(0, 0, undecodable), unresolved);
    // Both pairs reach ten by one number alone: 10 undecodable with 0 unresolved, then 10
    // unresolved with 4 undecodable.
    EXPECT_EQ(status_of(none_inspected), "NOT INSPECTED \xE2\x80\x94 NO PACKET COULD BE SCANNED");
  }

  auto remaining = pdf::new_report("t");
  // Four unresolved packets are passed along with two leaks left, which shows that remaining
  // exposures outrank the verdict about uninspected packets.
  push_report_scorecard(remaining, report(0, 0, 0), report(2, 0, 0), 4);
  EXPECT_EQ(status_of(remaining), "EXPOSURES REMAINING \xE2\x80\x94 REVIEW BEFORE EXTERNAL SHARING");
  const std::vector<std::vector<std::string>> left{{"IPv4 Addresses", "0", "2", "Remaining"}};
  EXPECT_EQ(std::get<pdf::Table>(remaining.blocks[2]).rows, left);

  auto none = pdf::new_report("t");
  push_report_scorecard(none, report(0, 0, 0), report(0, 0, 0), 0);
  EXPECT_EQ(none.blocks.size(), 2u);  // heading and the four pairs, no table
}

}  // namespace

}  // namespace review_scorecard_test
