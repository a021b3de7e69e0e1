// Short forms of the icon primitives for the icon set's tables (included only by the icon_set_*.cpp files):
// each icon reads as its list of shapes, with its points inline as constants. Grid units throughout.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "primitives/icons.hpp"

namespace zintu::icon_set {

using Pts = std::initializer_list<Vec2>;

inline void line(const IconPen& p, float x1, float y1, float x2, float y2, float w = kIconStroke) {
  icon_line(p, x1, y1, x2, y2, w);
}
inline void poly(const IconPen& p, Pts pts) { icon_polyline(p, pts.begin(), pts.size()); }
inline void poly(const IconPen& p, float r, Pts pts) { icon_polyline_width(p, pts.begin(), pts.size(), r); }
inline void outline(const IconPen& p, float r, Pts pts) { icon_rounded_polyline(p, pts.begin(), pts.size(), r); }
inline void filled(const IconPen& p, float r, Pts pts) { icon_rounded_polygon(p, pts.begin(), pts.size(), r); }
inline void box(const IconPen& p, float x1, float y1, float x2, float y2, float k) {
  icon_rounded_rect(p, x1, y1, x2, y2, k);
}
inline void boxc(const IconPen& p, float x1, float y1, float x2, float y2, float k) {
  icon_box_centred(p, x1, y1, x2, y2, k);
}
inline void fbox(const IconPen& p, float x1, float y1, float x2, float y2, float k) {
  icon_filled_box(p, x1, y1, x2, y2, k);
}
inline void circle(const IconPen& p, float cx, float cy, float r) { icon_circle(p, cx, cy, r); }
inline void dot(const IconPen& p, float cx, float cy, float k) { icon_dot(p, cx, cy, k); }
inline void arc(const IconPen& p, float cx, float cy, float r, float a0, float a1, std::uint32_t n) {
  icon_arc(p, cx, cy, r, a0, a1, n);
}
inline void earc(const IconPen& p, float cx, float cy, float rx, float ry, float a0, float a1, std::uint32_t n) {
  icon_elliptic_arc(p, cx, cy, rx, ry, a0, a1, n);
}
inline void ellipse(const IconPen& p, float cx, float cy, float rx, float ry, std::uint32_t n) {
  icon_ellipse(p, cx, cy, rx, ry, n);
}
inline void cubic(const IconPen& p, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, std::uint32_t n) {
  icon_cubic(p, p0, p1, p2, p3, n);
}

// The frame the window, layout and terminal icons share.
inline void window_frame(const IconPen& p) { box(p, 2.4f, 3.2f, 17.6f, 16.8f, 2); }

// A grid-point list built at draw time (curve samples, star and gear points), sampled by the same samplers as
// the painters' curves, in grid units.
struct GridPoints {
  std::vector<Vec2> v;
  GridPoints() { v.reserve(48); }
  void add(Vec2 q) { v.push_back(q); }
  // Samples of a circular arc: the angle moves from a0 to a1 in `steps` steps, indices first..steps.
  void arc(float cx, float cy, float r, float a0, float a1, std::uint32_t steps, std::uint32_t first = 0);
  // Samples of a cubic curve at t = i / steps for i = first..last.
  void cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, std::uint32_t steps, std::uint32_t first, std::uint32_t last);
  // `count` points round (cx, cy) at angles a0 + k·2π/count, the radius alternating outer, inner.
  void ring(float cx, float cy, float outer, float inner, int count, float a0);
};

inline void poly(const IconPen& p, float r, const GridPoints& g) { icon_polyline_width(p, g.v.data(), g.v.size(), r); }
inline void outline(const IconPen& p, float r, const GridPoints& g) {
  icon_rounded_polyline(p, g.v.data(), g.v.size(), r);
}

}  // namespace zintu::icon_set
