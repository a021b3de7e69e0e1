// The kit's 230 vector icons: `paint_icon`, the range painters it tries, and the drawing primitives every icon
// is made of. Each primitive builds at most one point list, sized in advance, and hands it to the painter; a
// painter without a shape log keeps what an icon lowered to per id, scale and opaque colour, and plays it back
// for the next paint_icon of the same icon at the same size (painter_internal.hpp, kept lowerings). Geometry (grid mapping, corner rounding, curve samples) is in
// icon_geometry.hpp.
//
// [SECTION] Dispatch
// [SECTION] Primitives
// [SECTION] Shapes the range painters add directly
//
// Call flow: paint_icon(id, painter, rect, colour)
//   → icon_placement(rect) (nothing for a rectangle without a positive finite side)
//   → the pen: origin, scale = side / 20, stroke 1.42 × scale, one colour for stroke and fills
//   → ids 230..255 draw nothing; a kept lowering of (id, scale, opaque) is played back, else
//   → ids 0..29 inline, else paint_icons_30_49 … paint_icons_195_212 until one takes the id, then
//     paint_icons_213_229, which ignores ids outside its range
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icon_geometry.hpp"

namespace zintu {

// The value widget records use for "no icon"; paint_icon draws nothing for it.
inline constexpr std::uint8_t kNoIcon = 230;
inline constexpr int kIconCount = 230;

// [SECTION] Dispatch

// Draws icon `id` in `color`, centred in `rect` in the square of its shorter side. Draws nothing for an id of
// 230 or more or a rectangle without a positive finite side; never asserts. A colour of 0 still adds the shapes.
void paint_icon(std::uint8_t id, Painter& painter, const Rect& rect, Color color);

// Each draws the id and returns true when the id is in its range; otherwise draws nothing and returns false.
bool paint_icons_30_49(std::uint8_t id, const IconPen& pen);
bool paint_icons_50_73(std::uint8_t id, const IconPen& pen);
bool paint_icons_74_99(std::uint8_t id, const IconPen& pen);
bool paint_icons_100_130(std::uint8_t id, const IconPen& pen);
bool paint_icons_131_152(std::uint8_t id, const IconPen& pen);
bool paint_icons_153_176(std::uint8_t id, const IconPen& pen);
bool paint_icons_177_194(std::uint8_t id, const IconPen& pen);
bool paint_icons_195_212(std::uint8_t id, const IconPen& pen);
// The last painter tried: draws 213..229 and nothing for any other id.
void paint_icons_213_229(std::uint8_t id, const IconPen& pen);

// [SECTION] Primitives
// Grid arguments are grid units; the pen maps them. Points passed by pointer are read, not kept.

// Open stroked path, corners rounded with radius 0.38.
void icon_polyline(const IconPen& pen, const Vec2* points, std::size_t count);
// Open stroked path, corners rounded with radius r.
void icon_polyline_width(const IconPen& pen, const Vec2* points, std::size_t count, float r);
// Closed stroked outline, corners rounded with radius r; nothing when fewer than 3 points remain.
void icon_rounded_polyline(const IconPen& pen, const Vec2* points, std::size_t count, float r);
// Closed path filled with the pen's colour (convex input only: the toolkit fills convex paths), corners rounded
// with radius r; nothing when fewer than 3 points remain.
void icon_rounded_polygon(const IconPen& pen, const Vec2* points, std::size_t count, float r);
// Strokes a list of screen points as an open path (nothing below 2 points); when the colour is opaque, two
// round end caps of radius stroke / 2 at its first and last point.
void icon_stroke_path(const IconPen& pen, std::vector<Vec2> points);
// One segment as a filled 14-point capsule of radius max(0.5 × w × scale, 0.45); a zero-length one is a dot.
void icon_line(const IconPen& pen, float x1, float y1, float x2, float y2, float w);
// Rectangle stroked inside its edge, corner radius round(r × scale) in whole points.
void icon_rounded_rect(const IconPen& pen, float x1, float y1, float x2, float y2, float r);
// The three-lobed cloud, shifted down by y: open at the bottom (stroked with end caps) or closed.
void icon_cloud_path(const IconPen& pen, bool open, float y);

// [SECTION] Shapes the range painters add directly

// Filled circle of radius max(k × scale, 0.75), no stroke.
void icon_dot(const IconPen& pen, float cx, float cy, float k);
// Circle of radius r × scale stroked with the pen's stroke, no fill.
void icon_circle(const IconPen& pen, float cx, float cy, float r);
// Rectangle with the stroke centred on its edge, corner radius round(k × scale).
void icon_box_centred(const IconPen& pen, float x1, float y1, float x2, float y2, float k);
// Rectangle filled with the pen's colour, no stroke, corner radius round(k × scale).
void icon_filled_box(const IconPen& pen, float x1, float y1, float x2, float y2, float k);
// The n + 1 samples of a circular arc from a0 to a1, stroked by icon_stroke_path.
void icon_arc(const IconPen& pen, float cx, float cy, float r, float a0, float a1, std::uint32_t n);
// The same on an axis-aligned ellipse.
void icon_elliptic_arc(const IconPen& pen, float cx, float cy, float rx, float ry, float a0, float a1,
                       std::uint32_t n);
// The n points of the full ellipse, stroked as a closed path, corners not rounded.
void icon_ellipse(const IconPen& pen, float cx, float cy, float rx, float ry, std::uint32_t n);
// The n + 1 samples of a cubic Bézier curve, stroked by icon_stroke_path.
void icon_cubic(const IconPen& pen, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, std::uint32_t n);

}  // namespace zintu
