// The number field. Sections: Text · Field · Tooltip.
#include "components/number_field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "components/activation.hpp"
#include "components/label.hpp"
#include "components/tabs/segments.hpp"
#include "components/tooltip.hpp"
#include "i18n/active_language.hpp"
#include "i18n/catalog_language.hpp"
#include "i18n/kit_catalog.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/background_slot.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kStepButtonWidth = 24.0f;
constexpr float kFieldMinWidth = 84.0f;

double clamp_to_limits(double v, std::int32_t lo, std::int32_t hi) {
  return std::clamp(v, static_cast<double>(lo), static_cast<double>(hi));
}

// Rounded half away from zero, then saturated to the 32-bit range (NaN becomes 0).
std::int32_t saturate_round(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

FontSelection region_font(const Ui& ui, float size) {
  const TextOptions& text = ui.style->text;
  if (text.override_font) return {text.override_font->family, size};
  if (const auto& body = text.text_styles[static_cast<std::size_t>(TextStyle::Body)]) return {body->family, size};
  return {std::string(kProportional), size};
}

Response sense_part(Ui& ui, WidgetId id, const Rect& rect, Sense sense, bool enabled) {
  if (enabled) return allocate_rect(ui, id, rect, sense);
  Response r;
  ChildSpec spec;
  spec.disabled = true;
  ui_child_content(ui, std::move(spec), [&](Ui& off) { r = allocate_rect(off, id, rect, sense); });
  return r;
}

}  // namespace

// [SECTION] Text

unsigned number_field_places(std::optional<unsigned> decimals, double step) {
  const unsigned most = decimals.value_or(0);
  const double speed = std::fabs(0.2 * step);
  if (most == 0 || !std::isfinite(speed) || speed <= 0.0) return 0;
  const double shown = std::clamp(std::ceil(std::log10(1.0 / speed)), 0.0, 15.0);
  return std::min(most, static_cast<unsigned>(shown));
}

std::string number_field_format(Language language, double value, unsigned places) {
  return localize_decimal(language, format_signed_number(places, "", false, {}, value));
}

