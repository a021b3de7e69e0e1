/*
 * Runs a query edit inside the kit's frame, with extra keys and a clear button around it. Escape
 * and Ctrl+Z are handled before the edit runs, so the edit already lays out the text they leave; a
 * click on the clear button comes after it and needs another pass to show. Both ways of clearing
 * share one lambda. The saved query and the composition flag live in the context's memory, so they
 * outlast the call. The frame is painted last, into a slot opened before the edit, because its
 * colours follow the focus the edit reports.
 */
#include "components/search_field/search_field.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "animation/transition.hpp"
#include "components/activation.hpp"
#include "components/key_caps.hpp"
#include "components/tooltip.hpp"
#include "primitives/a11y.hpp"
#include "primitives/background_slot.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {


// The composition flag of this frame: kept from memory and updated by this frame's input-method events while
// the edit has the keyboard and neither Tab nor a pointer press interrupts; false otherwise.
bool composition_flag(KitContext& ctx, WidgetId edit_id, bool eligible) {
  const WidgetId flag_id = salted_id(edit_id, "ime-composition");
  bool composing = false;
  if (eligible) {
    composing = ctx.memory.read_or<bool>(flag_id, false);
    // A composition can span frames without any input-method event. Then nothing is found and the
    // remembered value stands.
    const ImeScan scan = ime_composition_active(ctx);
    if (scan.found) composing = scan.composing;
  }
  // Written in the ineligible case too: false replaces an old true, so a composition broken off by
  // Tab, a press or lost focus does not block Escape later.
  ctx.memory.write<bool>(flag_id, composing);
  return composing;
}

}  // namespace

WidgetId search_field_id(const Ui& ui, WidgetId record_id) noexcept { return derive_child_id(ui.id, record_id); }

