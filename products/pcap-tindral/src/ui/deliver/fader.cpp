/*
 * Lets a bounded number be set on a drawn track by pointer or keyboard, and converts replay speeds
 * to and from track positions. In each frame paint_speed_fader reserves its space, derives a
 * candidate value from the pointer and then the keys, writes it through the caller's reference if
 * it differs, and draws last, so the picture already shows the new value. Drag and focus are held
 * by the kit context under the widget's id, which must therefore stay the same between frames. The
 * pure helpers deal with NaN, infinities and bad ranges before values become coordinates. The two
 * replay functions are for the caller; the fader does not call them.
 */
#include "ui/deliver/fader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "primitives/a11y.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/input.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/common/drawing.hpp"
#include "ui/deliver/draw.hpp"

namespace tindral {

bool fader_range_valid(double min, double max) noexcept {
  // The span needs its own test: -1.7e308 and 1.7e308 are both finite, yet their difference
  // overflows. Equal bounds pass, so users of the range must still handle a span of 0.
  return std::isfinite(min) && std::isfinite(max) && min <= max && std::isfinite(max - min);
}

double fader_display_value(double value, double min, double max) noexcept {
  // A finite value outside the range is returned as it is: 150 on 0..100 stays 150, and track_x
  // holds the knob at the end.
  if (std::isfinite(value)) return value;
  if (!fader_range_valid(min, max)) return 0.0;
  if (std::isnan(value)) return std::clamp(0.0, min, max);
  return value > 0 ? max : min;
}

std::optional<double> fader_apply_delta(double value, double fraction, double min, double max) noexcept {
  const double span = max - min;
  if (fraction == 0.0 || !std::isfinite(fraction) || span == 0.0) return std::nullopt;
  double base = value;
  // NaN must be replaced before the clamp, which would pass it through because its comparisons are
  // all false. On a range of 5..10 it becomes 0 and then 5.
  if (std::isnan(base)) base = 0.0;
  base = std::clamp(base, min, max);  // ±∞ land on the ends
  // For 50 on 0..100 a fraction of 0.01 gives 51. If the product overflows to an infinity, the two
  // comparisons below still send it to an end.
  const double b = base + fraction * span;
  if (b <= min) return min;
  if (b >= max) return max;
  if (!std::isfinite(b)) return std::nullopt;
  return b;
}

std::optional<double> fader_key_step(zintu::KitContext& ctx) {
  const zintu::Modifiers held = ctx.input.modifiers;
  // Modifiers are tested twice: here as held now, which rules out the whole frame, and in the loop
  // as recorded with each press.
  if (held.alt || held.ctrl || held.command || held.mac_cmd) return std::nullopt;
  for (const zintu::InputEvent& event : ctx.input.events) {
    const auto* key = std::get_if<zintu::KeyEvent>(&event);
    if (key == nullptr || !key->pressed || key->consumed) continue;
    if (key->modifiers.alt || key->modifiers.ctrl || key->modifiers.command) continue;
    const double step = (held.shift || key->modifiers.shift) ? 0.002 : 0.01;
    std::optional<double> delta;
    switch (key->key) {
      case zintu::Key::ArrowUp:
      case zintu::Key::ArrowRight: delta = step; break;
      case zintu::Key::ArrowDown:
      case zintu::Key::ArrowLeft: delta = -step; break;
      case zintu::Key::PageUp: delta = 0.05; break;
      case zintu::Key::PageDown: delta = -0.05; break;
      // Ten whole spans is more than any range holds, so the value lands on an end;
      // paint_speed_fader treats steps of 5 or more in size as a jump there.
      case zintu::Key::Home: delta = -10.0; break;
      case zintu::Key::End: delta = 10.0; break;
      default: break;
    }
    if (delta) {
      // One step per frame: the function returns right after consuming the key, so a second press
      // in the same frame is not added to it.
      zintu::consume_key(ctx, key->key);
      return delta;
    }
  }
  return std::nullopt;
}

namespace {

namespace d = deliver_draw;

constexpr float kFaderHeight = 38.0f;

// Where the pointer's x falls on the track: min at or before its left end, max at or after its right end.
double absolute_value(float x, float xa, float tw, double min, double max) {
  const double u = std::clamp(static_cast<double>((x - xa) / tw), 0.0, 1.0);
  // The ends return the bounds themselves, because min + (max - min) can round to a neighbour of
  // max. In between, x = 60 on a 200 px track starting at 10 gives 0.25, or 25 on 0..100.
  if (u <= 0.0) return min;
  if (u >= 1.0) return max;
  return std::clamp(min + u * (max - min), min, max);
}

// Zeros of opposite sign differ, and any value differs from a stored NaN.
bool differs(double a, double stored) {
  if (std::isnan(stored)) return true;
  return a != stored || std::signbit(a) != std::signbit(stored);
}

float track_x(double v, double min, double max, bool valid, float xa, float tw) {
  // An invalid range parks the marker in the middle, and a zero span puts it at the left end,
  // avoiding 0 / 0.
  if (!valid) return xa + tw * 0.5f;
  const double span = max - min;
  if (span == 0.0) return xa;
  return xa + static_cast<float>(std::clamp((v - min) / span, 0.0, 1.0)) * tw;
}

void arrows_locked(zintu::KitContext& ctx) {
  for (zintu::Key k : {zintu::Key::ArrowUp, zintu::Key::ArrowDown, zintu::Key::ArrowLeft, zintu::Key::ArrowRight}) {
    zintu::consume_key(ctx, k);
  }
}

}  // namespace

zintu::Response paint_speed_fader(const FaderConfig& config, zintu::Ui& ui) {
  zintu::KitContext& ctx = *ui.ctx;
  const zintu::Theme t = zintu::theme_for_ui(ui);
  const bool valid = fader_range_valid(config.min, config.max);
  const float avail = zintu::available_size(ui).x;
  const float wanted = config.width ? std::min(*config.width, avail) : avail;
  // An infinite or NaN width falls back to 96 px, which is also the minimum, even where less is
  // available.
  const float w = std::max(std::isfinite(wanted) ? wanted : 96.0f, 96.0f);
  const zintu::WidgetId id = zintu::derive_child_id(ui.id, config.id);
  // With an invalid range the fader senses hovering alone, so it cannot be dragged or clicked.
  const zintu::Sense sense = valid ? zintu::Sense{true, true, true} : zintu::Sense::hover();
  zintu::Response r = zintu::allocate_with_id(ui, id, {w, kFaderHeight}, sense);
  const zintu::Rect& rect = r.rect;
  // The 6 px inset is half the knob's width, so the knob stays within the widget at both ends. The
  // track is at least 20 px long, so dividing by tw is always defined.
  const float xa = rect.min.x + 6.0f;
  const float tw = std::max(rect.max.x - 6.0f, xa + 20.0f) - xa;
  const float ty = rect.max.y - 10.0f;

  const double stored = config.value;
  std::optional<double> v;
  const bool dragged = r.pressed && ctx.pointer.drag_id == id;
  if (valid && ui.enabled) {
    if (r.clicked || r.drag_started) zintu::focus_request(ctx, id);
    // Tested ahead of dragging and pressing so that the reset wins. Without a usable reset value a
    // double click leaves the value alone.
    if (r.double_clicked) {
      if (config.reset_value && std::isfinite(*config.reset_value)) {
        v = std::clamp(*config.reset_value, config.min, config.max);
      }
    } else if (dragged) {
      if (ctx.input.modifiers.shift) {
        // Shift makes the drag relative to the current value at 15 % of the pointer's travel: 10
        // px on a 200 px track moves a 0..100 range by 0.75. A plain drag follows the pointer's
        // absolute position.
        v = fader_apply_delta(stored, static_cast<double>(r.drag_delta.x / tw) * 0.15, config.min, config.max);
      } else if (ctx.pointer.position) {
        v = absolute_value(ctx.pointer.position->x, xa, tw, config.min, config.max);
      }
    } else if (r.hovered && ctx.pointer.primary_pressed && ctx.pointer.position) {
      // The click takes effect at its press, so that the release of a double click's second press does not
      // move the value away from the reset it just made.
      v = absolute_value(ctx.pointer.position->x, xa, tw, config.min, config.max);
    }
  }
  const bool focused = zintu::focus_is(ctx, id);
  if (focused) {
    if (valid) {
      if (const std::optional<double> step = fader_key_step(ctx)) {
        if (*step <= -5.0) {
          v = config.min;
        } else if (*step >= 5.0) {
          // Small steps build on a value the pointer has set in this frame, if there is one,
          // rather than on the stored value.
          v = config.max;
        } else if (auto moved = fader_apply_delta(v.value_or(stored), *step, config.min, config.max)) {
          v = moved;
        }
      }
      // Runs in every focused frame, even when no step was taken, so the arrow keys are not left
      // over for other handlers.
      arrows_locked(ctx);
    } else {
      zintu::focus_drop(ctx);
    }
  }
  // Without input v is empty, so a stored value outside the range is left as the caller set it.
  if (v && std::isfinite(*v) && differs(*v, stored)) {
    config.value = *v;
    r.changed = true;
  }
  const double dv = fader_display_value(config.value, config.min, config.max);
  zintu::publish_widget_info(ctx, r, [&] {
    zintu::WidgetInfo info = zintu::labelled_info(zintu::WidgetKind::Slider, r.enabled, config.label);
    info.value = dv;
    return info;
  });
  // Comes after the input and the published widget info, both of which are still handled while the
  // fader is out of view.
  if (!r.visible) return r;

  const zintu::Painter& p = ui.painter;
  const zintu::Painter texts = d::clipped(p, rect);
  const std::string value_text =
      zintu::format_signed_number(config.decimals, config.suffix, config.is_signed, config.formatter, config.value);
  const bool drag_now = r.pressed && ctx.pointer.drag_id == id;
  const zintu::Rect value_box = d::paint_text_at(texts, {rect.max.x, rect.min.y + 8.0f}, d::Anchor::RightCenter,
                                                 value_text, d::mono(11.0f), drag_now ? t.accent_strong : t.text);
  {
    // The value text is painted first because its measured width decides how much of the label
    // fits before it is shortened.
    const float label_width = std::max(w - value_box.width() - 10.0f, 16.0f);
    const zintu::TextRun run{config.label, t.text_muted};
    zintu::TextWrap wrap;
    wrap.elide_width = label_width;
    auto layout = zintu::layout_text_runs(ctx, {&run, 1}, d::prop(12.0f), wrap);
    const zintu::Vec2 pos{rect.min.x, rect.min.y + 8.0f - layout->height * 0.5f};
    zintu::painter_add_shape(texts, zintu::TextShape{pos, std::move(layout), t.text_muted, std::nullopt});
  }
  paint_rect(p, {{xa, ty - 2.2f}, {xa + tw, ty + 2.2f}}, 2,
             zintu::color_mix(t.background, t.border, t.dark ? 0.42f : 0.58f));
  const zintu::Color tick = zintu::color_fade_linear(t.text_muted, 0.32f);
  for (float k : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    const float x = xa + k * tw;
    d::line(p, {x, ty - 4.2f}, {x, ty - 2.6f}, 1.0f, tick);
  }
  if (config.reset_value) {
    const double rv = valid ? std::clamp(*config.reset_value, config.min, config.max) : 0.0;
    // A NaN reset value survives the clamp above, so the marker then goes to min.
    const float x = track_x(std::isfinite(rv) ? rv : config.min, config.min, config.max, valid, xa, tw);
    d::line(p, {x, ty - 6.0f}, {x, ty + 6.0f}, 1.1f, zintu::color_fade_linear(t.text_muted, 0.6f));
  }
  const float kx = track_x(dv, config.min, config.max, valid, xa, tw);
  if (kx > xa + 1.0f) {
    paint_rect(p, {{xa, ty - 3.7f}, {kx, ty + 3.7f}}, 3,
               zintu::color_from_straight(t.accent.r, t.accent.g, t.accent.b, t.dark ? 36 : 22));
    paint_rect(p, {{xa, ty - 2.2f}, {kx, ty + 2.2f}}, 2, t.accent);
  }
  const zintu::Rect knob{{kx - 6.0f, ty - 8.5f}, {kx + 6.0f, ty + 8.5f}};
  zintu::RectShape shadow{{{knob.min.x, knob.min.y + 1.0f}, {knob.max.x, knob.max.y + 1.0f}},
                          zintu::CornerRadius::same(4),
                          zintu::black_alpha(t.dark ? 64 : 13),
                          {},
                          zintu::StrokeKind::Inside,
                          t.dark ? 4.0f : 3.0f};
  zintu::painter_add_shape(p, shadow);
  const zintu::Color body = t.dark ? zintu::color_mix(t.surface_raised, t.hover, 0.6f) : t.surface_raised;
  paint_rect(p, knob, 4, body);
  paint_rect(p, knob, 4, {}, {1.0f, (r.hovered || drag_now) ? t.accent : zintu::color_mix(body, t.border, 0.65f)});
  d::line(p, {kx, ty - 5.0f}, {kx, ty + 5.0f}, 1.5f, drag_now ? t.accent : t.text);
  if (focused && valid) {
    const zintu::Rect ring{{rect.min.x - 1.5f, rect.min.y - 1.5f}, {rect.max.x + 1.5f, rect.max.y + 1.5f}};
    paint_rect(p, ring, 6, {}, {1.5f, t.accent});
  }
  return r;
}

double replay_speed_position(bool unpaced, double speed) noexcept {
  if (unpaced) return 1.0;
  // Zero and negative speeds become 0.1, which gives position 0; the clamp also keeps the
  // logarithm defined.
  const double s = std::isnan(speed) ? 1.0 : std::clamp(speed, 0.1, 100.0);
  return std::clamp((std::log10(s) + 1.0) / 3.0, 0.0, 1.0);
}

double replay_snapped_speed(double position) noexcept {
  const double t = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
  // Halfway, 10^0.5 = 3.162 snaps to 3.2, and 0.2 gives 0.398, which snaps to 0.4. Converting back
  // therefore need not return the original position.
  double s = std::pow(10.0, 3.0 * t - 1.0);
  // The band is chosen before rounding, and neighbouring bands meet: 0.98 rounds to 1.0 and 9.97
  // to 10.0.
  if (s < 1.0) {
    s = std::round(s * 20.0) / 20.0;
  } else if (s < 10.0) {
    s = std::round(s * 10.0) / 10.0;
  } else {
    s = std::round(s);
  }
  if (!std::isfinite(s)) return 1.0;
  return std::clamp(s, 0.1, 100.0);
}

}  // namespace tindral
