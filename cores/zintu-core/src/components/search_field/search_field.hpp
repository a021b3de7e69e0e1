// The kit's search box: a frameless text edit in the kit's frame with a magnifier on the left, a clear button
// on the right while there is text and an optional key cap while it is empty and unfocused.
//
// Escape is the kit's: it clears a non-empty query (the field keeps the focus) and leaves an empty one; during
// an input-method composition it neither clears nor leaves. A clear, by Escape or by the clear button, keeps
// the query in the field's memory (field id / "cleared") until the field holds text again, and the first Ctrl+Z
// in the still-empty field puts it back. Ids under the field id: "input" (the edit), "edit" (its region),
// "clear", "lead", "focus"; the composition flag under the edit id / "ime-composition".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/text_field.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct SearchField {
  std::optional<float> width;  // unset 280
  WidgetId id = 0;             // joined with the enclosing region's id
  std::string* text = nullptr;
  std::string_view hint;
  std::string_view clear_label;
  std::optional<std::string_view> label;     // accessible name; unset: the hint
  std::optional<std::string_view> key_hint;  // the key cap's text
  ControlSize size = ControlSize::Auto;
};

struct SearchFieldResponse {
  Response response;     // the edit's, changed also in a frame the kit cleared the query
  bool cleared = false;  // the clear button or Escape cleared the query in this frame
};

// Draws the field at the region's cursor. UI thread only.
SearchFieldResponse search_field_show(Ui& ui, const SearchField& field);

WidgetId search_field_id(const Ui& ui, WidgetId record_id) noexcept;
inline WidgetId search_field_edit_id(WidgetId field_id) noexcept { return salted_id(field_id, "input"); }
inline WidgetId search_field_clear_id(WidgetId field_id) noexcept { return salted_id(field_id, "clear"); }

}  // namespace zintu