SearchFieldResponse search_field_show(Ui& ui, const SearchField& f) {
  KitContext& ctx = *ui.ctx;
  const Theme t = theme_for_ui(ui);
  const TextFieldMetrics m = text_field_metrics(f.size, t.comfortable, std::nullopt, std::nullopt);
  const float width = field_width(available_size(ui).x, f.width, 280.0f, 72.0f);
  const WidgetId field_id = search_field_id(ui, f.id);
  const WidgetId edit_id = search_field_edit_id(field_id);
  const WidgetId saved_id = salted_id(field_id, "cleared");
  std::string scratch;
  // With a null text the edit works on a string that lives for this call only, so what is typed is
  // not kept here.
  std::string& text = f.text != nullptr ? *f.text : scratch;
  SearchFieldResponse out;

  // The query must be saved before it is emptied. The edit gets the new text as well, because an
  // active edit works on its own copy of it.
  const auto clear = [&] {
    ctx.memory.write<std::string>(saved_id, text);
    text.clear();
    text_edit_replace_active(ui, edit_id, text);
    out.cleared = true;
  };

  const bool focused = focused_id(ctx) == edit_id;
  const bool eligible = focused && !pointer_press_or_tab(ctx);
  const bool composing = composition_flag(ctx, edit_id, eligible);
  // The branches are ordered: a composition takes Escape first, then Escape clears or leaves, then
  // comes the undo. With "abc" in the field, the first Escape empties it and the second drops the
  // focus. The undo tests its key last, so Ctrl+Z is consumed only when the field is empty and a
  // saved query exists; otherwise it is left to the edit.
  if (ui.enabled && eligible) {
    if (composing) {
      // Escape cancels the composition; ImGui must not also end the edit.
      if (consume_escape(ctx)) focus_request(ctx, edit_id);
    } else if (consume_escape(ctx)) {
      if (!text.empty()) {
        clear();
      } else {
        focus_drop(ctx);
      }
    } else if (text.empty() && ctx.memory.read<std::string>(saved_id) &&
               consume_key_with(ctx, Key::Z, Modifiers{false, true, false, false, true})) {
      text = ctx.memory.read_or<std::string>(saved_id, {});
      ctx.memory.remove<std::string>(saved_id);
      text_edit_replace_active(ui, edit_id, text);
      // Only a carrier: the response is replaced by the edit's at the end, and the flag reaches
      // the caller by being OR-ed into the edit's own.
      out.response.changed = true;
    }
  }

  const Response field = allocate_with_id(ui, field_id, {width, m.height}, Sense::hover());
  const Rect rect = field.rect;
  BackgroundSlot slot(ui.painter);

  // Decided after the keys and before the edit. A query cleared by Escape loses its button at
  // once, while the first character typed gets one in the next pass.
  const bool clear_shown = width >= 52.0f && !text.empty();
  float right_reserve = 8.0f;
  if (clear_shown) {
    right_reserve = 28.0f;
  } else if (f.key_hint) {
    // A cap 30 wide reserves max(40, 20) + 12 = 52. The space stays reserved while the field has
    // the focus and the cap is hidden, so the text does not shift on focus.
    right_reserve = std::max(key_cap_measure(ctx, *f.key_hint).width + 10.0f, 20.0f) + 12.0f;
  }
  // The text keeps at least 24 px. In a field 72 wide with 52 reserved, the left edge is at 28 and
  // the right edge at max(52, 20) = 52.
  const float text_left = std::min(rect.min.x + (width >= 64.0f ? 28.0f : 4.0f), rect.max.x - 24.0f);
  const float text_right = std::min(rect.max.x, std::max(text_left + 24.0f, rect.max.x - right_reserve));
  const Rect text_rect{{text_left, rect.min.y}, {text_right, rect.max.y}};

  TextEditOptions options;
  options.hint = f.hint;
  options.font = ctx.font_book ? font_book_font(*ctx.font_book, kProportional, m.font_size) : nullptr;
  options.width = text_rect.width();
  options.inner_margin = false;
  options.hint_color = t.text_muted;
  const float edit_height = options.font != nullptr ? options.font->FontSize : m.font_size;
  Response edit = field_edit_in_rect(ui, salted_id(field_id, "edit"), edit_id, text, options, text_rect, edit_height);
  edit.changed = edit.changed || out.cleared || out.response.changed;
  // Typing anew ends what a Ctrl+Z could bring back.
  if (!text.empty()) ctx.memory.remove<std::string>(saved_id);

  if (clear_shown) {
    // The 20 px square spans 24 to 4 px from the right edge, inside the 28 px kept free of text.
    Response button = allocate_rect(ui, search_field_clear_id(field_id), centred_square({rect.max.x - 14.0f, rect.center().y}, 20.0f),
                                    Sense::click_and_focus());
    if (button.clicked && ui.enabled) {
      clear();
      edit.changed = true;
      // The key that pressed the button is used up before the focus moves to the edit. The edit
      // has already run with the old text, hence the repaint.
      consume_activation_keys(ui, button);
      focus_request(ctx, edit_id);
      request_repaint(ctx);
    }
    publish_widget_info(ctx, button, [&] {
      WidgetInfo info;
      info.kind = WidgetKind::Button;
      info.enabled = button.enabled;
      info.label = std::string(f.clear_label);
      return info;
    });
    if (button.visible) {
      const Vec2 c = button.rect.center();
      if (button.hovered || button.has_focus) painter_add_shape(ui.painter, CircleShape{c, 8.5f, t.hover, {}});
      if (button.has_focus) painter_add_shape(ui.painter, CircleShape{c, 8.5f, kTransparent, {1.25f, t.accent}});
      paint_icon(Icon::Cross, ui.painter, centred_square(c, 12.0f), button.hovered ? t.text : t.text_muted);
    }
    if (ui.enabled) kit_tooltip_show(ui, button, f.clear_label);
  }

  // The strip left of the text, magnifier included, acts as part of the edit: a click there
  // focuses it.
  const Response lead =
      allocate_rect(ui, salted_id(field_id, "lead"), Rect{rect.min, {text_left, rect.max.y}}, Sense::clicks());
  if (lead.clicked && ui.enabled) focus_request(ctx, edit_id);

  field_publish(ctx, edit, edit_id, f.label ? *f.label : f.hint, f.hint, &text, FieldStatus{});

  if (field.visible) {
    const float progress = transition_value(ctx, salted_id(field_id, "focus"), t.reduce_motion, kFocusTransition,
                                            edit.has_focus ? 1.0f : 0.0f);
    const float cy = rect.center().y;
    if (width >= 64.0f) {
      const Color colour = ui.enabled ? color_mix(t.text_muted, t.accent_strong, progress) : color_scale(t.text_muted, 0.45f);
      paint_icon(Icon::Magnifier, ui.painter, centred_square({rect.min.x + 15.0f, cy}, 14.5f), colour);
    }
    if (f.key_hint && width >= 96.0f && text.empty() && !edit.has_focus) {
      Painter clipped = ui.painter;
      // The clip is set on a copy of the painter, so it limits the cap only.
      clipped.clip_rect = rect_intersection(clipped.clip_rect, rect);
      paint_key_cap(clipped, t, *f.key_hint, rect.max.x - 6.0f, cy);
    }
    const Color fill = field_fill(t, ui.enabled);
    const Color stroke = color_mix(color_mix(fill, t.border, t.dark ? 0.45f : 0.55f), t.accent, progress);
    std::optional<std::uint8_t> ring;
    // At progress 0.5 the ring value is 19 and the stroke is 1.25 wide. Up to 0.02 the ring is
    // left out altogether.
    if (progress > 0.02f && ui.enabled) {
      ring = static_cast<std::uint8_t>(std::clamp(std::round(38.0f * progress), 0.0f, 255.0f));
    }
    // From here painting goes beneath the text and icons already drawn. The merge below runs for a
    // hidden field too, so the slot is always closed.
    slot.under();
    paint_field_frame(ui.painter, t, rect, m.radius, ui.enabled, stroke, 1.0f + 0.5f * progress, ring);
  }
  slot.merge();
  out.response = edit;
  return out;
}

}  // namespace zintu
