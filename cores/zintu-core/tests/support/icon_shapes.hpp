// The shapes an icon hands to the painter, read back for tests and benchmarks: one plain record per shape in
// drawing order (a path, a circle or a rectangle), in screen pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "primitives/fn_ref.hpp"
#include "primitives/icons.hpp"

namespace zintutest {

enum class IconShapeKind : std::uint8_t { Path, Circle, Rect };

struct IconShape {
  IconShapeKind kind = IconShapeKind::Path;
  std::vector<zintu::Vec2> points;  // Path
  bool closed = false;              // Path
  zintu::Vec2 centre;               // Circle
  float radius = 0;                 // Circle
  zintu::Rect rect;                 // Rect
  std::uint8_t corner = 0;          // Rect: the radius of all four corners
  bool stroke_inside = false;       // Rect: the stroke lies inside the edge (else centred on it)
  zintu::Color fill;                // transparent: no fill
  float stroke_width = 0;           // 0: no stroke
  zintu::Color stroke_color;
};

// The shapes paint_icon(id, …, rect, colour) adds, in order.
std::vector<IconShape> icon_shapes(zintu::Icon id, const zintu::Rect& rect, zintu::Color colour);
// The shapes `draw` adds with a pen on the 20 × 20 square at (0, 0) in an opaque colour (for the range painters).
std::vector<IconShape> icon_shapes_of_range(zintu::FnRef<void(const zintu::IconPen&)> draw);

}  // namespace zintutest
