#include "primitives/painting.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kHalfPi = 1.57079632679f;

std::uint8_t lerp_channel(std::uint8_t a, std::uint8_t b, float s) {
  const float v = std::round(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * s);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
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

  std::array<float, 49> rows{};
  std::size_t count = 0;
  if (rt > 0.5f) {
    for (int k = 0; k <= 8; ++k) rows[count++] = top + (1.0f - std::cos(static_cast<float>(k) / 8.0f * kHalfPi)) * rt;
  } else {
    rows[count++] = top;
  }
  const float y0 = std::min(top + rt, (top + bottom) * 0.5f);
  const float y1 = std::max(bottom - rb, y0);
  if (y1 - y0 > 1.0f) {
    for (int j = 1; j <= 31; ++j) rows[count++] = y0 + (y1 - y0) * static_cast<float>(j) / 32.0f;
  }
  if (rb > 0.5f) {
    for (int k = 0; k <= 8; ++k) {
      rows[count++] = bottom - (1.0f - std::sin(static_cast<float>(k) / 8.0f * kHalfPi)) * rb;
    }
  } else {
    rows[count++] = bottom;
  }
  std::sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (kept > 0 && rows[i] - rows[kept - 1] < 0.05f) continue;
    rows[kept++] = rows[i];
  }
  if (kept < 2) return plain();

  const float centre_x = (rect.min.x + rect.max.x) * 0.5f;
  MeshShape mesh;
  mesh.vertices.reserve(kept * 2);
  mesh.indices.reserve((kept - 1) * 6);
  for (std::size_t i = 0; i < kept; ++i) {
    const float y = rows[i];
    const float left_inset = std::max({corner_inset(r_tl, y - top), corner_inset(r_bl, bottom - y), 0.0f});
    const float right_inset = std::max({corner_inset(r_tr, y - top), corner_inset(r_br, bottom - y), 0.0f});
    const float left = std::min(rect.min.x + left_inset, centre_x);
    const float right = std::max(rect.max.x - right_inset, left);
    const float t = std::clamp((y - top) / std::max(height, 1.0f), 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    const Color c{lerp_channel(colors.top.r, colors.bottom.r, s), lerp_channel(colors.top.g, colors.bottom.g, s),
                  lerp_channel(colors.top.b, colors.bottom.b, s), lerp_channel(colors.top.a, colors.bottom.a, s)};
    mesh.vertices.push_back({{left, y}, {}, c});
    mesh.vertices.push_back({{right, y}, {}, c});
  }
  for (std::uint32_t i = 0; i + 1 < kept; ++i) {
    mesh.indices.insert(mesh.indices.end(), {2 * i, 2 * i + 1, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 2});
  }
  painter_add_shape(painter, std::move(mesh));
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
    const float icon_part = tab.icon != 230 ? icon_size + 5.0f : 0.0f;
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
