/*
 * Lays out, runs and paints a single-line input, and exposes its frame, width rule, status colours
 * and message line for other fields. text_field_show settles the theme, metrics, width and id,
 * then opens a child region in which field_body works. There the rectangle is allocated first, the
 * edit runs next, then the eye button, and the frame is painted last into a channel beneath them,
 * because its colours depend on the focus the edit has just reported. The reveal flag and the
 * focus transition last between frames under ids salted from the field's id.
 */
#include "components/text_field.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "animation/transition.hpp"
#include "components/activation.hpp"
#include "components/label.hpp"
#include "components/tooltip.hpp"
#include "primitives/background_slot.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {


// Unset, NaN, infinite, zero and negative values all count as not given, so callers keep their
// default.
bool positive_finite(std::optional<float> v) { return v && std::isfinite(*v) && *v > 0.0f; }

// Clamped before the cast, because converting a float outside the byte's range is undefined; 300
// becomes 255.
std::uint8_t radius_byte(float r) { return static_cast<std::uint8_t>(std::clamp(std::round(r), 0.0f, 255.0f)); }

}  // namespace

Color color_with_alpha(Color c, std::uint8_t alpha) {
  // A fully transparent colour has no hue to recover, and the division below would be by zero, so
  // black takes its place.
  if (c.a == 0) return color_from_straight(0, 0, 0, alpha);
  // Divides the alpha out, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
  // The cap at 255 covers a channel greater than its alpha.
  const auto straight = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a));
  };
  return color_from_straight(straight(c.r), straight(c.g), straight(c.b), alpha);
}

Color field_status_color(const Theme& t, FieldStatus::Kind kind) {
  switch (kind) {
    case FieldStatus::Kind::Success: return color_mix(t.border, t.success, 0.55f);
    case FieldStatus::Kind::Warning: return t.warning;
    case FieldStatus::Kind::Error: return t.danger;
    case FieldStatus::Kind::None: break;
  }
  return t.border;
}

bool field_status_loud(FieldStatus::Kind kind) {
  return kind == FieldStatus::Kind::Warning || kind == FieldStatus::Kind::Error;
}

namespace {

constexpr auto loud = field_status_loud;

std::shared_ptr<const TextLayout> side_text(KitContext& ctx, std::optional<std::string_view> text) {
  // Unset and empty both give null, so field_body reserves no room and paints nothing for either.
  if (!text || text->empty()) return nullptr;
  return layout_text_galley(ctx, *text, {std::string(kProportional), 12.0f}, kPlaceholderColor);
}

void paint_side_text(const Painter& p, const std::shared_ptr<const TextLayout>& layout, float x, float cy,
                     Color colour) {
  TextShape shape;
  // The shape's position is its top left corner; half the layout's height up from cy centres the
  // text on the line.
  shape.pos = {x, cy - layout->height * 0.5f};
  shape.layout = layout;
  shape.fallback_color = colour;
  painter_add_shape(p, std::move(shape));
}

// The text field's colours and ring over the shared frame.
void paint_frame(const Painter& p, const Theme& t, const Rect& rect, float radius, bool enabled, bool focused,
                 float progress, FieldStatus::Kind kind) {
  const Color status = field_status_color(t, kind);
  const Color fill = field_fill(t, enabled);
  // A warning or error keeps its colour even while focused. Otherwise focus blends from the status
  // colour to the accent as progress runs from 0 to 1, and a field at rest gets a border softened
  // toward its own fill.
  const Color stroke = loud(kind)  ? status
                       : focused   ? color_mix(status, t.accent, progress)
                                   : color_mix(fill, t.border, t.dark ? 0.45f : 0.55f);
  std::optional<std::uint8_t> ring_alpha;
  if (enabled && focused) {
    // The floor of 0.85 makes the ring appear at once on focus, at alpha 32 (0.85 * 38 = 32.3),
    // and grow to 38 as the transition ends.
    ring_alpha = static_cast<std::uint8_t>(std::clamp(std::round(std::max(progress, 0.85f) * 38.0f), 0.0f, 255.0f));
  } else if (enabled && loud(kind)) {
    ring_alpha = 17;
  }
  paint_field_frame(p, t, rect, radius, enabled, stroke, focused || loud(kind) ? 1.5f : 1.0f, ring_alpha);
}

}  // namespace

