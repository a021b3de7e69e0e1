// The select popup's body with its search row: the search field over the list, the filter, and the line shown
// when nothing passes it. The select owns the rest and hands it in as two steps, called in this order:
//   step(ui, filtered)   the select's arrow keys over the enabled options among `filtered`
//   rows(ui, filtered)   the options scroll area with its rows; not called when nothing passed the filter
// Each returns whether it changed the selection; the body returns the two OR-ed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "components/select/select_list.hpp"
#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/ids.hpp"

namespace zintu {

struct Ui;

struct SelectSearchBody {
  WidgetId select_id = 0;       // the select's own id (already joined with its region's)
  float popup_width = 220.0f;   // the popup's width; the body is max(width - 14, 80) wide
  std::string* query = nullptr;  // the caller's search text; null: no search row, every option passes
  std::string_view hint;
  std::string_view clear_label;
  std::string_view empty_text;  // shown when nothing passes the filter
  Color empty_color;
  bool focus_search = false;  // the frame the popup opened: the search edit takes the focus
  std::span<const SelectOption> options;
};

using SelectBodyStep = FnRef<bool(Ui&, std::span<const FilteredOption>)>;

// Lays the body out at the region's cursor. UI thread only.
bool select_search_body(Ui& ui, const SelectSearchBody& body, SelectBodyStep step, SelectBodyStep rows);

// The search field's id in the popup: select id / "search"; its edit is search_field_edit_id of it.
inline WidgetId select_search_field_id(WidgetId select_id) noexcept { return salted_id(select_id, "search"); }

}  // namespace zintu
