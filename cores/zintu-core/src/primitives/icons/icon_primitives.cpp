// The icon primitives: grid geometry from icon_geometry, handed to the painter through icon_paint.hpp.
#include <cmath>

#include "primitives/icon_paint.hpp"
#include "primitives/icons.hpp"
#include "primitives/icons/icon_set_draw.hpp"

namespace zintu {
namespace {

// The pen's stroke, or none (width 0) when its width is not positive or its colour is 0.
float stroke_width_of(const IconPen& pen) {
  // Written as a greater-than test so that a width that is not a number also counts as no stroke.
  return pen.stroke_width > 0.0f && pen.stroke_color != kTransparent ? pen.stroke_width : 0.0f;
}

void map_in_place(const IconPen& pen, std::vector<Vec2>& points) {
  for (Vec2& q : points) q = pen.map(q);
}

std::vector<Vec2> joined_and_mapped(const IconPen& pen, const Vec2* points, std::size_t count, bool closed, float r) {
  // Rounding comes before mapping because r is in grid units, so a corner keeps its proportion to
  // the icon at every scale. Mapping first would apply r as screen pixels.
  std::vector<Vec2> out = icon_path_join({points, count}, closed, r);
  map_in_place(pen, out);
  return out;
}

Rect mapped_rect(const IconPen& pen, float x1, float y1, float x2, float y2) {
  // The pen scales both axes alike and never flips them for a positive scale, so the corners must
  // already come as smaller x and y first, then larger.
  return {pen.map({x1, y1}), pen.map({x2, y2})};
}

}  // namespace

void icon_polyline(const IconPen& pen, const Vec2* points, std::size_t count) {
  icon_polyline_width(pen, points, count, 0.38f);
}

void icon_polyline_width(const IconPen& pen, const Vec2* points, std::size_t count, float r) {
  icon_stroke_path(pen, joined_and_mapped(pen, points, count, false, r));
}

void icon_rounded_polyline(const IconPen& pen, const Vec2* points, std::size_t count, float r) {
  std::vector<Vec2> out = joined_and_mapped(pen, points, count, true, r);
  // The join returns a copy of an input with fewer than 3 points, so a too-short outline arrives
  // here unchanged and is dropped.
  if (out.size() < 3) return;
  icon_add_path(pen, std::move(out), true, kTransparent, stroke_width_of(pen), pen.stroke_color);
}

void icon_rounded_polygon(const IconPen& pen, const Vec2* points, std::size_t count, float r) {
  std::vector<Vec2> out = joined_and_mapped(pen, points, count, true, r);
  if (out.size() < 3) return;
  icon_add_path(pen, std::move(out), true, pen.color, 0.0f, kTransparent);
}

void icon_stroke_path(const IconPen& pen, std::vector<Vec2> points) {
  if (points.size() < 2) return;
  // The ends are copied out before the list is moved into the path; reading them afterwards would
  // touch a moved-from vector.
  const Vec2 first = points.front();
  const Vec2 last = points.back();
  icon_add_path(pen, std::move(points), false, kTransparent, stroke_width_of(pen), pen.stroke_color);
  // Round end caps only for an opaque colour: over a translucent stroke they would show as darker dots.
  if (pen.color.a == 255) {
    // Half the stroke width makes each cap flush with the line's edges: a 2.84 px stroke at scale
    // 2 gets caps of radius 1.42.
    icon_add_circle(pen, first, pen.stroke_width / 2.0f, pen.color, 0.0f, kTransparent);
    icon_add_circle(pen, last, pen.stroke_width / 2.0f, pen.color, 0.0f, kTransparent);
  }
}

void icon_line(const IconPen& pen, float x1, float y1, float x2, float y2, float w) {
  const float rho = icon_capsule_radius(w, pen.scale);
  const Vec2 a = pen.map({x1, y1});
  const Vec2 b = pen.map({x2, y2});
  // Measured in screen pixels, after mapping. Points this close give no usable direction for the
  // capsule's ends, so the segment becomes a dot of the same radius.
  if (std::hypot(b.x - a.x, b.y - a.y) < 0.001f) {
    icon_add_circle(pen, a, rho, pen.color, 0.0f, kTransparent);
    return;
  }
  const std::array<Vec2, 14> capsule = icon_capsule_points(a, b, rho);
  icon_add_path(pen, {capsule.begin(), capsule.end()}, true, pen.color, 0.0f, kTransparent);
}

void icon_rounded_rect(const IconPen& pen, float x1, float y1, float x2, float y2, float r) {
  icon_add_rect(pen, mapped_rect(pen, x1, y1, x2, y2), icon_corner_radius(r, pen.scale), kTransparent,
                stroke_width_of(pen), pen.stroke_color, IconStrokeAt::Inside);
}

void icon_cloud_path(const IconPen& pen, bool open, float y) {
  const std::vector<Vec2> grid = icon_cloud_points(open, y);
  if (open) {
    icon_polyline_width(pen, grid.data(), grid.size(), 0.35f);
  } else {
    icon_rounded_polyline(pen, grid.data(), grid.size(), 0.35f);
  }
}

void icon_dot(const IconPen& pen, float cx, float cy, float k) {
  icon_add_circle(pen, pen.map({cx, cy}), icon_dot_radius(k, pen.scale), pen.color, 0.0f, kTransparent);
}

void icon_circle(const IconPen& pen, float cx, float cy, float r) {
  // Unlike icon_dot, the radius has no floor, so the ring keeps shrinking with the scale.
  icon_add_circle(pen, pen.map({cx, cy}), r * pen.scale, kTransparent, stroke_width_of(pen), pen.stroke_color);
}

void icon_box_centred(const IconPen& pen, float x1, float y1, float x2, float y2, float k) {
  icon_add_rect(pen, mapped_rect(pen, x1, y1, x2, y2), icon_corner_radius(k, pen.scale), kTransparent,
                stroke_width_of(pen), pen.stroke_color, IconStrokeAt::Centred);
}

void icon_filled_box(const IconPen& pen, float x1, float y1, float x2, float y2, float k) {
  icon_add_rect(pen, mapped_rect(pen, x1, y1, x2, y2), icon_corner_radius(k, pen.scale), pen.color, 0.0f,
                kTransparent, IconStrokeAt::Inside);
}

void icon_arc(const IconPen& pen, float cx, float cy, float r, float a0, float a1, std::uint32_t n) {
  // The range includes both ends, so n = 8 gives 9 points, the first at a0 and the last at a1.
  // With n = 0 the list is empty and nothing is stroked.
  icon_stroke_path(pen, collect_arc_points_alt(n, a0, a1, pen, cx, r, cy, {0, n}));
}

void icon_elliptic_arc(const IconPen& pen, float cx, float cy, float rx, float ry, float a0, float a1,
                       std::uint32_t n) {
  // The collector takes centre and radius per axis (cx, rx, cy, ry), not in this function's order;
  // all are floats, so a swap would compile.
  icon_stroke_path(pen, collect_arc_points(n, a0, a1, pen, cx, rx, cy, ry, {0, n}));
}

void icon_ellipse(const IconPen& pen, float cx, float cy, float rx, float ry, std::uint32_t n) {
  // The end index is exclusive here: n = 24 gives 24 points 15 degrees apart, and the closed path
  // supplies the last side. A repeated first point would add a zero-length side.
  std::vector<Vec2> points = collect_range_points(n, pen, cx, rx, cy, ry, 0, n);
  if (points.size() < 3) return;
  icon_add_path(pen, std::move(points), true, kTransparent, stroke_width_of(pen), pen.stroke_color);
}

void icon_cubic(const IconPen& pen, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, std::uint32_t n) {
  icon_stroke_path(pen, collect_scaled_points(n, p0, p1, p2, p3, pen, {0, n}));
}

// The icon set's grid-point lists, sampled by the same samplers with a pen that maps nothing.
namespace icon_set {
namespace {

// Its painter is null, so it may go to the samplers only, never to a function that adds shapes.
const IconPen kGridPen{};  // origin (0, 0), scale 1

}  // namespace

void GridPoints::arc(float cx, float cy, float r, float a0, float a1, std::uint32_t steps, std::uint32_t first) {
  // Appends to v. A first of 1 leaves out the point at a0, for an arc that continues from a point
  // already in the list; the spacing stays 1 / steps.
  fill_circle_arc_points(v, steps, a0, a1, cx, cy, r, kGridPen, {first, steps});
}

void GridPoints::cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, std::uint32_t steps, std::uint32_t first,
                       std::uint32_t last) {
  // Both ends can be trimmed without changing the curve, since t stays i / steps: steps 10 with
  // range 1 to 9 appends 9 points, from t = 0.1 to 0.9.
  fill_cubic_points(v, steps, p0, p1, p2, p3, kGridPen, {first, last});
}

void GridPoints::ring(float cx, float cy, float outer, float inner, int count, float a0) {
  for (int k = 0; k < count; ++k) {
    // Each angle is computed from k rather than by adding a step, so rounding errors do not build
    // up. With count = 10 the points lie 36 degrees apart, five outer and five inner; an odd count
    // would put two outer points side by side where the ring closes.
    const float a = a0 + static_cast<float>(k) * kTwoPi / static_cast<float>(count);
    const float r = k % 2 == 0 ? outer : inner;
    v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
}

}  // namespace icon_set
}  // namespace zintu
