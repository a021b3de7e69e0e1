/*
 * Draws a three-quarter circle whose start angle comes from the context's input time alone, so it
 * keeps no state and needs repaints to turn.
 */
#include "components/spinner.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr int kArcPoints = 24;
constexpr float kArcSpan = 1.5f * std::numbers::pi_v<float>;
constexpr double kRepaint = 1.0 / 30.0;

}  // namespace

// One turn a second: 2.25 s gives 0.25 of a turn, or pi / 2, and -0.25 s gives 0.75. The fraction
// is taken in double, before narrowing, to keep its precision.
float spinner_angle(double seconds) {
  if (!std::isfinite(seconds)) return 0.0f;
  const double turn = seconds - std::floor(seconds);
  return static_cast<float>(turn * 2.0 * std::numbers::pi);
}

Response spinner_show(Ui& ui, const Spinner& spinner) {
  const float side = std::max(spinner.size.value_or(ui.style->spacing.interact_size.y), 4.0f);
  const Response r = allocate(ui, {side, side}, Sense::hover());
  if (!r.visible || ui.ctx == nullptr) return r;
  const Theme theme = theme_for_ui(ui);
  const float start = spinner_angle(ui.ctx->input_time);
  const Vec2 c = r.rect.center();
  // The 2 px stroke reaches 1 past the radius, which leaves 1 free inside the square.
  const float radius = side * 0.5f - 2.0f;
  PathShape arc;
  arc.points.reserve(kArcPoints + 1);
  for (int i = 0; i <= kArcPoints; ++i) {
    const float a = start + kArcSpan * static_cast<float>(i) / static_cast<float>(kArcPoints);
    arc.points.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  arc.stroke = {2.0f, spinner.color.value_or(theme.accent)};
  painter_add_shape(ui.painter, std::move(arc));
  // Reached for a visible spinner only, so a hidden one asks for no repaints.
  request_repaint_after(*ui.ctx, kRepaint);
  return r;
}

}  // namespace zintu