void field_message_line(Ui& ui, const Theme& t, const FieldStatus& status, float width) {
  // Returns before opening the child region, so a quiet field takes no extra height.
  if (!loud(status.kind) || status.message.empty()) return;
  // The direction comes from the parent because text_field_show makes this region top-down; the
  // caller's own direction is one level up.
  const bool rtl = ui.parent != nullptr && ui.parent->layout.dir == LayoutDir::RightToLeft;
  const Color colour = status.kind == FieldStatus::Kind::Warning ? t.warning : t.danger;
  const Icon icon = status.kind == FieldStatus::Kind::Warning ? Icon::Warning : Icon::Alert;
  ChildSpec spec;
  spec.layout = rtl ? Layout::right_to_left() : Layout::left_to_right();
  const Rect room = ui_remaining_rect(ui);
  spec.max_rect = Rect{room.min, {room.min.x + width, room.max.y}};
  ui_child(ui, std::move(spec), [&](Ui& row) {
    ui_style_mut(row).spacing.item_spacing.x = 5.0f;
    const Response cell = allocate(row, {14.0f, 14.0f}, Sense::hover());
    if (cell.visible) {
      const Rect inner{{cell.rect.min.x + 0.5f, cell.rect.min.y + 0.5f}, {cell.rect.max.x - 0.5f, cell.rect.max.y - 0.5f}};
      paint_icon(icon, row.painter, inner, colour);
    }
    LabelOptions options;
    options.font = FontSelection{std::string(kProportional), 11.0f};
    options.color = colour;
    // Leaves out the icon cell and the gap: a 260 px field wraps at 241. The floor of 1 keeps the
    // wrap width positive in a very narrow field.
    options.wrap_width = std::max(width - 14.0f - 5.0f, 1.0f);
    label(row, status.message, options);
  });
}

namespace {

Response field_body(Ui& ui, const TextField& f, WidgetId field_id, float width, const TextFieldMetrics& m,
                    const Theme& t) {
  KitContext& ctx = *ui.ctx;
  ui_style_mut(ui).spacing.item_spacing.y = 4.0f;
  // Senses hover only, so clicks are left to the edit and the eye button placed over it.
  const Response field = allocate_with_id(ui, field_id, {width, m.height}, Sense::hover());
  const Rect rect = field.rect;

  // The frame's channel comes first in the draw list; the edit, the icons and the texts draw into the second.
  BackgroundSlot slot(ui.painter);

  const WidgetId reveal_id = salted_id(field_id, "reveal-secret");
  const bool revealed = f.secret && ctx.memory.read_or<bool>(reveal_id, false);
  const auto prefix = side_text(ctx, f.prefix);
  const auto suffix = side_text(ctx, f.suffix);
  const float padding = positive_finite(f.padding) ? *f.padding : 10.0f;
  const float prefix_room = prefix ? prefix->width + 3.0f : 0.0f;
  const float suffix_room = suffix ? suffix->width + 8.0f : 0.0f;
  const bool success = f.status.kind == FieldStatus::Kind::Success;
  // The right edge holds one mark at most: in a secret field the eye takes the place of the
  // success check.
  const float right_reserve = f.secret ? 26.0f : success ? 20.0f : 0.0f;
  const float left_inset = f.icon != kNoIcon ? 26.0f : padding;
  // Capped so that 24 px remain for the text, however wide the prefix is.
  const float text_left = std::min(rect.min.x + prefix_room + left_inset, rect.max.x - 24.0f);
  // The larger of padding and reserved room applies, not their sum. In a 260 px field with padding
  // 10, a 20 px suffix and the eye, the reserve is 28 + 26 = 54 and the text ends at 206.
  const float text_right =
      std::min(rect.max.x, std::max(text_left + 24.0f, rect.max.x - std::max(padding, suffix_room + right_reserve)));
  const Rect text_rect{{text_left, rect.min.y}, {text_right, rect.max.y}};

  // The edit, vertically centred in the text rectangle.
  const float font_size = f.monospace ? m.font_size - 0.5f : m.font_size;
  TextEditOptions options;
  options.hint = f.hint;
  options.font = ctx.font_book ? font_book_font(*ctx.font_book, f.monospace ? kMonospace : kProportional, font_size)
                               : nullptr;
  options.width = text_rect.width();
  options.margin = Vec2{0.0f, t.comfortable ? 4.0f : 2.0f};
  options.hint_color = t.text_muted;
  options.password = f.secret && !revealed;
  // The edit's height follows the size of the font really used, or the requested size when there
  // is no font book: 13 with a margin of 2 gives 17.
  const float edit_font = options.font != nullptr ? options.font->FontSize : font_size;
  const float edit_height = edit_font + 2.0f * options.margin->y;
  std::string scratch;
  // With no text to edit, input goes to a local string that is dropped when this call ends.
  std::string& text = f.text != nullptr ? *f.text : scratch;
  const WidgetId edit_id = text_field_edit_id(field_id);
  const Response edit =
      field_edit_in_rect(ui, salted_id(field_id, "field"), edit_id, text, options, text_rect, edit_height);

  // A secret's text is never handed on, masked or revealed.
  field_publish(ctx, edit, edit_id, f.label ? *f.label : f.hint, f.hint, f.secret ? nullptr : &text, f.status);

  // The eye button.
  if (f.secret) {
    const Rect eye_rect = centred_square({rect.max.x - 14.0f, rect.center().y}, 22.0f);
    Response eye = allocate_rect(ui, text_field_eye_id(field_id), eye_rect, Sense::click_and_focus());
    // The icon shows the state after a click at once. The mask and the label use `revealed`, read
    // before the click, so they change on the next run.
    const bool shown = eye.clicked && ui.enabled ? !revealed : revealed;
    if (eye.clicked && ui.enabled) {
      ctx.memory.write<bool>(reveal_id, shown);
      eye.changed = true;
      // Takes the keys that may have activated the button, so that later widgets do not react to
      // them too.
      consume_activation_keys(ui, eye);
    }
    const std::string_view eye_label = revealed ? f.hide_label : f.reveal_label;
    publish_widget_info(ctx, eye, [&] {
      WidgetInfo info;
      info.kind = WidgetKind::Button;
      info.enabled = eye.enabled;
      info.label = std::string(eye_label);
      return info;
    });
    if (eye.visible) {
      if (eye.hovered || eye.has_focus) {
        painter_add_shape(ui.painter, RectShape{eye.rect, CornerRadius::same(4), t.hover, {}, StrokeKind::Inside, 0.0f});
      }
      paint_icon(shown ? Icon::EyeOff : Icon::Eye, ui.painter, centred_square(eye.rect.center(), 14.5f),
                 eye.hovered ? t.text : t.text_muted);
    }
    // Called whether or not the eye is hovered, because the tooltip clears its hover timer when it
    // sees the hover has ended.
    if (ui.enabled) kit_tooltip_show(ui, eye, eye_label);
  }

  if (field.visible) {
    const float cy = rect.center().y;
    if (f.icon != kNoIcon) paint_icon(f.icon, ui.painter, centred_square({rect.min.x + 14.0f, cy}, 14.5f), t.text_muted);
    if (prefix) paint_side_text(ui.painter, prefix, rect.min.x + left_inset, cy, t.text_muted);
    if (suffix) {
      // Normally the suffix sits 8 px left of the reserved room; in a narrow field it starts where
      // the text ends instead of covering it.
      const float x = std::max(text_right, rect.max.x - right_reserve - suffix->width - 8.0f);
      paint_side_text(ui.painter, suffix, x, cy, t.text_muted);
    }
    if (success && !f.secret) paint_icon(Icon::Check, ui.painter, centred_square({rect.max.x - 12.0f, cy}, 13.5f), t.success);

    const float progress = transition_value(ctx, salted_id(field_id, "focus"), t.reduce_motion, kFocusTransition,
                                            edit.has_focus ? 1.0f : 0.0f);
    // From here painting goes to the channel under the text. This has to follow the edit, whose
    // focus decides the stroke, the ring and the progress.
    slot.under();
    paint_frame(ui.painter, t, rect, m.radius, ui.enabled, edit.has_focus, progress, f.status.kind);
  }
  // Outside the visibility test, so the channels are joined even when no frame was painted, and
  // before the message line draws.
  slot.merge();

  field_message_line(ui, t, f.status, width);
  return edit;
}

}  // namespace

