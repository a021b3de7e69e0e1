#include "primitives/painting.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "primitives/painter_internal.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kHalfPi = 1.57079632679f;

// a + (b − a) × s rounded half away from zero, for s in 0..1 (a smoothstep of a clamped t, which may pass 1
// by a rounding error): the value lies between a and b up to that error, so adding 0.5 and truncating rounds
// it, never below 0, and only the top needs a bound. Integer truncation and min rather than float clamps:
// this runs four times per gradient row, and the float clamps compiled to branches.
std::uint8_t lerp_channel(float a, float b, float s) {
  const float v = a + (b - a) * s;
  return static_cast<std::uint8_t>(std::min(static_cast<int>(v + 0.5f), 255));
}

// 1 − cos(k/8 × π/2) and 1 − sin(k/8 × π/2) for k = 0..8: the band rows along a quarter circle.
struct BandSteps {
  std::array<float, 9> top;
  std::array<float, 9> bottom;
};
const BandSteps& band_steps() {
  static const BandSteps steps = [] {
    BandSteps s{};
    for (int k = 0; k <= 8; ++k) {
      s.top[k] = 1.0f - std::cos(static_cast<float>(k) / 8.0f * kHalfPi);
      s.bottom[k] = 1.0f - std::sin(static_cast<float>(k) / 8.0f * kHalfPi);
    }
    return s;
  }();
  return steps;
}

// How far a row at distance d from a corner's edge sits inside that corner (0 outside the corner).
float corner_inset(float r, float d) {
  if (!(r > 0.2f) || !(d < r)) return 0.0f;
  return r - std::sqrt(std::max(r * r - (r - d) * (r - d), 0.0f));
}

std::uint8_t plus_saturating(std::uint8_t r, int by) { return static_cast<std::uint8_t>(std::min(255, r + by)); }

}  // namespace

