// The select's list helpers: running the popup's list inside the select's theme, filtering the options by the
// search text, and listing the options keyboard stepping may land on. The popup body (with its search row)
// calls them in this order every frame:
//   query = normalize_query(search text)                  (command_palette/matching.hpp)
//   filtered = select_filter_options(options, query)
//   stops = select_enabled_options(filtered, shown)       the select's keys step over these, wrapping
//   select_options_list(theme, popup, rows)               rows go through select_row_scope (item_scopes.hpp)
//   no rows: select_popup_empty_line(...)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"
#include "primitives/theme.hpp"

namespace zintu {

struct Ui;

struct SelectOption {
  std::string label;
  std::optional<std::string> secondary;
  Icon icon = kNoIcon;
  bool enabled = true;
};

// An option that passed the filter: its index in the select's full option list, and the option.
struct FilteredOption {
  std::size_t index = 0;
  const SelectOption* option = nullptr;
  friend bool operator==(const FilteredOption&, const FilteredOption&) = default;
};

// Runs `content` in a child region of `ui` that carries `theme` as its scoped theme, so that theme_for_ui
// inside the list answers with the theme of the select that opened it; otherwise the default child (same
// direction, the available rectangle). Returns the rectangle the list used.
Rect select_options_list(const InstalledTheme& theme, Ui& ui, FnRef<void(Ui&)> content);

// The options, in order, whose label lower-cased contains the query, or else whose secondary text lower-cased
// does; every option for an empty query. The query comes trimmed and lower-cased (normalize_query), so an
// upper-case query never matches. Lower-cases into one buffer reused over the options; the options must
// outlive the result.
std::vector<FilteredOption> select_filter_options(std::span<const SelectOption> options, std::string_view query);

// The full-list indices of the enabled options among the first `count` filtered ones, in order.
std::vector<std::size_t> select_enabled_options(std::span<const FilteredOption> filtered, std::size_t count = SIZE_MAX);

// The popup's line when nothing passed the filter: the text at 12 pt in `color`, wrapped at the width.
void select_popup_empty_line(Ui& ui, std::string_view text, Color color);

}  // namespace zintu
