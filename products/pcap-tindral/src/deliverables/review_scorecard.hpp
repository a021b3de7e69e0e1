// The review report's privacy scorecard: the heading, the four status pairs (a clean verdict needs every
// packet inspected) and the before/after table of the leak kinds that have counts.
#pragma once

#include <cstdint>
#include <string_view>

#include "pcap/privacy/inventory/secrets.hpp"
#include "report/document.hpp"

namespace tindral {

// The scorecard's English label of a leak kind ("HTTP Cookies", "IPv4 Addresses", ...). Never fails.
std::string_view report_leak_kind_label(pcap::LeakKind kind) noexcept;

// Appends the heading "Privacy & Secret Sanitization Scorecard", the pairs "Status", "Exposures before
// tindral", "Exposures after tindral", "Uninspected packets" (the after scan's undecodable packets or the
// scope's inventory's unresolved ones, whichever is larger), and a table "Category", "Before", "After",
// "Status" of the kind summaries paired by position, a row for each pair with a count ("Remaining" when the
// after side has occurrences, else "Cleared"); no table when no pair has counts. The unqualified clean status
// needs no leak and no uninspected packet. Never fails.
void push_report_scorecard(pdf::ReportDocument& document, const pcap::SecretsScanReport& before,
                           const pcap::SecretsScanReport& after, std::uint64_t after_unresolved);

}  // namespace tindral