std::optional<std::int32_t> number_field_parse(std::string_view text, unsigned decimals, Language language) {
  while (!text.empty() && is_blank_char(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank_char(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  } else if (text.starts_with("\xE2\x88\x92")) {  // U+2212 MINUS SIGN
    negative = true;
    text.remove_prefix(3);
  }
  const char separator = uses_decimal_comma(language) ? ',' : '.';
  constexpr double kCap = 1e12;  // past the 32-bit range: more digits change nothing
  double whole = 0.0;
  bool any_digit = false;
  bool in_fraction = false;
  bool round_up = false;
  bool first_fraction_digit = true;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (!in_fraction) {
        whole = std::min(whole * 10.0 + (c - '0'), kCap);
      } else if (first_fraction_digit) {
        round_up = c >= '5';
        first_fraction_digit = false;
      }
    } else if (c == separator && decimals > 0 && !in_fraction) {
      in_fraction = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;
  if (round_up) whole += 1.0;
  return saturate_round(negative ? -whole : whole);
}

// [SECTION] Field

WidgetId number_field_id(const Ui& ui, WidgetId id) noexcept { return derive_child_id(ui.id, id); }

WidgetId number_field_part(WidgetId field, std::string_view part) noexcept { return salted_id(field, part); }

namespace {

// The field's ids: the field itself and its parts, and its two memory entries.
struct FieldIds {
  WidgetId field = 0;
  WidgetId dec = 0;
  WidgetId inc = 0;
  WidgetId drag = 0;
  WidgetId text = 0;
  WidgetId remembered = 0;  // field / "native-editor-id": the editor of the last frame
  WidgetId edit = 0;        // field / "value-edit": the NumberFieldEdit
};

FieldIds field_ids(const Ui& ui, WidgetId id) {
  const WidgetId fid = number_field_id(ui, id);
  return {fid,
          number_field_part(fid, "dec"),
          number_field_part(fid, "inc"),
          number_field_part(fid, "value"),
          number_field_part(fid, "value-text"),
          salted_id(fid, "native-editor-id"),
          salted_id(fid, "value-edit")};
}

// The box's parts: the buttons at its ends and the value area between them, moved by up to 2 px so that the
// digits' ink, not their line box, sits on the box's centre line.
struct FieldGeometry {
  Rect box;
  Rect dec;
  Rect inc;
  Rect value;
};

float digits_ink_offset(KitContext& ctx, const FontSelection& font, const Theme& theme) {
  const std::shared_ptr<const TextLayout> digits = layout_text_galley(ctx, "0123456789", font, theme.text);
  if (!digits->ink) return 0.0f;
  return std::clamp(digits->height * 0.5f - (digits->ink->min.y + digits->ink->max.y) * 0.5f, -2.0f, 2.0f);
}

FieldGeometry field_geometry(const Rect& r, float ink_offset) {
  const float c = ink_offset;
  return {r,
          {r.min, {r.min.x + kStepButtonWidth, r.max.y}},
          {{r.max.x - kStepButtonWidth, r.min.y}, r.max},
          {{r.min.x + kStepButtonWidth + 1.0f, r.min.y + 2.0f + c}, {r.max.x - kStepButtonWidth - 1.0f, r.max.y - 2.0f + c}}};
}

// What the behaviour works on and leaves for the visuals: the edit record, the value's working copy, and the
// parts' responses.
struct FieldPass {
  const NumberField* nf = nullptr;
  FieldIds ids;
  FieldGeometry g;
  FontSelection font;
  Language language = Language::en;
  unsigned places = 0;
  bool enabled = false;
  bool editor_focused = false;  // the editor of the last frame has the focus
  bool was_typing = false;
  std::int32_t start = 0;  // the value at the frame's start
  NumberFieldEdit st;
  double copy = 0.0;
  bool dec_on = false;
  bool inc_on = false;
  bool dec_hit = false;
  bool inc_hit = false;
  Response dec;
  Response inc;
  Response editor;
};

// The step buttons: sensed (a button that cannot step in a disabled child), and a click takes Space and Enter
// and ends any typing, so the step applies to the value as last committed.
void step_buttons_behavior(Ui& controls, FieldPass& f) {
  KitContext& ctx = *controls.ctx;
  const NumberField& nf = *f.nf;
  if (f.enabled) {
    f.dec_on = nf.value > nf.min;
    f.inc_on = nf.value < nf.max;
    if (f.editor_focused && !nf.update_while_typing) f.dec_on = f.inc_on = true;
  }
  f.dec = sense_part(controls, f.ids.dec, f.g.dec, Sense::click_and_focus(), f.dec_on);
  f.inc = sense_part(controls, f.ids.inc, f.g.inc, Sense::click_and_focus(), f.inc_on);
  f.dec_hit = f.dec_on && f.dec.clicked;
  f.inc_hit = f.inc_on && f.inc.clicked;
  if (f.dec_hit) consume_activation_keys(controls, f.dec);
  if (f.inc_hit) consume_activation_keys(controls, f.inc);
  if (f.dec_hit || f.inc_hit) {
    if (focus_is(ctx, f.ids.drag) || focus_is(ctx, f.ids.text)) focus_drop(ctx);
    f.st.typing = false;
    f.st.text.clear();
  }
}

// The value's drag (as Dear ImGui's DragBehavior): a press remembers the pointer, a drag moves the copy by
// 0.2 × step per pixel (a tenth with Shift), keeping what is below a whole number; a click without a drag, or
// Space or Enter, starts typing.
void drag_behavior(Ui& center, FieldPass& f) {
  KitContext& ctx = *center.ctx;
  const NumberField& nf = *f.nf;
  NumberFieldEdit& st = f.st;
  f.editor = sense_part(center, f.ids.drag, f.g.value, {true, true, true}, f.enabled);
  if (!f.enabled) return;
  const Response& editor = f.editor;
  const float px = ctx.pointer.position ? ctx.pointer.position->x : st.last_x;
  if (editor.pressed && !st.held) {
    st.held = true;
    st.dragged = false;
    st.last_x = px;
    st.remainder = 0.0;
  }
  if (editor.pressed && (editor.drag_started || ctx.pointer.drag_id == f.ids.drag)) {
    st.dragged = true;
    const double fine = ctx.input.modifiers.shift ? 0.1 : 1.0;
    const double speed = 0.2 * nf.step * fine;
    const float dx = std::isfinite(px) ? px - st.last_x : 0.0f;
    st.last_x = px;
    if (std::isfinite(speed)) {
      st.remainder += static_cast<double>(dx) * speed;
      const double whole = std::trunc(st.remainder);
      st.remainder -= whole;
      if (whole != 0.0) f.copy = clamp_to_limits(f.copy + whole, nf.min, nf.max);
    }
  }
  const bool click_to_type = editor.clicked && (editor.activated_by_key || !st.dragged);
  if (!editor.pressed) {
    st.held = false;
    st.dragged = false;
  }
  if (click_to_type) {
    consume_activation_keys(center, editor);
    st.typing = true;
    st.text = number_field_format(f.language, nf.value, f.places);
    focus_request(ctx, f.ids.text);
  }
}

// Typing: the kit's one-line edit over the value area; the text becomes the copy at every keystroke with
// update_while_typing, else when the edit loses the focus (unless by Escape).
void typing_behavior(Ui& center, FieldPass& f) {
  KitContext& ctx = *center.ctx;
  const NumberField& nf = *f.nf;
  NumberFieldEdit& st = f.st;
  const unsigned typed_decimals = nf.decimals.value_or(0);
  ImFont* font_ptr = ctx.font_book ? font_book_font(*ctx.font_book, f.font.family, f.font.size) : nullptr;
  const float h = font_ptr != nullptr ? font_ptr->FontSize : ImGui::GetFontSize();
  const Rect& area = f.g.value;
  ChildSpec line;
  line.max_rect = Rect{{area.min.x, area.center().y - h * 0.5f}, {area.max.x, area.center().y + h * 0.5f}};
  ui_child_content(center, std::move(line), [&](Ui& row) {
    TextEditOptions options;
    options.font = font_ptr;
    options.width = area.width();
    options.inner_margin = false;
    f.editor = text_edit_singleline(row, f.ids.text, st.text, options);
  });
  if (f.editor.changed && nf.update_while_typing) {
    if (const auto typed = number_field_parse(st.text, typed_decimals, f.language)) {
      f.copy = clamp_to_limits(*typed, nf.min, nf.max);
    }
  }
  if (!f.editor.has_focus) {
    if (!key_pressed(ctx, Key::Escape)) {
      if (const auto typed = number_field_parse(st.text, typed_decimals, f.language)) {
        f.copy = clamp_to_limits(*typed, nf.min, nf.max);
      }
    }
    st.typing = false;
    st.text.clear();
  }
}

// Accessibility: the step buttons by their labels, enabled when they can step; the value a text edit while
// typing, else a slider, with the value as this frame leaves it.
void publish_field(KitContext& ctx, const FieldPass& f) {
  const NumberField& nf = *f.nf;
  const std::string_view dec_label = nf.labels ? nf.labels->first : kit_tr(ctx, kit_key("value.decrease"));
  const std::string_view inc_label = nf.labels ? nf.labels->second : kit_tr(ctx, kit_key("value.increase"));
  publish_widget_info(ctx, f.dec, [&] { return labelled_info(WidgetKind::Button, f.dec_on, dec_label); });
  publish_widget_info(ctx, f.inc, [&] { return labelled_info(WidgetKind::Button, f.inc_on, inc_label); });
  publish_widget_info(ctx, f.editor, [&] {
    WidgetInfo info;
    info.kind = f.st.typing ? WidgetKind::TextEdit : WidgetKind::Slider;
    info.enabled = f.enabled;
    info.value = static_cast<double>(f.nf->value);
    if (f.st.typing) info.current_text_value = f.st.text;
    return info;
  });
}

// The whole interaction, in the "controls" region over the box: the buttons, the value's drag or typing in the
// "center" region, the hint tooltip, then the commit, Escape and the steps (decrease first).
void field_behavior(Ui& outer, Ui& controls, FieldPass& f) {
  KitContext& ctx = *controls.ctx;
  const NumberField& nf = *f.nf;
  step_buttons_behavior(controls, f);
  ChildSpec center_spec;
  center_spec.id = salted_id(f.ids.field, "center");
  center_spec.max_rect = f.g.value;
  center_spec.clip_rect = f.g.value;
  center_spec.layout = Layout::justified(LayoutDir::TopDown);
  f.copy = nf.value;
  ui_child_content(controls, std::move(center_spec), [&](Ui& center) {
    if (!f.st.typing) drag_behavior(center, f);
    if (f.st.typing) typing_behavior(center, f);
  });

  // The hint tooltip, while the value is hovered and not being typed into (from the outer region, whose style
  // decides whether the value leads it).
  if (f.enabled && !f.editor.has_focus) {
    kit_tooltip_show_ui(outer, f.editor, [&](Ui& tip) { number_field_hint_tooltip(tip, nf.value, f.places, nf.hint); });
  }

  ctx.memory.write<WidgetId>(f.ids.remembered, f.st.typing ? f.ids.text : f.ids.drag);
  if (f.enabled) nf.value = saturate_round(f.copy);
  // Escape puts back the value of the frame's start.
  if ((f.was_typing || f.st.typing) && (f.editor_focused || f.editor.has_focus) && consume_escape(ctx)) {
    nf.value = f.start;
    f.st.typing = false;
    f.st.text.clear();
  }
  const auto step_by = [&](double sign) {
    const double next = clamp_to_limits(static_cast<double>(nf.value) + sign * nf.step, nf.min, nf.max);
    if (std::isfinite(next) && next != static_cast<double>(nf.value)) nf.value = saturate_round(next);
  };
  if (f.dec_hit) step_by(-1.0);
  if (f.inc_hit) step_by(1.0);
  ctx.memory.write(f.ids.edit, f.st);
}

// The box by state, into the background channel (drawn under what the regions drew): the focus glow, the
// fill, a lit button's plate, the dividers and the outline.
void paint_box(const Painter& p, const Theme& theme, const FieldPass& f, bool region_enabled, float focus,
               bool focused, std::uint8_t radius) {
  const Rect& r = f.g.box;
  const Color fill = theme.dark ? (f.enabled ? color_mix(theme.background, theme.surface, 0.34f) : theme.surface)
                                : (f.enabled ? theme.surface_raised : theme.surface);
  const Color outline = color_mix(color_mix(fill, theme.border, theme.dark ? 0.45f : 0.55f), theme.accent, focus);
  if (focus > 0.02f && region_enabled) {
    const auto alpha = static_cast<std::uint8_t>(std::clamp(std::round(38.0f * focus), 0.0f, 255.0f));
    const Color glow = color_from_straight(outline.r, outline.g, outline.b, alpha);
    RectShape ring;
    ring.rect = {{r.min.x - 1.5f, r.min.y - 1.5f}, {r.max.x + 1.5f, r.max.y + 1.5f}};
    ring.corner_radius = CornerRadius::same(static_cast<std::uint8_t>(radius + 2));
    ring.stroke = {3.0f, glow};
    ring.stroke_kind = StrokeKind::Outside;
    painter_add_shape(p, ring);
  }
  painter_add_shape(p, RectShape{r, CornerRadius::same(radius), fill, {}});
  const auto plate = [&](const Response& b, bool left) {
    if (!widget_lit(widget_state(b), b.has_focus)) return;
    const Rect area{{b.rect.min.x + 1.0f, b.rect.min.y + 1.0f}, {b.rect.max.x - 1.0f, b.rect.max.y - 1.0f}};
    const CornerRadius cr = left ? CornerRadius{radius, 0, radius, 0} : CornerRadius{0, radius, 0, radius};
    painter_add_shape(p, RectShape{area, cr, theme.hover, {}});
  };
  plate(f.dec, true);
  plate(f.inc, false);
  const Color divider = color_mix(fill, theme.border, 0.32f);
  for (const float x : {r.min.x + kStepButtonWidth, r.max.x - kStepButtonWidth}) {
    painter_add_shape(p, LineSegmentShape{{x, r.min.y + 5.0f}, {x, r.max.y - 5.0f}, {1.0f, divider}});
  }
  painter_add_shape(p, RectShape{r, CornerRadius::same(radius), kTransparent, {focused ? 1.5f : 1.0f, outline}});
}

// The buttons' icons by state (faint when a button cannot step, bright while hovered) and the value text.
void paint_content(Ui& ui, const Theme& theme, const FieldPass& f, std::shared_ptr<const TextLayout> value_text) {
  Painter p = ui.painter;
  const auto icon = [&](const Response& b, Icon id) {
    const Color colour = state_color({theme.text_muted, theme.text, {}, color_scale(theme.text_muted, 0.35f)},
                                     widget_state(b));
    const Vec2 c = b.rect.center();
    paint_icon(id, p, Rect{{c.x - 6.25f, c.y - 6.25f}, {c.x + 6.25f, c.y + 6.25f}}, colour);
  };
  icon(f.dec, Icon::Minus);
  icon(f.inc, Icon::Plus);
  if (value_text) {
    Painter clipped = p;
    clipped.clip_rect = rect_intersection(p.clip_rect, f.g.value);
    if (!f.enabled && ui.enabled) clipped.fade = ui.style->visuals.disabled_alpha;
    const Vec2 c = f.g.value.center();
    paint_segment_label(clipped, value_text, theme.text, {c.x - value_text->width * 0.5f, c.y - value_text->height * 0.5f});
  }
}

}  // namespace

Response number_field_show(Ui& ui, const NumberField& nf) {
  // Id.
  KitContext& ctx = *ui.ctx;
  FieldPass f;
  f.nf = &nf;
  f.ids = field_ids(ui, nf.id);

  // Measure.
  const Theme theme = theme_for_ui(ui);
  const ButtonMetrics m = button_metrics(theme, nf.size);
  const float available = available_size(ui).x;
  const float wanted = std::isnan(nf.width) ? available : std::min(nf.width, available);
  const float width = std::max(sanitize_length(wanted), kFieldMinWidth);
  f.font = region_font(ui, m.font_size);
  f.language = current_language(ctx);
  f.places = number_field_places(nf.decimals, nf.step);
  f.enabled = nf.min <= nf.max && ui.enabled;
  f.start = nf.value;

  // Allocate: the box (hover only); its parts are sensed by the behaviour.
  const Response box = allocate_with_id(ui, f.ids.field, {width, m.height}, Sense::hover());
  f.g = field_geometry(box.rect, digits_ink_offset(ctx, f.font, theme));

  // Behaviour, over the edit of the last frame; disabled while typing, the text is dropped and nothing is
  // written. The background channel is reserved first: the box is painted last and drawn under the regions.
  const WidgetId remembered = ctx.memory.read_or<WidgetId>(f.ids.remembered, 0);
  f.editor_focused = remembered != 0 && focus_is(ctx, remembered);
  f.st = ctx.memory.read_or<NumberFieldEdit>(f.ids.edit, {});
  f.was_typing = f.st.typing;
  if (!f.enabled && f.st.typing) {
    f.st.typing = false;
    f.st.text.clear();
    if (focus_is(ctx, f.ids.text)) focus_drop(ctx);
  }
  BackgroundSlot background(ui.painter);
  ChildSpec controls_spec;
  controls_spec.id = salted_id(f.ids.field, "controls");
  controls_spec.max_rect = box.rect;
  WidgetId controls_id = 0;
  ui_child_content(ui, std::move(controls_spec), [&](Ui& controls) {
    controls_id = controls.id;
    field_behavior(ui, controls, f);
  });

  // Visuals by state: the box under everything, then the icons and the value text (none while typing: the edit
  // shows it).
  background.under();
  if (box.visible) {
    const bool focused = focus_is(ctx, f.ids.drag) || focus_is(ctx, f.ids.text) || focus_is(ctx, f.ids.dec) ||
                         focus_is(ctx, f.ids.inc);
    const float focus = theme_animate_bool(theme, ctx, salted_id(controls_id, "focus"), focused, kFocusTransition);
    paint_box(ui.painter, theme, f, ui.enabled, focus, focused, m.radius);
  }
  background.merge();
  if (box.visible) {
    std::shared_ptr<const TextLayout> value_text;
    if (!f.st.typing) {
      const std::string shown =
          std::string(nf.prefix) + number_field_format(f.language, nf.value, f.places) + std::string(nf.suffix);
      value_text = layout_text_galley(ctx, shown, f.font, kPlaceholderColor);
    }
    paint_content(ui, theme, f, std::move(value_text));
  }

  // Accessibility.
  publish_field(ctx, f);

  // Response: the value editor's, changed when the value differs from the frame's start.
  f.editor.changed = nf.value != f.start;
  return f.editor;
}

// [SECTION] Tooltip

void number_field_hint_tooltip(Ui& ui, double value, unsigned places, std::optional<std::string_view> hint) {
  KitContext& ctx = *ui.ctx;
  if (ui.style->explanation_tooltips) label(ui, number_field_format(current_language(ctx), value, places));
  label(ui, hint ? *hint : kit_tr(ctx, kit_key("value.edit_hint")));
}

}  // namespace zintu