void field_publish(KitContext& ctx, const Response& edit, WidgetId edit_id, std::string_view name,
                   std::string_view hint, const std::string* value, const FieldStatus& status) {
  publish_widget_info(ctx, edit, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::TextEdit;
    info.enabled = edit.enabled;
    info.label = std::string(name);
    info.hint_text = std::string(hint);
    // Left unset for null, which keeps a withheld value distinct from an empty text.
    if (value != nullptr) info.current_text_value = *value;
    return info;
  });
  text_field_a11y(ctx, edit_id, name, status);
}

Rect centred_square(Vec2 centre, float side) {
  return {{centre.x - side * 0.5f, centre.y - side * 0.5f}, {centre.x + side * 0.5f, centre.y + side * 0.5f}};
}

Response field_edit_in_rect(Ui& ui, WidgetId region, WidgetId edit_id, std::string& text,
                            const TextEditOptions& options, const Rect& text_rect, float edit_height) {
  const float top = text_rect.center().y - edit_height * 0.5f;
  Response edit;
  ChildSpec spec;
  spec.id = region;
  // The region reaches at least to the bottom of the edit, even when the edit is taller than the
  // field; the clip rectangle then cuts off what sticks out.
  spec.max_rect = Rect{{text_rect.min.x, top}, {text_rect.max.x, std::max(top + edit_height, text_rect.max.y)}};
  spec.clip_rect = text_rect;
  ui_child_content(ui, std::move(spec), [&](Ui& inner) { edit = text_edit_singleline(inner, edit_id, text, options); });
  return edit;
}

