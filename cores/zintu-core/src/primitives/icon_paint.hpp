// Where the icon primitives meet the painter: the three shapes icons hand over, in screen pixels. A stroke of
// width 0 or colour 0 is no stroke; a fill of colour 0 is no fill (the shape is still added). Included only by
// the icon primitives.
#pragma once

#include <cstdint>
#include <vector>

#include "primitives/icon_geometry.hpp"

namespace zintu {

enum class IconStrokeAt : std::uint8_t { Inside, Centred };

// A path of screen points (taken over), closed or open, with a fill and a stroke centred on it.
void icon_add_path(const IconPen& pen, std::vector<Vec2> points, bool closed, Color fill, float stroke_width,
                   Color stroke_color);
// A circle, through painter_add_shape.
void icon_add_circle(const IconPen& pen, Vec2 centre, float radius, Color fill, float stroke_width,
                     Color stroke_color);
// A rectangle with the same whole-point radius on all four corners.
void icon_add_rect(const IconPen& pen, const Rect& rect, std::uint8_t radius, Color fill, float stroke_width,
                   Color stroke_color, IconStrokeAt at);

}  // namespace zintu
