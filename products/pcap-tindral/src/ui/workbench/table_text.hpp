// The texts and numbers the packet table shows, worked out without drawing: the time base of the open capture
// and a row's Time text, the endpoint texts, the number cell with its match marker, the state badge, the
// selected row, the sort indicator, the empty texts and the table's height limit. Pure; UI thread or any.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "components/button.hpp"

namespace tindral {

// How a row's effective timestamp becomes seconds: t = seconds + fraction / divisor - base.
struct TimeBase {
  double divisor = 1'000'000.0;  // ticks per second of the fractions
  double base = 0.0;             // the first packet's time; 0 when a part of it is missing
};

// Divisor max(resolution, 1) of the open capture (10^6 without one); base its first timestamp when both of its
// parts are known.
TimeBase table_time_base(const std::optional<CaptureInfo>& capture);

// "{t:.3f}s" for the row's time relative to the base, never below 0 ("0.000s" for a row before the first
// packet).
std::string row_time_text(const TimeBase& time, std::uint32_t seconds, std::uint32_t fraction);

// One endpoint cell: "-" without an address, "{address}:{port}" with a port, else the address.
std::string endpoint_cell_text(std::optional<std::string_view> address, std::optional<std::uint16_t> port);

// The source and destination cells of a row (the worker's record or App's view of a loaded row): an ARP row
// without either address reads "ARP" → "Broadcast".
struct EndpointTexts {
  std::string source;
  std::string destination;
};
template <class Row>
EndpointTexts row_endpoint_texts(const Row& row) {
  if (!row.src && !row.dst && std::string_view(row.protocol) == "ARP") return {"ARP", "Broadcast"};
  return {endpoint_cell_text(row.src, row.src_port), endpoint_cell_text(row.dst, row.dst_port)};
}

// Whether a packet is among the search hits, which the search gives in packet-number order: a binary search.
bool packet_has_match(std::span<const pcap::SearchHit> hits, std::int64_t packet_number);

// The # cell: the number in decimal, "●" right before it when the packet has a match.
std::string number_cell_text(std::int64_t packet_number, bool matched);

// The State cell: "DROP" (danger) for a dropped row, else "MOD" (accent) for an edited payload, else "KEEP"
// (success).
struct StateBadge {
  std::string_view text;
  zintu::Tone tone = zintu::Tone::Neutral;
};
StateBadge row_state_badge(bool dropped, bool payload_edited);

// Whether the row's packet is the selected packet (the table compares the rows it shows, never the whole list).
bool row_is_selected(std::int64_t packet_number, std::optional<std::uint64_t> selected);

// The header column that shows the sort and the column a header click asks for (column index + 1; none for
// Info, State and anything past them).
std::size_t sort_indicator_column(pcap::PacketSortColumn column);
std::optional<pcap::PacketSortColumn> sort_request_for_column(std::size_t column);

// The rows' count as the table takes it: page.total when it is above the loaded count (a negative total counts
// as 0), else the loaded count.
std::uint64_t table_total(std::size_t loaded, std::int64_t page_total);

// Whether the next page is asked for: rows remain and the last visible index + margin reaches the loaded count
// (the sum saturates).
bool load_more_due(std::size_t last_visible, std::size_t loaded, std::uint64_t total, std::size_t margin = 120);

// The table body's maximum height: max(available - 42, 120), 320 when not finite, never below 96.
float table_max_height(float available_height);

// The empty body's catalog keys: the invalid-hex pair when the active hex search's trimmed pattern, or the
// draft's trimmed text in Hex mode, is non-empty and not valid hex; else the no-match pair.
struct EmptyTexts {
  std::string_view title_key;
  std::string_view hint_key;
};
EmptyTexts table_empty_texts(const std::optional<SearchQuery>& search, std::uint8_t find_mode,
                             std::string_view find_text);

// The text with ASCII white space trimmed at both ends.
std::string_view trim_ascii(std::string_view text);

}  // namespace tindral
