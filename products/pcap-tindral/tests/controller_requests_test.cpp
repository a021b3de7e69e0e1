// The controller's pure pieces: the ticket counter that saturates, the prefix check with its two messages and
// the conversation with the most issues taken from App's overview.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/controller_requests.hpp"

namespace controller_requests_test {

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

// The choice itself is the Ai recipe's (its tests hold the ties); here only that App's overview feeds it.
TEST(TopIssueConversation, ComesFromTheOverviewsConversations) {
  App app;
  EXPECT_EQ(top_issue_conversation(app), std::nullopt);
  app.overview = pcap::CaptureOverview{};
  pcap::ConversationSummary quiet;
  quiet.id = "quiet";
  quiet.packets = 900;
  pcap::ConversationSummary noisy;
  noisy.id = "noisy";
  noisy.issue_count = 2;
  app.overview->analysis.conversations = {quiet};
  EXPECT_EQ(top_issue_conversation(app), std::nullopt);
  app.overview->analysis.conversations = {noisy, quiet};
  EXPECT_EQ(top_issue_conversation(app), "noisy");
}

}  // namespace

}  // namespace controller_requests_test
