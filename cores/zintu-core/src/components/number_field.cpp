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

Response number_field_show(Ui& ui, const NumberField& nf) {
  KitContext& ctx = *ui.ctx;
  const Theme theme = theme_for_ui(ui);
  const ButtonMetrics m = button_metrics(theme, nf.size);
  const WidgetId fid = number_field_id(ui, nf.id);
  const WidgetId dec_id = number_field_part(fid, "dec");
  const WidgetId inc_id = number_field_part(fid, "inc");
  const WidgetId drag_id = number_field_part(fid, "value");
  const WidgetId text_id = number_field_part(fid, "value-text");
  const WidgetId remembered_key = salted_id(fid, "native-editor-id");
  const WidgetId edit_key = salted_id(fid, "value-edit");
  const std::int32_t start = nf.value;
  const bool enabled = nf.min <= nf.max && ui.enabled;
  const Language language = current_language(ctx);
  const unsigned places = number_field_places(nf.decimals, nf.step);
  const unsigned typed_decimals = nf.decimals.value_or(0);

  // 1. Geometry.
  const float available = available_size(ui).x;
  const float wanted = std::isnan(nf.width) ? available : std::min(nf.width, available);
  const float width = std::max(sanitize_length(wanted), kFieldMinWidth);
  const Response box = allocate_with_id(ui, fid, {width, m.height}, Sense::hover());
  const Rect r = box.rect;

  // 2. The editor of the last frame, and the background channel (painted last, drawn under everything).
  const WidgetId remembered = ctx.memory.read_or<WidgetId>(remembered_key, 0);
  const bool editor_focused = remembered != 0 && focus_is(ctx, remembered);
  NumberFieldEdit st = ctx.memory.read_or<NumberFieldEdit>(edit_key, {});
  const bool was_typing = st.typing;
  if (!enabled && st.typing) {  // disabled while typing: the text is dropped, nothing is written
    st.typing = false;
    st.text.clear();
    if (focus_is(ctx, text_id)) focus_drop(ctx);
  }
  BackgroundSlot background(ui.painter);

  ChildSpec controls_spec;
  controls_spec.id = salted_id(fid, "controls");
  controls_spec.max_rect = r;
  Response editor;
  bool dec_on = false;
  bool inc_on = false;
  Response dec;
  Response inc;
  std::shared_ptr<const TextLayout> value_text;
  Rect value_area;
  WidgetId controls_id = 0;
  ui_child_content(ui, std::move(controls_spec), [&](Ui& controls) {
    controls_id = controls.id;
    // 3, 4. Button areas; the value area optically centred on the digits' ink.
    const Rect dec_rect{r.min, {r.min.x + kStepButtonWidth, r.max.y}};
    const Rect inc_rect{{r.max.x - kStepButtonWidth, r.min.y}, r.max};
    const FontSelection font = region_font(controls, m.font_size);
    const std::shared_ptr<const TextLayout> digits = layout_text_galley(ctx, "0123456789", font, theme.text);
    float c = 0.0f;
    if (digits->ink) c = std::clamp(digits->height * 0.5f - (digits->ink->min.y + digits->ink->max.y) * 0.5f, -2.0f, 2.0f);
    value_area = {{r.min.x + kStepButtonWidth + 1.0f, r.min.y + 2.0f + c}, {r.max.x - kStepButtonWidth - 1.0f, r.max.y - 2.0f + c}};

    // 5. Enabling.
    if (enabled) {
      dec_on = nf.value > nf.min;
      inc_on = nf.value < nf.max;
      if (editor_focused && !nf.update_while_typing) dec_on = inc_on = true;
    }

    // 1, 2 of the interaction: the buttons.
    dec = sense_part(controls, dec_id, dec_rect, Sense::click_and_focus(), dec_on);
    inc = sense_part(controls, inc_id, inc_rect, Sense::click_and_focus(), inc_on);
    const std::string_view dec_label = nf.labels ? nf.labels->first : kit_tr(ctx, kit_key("value.decrease"));
    const std::string_view inc_label = nf.labels ? nf.labels->second : kit_tr(ctx, kit_key("value.increase"));
    // A plain record, not structured bindings: clang 14 (the fuzzing build's compiler) refuses a lambda that
    // captures a structured binding.
    struct Part {
      const Response* response;
      std::string_view label;
      bool on;
    };
    for (const Part& part : {Part{&dec, dec_label, dec_on}, Part{&inc, inc_label, inc_on}}) {
      publish_widget_info(ctx, *part.response, [&] { return labelled_info(WidgetKind::Button, part.on, part.label); });
    }
    const bool dec_hit = dec_on && dec.clicked;
    const bool inc_hit = inc_on && inc.clicked;
    if (dec_hit) consume_activation_keys(controls, dec);
    if (inc_hit) consume_activation_keys(controls, inc);
    if (dec_hit || inc_hit) {
      if (focus_is(ctx, drag_id) || focus_is(ctx, text_id)) focus_drop(ctx);
      st.typing = false;  // the step applies to the value as last committed
      st.text.clear();
    }

    // 3, 4. The value editor.
    ChildSpec center_spec;
    center_spec.id = salted_id(fid, "center");
    center_spec.max_rect = value_area;
    center_spec.clip_rect = value_area;
    center_spec.layout = Layout::justified(LayoutDir::TopDown);
    double copy = nf.value;
    ui_child_content(controls, std::move(center_spec), [&](Ui& center) {
      if (!st.typing) {
        editor = sense_part(center, drag_id, value_area, {true, true, true}, enabled);
        if (enabled) {
          const float px = ctx.pointer.position ? ctx.pointer.position->x : st.last_x;
          if (editor.pressed && !st.held) {
            st.held = true;
            st.dragged = false;
            st.last_x = px;
            st.remainder = 0.0;
          }
          if (editor.pressed && (editor.drag_started || ctx.pointer.drag_id == drag_id)) {
            st.dragged = true;
            const double fine = ctx.input.modifiers.shift ? 0.1 : 1.0;
            const double speed = 0.2 * nf.step * fine;
            const float dx = std::isfinite(px) ? px - st.last_x : 0.0f;
            st.last_x = px;
            if (std::isfinite(speed)) {
              st.remainder += static_cast<double>(dx) * speed;
              const double whole = std::trunc(st.remainder);
              st.remainder -= whole;
              if (whole != 0.0) copy = clamp_to_limits(copy + whole, nf.min, nf.max);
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
            st.text = number_field_format(language, nf.value, places);
            focus_request(ctx, text_id);
          }
        }
      }
      if (st.typing) {
        ImFont* font_ptr = ctx.font_book ? font_book_font(*ctx.font_book, font.family, font.size) : nullptr;
        const float h = font_ptr != nullptr ? font_ptr->FontSize : ImGui::GetFontSize();
        ChildSpec line;
        line.max_rect = Rect{{value_area.min.x, value_area.center().y - h * 0.5f},
                             {value_area.max.x, value_area.center().y + h * 0.5f}};
        ui_child_content(center, std::move(line), [&](Ui& row) {
          TextEditOptions options;
          options.font = font_ptr;
          options.width = value_area.width();
          options.inner_margin = false;
          editor = text_edit_singleline(row, text_id, st.text, options);
        });
        if (editor.changed && nf.update_while_typing) {
          if (const auto typed = number_field_parse(st.text, typed_decimals, language)) {
            copy = clamp_to_limits(*typed, nf.min, nf.max);
          }
        }
        if (!editor.has_focus) {
          if (!key_pressed(ctx, Key::Escape)) {
            if (const auto typed = number_field_parse(st.text, typed_decimals, language)) {
              copy = clamp_to_limits(*typed, nf.min, nf.max);
            }
          }
          st.typing = false;
          st.text.clear();
        }
      }
      publish_widget_info(ctx, editor, [&] {
        WidgetInfo info;
        info.kind = st.typing ? WidgetKind::TextEdit : WidgetKind::Slider;
        info.enabled = enabled;
        info.value = static_cast<double>(nf.value);
        if (st.typing) info.current_text_value = st.text;
        return info;
      });
    });

    // 6. The hint tooltip, while the value is hovered and not being typed into (from the outer region, whose
    // style decides whether the value leads it).
    if (enabled && !editor.has_focus) {
      kit_tooltip_show_ui(ui, editor, [&](Ui& tip) { number_field_hint_tooltip(tip, nf.value, places, nf.hint); });
    }

    // 7, 8. Remember the editor; commit the copy.
    ctx.memory.write<WidgetId>(remembered_key, st.typing ? text_id : drag_id);
    if (enabled) nf.value = saturate_round(copy);

    // 9. Escape puts back the value of the frame's start.
    if ((was_typing || st.typing) && (editor_focused || editor.has_focus) && consume_escape(ctx)) {
      nf.value = start;
      st.typing = false;
      st.text.clear();
    }

    // 10. The steps, decrease first.
    const auto step_by = [&](double sign) {
      const double next = clamp_to_limits(static_cast<double>(nf.value) + sign * nf.step, nf.min, nf.max);
      if (std::isfinite(next) && next != static_cast<double>(nf.value)) nf.value = saturate_round(next);
    };
    if (dec_hit) step_by(-1.0);
    if (inc_hit) step_by(1.0);
    ctx.memory.write(edit_key, st);

    if (box.visible && !st.typing) {
      const std::string shown =
          std::string(nf.prefix) + number_field_format(language, nf.value, places) + std::string(nf.suffix);
      value_text = layout_text_galley(ctx, shown, font, kPlaceholderColor);
    }
  });

  editor.changed = nf.value != start;

  // Painting.
  background.under();
  if (box.visible) {
    const bool focused = focus_is(ctx, drag_id) || focus_is(ctx, text_id) || focus_is(ctx, dec_id) || focus_is(ctx, inc_id);
    const float t = theme_animate_bool(theme, ctx, salted_id(controls_id, "focus"), focused, kFocusTransition);
    const bool lit = enabled;
    const Color fill = theme.dark ? (lit ? color_mix(theme.background, theme.surface, 0.34f) : theme.surface)
                                  : (lit ? theme.surface_raised : theme.surface);
    const Color outline =
        color_mix(color_mix(fill, theme.border, theme.dark ? 0.45f : 0.55f), theme.accent, t);
    const std::uint8_t radius = m.radius;
    const Painter& p = ui.painter;
    if (t > 0.02f && ui.enabled) {
      const auto alpha = static_cast<std::uint8_t>(std::clamp(std::round(38.0f * t), 0.0f, 255.0f));
      const Color glow = color_from_straight(outline.r, outline.g, outline.b, alpha);
      RectShape ring;
      ring.rect = {{r.min.x - 1.5f, r.min.y - 1.5f}, {r.max.x + 1.5f, r.max.y + 1.5f}};
      ring.corner_radius = CornerRadius::same(static_cast<std::uint8_t>(radius + 2));
      ring.stroke = {3.0f, glow};
      ring.stroke_kind = StrokeKind::Outside;
      painter_add_shape(p, ring);
    }
    painter_add_shape(p, RectShape{r, CornerRadius::same(radius), fill, {}});
    const auto plate = [&](const Response& b, bool on, bool left) {
      if (!on || !(b.hovered || b.has_focus)) return;
      const Rect area{{b.rect.min.x + 1.0f, b.rect.min.y + 1.0f}, {b.rect.max.x - 1.0f, b.rect.max.y - 1.0f}};
      const CornerRadius cr = left ? CornerRadius{radius, 0, radius, 0} : CornerRadius{0, radius, 0, radius};
      painter_add_shape(p, RectShape{area, cr, theme.hover, {}});
    };
    plate(dec, dec_on, true);
    plate(inc, inc_on, false);
    const Color divider = color_mix(fill, theme.border, 0.32f);
    for (const float x : {r.min.x + kStepButtonWidth, r.max.x - kStepButtonWidth}) {
      painter_add_shape(p, LineSegmentShape{{x, r.min.y + 5.0f}, {x, r.max.y - 5.0f}, {1.0f, divider}});
    }
    painter_add_shape(p, RectShape{r, CornerRadius::same(radius), kTransparent, {focused ? 1.5f : 1.0f, outline}});
  }
  background.merge();
  if (box.visible) {
    Painter p = ui.painter;
    const auto icon = [&](const Response& b, bool on, Icon id) {
      const Color colour = !on ? color_scale(theme.text_muted, 0.35f) : (b.hovered ? theme.text : theme.text_muted);
      const Vec2 c = b.rect.center();
      paint_icon(id, p, Rect{{c.x - 6.25f, c.y - 6.25f}, {c.x + 6.25f, c.y + 6.25f}}, colour);
    };
    icon(dec, dec_on, Icon::Minus);
    icon(inc, inc_on, Icon::Plus);
    if (value_text) {
      Painter clipped = p;
      clipped.clip_rect = rect_intersection(p.clip_rect, value_area);
      if (!enabled && ui.enabled) clipped.fade = ui.style->visuals.disabled_alpha;
      const Vec2 c = value_area.center();
      paint_segment_label(clipped, value_text, theme.text,
                          {c.x - value_text->width * 0.5f, c.y - value_text->height * 0.5f});
    }
  }
  return editor;
}

// [SECTION] Tooltip

void number_field_hint_tooltip(Ui& ui, double value, unsigned places, std::optional<std::string_view> hint) {
  KitContext& ctx = *ui.ctx;
  if (ui.style->explanation_tooltips) label(ui, number_field_format(current_language(ctx), value, places));
  label(ui, hint ? *hint : kit_tr(ctx, kit_key("value.edit_hint")));
}

}  // namespace zintu
