// Points and rectangles of the kit, in the toolkit's logical pixels. Plain records of their own so that the
// kit's headers need not pull in the toolkit's; the conversions live beside the code that talks to Dear ImGui.
#pragma once

#include <algorithm>
#include <cmath>

namespace zintu {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }

// min is the top-left corner, max the bottom-right one; a rectangle whose max lies left of or above its min is
// empty.
struct Rect {
  Vec2 min;
  Vec2 max;
  friend bool operator==(const Rect&, const Rect&) = default;

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return {width(), height()}; }
  Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  bool is_positive() const { return max.x > min.x && max.y > min.y; }
  // Bounds inclusive, as pointer hit tests of the kit want them.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool intersects(const Rect& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
};

inline Rect rect_from_min_size(Vec2 min, Vec2 size) { return {min, {min.x + size.x, min.y + size.y}}; }

inline Rect rect_union(const Rect& a, const Rect& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

inline Rect rect_intersection(const Rect& a, const Rect& b) {
  return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
          {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

// A length that is safe to lay out: NaN, infinite and negative lengths become 0.
inline float sanitize_length(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace zintu
