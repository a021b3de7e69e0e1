// The text button and the icon button.
//
// Sections: Colours and sizes · Text button · Icon button.
#include "components/button.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "animation/transition.hpp"
#include "components/activation.hpp"
#include "components/tabs/segments.hpp"
#include "components/tooltip.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

// [SECTION] Colours and sizes

ToneColors widget_tone_colors(const Theme& t, ButtonVariant variant, bool active) {
  const bool dark = t.dark;
  switch (variant) {
    case ButtonVariant::Primary: return {t.accent, color_shade(t.accent, true, dark ? 0.10f : 0.08f), t.on_accent};
    case ButtonVariant::Secondary:
      if (active) return {t.accent_soft, t.accent_soft, t.accent_strong};
      if (dark) return {color_mix(t.surface_raised, t.hover, 0.72f), color_mix(t.hover, t.text, 0.06f), t.text};
      return {color_mix(t.surface, t.hover, 0.35f), t.hover, t.text};
    case ButtonVariant::Ghost:
      if (active) return {t.accent_soft, t.accent_soft, t.accent_strong};
      return {kTransparent, t.hover, t.text};
    case ButtonVariant::SoftDanger:
      return {color_mix(t.surface_raised, t.danger, dark ? 0.14f : 0.08f),
              color_mix(t.surface_raised, t.danger, dark ? 0.22f : 0.14f), t.danger};
    case ButtonVariant::Danger: {
      const Color fill = dark ? color_mix(t.danger, rgb_hex(0xCE183A), 0.8f) : t.danger;
      return {fill, color_shade(fill, true, 0.08f), rgb_hex(0xFFFFFF)};
    }
  }
  return {t.accent, t.accent, t.on_accent};
}

Color tone_color(const Theme& t, Tone tone) {
  switch (tone) {
    case Tone::Accent: return t.accent;
    case Tone::Success: return t.success;
    case Tone::Warning: return t.warning;
    case Tone::Danger: return t.danger;
    case Tone::Neutral:
    case Tone::None: return t.text_muted;
  }
  return t.text_muted;
}

ButtonMetrics button_metrics(const Theme& t, ButtonSize size) {
  switch (size) {
    case ButtonSize::Small: return {24, 12, 14, 9, 5};
    case ButtonSize::Medium: return {28, 13, 16, 12, 5};
    case ButtonSize::Large: return {34, 13.5f, 17, 15, 6};
    case ButtonSize::Auto: break;
  }
  return t.comfortable ? ButtonMetrics{28, 13, 16, 12, 5} : ButtonMetrics{24, 12, 14.5f, 9, 5};
}

IconButtonMetrics icon_button_metrics(const Theme& t, IconButtonSize size) {
  IconButtonMetrics m;
  switch (size) {
    case IconButtonSize::Small: m = {24, 24, 7.0f, 0}; break;
    case IconButtonSize::Medium: m = {28, 28, 8.0f, 0}; break;
    case IconButtonSize::Toolbar: m = {30, 26, 7.75f, 0}; break;
    case IconButtonSize::Large: m = {34, 34, 8.25f, 0}; break;
    case IconButtonSize::Auto:
      m = t.comfortable ? IconButtonMetrics{28, 28, 8.0f, 0} : IconButtonMetrics{24, 24, 7.25f, 0};
      break;
  }
  m.radius = m.height < 32.0f ? 6 : 7;
  return m;
}

