// The kit's multi-line entry for code-like text: Dear ImGui's frameless multi-line text edit inside the kit's
// frame, with the text field's focus and status treatment, a desired number of rows and an optional monospace
// font. A frameless editor has no fill and marks focus and status with a 2.5 px bar on its left edge.
//
// The fill is painted into a draw-list channel reserved before the edit runs; the border, ring and bar after
// it. Enter, Escape and Tab are the toolkit's (Enter adds a line, Escape ends the edit, Tab moves the focus);
// a text longer than the rows scrolls inside the edit. Ids under the editor id: "area" (the region), "text"
// (the edit), "focus" (the transition).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/a11y.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct CodeEditor {
  FieldStatus status;
  std::optional<float> font_size;  // points; unset (or not finite and positive) 13
  std::optional<float> width;      // outer width, used unchanged; unset (or not finite and positive):
                                   // max(available, 120)
  WidgetId id = 0;                 // joined with the enclosing region's id
  std::string* text = nullptr;     // the edited text; null edits nothing
  std::string_view hint;
  std::optional<std::string_view> label;  // accessible name; unset: the hint
  std::size_t rows = 3;
  bool monospace = false;
  bool frameless = false;
  bool read_only = false;  // the text can be selected and copied but not changed; never reports a change
};

// The record with max(rows, 1) rows.
CodeEditor code_editor_rows(CodeEditor editor, std::size_t rows);

// Draws the editor (and its message line under it) at the region's cursor and returns the inner text edit's
// response. Pushes no action. UI thread only.
Response code_editor_show(Ui& ui, const CodeEditor& editor);
// The widget entry: code_editor_show.
Response code_editor_ui(Ui& ui, const CodeEditor& editor);

WidgetId code_editor_id(const Ui& ui, WidgetId record_id) noexcept;
inline WidgetId code_editor_edit_id(WidgetId editor_id) noexcept { return salted_id(editor_id, "text"); }

}  // namespace zintu
