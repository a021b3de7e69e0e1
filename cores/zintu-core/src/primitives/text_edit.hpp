// The one wrapper around Dear ImGui's single-line InputTextWithHint. It joins the kit's focus chain: when the
// kit focus arrives on it (Tab, a focus request) it becomes ImGui's active text edit in the same frame, a click
// into it takes the kit focus, the kit focus leaving deactivates it, and ImGui ending the edit (Enter, Escape, a
// click elsewhere) drops the kit focus. While it is active no directional focus move happens.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

struct ImFont;

namespace zintu {

struct Ui;
class KitContext;

struct TextEditOptions {
  std::string_view hint;   // shown while the text is empty
  ImFont* font = nullptr;  // nullptr: ImGui's current font
  float width = NAN;       // NaN or not positive: the region's available width
  bool frame = false;      // draw ImGui's frame behind the text
  bool inner_margin = true;  // false: no padding around the text (the edit is as high as the font)
  std::optional<Vec2> margin = std::nullopt;  // set: this padding (x each side, y above and below) instead
  bool password = false;                      // every character drawn as a dot; copying is refused
  std::optional<Color> hint_color = std::nullopt;  // unset: the style's disabled-text colour
};

// Edits `text` in one line; `changed` is set when this frame changed it. UI thread only.
Response text_edit_singleline(Ui& ui, WidgetId id, std::string& text, const TextEditOptions& options);

// When the text edit of `id` (in this region) is Dear ImGui's active edit, loads `text` into its live state
// with the cursor at the end, so that a change the kit makes to the string shows at once instead of being
// written over by the edit's own copy. Does nothing for an edit that is not active. UI thread only.
void text_edit_replace_active(Ui& ui, WidgetId id, std::string_view text);

// True while a text edit holds the keyboard: from the pass that activated it until Enter, Escape, a click
// elsewhere or the kit focus leaving ends the edit, so code that runs before the widgets of a pass (shortcuts)
// sees it too. UI thread only.
bool text_edit_wants_keyboard(const KitContext& ctx);

}  // namespace zintu
