// The file-drop overlay: while a file is dragged over the window, a translucent backdrop, a faint accent wash
// and an accent outline along the window's rounded outline, and a centred box with the caller's message (the
// application names the dragged file). It only paints and takes no input; the caller paints it on a
// foreground layer of its own over the whole window, with the window's corner radius.
#pragma once

#include <string_view>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/painter.hpp"

namespace zintu {

struct Painter;

// The overlay's colours for one mode (premultiplied).
struct DropOverlayColors {
  Color backdrop;
  Color wash_top;
  Color wash_bottom;
  Color outline;
  Color text;
  Shadow box_shadow;
  Color box_fill;
  Color box_border;
  friend bool operator==(const DropOverlayColors&, const DropOverlayColors&) = default;
};

// The colours of the dark or the light theme around the accent colour (its red, green and blue). Pure.
DropOverlayColors drop_overlay_colors(bool dark, Color accent);

// Paints the backdrop, the wash and the outline into `rect` with the corner radius, then, for a non-empty
// message, the box: the message on one line at 15 pt with 20 px of room on each side and 11 px above and
// below, centred on the rectangle, over its shadow. An empty or NaN rectangle paints nothing. Never fails.
void paint_drop_overlay(const Painter& painter, const Rect& rect, CornerRadius corner_radius, bool dark, Color accent,
                        std::string_view message);

}  // namespace zintu