namespace {

// The larger of the candidates that are numbers (NaN and infinities give way).
float max_finite(std::initializer_list<float> values) {
  float out = 0.0f;
  for (float v : values) {
    if (std::isfinite(v)) out = std::max(out, v);
  }
  return out;
}

// The highlight of a button in its state, eased (hover transition, instant under reduce_motion): toward 1 while
// it is lit by the pointer or the keyboard focus.
float button_hover(Ui& ui, const Theme& t, const Response& r, WidgetState state) {
  const float target = widget_lit(state, r.has_focus) ? 1.0f : 0.0f;
  return transition_value(*ui.ctx, salted_id(r.id, "hover"), t.reduce_motion, kHoverTransition, target);
}

// The body colour by state: pressed, the hover fill shaded by 8 %; otherwise the fill mixed toward the hover
// fill by the highlight.
Color body_colour(const Theme& t, const ToneColors& tone, WidgetState state, float h) {
  return state_color({tone.fill, tone.hover_fill, color_shade(tone.hover_fill, t.dark, 0.08f), {}}, state, h);
}

Painter clipped_to(const Painter& p, const Rect& r) {
  Painter out = p;
  out.clip_rect = rect_intersection(p.clip_rect, r);
  return out;
}

bool inside(const Rect& outer, const Rect& r) {
  return r.min.x >= outer.min.x && r.min.y >= outer.min.y && r.max.x <= outer.max.x && r.max.y <= outer.max.y;
}

// The painter for a shape of the given bounds: the region's own where the shape lies inside the button (clipping
// to the button would change nothing and costs a draw command), else the one clipped to the button.
const Painter& painter_for(const Painter& region, const Painter& clipped, const Rect& button, const Rect& bounds) {
  return inside(button, bounds) ? region : clipped;
}

// A focus ring drawn inside the rectangle shrunk by 0.75.
void button_focus_ring(const Painter& p, const Rect& rect, std::uint8_t radius, Color colour) {
  RectShape ring;
  ring.rect = {{rect.min.x + 0.75f, rect.min.y + 0.75f}, {rect.max.x - 0.75f, rect.max.y - 0.75f}};
  ring.corner_radius = CornerRadius::same(radius);
  ring.stroke = {1.5f, colour};
  ring.stroke_kind = StrokeKind::Inside;
  painter_add_shape(p, ring);
}

Color focus_colour(const Theme& t, ButtonVariant v) {
  return v == ButtonVariant::Primary || v == ButtonVariant::Danger ? t.text : t.accent;
}

// The label's family: the region's override font, else its button text style, else proportional.
std::string_view button_family(const Ui& ui) {
  const TextOptions& text = ui.style->text;
  if (text.override_font) return text.override_font->family;
  if (const auto& b = text.text_styles[static_cast<std::size_t>(TextStyle::Button)]) return b->family;
  return kProportional;
}

void publish_button(Ui& ui, const Response& r, std::string_view label, bool active) {
  publish_widget_info(*ui.ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Button;
    info.enabled = r.enabled;
    info.label = std::string(label);
    if (active) info.selected = true;
    return info;
  });
}

}  // namespace

// [SECTION] Text button

