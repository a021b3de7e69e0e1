// The select: a button that shows the current option (or a prompt) with a chevron, and a popup list of the
// options under it, with an optional search field that filters the list. The selection is the caller's
// optional index, edited in place; the popup's open state is the toolkit's (select_popup_area).
//
// Call flow of select_show in one frame:
//   theme, sizes, width; the button allocated (click and focus); a disabled region closes the popup
//   the displayed text and icon; the control's accessibility information
//   a click toggles the popup; opening it empties the search text and focuses the search field
//   popup (select_popup_area, Pw wide) → select_options_list (the select's theme) → select_popup_body:
//     select_search_body (search row, filter, empty line) with
//       select_step_selection   Down / Up over the enabled options that passed the filter, wrapping
//       select_options_scroll   the options scroll area (at most 256 high) → select_option_rows
//     Escape or Enter (when nothing in the popup took them) closes it
//   the button painted: shadow, fill, outline and focus ring, icon, text, chevron
//
// Ids: select id = region / id; select id / "popup", select id / "hover", select id / "search",
// id_of_parent_and_text(select id, "options-scroll"); option row i: select_option_row_id. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "components/select/select_list.hpp"
#include "primitives/icons.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

// The search row of the popup: the caller's search text (edited in place) and the field's hint.
struct SelectSearch {
  std::string* text = nullptr;
  std::string_view hint;
};

struct SelectConfig {
  std::optional<float> width;        // button width; absent: 180; NaN: the available width
  std::optional<float> popup_width;  // absent (or not a positive number): from the button's width
  WidgetId id = 0;                   // combined with the region's id into the select's id
  std::optional<std::string_view> placeholder;  // absent: "select.prompt"
  std::optional<SelectSearch> search;            // present: the popup filters the options by a search field
  std::optional<std::string_view> empty_text;    // absent: "select.empty"
  std::optional<std::string_view> clear_label;   // absent: "search.clear"
  std::uint8_t size = 0;  // 0 by density, 1 small, 2 medium, 3 large
  Icon fallback_icon = kNoIcon;
};

// The select's id for a region and the caller's id, and the id of option row `index`.
WidgetId select_id(const Ui& ui, WidgetId id) noexcept;
WidgetId select_option_row_id(WidgetId select, std::size_t index) noexcept;

// The button's width and the popup's width Pw for an available width and a screen width (the sizing rules).
float select_button_width(std::optional<float> width, float available);
float select_popup_width(const SelectConfig& config, float available, float screen_width);

// Shows the select and returns the button's response, `changed` when the selection changed in this frame (by
// the arrow keys or a click on an option). A selection at or past the option count shows the placeholder and
// stays as it is until the user picks an option.
Response select_show(Ui& ui, const SelectConfig& config, std::optional<std::size_t>& selected,
                     std::span<const SelectOption> options);

// Whether the option passes the filter (trimmed, lower-cased): an empty filter passes every option; otherwise
// its lower-cased label or secondary text contains the filter.
bool select_option_matches(std::string_view filter, const SelectOption& option);

// Down +1 or Up -1 (select_key_step, consumed) over the enabled options among `filtered`: from the current
// selection with wrap-around, else the first (Down) or the last (Up). True when the selection changed.
bool select_step_selection(Ui& ui, std::span<const FilteredOption> filtered, std::optional<std::size_t>& selected);

// What a row click did: the selection changed, or an enabled row was clicked (the popup closes).
struct SelectRowsResult {
  bool changed = false;
  bool chosen = false;
};

// The options scroll area (vertical, shrinking to its content, at most 256 high, at least 64 × 64 while
// scrolled) with the rows in it.
SelectRowsResult select_options_scroll(Ui& ui, WidgetId select, std::span<const FilteredOption> filtered,
                                       std::optional<std::size_t>& selected);

// The rows, 2 apart: 40 high with a secondary line, 28 without, the full width; disabled rows in a disabled
// scope at opacity 0.45; the selected row's tint, bar and check mark; the full texts as a tooltip when cut.
SelectRowsResult select_option_rows(Ui& ui, WidgetId select, std::span<const FilteredOption> filtered,
                                    std::optional<std::size_t>& selected);

}  // namespace zintu
