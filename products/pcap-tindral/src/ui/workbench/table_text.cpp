/*
 * Turns capture facts, row fields and search state into the strings, badges and limits the packet
 * table displays. A TimeBase from table_time_base is what row_time_text needs for each row; the
 * remaining functions work from their arguments alone. No state is kept between calls, so equal
 * inputs give equal results.
 */
#include "ui/workbench/table_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "pcap/index/store/search.hpp"

namespace tindral {

TimeBase table_time_base(const std::optional<CaptureInfo>& capture) {
  TimeBase time;
  if (!capture) return time;
  const pcap::CaptureFacts& facts = capture->facts;
  // A resolution of 0 becomes 1, because both the base below and row_time_text divide by this
  // value.
  time.divisor = static_cast<double>(std::max<std::uint32_t>(facts.timestamp_resolution, 1));
  if (facts.first_timestamp_sec && facts.first_timestamp_usec) {
    time.base = static_cast<double>(*facts.first_timestamp_sec) +
                static_cast<double>(*facts.first_timestamp_usec) / time.divisor;
  }
  return time;
}

std::string row_time_text(const TimeBase& time, std::uint32_t seconds, std::uint32_t fraction) {
  // With divisor 1000000 and base 100.5, seconds 102 and fraction 250000 give 102.25 - 100.5,
  // shown as "1.750s".
  double t = static_cast<double>(seconds) + static_cast<double>(fraction) / time.divisor - time.base;
  // Written as a negated comparison so that NaN and negative zero become 0 as well as negative
  // times.
  if (!(t > 0.0)) t = 0.0;
  return fmt::format("{:.3f}s", t);
}

std::string endpoint_cell_text(std::optional<std::string_view> address, std::optional<std::uint16_t> port) {
  if (!address) return "-";
  if (port) return fmt::format("{}:{}", *address, *port);
  return std::string(*address);
}

bool packet_has_match(std::span<const pcap::SearchHit> hits, std::int64_t packet_number) {
  // Finds the first hit numbered packet_number or higher; the equality test below then decides.
  // Unsorted hits would break the search, while several hits in one packet do no harm.
  const auto it = std::lower_bound(hits.begin(), hits.end(), packet_number,
                                   [](const pcap::SearchHit& h, std::int64_t n) { return h.packet_number < n; });
  return it != hits.end() && it->packet_number == packet_number;
}

std::string number_cell_text(std::int64_t packet_number, bool matched) {
  return matched ? fmt::format("●{}", packet_number) : fmt::format("{}", packet_number);
}

StateBadge row_state_badge(bool dropped, bool payload_edited) {
  if (dropped) return {"DROP", zintu::Tone::Danger};
  if (payload_edited) return {"MOD", zintu::Tone::Accent};
  return {"KEEP", zintu::Tone::Success};
}

bool row_is_selected(std::int64_t packet_number, std::optional<std::uint64_t> selected) {
  // The sign is tested before the cast, since -1 would otherwise turn into the largest unsigned
  // value.
  return selected && packet_number >= 0 && static_cast<std::uint64_t>(packet_number) == *selected;
}

std::size_t sort_indicator_column(pcap::PacketSortColumn column) {
  const auto value = static_cast<std::size_t>(column);
  // Values 0 and 1 share column 0, 2 gives column 1, and 6 or more stays at column 5.
  return value <= 1 ? 0 : std::min<std::size_t>(value - 1, 5);
}

std::optional<pcap::PacketSortColumn> sort_request_for_column(std::size_t column) {
  if (column >= 6) return std::nullopt;
  return static_cast<pcap::PacketSortColumn>(column + 1);
}

std::uint64_t table_total(std::size_t loaded, std::int64_t page_total) {
  const std::uint64_t total = page_total < 0 ? 0 : static_cast<std::uint64_t>(page_total);
  return std::max<std::uint64_t>(total, loaded);
}

bool load_more_due(std::size_t last_visible, std::size_t loaded, std::uint64_t total, std::size_t margin) {
  if (loaded >= total) return false;
  // With 500 rows loaded and a margin of 120, last visible index 380 reaches 500 and asks for
  // more, while 379 does not.
  const std::size_t reach =
      last_visible > std::numeric_limits<std::size_t>::max() - margin ? std::numeric_limits<std::size_t>::max()
                                                                      : last_visible + margin;
  return reach >= loaded;
}

float table_max_height(float available_height) {
  const float h = available_height - 42.0f;
  // Tested before the limits are applied, because std::max with NaN as its first argument returns
  // NaN.
  if (!std::isfinite(h)) return 320.0f;
  return std::max(std::max(h, 120.0f), 96.0f);
}

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

EmptyTexts table_empty_texts(const std::optional<SearchQuery>& search, std::uint8_t find_mode,
                             std::string_view find_text) {
  const auto invalid = [](std::string_view text) {
    const std::string_view t = trim_ascii(text);
    // A blank pattern does not count as invalid, so it leads to the ordinary no-match texts.
    return !t.empty() && !pcap::hex_pattern_is_valid(t);
  };
  if ((search && search->hex && invalid(search->text)) || (find_mode == 2 && invalid(find_text))) {
    return {"find.invalid_hex_title", "find.invalid_hex_hint"};
  }
  return {"table.empty", "table.empty_hint"};
}

}  // namespace tindral
