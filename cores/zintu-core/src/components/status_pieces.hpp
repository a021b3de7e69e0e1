// The status bar's segment: one text inside a rectangle of the bar (the right-hand "performance" text, and any
// other segment), cut with "…" and never painted outside the rectangle.
#pragma once

#include <string_view>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/response.hpp"
#include "primitives/style.hpp"

namespace zintu {

struct Ui;

// In the child region `ui` (the status bar's scope): its clip rectangle is intersected with `rect`, then the
// text is shown as one label in the font and colour, cut to the region's available width.
Response status_bar_trailing_label(Ui& ui, const Rect& rect, std::string_view text, const FontSelection& font,
                                   Color color);

}  // namespace zintu
