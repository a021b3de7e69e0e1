// Key caps: keyboard keys drawn as small rounded caps. The inline cap (key_cap_measure, paint_key_cap) sits
// inside other widgets (a palette row's shortcut, the Esc cap of the palette's query field, the search field's
// key hint); the hint (shortcut_hint_show) is a widget of its own that lays one or more caps side by side (the
// palette footer's "↑↓", Enter and Esc).
//
//                 inline cap                  hint cap
//   font          proportional 10.5 pt        proportional 11 pt
//   width         max(text width + 10, 20)    max(text width + 11, 20)
//   height        18                          19, in a 20 px tall allocation; caps 3 px apart
//   look          radius 5, filled with `surface` mixed 55 % towards `hover`, no stroke; the text in
//                 `text_muted`, centred in the cap
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "primitives/response.hpp"

namespace zintu {

class KitContext;
struct Ui;
struct Painter;
struct Theme;
struct TextLayout;

struct KeyCapMeasure {
  std::shared_ptr<const TextLayout> text;  // laid out in the placeholder colour
  float width = 0.0f;
};

// The inline cap's text at 10.5 pt and the cap's width, to reserve room before painting.
KeyCapMeasure key_cap_measure(KitContext& ctx, std::string_view text);

// Paints one inline cap with its right edge at right_x and its vertical centre at centre_y, and returns its
// width so that the caller can place the next element to its left. Nothing painted (but the width returned)
// where the painter paints nothing; 0 for a painter without a context.
float paint_key_cap(const Painter& painter, const Theme& theme, std::string_view text, float right_x, float centre_y);

// The keys of a hint: one key text, which wins when given, or a list of them; no keys at all is allowed.
struct KeyHint {
  std::optional<std::string_view> key;
  std::span<const std::string_view> keys;
};

// Allocates the caps side by side (hover sense only) at the region's cursor and paints them when visible; the
// accessibility node reads the key texts joined with " + ". No keys: an empty allocation, nothing painted.
Response shortcut_hint_show(const KeyHint& hint, Ui& ui);

}  // namespace zintu
