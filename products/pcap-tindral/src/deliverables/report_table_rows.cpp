// Finding and conversation rows of the review report.
#include "deliverables/report_table_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tindral {

// Turns the analysis's findings and conversations into rows of text cells, cutting each list at
// the caller's limit and keeping its order. The cells are positional: their order and number must
// match the heading lists that compose_review_report passes to push_table, so a column change has
// to be made in both places.
std::vector<std::vector<std::string>> build_report_finding_rows(std::span<const pcap::CaptureFinding> findings,
                                                                std::size_t limit) {
  const std::size_t count = std::min(limit, findings.size());
  std::vector<std::vector<std::string>> rows;
  rows.reserve(count);
  for (const auto& finding : findings.first(count)) {
    std::vector<std::string> row;
    row.reserve(5);
    row.push_back(finding.severity);
    row.push_back(finding.category);
    row.push_back(finding.title);
    row.push_back(finding.evidence);
    // Packet 12 becomes "#12"; without a number an empty cell is still pushed, so the row keeps
    // its five columns.
    row.push_back(finding.packet_number ? fmt::format("#{}", *finding.packet_number) : std::string());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::vector<std::string>> build_report_conversation_rows(
    std::span<const pcap::ConversationSummary> conversations, std::size_t limit) {
  // first(count) requires a count within the span, so the limit is clamped: with a limit of 15, 40
  // conversations give 15 rows and 3 give 3.
  const std::size_t count = std::min(limit, conversations.size());
  std::vector<std::vector<std::string>> rows;
  rows.reserve(count);
  for (const auto& conversation : conversations.first(count)) {
    std::vector<std::string> row;
    row.reserve(7);
    row.push_back(conversation.protocol);
    row.push_back(conversation.endpoint_a);
    row.push_back(conversation.endpoint_b);
    row.push_back(std::to_string(conversation.packets));
    row.push_back(std::to_string(conversation.bytes));
    // Fixed to three decimals, so 1.23456 prints as "1.235s" and zero as "0.000s".
    row.push_back(fmt::format("{:.3f}s", conversation.duration_seconds));
    row.push_back(std::to_string(conversation.issue_count));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tindral