Response button_show(Ui& ui, const Button& b) {
  const Theme t = theme_for_ui(ui);
  const ButtonMetrics m = button_metrics(t, b.size);
  const ToneColors tone = widget_tone_colors(t, b.variant, b.active);
  const bool keeps_content = b.variant == ButtonVariant::Secondary || b.variant == ButtonVariant::Ghost ||
                             b.variant == ButtonVariant::SoftDanger;

  // Measure: laid out in the placeholder colour, so one layout serves every state.
  KitContext& ctx = *ui.ctx;
  const FontSelection label_font{std::string(button_family(ui)), m.font_size};
  std::shared_ptr<const TextLayout> label =
      b.label.empty() ? nullptr : layout_text_galley(ctx, b.label, label_font, kPlaceholderColor);
  std::shared_ptr<const TextLayout> hint;
  if (b.shortcut) {
    hint = layout_text_galley(ctx, shortcut_text(ctx, *b.shortcut), {std::string(kProportional), 11.0f},
                              kPlaceholderColor);
  }
  const float label_w = label ? label->width : 0.0f;
  const float gap = b.label.empty() ? 0.0f : 6.0f;
  const bool dot = b.dot != Tone::None;
  const bool leading = b.leading_icon != kNoIcon;
  const bool trailing = b.trailing_icon != kNoIcon;
  const float content_w = (dot ? 13.0f : 0.0f) + (leading ? m.icon + gap : 0.0f) + label_w +
                          (hint ? hint->width + 12.0f : 0.0f) + (trailing ? m.icon + gap : 0.0f);

  const float width = b.full_width ? max_finite({m.height, available_size(ui).x})
                                   : max_finite({m.height, b.min_width, 2.0f * m.padding + content_w});
  const Response r = allocate(ui, {width, m.height}, b.sense);
  publish_button(ui, r, b.label, b.active);
  if (!r.visible) {
    consume_activation_keys(ui, r);
    return r;
  }

  const WidgetState state = widget_state(r);
  const float h = button_hover(ui, t, r, state);
  // The content keeps its colour when disabled in the quiet variants; the others mute it.
  const Color c = state_color({tone.content, tone.content, {}, keeps_content ? tone.content : t.text_muted}, state);
  const Rect& rect = r.rect;
  // Everything is painted clipped to the button; shapes that lie inside it go through the region's painter.
  const Painter clipped = clipped_to(ui.painter, rect);
  const Painter& p = ui.painter;
  const Color body = body_colour(t, tone, state, h);
  const CornerRadius radius = CornerRadius::same(m.radius);
  if (body.a != 0) {
    const bool shadowed = b.variant == ButtonVariant::Primary || b.variant == ButtonVariant::Secondary ||
                          b.variant == ButtonVariant::Danger;
    if (shadowed && r.enabled) {
      const Shadow shadow = t.dark ? Shadow{black_alpha(64), 0, 1, 4, 0} : Shadow{black_alpha(13), 0, 1, 3, 0};
      paint_shadow_rect(clipped, rect, radius, shadow);
    }
    painter_add_shape(p, RectShape{rect, radius, body, {}, StrokeKind::Inside, 0.0f});
  }

  // Content, left to right on the centre line.
  const float cy = rect.center().y;
  const float left = rect.min.x + m.padding;
  float x = left;
  if (!(b.full_width && (hint || trailing))) {
    const float centred = rect.center().x - content_w * 0.5f;
    x = std::isfinite(centred) ? std::max(left, centred) : left;
  }
  if (dot) {
    const Color dot_colour =
        b.variant == ButtonVariant::Primary || b.variant == ButtonVariant::Danger ? c : tone_color(t, b.dot);
    const Vec2 centre{x + 3.5f, cy};
    const Rect bounds{{centre.x - 3.2f, centre.y - 3.2f}, {centre.x + 3.2f, centre.y + 3.2f}};
    painter_add_shape(painter_for(p, clipped, rect, bounds), CircleShape{centre, 3.2f, dot_colour, {}});
    x += 13.0f;
  }
  if (leading) {
    const Rect square = rect_from_min_size({x, cy - m.icon * 0.5f}, {m.icon, m.icon});
    Painter icon_painter = painter_for(p, clipped, rect, square);
    paint_icon(b.leading_icon, icon_painter, square, c);
    x += m.icon + gap;
  }
  const float trailing_slot = trailing ? m.icon + gap : 0.0f;
  const float hint_slot = hint ? hint->width + 12.0f : 0.0f;
  float cursor = x;
  if (label) {
    const float limit = std::max(x, rect.max.x - (m.padding + trailing_slot + hint_slot));
    const Vec2 pos{x, cy - label->height * 0.5f};
    const Rect band{{x, rect.min.y}, {limit, rect.max.y}};
    const Rect bounds{pos, {pos.x + label->width, pos.y + label->height}};
    // Cut by the clip at the band's right end; a label that fits needs no clip.
    paint_segment_label(inside(band, bounds) ? p : clipped_to(clipped, band), label, c, pos);
    cursor = std::min(limit, x + content_w);
  }
  float hint_right = rect.max.x - m.padding;
  if (trailing) {
    const float half = m.icon * 0.5f;
    const float centre =
        b.full_width ? rect.max.x - m.padding - half : std::max(cursor + half, rect.max.x - m.padding - half);
    const Rect square{{centre - half, cy - half}, {centre + half, cy + half}};
    Painter icon_painter = painter_for(p, clipped, rect, square);
    paint_icon(b.trailing_icon, icon_painter, square, c);
    hint_right = square.min.x - 6.0f;
  }
  if (hint) {
    const Vec2 pos{std::max(cursor + 6.0f, hint_right - hint->width), cy - hint->height * 0.5f};
    const Rect bounds{pos, {pos.x + hint->width, pos.y + hint->height}};
    paint_segment_label(painter_for(p, clipped, rect, bounds), hint, color_scale(c, 0.72f), pos);
  }
  if (r.has_focus) button_focus_ring(p, rect, m.radius, focus_colour(t, b.variant));
  consume_activation_keys(ui, r);
  return r;
}

