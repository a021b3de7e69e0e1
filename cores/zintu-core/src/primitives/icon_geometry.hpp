// The geometry under the kit's vector icons, as pure functions over point lists: where an icon square sits in a
// rectangle, the pen that maps the 20 × 20 icon grid to the screen, corner rounding of grid paths, the curve
// samplers and the point collectors over them (cubic Bézier, elliptic and circular arcs, the full ellipse), the
// capsule and cloud outlines, and the drawing rules' floors and whole-point radii. The icon painters and the
// kit's widgets share these; nothing here touches a painter.
//
// [SECTION] Pen and placement
// [SECTION] Drawing rules
// [SECTION] Corner rounding
// [SECTION] Curve samplers and point collectors
// [SECTION] Outlines
#pragma once

#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"

namespace zintu {

struct Painter;

// The angles the icon tables are drawn with, as 32-bit floats.
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kHalfPi = kPi / 2.0f;
inline constexpr float kThreeHalfPi = kPi * 1.5f;
inline constexpr float kTwoPi = kPi * 2.0f;

// [SECTION] Pen and placement

// The drawing context of one icon: built once per paint_icon call and handed to every primitive. Grid point p
// is drawn at origin + scale × p. The pen does not own the painter.
struct IconPen {
  Painter* painter = nullptr;
  Vec2 origin;              // screen position of grid point (0, 0)
  float stroke_width = 0;   // screen pixels: 1.42 × scale
  Color stroke_color;
  float scale = 1;          // screen pixels per grid unit
  Color color;              // fills, dots and end caps

  Vec2 map(Vec2 p) const { return {origin.x + scale * p.x, origin.y + scale * p.y}; }
};

// The icon stroke in grid units; the pen's stroke width is this times the scale.
inline constexpr float kIconStroke = 1.42f;

struct IconPlacement {
  Vec2 origin;
  float scale = 0;
};

// The centred square of the rectangle's shorter side (a side that is not a number yields to the other one),
// scale = side / 20. None when that side is not a positive finite number; a tiny positive side still places.
std::optional<IconPlacement> icon_placement(const Rect& rect);

// [SECTION] Drawing rules

// A dot's screen radius: max(k × scale, 0.75); dots never shrink below 0.75 px.
float icon_dot_radius(float k, float scale);
// A capsule line's screen radius: max(0.5 × w × scale, 0.45).
float icon_capsule_radius(float w, float scale);
// A box's corner radius in whole points: k × scale rounded half away from zero, clamped to 0..127 (a value that
// is not a number gives 0).
std::uint8_t icon_corner_radius(float k, float scale);

// [SECTION] Corner rounding

// Rounds the corners of a grid path with radius r: every rounded corner becomes the 6 points of an arc between
// its tangent points, the tangent distance never beyond 45 % of either adjoining leg. A corner keeps its vertex
// when a leg is shorter than 0.0001, when it is nearly straight or folds back (|cos| > 0.996), when the half
// angle's tangent or sine vanishes, when the fitted radius is below 0.03, or when the bisector vanishes. Open
// paths keep their end points. Fewer than 3 points or r ≤ 0.02 (or r not a number) give a copy. Grid units in
// and out; nothing is mapped. Never produces a non-finite point from finite input.
std::vector<Vec2> icon_path_join(std::span<const Vec2> points, bool closed, float r);

// [SECTION] Curve samplers and point collectors

// An inclusive index range start..=end. It is empty when start > end, and exhausted once iterated to its end.
struct InclusiveRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool exhausted = false;

  // end − start + 1, or 0 when empty or exhausted.
  std::size_t size() const;
};

// The samplers append one screen point per index i of the range, t = i / n in 32-bit floats, mapped through
// the pen. n = 0 appends nothing (every caller passes a constant; dividing by it would give points that are not
// numbers). Angles and radii that are not finite give points that are not finite; the painter drops such shapes.
//   cubic: (1 − t)³ P0 + 3 (1 − t)² t P1 + 3 (1 − t) t² P2 + t³ P3
//   arc:   φ = t × α1 + (1 − t) × α0, (cx + rx cos φ, cy + ry sin φ); the circular arc has rx = ry = ρ.
void fill_cubic_points(std::vector<Vec2>& out, std::uint32_t n, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3,
                       const IconPen& pen, InclusiveRange range);
void fill_arc_points(std::vector<Vec2>& out, std::uint32_t n, float a0, float a1, float cx, float cy, float rx,
                     float ry, const IconPen& pen, InclusiveRange range);
void fill_circle_arc_points(std::vector<Vec2>& out, std::uint32_t n, float a0, float a1, float cx, float cy,
                            float radius, const IconPen& pen, InclusiveRange range);

// The collectors: a new list of range.size() points (none for an empty or exhausted range or n = 0), filled by
// the sampler of the same curve.
std::vector<Vec2> collect_scaled_points(std::uint32_t n, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, const IconPen& pen,
                                        InclusiveRange range);
std::vector<Vec2> collect_arc_points(std::uint32_t n, float a0, float a1, const IconPen& pen, float cx, float rx,
                                     float cy, float ry, InclusiveRange range);
std::vector<Vec2> collect_arc_points_alt(std::uint32_t n, float a0, float a1, const IconPen& pen, float cx,
                                         float radius, float cy, InclusiveRange range);

// The full ellipse over the exclusive range start..end: origin + scale × (cx + rx cos φ, cy + ry sin φ) with
// φ = 6.2831855 × i / n, so the range 0..n goes round once without repeating the first point. end − start points
// in index order; none when end ≤ start or n = 0.
std::vector<Vec2> collect_range_points(std::uint32_t n, const IconPen& pen, float cx, float rx, float cy, float ry,
                                       std::uint32_t start, std::uint32_t end);

// [SECTION] Outlines

// The 14 screen points of a capsule from a to b of radius rho: 7 round the end at b from θ − π/2, then 7 round
// the end at a from θ + π/2, θ being the direction from a to b. a and b must differ (a zero-length line is a dot).
std::array<Vec2, 14> icon_capsule_points(Vec2 a, Vec2 b, float rho);

// The grid points of the three-lobed cloud shifted down by y: 37 for the closed outline; the open one adds a
// start point at the bottom left and an end point at the bottom right (39).
std::vector<Vec2> icon_cloud_points(bool open, float y);

}  // namespace zintu
