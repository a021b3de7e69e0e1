// The review report's finding and conversation rows: cells, limits and number texts.
#include <gtest/gtest.h>

#include "deliverables/report_table_rows.hpp"

namespace report_table_rows_test {

namespace {

using namespace tindral;

// Only the packet number and the evidence vary; the quotes in the fixed title show that the row
// builder passes text through without escaping it.
pcap::CaptureFinding finding(std::optional<std::uint64_t> packet, std::string evidence) {
  pcap::CaptureFinding f;
  f.packet_number = packet;
  f.severity = "warning";
  f.category = "tcp";
  f.title = "TCP reset \"x\"";
  f.evidence = std::move(evidence);
  return f;
}

TEST(ReportTableRows, Findings) {
  // Packet 0 and a missing packet number are different: the first must give "#0", the second an
  // empty cell.
  const std::vector<pcap::CaptureFinding> three{finding(7, "RST after SYN"), finding(0, ""),
                                                finding(std::nullopt, "no packet")};
  const std::vector<std::vector<std::string>> expected{
      {"warning", "tcp", "TCP reset \"x\"", "RST after SYN", "#7"},
      {"warning", "tcp", "TCP reset \"x\"", "", "#0"},
      {"warning", "tcp", "TCP reset \"x\"", "no packet", ""},
  };
  EXPECT_EQ(build_report_finding_rows(three, 30), expected);
  EXPECT_TRUE(build_report_finding_rows({}, 30).empty());

  std::vector<pcap::CaptureFinding> many;
  // 31 findings are one more than the limit, so exactly the last is dropped and the order is kept,
  // from #1 to #30.
  for (std::uint64_t i = 1; i <= 31; ++i) many.push_back(finding(i, ""));
  const auto rows = build_report_finding_rows(many, 30);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows.front()[4], "#1");
  EXPECT_EQ(rows.back()[4], "#30");
  // A list exactly as long as the limit loses nothing.
  EXPECT_EQ(build_report_finding_rows(std::span(many).first(30), 30).size(), 30u);
  EXPECT_EQ(build_report_finding_rows(std::span(many).first(1), 30).size(), 1u);
}

TEST(ReportTableRows, Conversations) {
  // Durations have three decimals and are rounded, not cut: 2.0004 gives 2.000 and 2.0006 gives
  // 2.001. Long ones stay in seconds, so 125 is not turned into minutes.
  const std::vector<std::pair<double, std::string>> durations{
      {0.0, "0.000s"}, {1.5, "1.500s"}, {2.0004, "2.000s"}, {2.0006, "2.001s"}, {125.0, "125.000s"}};
  std::vector<pcap::ConversationSummary> conversations;
  for (const auto& [seconds, text] : durations) {
    pcap::ConversationSummary c;
    c.protocol = "TCP";
    c.endpoint_a = "10.0.0.1:51000";
    c.endpoint_b = "10.0.0.2:443";
    c.packets = 4096;
    c.duration_seconds = seconds;
    conversations.push_back(c);
  }
  const auto rows = build_report_conversation_rows(conversations, 15);
  // The loop reads durations at the row's index, so the sizes must match before it starts.
  ASSERT_EQ(rows.size(), durations.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // 4096 is written without a thousands separator, and the two counts not set above appear as
    // "0", not as empty cells.
    EXPECT_EQ(rows[i], (std::vector<std::string>{"TCP", "10.0.0.1:51000", "10.0.0.2:443", "4096", "0",
                                                 durations[i].second, "0"}));
  }
  // Default-made summaries are enough here, since only the limit matters: 16 rows are cut to 15.
  std::vector<pcap::ConversationSummary> sixteen(16);
  EXPECT_EQ(build_report_conversation_rows(sixteen, 15).size(), 15u);
  EXPECT_TRUE(build_report_conversation_rows({}, 15).empty());
}

}  // namespace

}  // namespace report_table_rows_test