Response button_ui(Ui& ui, const Button& button) { return button_show(ui, button); }

// [SECTION] Icon button

Response icon_button_show(Ui& ui, const IconButton& b) {
  const Theme t = theme_for_ui(ui);
  const IconButtonMetrics m = icon_button_metrics(t, b.size);
  const Response r = allocate(ui, {m.width, m.height}, Sense::click_and_focus());
  publish_button(ui, r, b.tooltip, b.active);
  if (r.visible) {
    const WidgetState state = widget_state(r);
    const float h = button_hover(ui, t, r, state);
    const ToneColors tone = widget_tone_colors(t, b.variant, b.active);
    const Color icon_colour = b.variant == ButtonVariant::Ghost && !b.active
                                  ? state_color({t.text_muted, t.text, {}, {}}, state, h)
                                  : tone.content;
    // Clipped to the button; what lies inside it goes through the region's painter.
    const Painter clipped = clipped_to(ui.painter, r.rect);
    const Painter& p = ui.painter;
    const Color body = body_colour(t, tone, state, h);
    const CornerRadius radius = CornerRadius::same(m.radius);
    if (body.a != 0) {
      painter_add_shape(p, RectShape{r.rect, radius, body, {}, StrokeKind::Inside, 0.0f});
      const bool twice = b.variant == ButtonVariant::Secondary || b.variant == ButtonVariant::Ghost ||
                         b.variant == ButtonVariant::SoftDanger;
      if (twice && r.enabled) rounded_path(p, r.rect, radius, {body, body});
    }
    const Vec2 centre = r.rect.center();
    const Rect square{{centre.x - m.half_side, centre.y - m.half_side},
                      {centre.x + m.half_side, centre.y + m.half_side}};
    Painter icon_painter = painter_for(p, clipped, r.rect, square);
    paint_icon(b.icon, icon_painter, square, icon_colour);
    if (b.dot != Tone::None) {
      const Vec2 at{std::min(r.rect.max.x - 4.0f, square.max.x + 0.5f),
                    std::max(r.rect.min.y + 4.0f, square.min.y + 0.5f)};
      const Painter& dot_painter =
          painter_for(p, clipped, r.rect, {{at.x - 4.0f, at.y - 4.0f}, {at.x + 4.0f, at.y + 4.0f}});
      painter_add_shape(dot_painter, CircleShape{at, 4.0f, t.surface, {}});
      painter_add_shape(dot_painter, CircleShape{at, 2.75f, tone_color(t, b.dot), {}});
    }
    if (r.has_focus) button_focus_ring(p, r.rect, m.radius, focus_colour(t, b.variant));
  }
  // As the text button: a press by Space or Enter is this button's, not a later widget's or shortcut's.
  consume_activation_keys(ui, r);
  if (!b.tooltip.empty()) return kit_tooltip_show(ui, r, b.tooltip);
  return r;
}

Response icon_button_ui(Ui& ui, const IconButton& button) { return icon_button_show(ui, button); }

}  // namespace zintu