Color field_fill(const Theme& t, bool enabled) {
  return !enabled ? t.surface : t.dark ? color_mix(t.background, t.surface, 0.34f) : t.surface_raised;
}

void paint_field_ring(const Painter& p, const Rect& rect, float radius, Color stroke, std::uint8_t alpha) {
  RectShape ring;
  // The stroke lies outside this grown rectangle, so the ring covers the band from 1.5 to 4.5 px
  // beyond the field.
  ring.rect = {{rect.min.x - 1.5f, rect.min.y - 1.5f}, {rect.max.x + 1.5f, rect.max.y + 1.5f}};
  ring.corner_radius = CornerRadius::same(radius_byte(radius + 2.0f));
  ring.stroke = {3.0f, color_with_alpha(stroke, alpha)};
  ring.stroke_kind = StrokeKind::Outside;
  painter_add_shape(p, ring);
}

void paint_field_frame(const Painter& p, const Theme& t, const Rect& rect, float radius, bool enabled, Color stroke,
                       float stroke_width, std::optional<std::uint8_t> ring_alpha) {
  if (ring_alpha) paint_field_ring(p, rect, radius, stroke, *ring_alpha);
  const CornerRadius corners = CornerRadius::same(radius_byte(radius));
  // Fill and border are separate shapes so that the sheen can lie over the one and under the
  // other.
  painter_add_shape(p, RectShape{rect, corners, field_fill(t, enabled), {}, StrokeKind::Inside, 0.0f});
  if (t.dark && enabled) {
    // Half a pixel up centres the 1 px line on the last row inside the field; the ends stop a
    // radius short to stay off the rounded corners.
    const float y = rect.max.y - 0.5f;
    painter_add_shape(p, LineSegmentShape{{rect.min.x + radius, y}, {rect.max.x - radius, y}, {1.0f, {12, 12, 12, 12}}});
  }
  painter_add_shape(p, RectShape{rect, corners, kTransparent, {stroke_width, stroke}, StrokeKind::Inside, 0.0f});
}

TextFieldMetrics text_field_metrics(ControlSize size, bool comfortable, std::optional<float> height,
                                    std::optional<float> font_size) {
  // Auto is resolved here, so the switch sees a concrete size. A value outside the enum matches no
  // case and keeps the struct's defaults, which equal medium.
  if (size == ControlSize::Auto) size = comfortable ? ControlSize::Medium : ControlSize::Small;
  TextFieldMetrics m;
  switch (size) {
    case ControlSize::Small: m = {24.0f, 12.0f, 5.0f}; break;
    case ControlSize::Large: m = {34.0f, 13.5f, 6.0f}; break;
    case ControlSize::Medium:
    case ControlSize::Auto: m = {28.0f, 13.0f, 5.0f}; break;
  }
  if (positive_finite(height)) m.height = *height;
  if (positive_finite(font_size)) m.font_size = *font_size;
  return m;
}

float field_width(float available, std::optional<float> requested, float fallback, float minimum) {
  const float request = requested ? *requested : fallback;
  if (!std::isfinite(available)) {
    // An unbounded region (NaN counts as unbounded too).
    return std::isfinite(request) ? std::max(request, minimum) : 240.0f;
  }
  // At least 24 px, even if that overflows a narrower region.
  const float upper = std::max(available, 24.0f);
  if (!std::isfinite(request)) return upper;
  // The lower bound is itself limited to upper, since std::clamp needs low <= high. With 40
  // available, 260 requested and minimum 64, both bounds are 40 and so is the result; with 500
  // available, a request of 30 rises to 64.
  return std::clamp(request, std::min(upper, minimum), upper);
}

float text_field_width(float available, std::optional<float> requested) {
  return field_width(available, requested, 260.0f, 64.0f);
}

WidgetId text_field_id(const Ui& ui, WidgetId record_id) noexcept { return derive_child_id(ui.id, record_id); }

Response text_field_show(Ui& ui, const TextField& field) {
  const Theme t = theme_for_ui(ui);
  const TextFieldMetrics m = text_field_metrics(field.size, t.comfortable, field.height, field.font_size);
  const float width = text_field_width(available_size(ui).x, field.width);
  // Derived from the caller's region before the child opens; the same call made inside the child
  // would start from another id.
  const WidgetId field_id = text_field_id(ui, field.id);
  Response edit;
  ChildSpec spec;
  spec.layout = Layout::top_down();
  const Rect room = ui_remaining_rect(ui);
  // Keeps the full field height even when less room remains below the cursor.
  spec.max_rect = Rect{room.min, {room.min.x + width, std::max(room.max.y, room.min.y + m.height)}};
  ui_child(ui, std::move(spec), [&](Ui& body) { edit = field_body(body, field, field_id, width, m, t); });
  return edit;
}

Response text_field_ui(Ui& ui, const TextField& field) { return text_field_show(ui, field); }

}  // namespace zintu
