// The one wrapper around Dear ImGui's text edits, single-line (InputTextWithHint) and multi-line
// (InputTextMultiline with a hint). Both join the kit's focus chain the same way: when the kit focus arrives on
// one (Tab, a focus request) it becomes ImGui's active text edit in the same frame, a click into it takes the
// kit focus, the kit focus leaving deactivates it, and ImGui ending the edit (Enter in one line, Escape, a click
// elsewhere) drops the kit focus. While one is active no directional focus move happens.
//
// The caller's string stays byte-identical until the user edits it. ImGui holds the text as 16-bit characters
// and writes its own copy back every frame of an edit, so a text with invalid UTF-8, characters beyond U+FFFF
// or a NUL byte would come back changed (U+FFFD in their place, cut at the NUL) as soon as the edit is merely
// focused. The wrapper keeps such a text in memory (edit id / "pristine") for the length of the edit and hands
// the caller its own bytes for as long as ImGui's copy is the unedited one; an actual edit gives the caller
// ImGui's text, with U+FFFD where ImGui could not hold a character.
#pragma once

#include <cmath>
#include <cstddef>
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
  bool password = false;                      // every character drawn as a bullet; copying is refused
  bool read_only = false;                     // the text can be selected and copied but not changed
  std::optional<Color> hint_color = std::nullopt;  // unset: the style's disabled-text colour
};

// Edits `text` in one line; `changed` is set when this frame changed it. UI thread only.
Response text_edit_singleline(Ui& ui, WidgetId id, std::string& text, const TextEditOptions& options);

// Edits `text` over several lines, `rows` lines high (at least 1; longer texts scroll inside the edit), with
// options.width as the text width (the margin lies outside it). Enter adds a line; Tab leaves to the kit's
// focus chain. `password` is ignored. UI thread only.
Response text_edit_multiline(Ui& ui, WidgetId id, std::string& text, const TextEditOptions& options,
                             std::size_t rows);

// The pristine text of an edit of a text ImGui cannot hold unchanged (see above).
struct EditPristine {
  std::string original;  // the caller's bytes when the edit began
  std::string lossy;     // what ImGui makes of them
  bool caller_has_original = true;
};

// When the text edit of `id` (in this region) is Dear ImGui's active edit, loads `text` into its live state
// with the cursor at the end, so that a change the kit makes to the string shows at once instead of being
// written over by the edit's own copy. Does nothing for an edit that is not active. UI thread only.
void text_edit_replace_active(Ui& ui, WidgetId id, std::string_view text);

// What a multi-line edit that is not being edited hands Dear ImGui to draw: every line of `text` (up to a NUL
// byte), each cut after its last character that ends within `width` in `font` at `scale` (the text's first
// character always stays). Only what is in view, whole, so a pass does not walk a long line's every character
// and no character is drawn across the edit's right margin. Pure.
std::string text_edit_visible_lines(std::string_view text, const ImFont& font, float scale, float width);

// True while a text edit holds the keyboard: from the pass that activated it until Enter, Escape, a click
// elsewhere or the kit focus leaving ends the edit, so code that runs before the widgets of a pass (shortcuts)
// sees it too. UI thread only.
bool text_edit_wants_keyboard(const KitContext& ctx);

}  // namespace zintu