void rounded_path(const Painter& painter, const Rect& rect, CornerRadius corner_radius, GradientColors colors) {
  const float width = rect.width();
  const float height = rect.height();
  if (!(width > 0.5f) || !(height > 0.5f) || !std::isfinite(width) || !std::isfinite(height)) return;
  auto plain = [&] {
    RectShape fill;
    fill.rect = rect;
    fill.corner_radius = corner_radius;
    fill.fill = colors.top;
    painter_add_shape(painter, fill);
  };
  if (colors.top == colors.bottom) return plain();

  const float m = std::max(std::min(width, height) * 0.5f, 0.0f);
  const float r_tl = std::min<float>(corner_radius.nw, m);
  const float r_tr = std::min<float>(corner_radius.ne, m);
  const float r_bl = std::min<float>(corner_radius.sw, m);
  const float r_br = std::min<float>(corner_radius.se, m);
  const float rt = std::max(r_tl, r_tr);
  const float rb = std::max(r_bl, r_br);
  const float top = rect.min.y;
  const float bottom = rect.max.y;

  const BandSteps& steps = band_steps();
  std::array<float, 49> rows{};
  std::size_t count = 0;
  if (rt > 0.5f) {
    for (int k = 0; k <= 8; ++k) rows[count++] = top + steps.top[k] * rt;
  } else {
    rows[count++] = top;
  }
  const float y0 = std::min(top + rt, (top + bottom) * 0.5f);
  const float y1 = std::max(bottom - rb, y0);
  if (y1 - y0 > 1.0f) {
    for (int j = 1; j <= 31; ++j) rows[count++] = y0 + (y1 - y0) * static_cast<float>(j) / 32.0f;
  }
  if (rb > 0.5f) {
    for (int k = 0; k <= 8; ++k) rows[count++] = bottom - steps.bottom[k] * rb;
  } else {
    rows[count++] = bottom;
  }
  // Three ascending runs that overlap only when the corners meet: an insertion sort is nearly linear here.
  for (std::size_t i = 1; i < count; ++i) {
    const float y = rows[i];
    std::size_t j = i;
    for (; j > 0 && y < rows[j - 1]; --j) rows[j] = rows[j - 1];
    rows[j] = y;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (kept > 0 && rows[i] - rows[kept - 1] < 0.05f) continue;
    rows[kept++] = rows[i];
  }
  if (kept < 2) return plain();

  const float centre_x = (rect.min.x + rect.max.x) * 0.5f;
  // The channels of the two colours as floats, converted once per fill rather than per row.
  const auto channels = [](Color c) {
    return std::array<float, 4>{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                                static_cast<float>(c.a)};
  };
  const std::array<float, 4> from = channels(colors.top);
  const std::array<float, 4> to = channels(colors.bottom);
  std::array<StripRow, rows.size()> strip;
  for (std::size_t i = 0; i < kept; ++i) {
    const float y = rows[i];
    float left_inset = 0.0f;
    float right_inset = 0.0f;
    if (y - top < rt || bottom - y < rb) {  // only rows beside a corner are inset
      left_inset = std::max({corner_inset(r_tl, y - top), corner_inset(r_bl, bottom - y), 0.0f});
      right_inset = std::max({corner_inset(r_tr, y - top), corner_inset(r_br, bottom - y), 0.0f});
    }
    const float left = std::min(rect.min.x + left_inset, centre_x);
    const float right = std::max(rect.max.x - right_inset, left);
    const float t = std::clamp((y - top) / std::max(height, 1.0f), 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    const auto channel = [&](int k) { return lerp_channel(from[k], to[k], s); };
    strip[i] = {y, left, right, {channel(0), channel(1), channel(2), channel(3)}};
  }
  painter_add_strip(painter, std::span(strip).first(kept));
}

void paint_shadow_rect(const Painter& painter, const Rect& rect, CornerRadius corner_radius, const Shadow& shadow) {
  if (!(rect.width() > 1.0f) || !(rect.height() > 1.0f) || shadow.color.a == 0) return;
  painter_add_shape(painter, shadow_shape(shadow, rect, corner_radius));
}

void paint_focus_ring(const Painter& painter, const Rect& rect, CornerRadius corner_radius, Color color) {
  const auto& table = color_table_init();
  auto times44 = [&](std::uint8_t c) { return table[44u * 256u + c]; };
  RectShape outer;
  outer.rect = {{rect.min.x - 1.5f, rect.min.y - 1.5f}, {rect.max.x + 1.5f, rect.max.y + 1.5f}};
  outer.corner_radius = {plus_saturating(corner_radius.nw, 2), plus_saturating(corner_radius.ne, 2),
                         plus_saturating(corner_radius.sw, 2), plus_saturating(corner_radius.se, 2)};
  outer.stroke = {3.0f, {times44(color.r), times44(color.g), times44(color.b), 44}};
  outer.stroke_kind = StrokeKind::Outside;
  painter_add_shape(painter, outer);
  RectShape inner;
  inner.rect = rect;
  inner.corner_radius = corner_radius;
  inner.stroke = {1.5f, color};
  inner.stroke_kind = StrokeKind::Inside;
  painter_add_shape(painter, inner);
}

void measure_tabs(std::span<const TabInput> tabs, Ui& ui, const FontSelection& label_font,
                  const FontSelection& badge_font, float icon_size, std::vector<MeasuredTab>& out) {
  for (const TabInput& tab : tabs) {
    MeasuredTab m;
    m.label = layout_text_galley(*ui.ctx, tab.label, label_font, kPlaceholderColor);
    if (tab.badge) m.badge = layout_text_galley(*ui.ctx, *tab.badge, badge_font, kPlaceholderColor);
    const float icon_part = tab.icon != kNoIcon ? icon_size + 5.0f : 0.0f;
    const float badge_part = m.badge ? m.badge->width + 12.0f + 6.0f : 0.0f;
    m.width = std::max(icon_part + m.label->width + badge_part + 20.0f, 52.0f);
    out.push_back(std::move(m));
  }
}

void layout_key_cap_texts(std::span<const std::string_view> names, const FontSelection& font, Color color,
                          KitContext& ctx, std::vector<float>& out) {
  for (std::string_view name : names) {
    out.push_back(std::max(layout_text_galley(ctx, name, font, color)->width + 11.0f, 20.0f));
  }
}

}  // namespace zintu
