// Icon geometry. All arithmetic is in 32-bit floats, as the icon tables are; the constants π, π/2 and 2π are
// the 32-bit values the tables were drawn with.
#include "primitives/icon_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace zintu {
namespace {

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

// [SECTION] Pen and placement

std::optional<IconPlacement> icon_placement(const Rect& rect) {
  const float w = rect.width();
  const float h = rect.height();
  float side = std::isnan(w) ? h : std::isnan(h) ? w : std::min(w, h);
  if (!(side > 0.0f) || !std::isfinite(side)) return std::nullopt;
  const Vec2 c = rect.center();
  // A centre that is not finite (a rectangle at infinity) has no square to place.
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
  return IconPlacement{{c.x - side / 2.0f, c.y - side / 2.0f}, side / 20.0f};
}

// [SECTION] Drawing rules

float icon_dot_radius(float k, float scale) { return std::max(k * scale, 0.75f); }

float icon_capsule_radius(float w, float scale) { return std::max(0.5f * w * scale, 0.45f); }

std::uint8_t icon_corner_radius(float k, float scale) {
  const float v = std::round(k * scale);
  if (!(v > 0.0f)) return 0;  // also NaN
  return v >= 127.0f ? 127 : static_cast<std::uint8_t>(v);
}

// [SECTION] Corner rounding

std::vector<Vec2> icon_path_join(std::span<const Vec2> points, bool closed, float r) {
  const std::size_t count = points.size();
  if (count < 3 || !(r > 0.02f)) return {points.begin(), points.end()};
  // Six points per rounded corner, so a path whose every corner is rounded never grows the list.
  std::vector<Vec2> out(6 * count);
  Vec2* o = out.data();
  for (std::size_t i = 0; i < count; ++i) {
    const Vec2 p = points[i];
    if (!closed && (i == 0 || i + 1 == count)) {
      *o++ = p;
      continue;
    }
    const Vec2 a = points[i == 0 ? count - 1 : i - 1] - p;
    const Vec2 b = points[i + 1 == count ? 0 : i + 1] - p;
    const float la = length(a);
    const float lb = length(b);
    // Each guard keeps the sharp vertex where the arc would not be defined or not be seen; the comparisons are
    // written so that a value that is not a number also keeps it.
    if (!(la >= 0.0001f) || !(lb >= 0.0001f)) {
      *o++ = p;
      continue;
    }
    const Vec2 ua{a.x / la, a.y / la};
    const Vec2 ub{b.x / lb, b.y / lb};
    const float c = std::clamp(ua.x * ub.x + ua.y * ub.y, -1.0f, 1.0f);
    if (!(std::fabs(c) <= 0.996f)) {
      *o++ = p;
      continue;
    }
    // The legs meet at angle acos(c); its half angle's tangent and sine by the half-angle identities.
    const float tan_half = std::sqrt((1.0f - c) / (1.0f + c));
    const float sin_half = std::sqrt((1.0f - c) / 2.0f);
    if (!(tan_half >= 0.0001f) || !(sin_half >= 0.0001f)) {
      *o++ = p;
      continue;
    }
    const float d = std::min({r / tan_half, 0.45f * la, 0.45f * lb});
    const float rr = tan_half * d;
    const Vec2 s = ua + ub;
    const float ls = length(s);
    if (!(rr >= 0.03f) || !(ls >= 0.0001f)) {
      *o++ = p;
      continue;
    }
    const float k = rr / sin_half / ls;
    const Vec2 centre{p.x + s.x * k, p.y + s.y * k};
    // The arc runs from the tangent point on the incoming leg to the one on the outgoing leg; seen from the
    // centre they lie π − acos(c) apart, turning the way the corner turns. Its 6 points are the first radius
    // turned by a fifth of that sweep at a time, the same points as the cosines and sines of each angle.
    Vec2 v{p.x + ua.x * d - centre.x, p.y + ua.y * d - centre.y};
    const Vec2 w{p.x + ub.x * d - centre.x, p.y + ub.y * d - centre.y};
    float step = (kPi - std::acos(c)) / 5.0f;
    if (v.x * w.y - v.y * w.x < 0.0f) step = -step;
    const float cs = std::cos(step);
    const float sn = std::sin(step);
    for (int n = 0; n <= 5; ++n) {
      *o++ = {centre.x + v.x, centre.y + v.y};
      v = {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

// [SECTION] Curve samplers and point collectors

std::size_t InclusiveRange::size() const {
  if (exhausted || start > end) return 0;
  return static_cast<std::size_t>(end - start) + 1;
}

namespace {

// Runs f(i, t) for each index of the range, t = i / n; nothing for n = 0.
template <class F>
void for_each_sample(std::uint32_t n, InclusiveRange range, F&& f) {
  if (n == 0 || range.size() == 0) return;
  const float fn = static_cast<float>(n);
  for (std::uint32_t i = range.start;; ++i) {
    f(static_cast<float>(i) / fn);
    if (i == range.end) break;
  }
}

}  // namespace

void fill_cubic_points(std::vector<Vec2>& out, std::uint32_t n, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3,
                       const IconPen& pen, InclusiveRange range) {
  for_each_sample(n, range, [&](float t) {
    const float u = 1.0f - t;
    const float b0 = u * u * u;
    const float b1 = 3.0f * u * u * t;
    const float b2 = 3.0f * u * t * t;
    const float b3 = t * t * t;
    out.push_back(pen.map({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y}));
  });
}

void fill_arc_points(std::vector<Vec2>& out, std::uint32_t n, float a0, float a1, float cx, float cy, float rx,
                     float ry, const IconPen& pen, InclusiveRange range) {
  for_each_sample(n, range, [&](float t) {
    const float phi = t * a1 + (1.0f - t) * a0;
    out.push_back(pen.map({cx + rx * std::cos(phi), cy + ry * std::sin(phi)}));
  });
}

void fill_circle_arc_points(std::vector<Vec2>& out, std::uint32_t n, float a0, float a1, float cx, float cy,
                            float radius, const IconPen& pen, InclusiveRange range) {
  fill_arc_points(out, n, a0, a1, cx, cy, radius, radius, pen, range);
}

namespace {

std::vector<Vec2> reserved(std::uint32_t n, InclusiveRange range) {
  std::vector<Vec2> out;
  if (n != 0) out.reserve(range.size());
  return out;
}

}  // namespace

std::vector<Vec2> collect_scaled_points(std::uint32_t n, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, const IconPen& pen,
                                        InclusiveRange range) {
  std::vector<Vec2> out = reserved(n, range);
  fill_cubic_points(out, n, p0, p1, p2, p3, pen, range);
  return out;
}

std::vector<Vec2> collect_arc_points(std::uint32_t n, float a0, float a1, const IconPen& pen, float cx, float rx,
                                     float cy, float ry, InclusiveRange range) {
  std::vector<Vec2> out = reserved(n, range);
  fill_arc_points(out, n, a0, a1, cx, cy, rx, ry, pen, range);
  return out;
}

std::vector<Vec2> collect_arc_points_alt(std::uint32_t n, float a0, float a1, const IconPen& pen, float cx,
                                         float radius, float cy, InclusiveRange range) {
  std::vector<Vec2> out = reserved(n, range);
  fill_circle_arc_points(out, n, a0, a1, cx, cy, radius, pen, range);
  return out;
}

std::vector<Vec2> collect_range_points(std::uint32_t n, const IconPen& pen, float cx, float rx, float cy, float ry,
                                       std::uint32_t start, std::uint32_t end) {
  std::vector<Vec2> out;
  if (n == 0 || end <= start) return out;
  out.reserve(end - start);
  const float fn = static_cast<float>(n);
  for (std::uint32_t i = start; i < end; ++i) {
    const float phi = kTwoPi * static_cast<float>(i) / fn;
    out.push_back(pen.map({cx + rx * std::cos(phi), cy + ry * std::sin(phi)}));
  }
  return out;
}

// [SECTION] Outlines

std::array<Vec2, 14> icon_capsule_points(Vec2 a, Vec2 b, float rho) {
  // The 14 directions relative to the line's direction θ: −π/2 + k·π/6 round b, then +π/2 + k·π/6 round a.
  // Rotating these fixed unit vectors by θ gives the same points as taking cos and sin of each angle.
  static const std::array<Vec2, 7> kEnd = [] {
    std::array<Vec2, 7> v{};
    for (int k = 0; k < 7; ++k) {
      const float phi = -kHalfPi + static_cast<float>(k) * kPi / 6.0f;
      v[k] = {std::cos(phi), std::sin(phi)};
    }
    return v;
  }();
  const Vec2 d = b - a;
  const float len = length(d);
  const float c = d.x / len;
  const float s = d.y / len;
  std::array<Vec2, 14> out{};
  for (int k = 0; k < 7; ++k) {
    const Vec2 u{kEnd[k].x * c - kEnd[k].y * s, kEnd[k].x * s + kEnd[k].y * c};
    out[k] = {b.x + rho * u.x, b.y + rho * u.y};
    out[7 + k] = {a.x - rho * u.x, a.y - rho * u.y};  // the direction turned by π
  }
  return out;
}

std::vector<Vec2> icon_cloud_points(bool open, float y) {
  std::vector<Vec2> out;
  out.reserve(39);
  if (open) out.push_back({6.6f, y + 3.2f});
  auto lobe = [&](float cx, float cy, float radius, float a0, float span, int div, int first, int last) {
    for (int i = first; i <= last; ++i) {
      const float phi = a0 + span * static_cast<float>(i) / static_cast<float>(div);
      out.push_back({cx + radius * std::cos(phi), cy + radius * std::sin(phi)});
    }
  };
  lobe(5.8f, y, 3.2f, kHalfPi, 3.2170033f, 11, 0, 11);
  lobe(10.3f, y - 2.6f, 4.3f, 3.2795f, 3.0036855f, 14, 1, 14);
  lobe(14.5f, y + 0.3f, 2.9f, -1.5363f, 3.1070962f, 11, 1, 11);
  if (open) out.push_back({13.4f, y + 3.2f});
  return out;
}

}  // namespace zintu

// The tables' angles are the float values of π and its multiples; the derived constants must be exactly those.
static_assert(zintu::kPi == 3.1415927f && zintu::kHalfPi == 1.5707964f && zintu::kThreeHalfPi == 4.712389f &&
              zintu::kTwoPi == 6.2831855f);
