// The review report's two analysis tables as text cells: one row per finding ("Severity", "Category",
// "Title", "Evidence", "Packet") and one per conversation ("Proto", "Endpoint A", "Endpoint B", "Pkts",
// "Bytes", "Duration", "Issues"). Pure: they read their lists and make new texts.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "pcap/index/store/analysis.hpp"

namespace tindral {

// Five cells for each of the first min(limit, size) findings in list order: the stored texts copied whole,
// and "#{n}" for a packet number (empty without one). Never fails.
std::vector<std::vector<std::string>> build_report_finding_rows(std::span<const pcap::CaptureFinding> findings,
                                                                std::size_t limit);

// Seven cells for each of the first min(limit, size) conversations in list order: the protocol and endpoint
// texts, the counts in decimal and the duration as "{:.3f}s". Never fails.
std::vector<std::vector<std::string>> build_report_conversation_rows(
    std::span<const pcap::ConversationSummary> conversations, std::size_t limit);

}  // namespace tindral
