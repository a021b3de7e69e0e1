// The controller's pure pieces: the ticket counter that saturates, the prefix check with its two messages and
// the choice of the conversation with the most issues.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/controller_requests.hpp"

namespace {

using namespace tindral;

TEST(Tickets, ConsecutiveRequestsTakeConsecutiveIdsAndTheLargestStays) {
  App app;
  app.generation = 5;
  EXPECT_EQ(take_ticket(app), (RequestTicket{1, 5}));
  EXPECT_EQ(take_ticket(app), (RequestTicket{2, 5}));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  app.next_request_id = kMax;
  app.generation = kMax;
  EXPECT_EQ(take_ticket(app), (RequestTicket{kMax, kMax}));
  EXPECT_EQ(take_ticket(app), (RequestTicket{kMax, kMax}));
  EXPECT_EQ(reset_session_view(app), kMax);
}

TEST(AnonymizePrefix, OnlyFourDecimalPiecesUpTo255BeforeTheSlashAreChecked) {
  const std::string empty = "Anonymization prefix must not be empty.";
  const std::string address = "Anonymization prefix must start with a valid IPv4 address (e.g. 10.77.0.0/16).";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"10.77.0.0/16", std::nullopt}, {"  10.77.0.0/16\t", std::nullopt}, {"10.77.0.0", std::nullopt},
      {"010.77.0.0/99", std::nullopt}, {"+1.2.3.4/x", std::nullopt},     {"", empty},
      {"   ", empty},                  {"10.77.0/16", address},          {"10.77.0.256/16", address},
      {"10..0.0/16", address},         {"10.77.0.0.1", address},         {"10.77.0.a/16", address},
      {"+.1.2.3", address},            {"/16", address},                 {"99999999999.1.2.3", address},
  };
  for (const auto& [prefix, message] : cases) EXPECT_EQ(validate_anonymize_prefix(prefix), message) << prefix;
}

pcap::ConversationSummary conversation(std::string id, std::uint64_t issues, std::uint64_t packets) {
  pcap::ConversationSummary c;
  c.id = std::move(id);
  c.issue_count = issues;
  c.packets = packets;
  return c;
}

TEST(TopIssueConversation, MostIssuesThenMostPacketsThenTheLaterEntry) {
  App app;
  EXPECT_EQ(top_issue_conversation(app), std::nullopt);
  app.overview = pcap::CaptureOverview{};
  auto& list = app.overview->analysis.conversations;
  list = {conversation("quiet", 0, 900)};
  EXPECT_EQ(top_issue_conversation(app), std::nullopt);
  list = {conversation("a", 2, 10), conversation("quiet", 0, 900), conversation("b", 3, 1), conversation("c", 3, 5),
          conversation("d", 3, 5), conversation("e", 1, 99)};
  EXPECT_EQ(top_issue_conversation(app), "d");
}

}  // namespace
