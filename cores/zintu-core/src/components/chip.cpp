/*
 * Lays out the label to learn the chip's width, senses the optional remove button, then allocates
 * the chip itself, and paints both only when the chip is visible. The button is placed from a
 * preview of the rectangle the chip is about to get, so both steps must use the same size. The two
 * responses stay separate until a removal clears the chip's click. Painting walks an x cursor from
 * left to right, with steps that mirror the widths added up at the start.
 */
#include "components/chip.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "animation/transition.hpp"
#include "components/activation.hpp"
#include "components/tooltip.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

ChipResponse chip_show(Ui& ui, const Chip& chip) {
  KitContext& ctx = *ui.ctx;
  const Theme t = theme_for_ui(ui);
  const float height = text_field_metrics(chip.size, t.comfortable, std::nullopt, std::nullopt).height;
  // Half the height makes the ends round: 28 gives 14 and 24 gives 12. The clamp comes before the
  // cast so that the value fits the byte.
  const auto radius = static_cast<std::uint8_t>(std::clamp(std::round(height * 0.5f), 0.0f, 255.0f));
  const Color label_colour = chip.selected ? t.accent_strong : t.text;
  const std::shared_ptr<const TextLayout> text =
      layout_text_galley(ctx, chip.label, {std::string(kProportional), 12.0f}, kPlaceholderColor);
  // An icon wins over a dot, as it does in the painting below. The 18 and 12 are the same steps by
  // which x advances there; a mismatch would shift the label against the room reserved for it.
  const float leading = chip.icon != kNoIcon ? 18.0f : chip.dot ? 12.0f : 0.0f;
  const float remove_room = chip.removable ? 18.0f : 0.0f;
  // The 20 is 10 of padding at each end. A label 50 wide with an icon and a remove button takes 50
  // + 18 + 18 + 20 = 106.
  const float width = text->width + leading + remove_room + 20.0f;

  ChipResponse out;
  Response& r = out.response;
  // Fetched ahead of the allocation because the remove button's id is derived from it and the
  // button is sensed first.
  const WidgetId id = ui_next_auto_id(ui);
  // The remove button is sensed before the chip under it, so that the pointer on the cross is the button's
  // alone: the chip then neither hovers nor clicks.
  std::optional<Response> remove;
  if (chip.removable) {
    const Rect planned = layout_next_rect(ui, {width, height});
    // An 18-wide square centred 12 left of the chip's right end, so it spans from 21 to 3 inside
    // that edge.
    remove = allocate_rect(ui, salted_id(id, "remove"), centred_square({planned.max.x - 12.0f, planned.center().y}, 18.0f),
                           Sense::click_and_focus());
    if (remove->clicked && ui.enabled) {
      out.removed = true;
      consume_activation_keys(ui, *remove);
    }
    publish_widget_info(ctx, *remove, [&] {
      WidgetInfo info;
      info.kind = WidgetKind::Button;
      info.enabled = remove->enabled;
      info.label = std::string(chip.remove_label);
      return info;
    });
  }
  r = allocate_with_id(ui, id, {width, height}, chip.read_only ? Sense::hover() : Sense::click_and_focus());
  // A caller that handles both results therefore never acts on a click of a chip it is removing in
  // the same frame.
  if (out.removed) r.clicked = false;
  publish_widget_info(ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::SelectableLabel;
    info.enabled = r.enabled;
    info.label = std::string(chip.label);
    info.selected = chip.selected;
    return info;
  });

  if (r.visible) {
    // Visuals by state: the chip lights for the pointer unless the pointer is on its remove button.
    const WidgetState state = widget_state(r);
    const WidgetState remove_state = remove ? widget_state(*remove) : WidgetState::Noninteractive;
    const bool lit = widget_lit(state, false) && !(remove && remove->hovered);
    // A read-only chip skips the transition altogether and stays at its resting progress.
    const float hover = chip.read_only ? 0.0f
                                       : transition_value(ctx, salted_id(r.id, "hover"), t.reduce_motion,
                                                          kHoverTransition, lit ? 1.0f : 0.0f);
    const StateColors fills =
        chip.selected ? StateColors{color_mix(t.surface_raised, t.accent, t.dark ? 0.16f : 0.09f),
                                    color_mix(t.surface_raised, t.accent, t.dark ? 0.24f : 0.14f), {}, {}}
                      : StateColors{color_mix(t.surface, t.hover, 0.3f), t.hover, {}, {}};
    const Color fill = state_color(fills, state, hover);
    const Painter& p = ui.painter;
    painter_add_shape(p, RectShape{r.rect, CornerRadius::same(radius), fill, {}, StrokeKind::Inside, 0.0f});
    const float cy = r.rect.center().y;
    float x = r.rect.min.x + 10.0f;
    if (chip.icon != kNoIcon) {
      paint_icon(chip.icon, ui.painter, centred_square({x + 6.5f, cy}, 13.5f), label_colour);
      x += 18.0f;
    } else if (chip.dot) {
      painter_add_shape(p, CircleShape{{x + 3.5f, cy}, 3.2f, *chip.dot, {}});
      x += 12.0f;
    }
    TextShape label;
    label.pos = {x, cy - text->height * 0.5f};
    label.layout = text;
    label.fallback_color = label_colour;
    painter_add_shape(p, std::move(label));
    if (remove) {
      const Vec2 c = remove->rect.center();
      // The disc also shows for keyboard focus, while the chip body above lights for the pointer
      // alone.
      if (widget_lit(remove_state, remove->has_focus)) painter_add_shape(p, CircleShape{c, 7.5f, t.hover, {}});
      if (remove->has_focus) painter_add_shape(p, CircleShape{c, 7.5f, kTransparent, {1.25f, t.accent}});
      paint_icon(Icon::Cross, ui.painter, centred_square(c, 10.5f),
                 state_color({t.text_muted, t.text, {}, {}}, remove_state));
    }
    if (!chip.read_only && r.has_focus) {
      // Inset by 0.75 and stroked inwards by 1.5, so the ring lies wholly within the chip's fill.
      const Rect ring{{r.rect.min.x + 0.75f, r.rect.min.y + 0.75f}, {r.rect.max.x - 0.75f, r.rect.max.y - 0.75f}};
      painter_add_shape(p, RectShape{ring, CornerRadius::same(radius), kTransparent, {1.5f, t.accent}, StrokeKind::Inside, 0.0f});
    }
  }
  // Runs last and outside the visibility test; what the tooltip call returns is dropped, so `out`
  // keeps the responses sensed above.
  if (remove && ui.enabled) kit_tooltip_show(ui, *remove, chip.remove_label);
  return out;
}

}  // namespace zintu
