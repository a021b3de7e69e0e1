/*
 * Draws menu rows and moves the keyboard focus between them and along open menus. Showing a row
 * measures its texts, reports its width, allocates it and registers it with the enclosing menu,
 * all before the visibility test, so a row that is not visible still counts for navigation and
 * width. The registered rows are the input of menu_nav_pick, whose non-zero result goes to
 * menu_focus_widget. A disabled row in an enabled region takes a detour through a disabled child
 * region, which supplies its dimmed look.
 */
#include "menu/menu_rows.hpp"

#include <algorithm>
#include <cmath>

#include "animation/transition.hpp"
#include "components/activation.hpp"
#include "components/tabs/segments.hpp"
#include "menu/behavior_state.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/keys.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// The row highlight fades in and out at one speed, however far it has to go.
constexpr Transition kRowHighlight{Easing::EaseOutCubic, 0.1f, false};

constexpr float kRowHeight = 28.0f;

// The foreground of icon and label: tone, attention or text in an enabled region, a halved muted text in a
// disabled one.
Color row_foreground(const Theme& theme, const MenuItem& item, bool enabled) {
  if (!enabled) return color_scale(theme.text_muted, 0.5f);
  // Tone is tested before attention, so a row with both is drawn in danger.
  if (item.tone == 1) return theme.danger;
  if (item.attention) return theme.dark ? Color{251, 146, 60, 255} : Color{194, 65, 12, 255};
  return theme.text;
}

}  // namespace

Response menu_item_add(Ui& ui, bool enabled, const MenuItem& item) {
  if (enabled || !ui.enabled) return menu_item_show(item, ui);
  MenuItem shown = item;
  // The copy is marked enabled so that menu_item_show draws it in the child instead of sending it
  // back here; the disabled state now comes from the region.
  shown.enabled = true;
  Response r;
  // The child region starts as wide as what the menu used so far, so the row takes the menu's common width
  // like its enabled neighbours (its rectangle and accessibility bounds included).
  const float used = ui.has_used ? ui.used.width() : 0.0f;
  disabled_scope(ui, true, [&](Ui& off) {
    // The seeded rectangle has the used width but no height, so it claims no vertical space of its
    // own.
    off.used = Rect{off.cursor, {off.cursor.x + used, off.cursor.y}};
    off.has_used = used > 0.0f;
    r = menu_item_show(shown, off);
  });
  return r;
}

Response menu_item_show(const MenuItem& item, Ui& ui) {
  if (!item.enabled) return menu_item_add(ui, false, item);
  KitContext& ctx = *ui.ctx;
  const Theme theme = theme_for_ui(ui);
  const std::string shortcut = item.shortcut ? shortcut_text(ctx, *item.shortcut) : std::string();
  auto label = layout_text_galley(ctx, item.label, {std::string(kProportional), 13.0f}, kPlaceholderColor);
  auto keys = layout_text_galley(ctx, shortcut, {std::string(kProportional), 12.0f}, kPlaceholderColor);

  // A label of 90 and a shortcut of 40 make 194, raised to 200; a label of 150 with the same
  // shortcut makes 254.
  const float width = std::max(label->width + keys->width + 64.0f, 200.0f);
  // Recorded before the used width is applied, so the menu learns what the texts need and not what
  // earlier rows already took.
  menu_nav_record_width(ui, width);
  const float used = ui.has_used ? ui.used.width() : 0.0f;
  const Response r = allocate(ui, {std::max(width, used), kRowHeight}, Sense::click_and_focus());
  menu_nav_register_row(ui, r);
  consume_activation_keys(ui, r);  // the Enter or Space that chose the row acts once
  publish_widget_info(ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Button;
    info.enabled = r.enabled;
    info.label = item.label;
    info.selected = item.checked;
    return info;
  });
  if (!r.visible) return r;

  const Rect& rect = r.rect;
  // Visuals by state: the plate fades in while the row is lit by the pointer or the keyboard.
  const float t = transition_value(ctx, salted_id(r.id, "menu-row-highlight"), theme.reduce_motion, kRowHighlight,
                                   widget_lit(widget_state(r), r.has_focus) ? 1.0f : 0.0f);
  if (t > 0.0f) {
    const Rect plate{{rect.min.x + 4.0f, rect.min.y + 1.0f}, {rect.max.x - 4.0f, rect.max.y - 1.0f}};
    if (item.attention) {
      // The cast truncates: t = 0.5 gives alpha 17, while t = 0.02 gives 0.68, hence 0, and no
      // shape is added.
      const auto alpha = static_cast<std::uint8_t>(std::min(34.0f * t, 34.0f));
      if (alpha > 0)
        painter_add_shape(ui.painter,
                          RectShape{plate, CornerRadius::same(6), color_from_straight(245, 158, 11, alpha), {}});
    } else {
      painter_add_shape(ui.painter, RectShape{plate, CornerRadius::same(6), color_scale(theme.accent_soft, t), {}});
    }
  }
  if (r.has_focus) {
    const Rect ring{{rect.min.x + 0.5f, rect.min.y + 0.5f}, {rect.max.x - 0.5f, rect.max.y - 0.5f}};
    painter_add_shape(ui.painter, RectShape{ring, CornerRadius::same(4), kTransparent, {1.0f, theme.accent}});
  }

  // The region's state decides here, not item.enabled, because a disabled row arrives as a copy
  // marked enabled.
  const Color fg = row_foreground(theme, item, ui.enabled);
  const float cy = rect.center().y;
  const Icon icon = item.checked ? Icon::Check : item.icon;
  if (icon != kNoIcon) {
    Painter painter = ui.painter;
    paint_icon(icon, painter, Rect{{rect.min.x + 7.0f, cy - 8.0f}, {rect.min.x + 23.0f, cy + 8.0f}}, fg);
  }
  // Read before the call that moves the label away: the order in which arguments are evaluated is
  // not fixed.
  const float label_h = label->height;
  paint_segment_label(ui.painter, std::move(label), fg, {rect.min.x + 30.0f, cy - label_h * 0.5f});
  if (!shortcut.empty()) {
    const Color muted = ui.enabled ? theme.text_muted : color_scale(theme.text_muted, 0.5f);
    const Vec2 pos{rect.max.x - 9.0f - keys->width, cy - keys->height * 0.5f};
    paint_segment_label(ui.painter, std::move(keys), muted, pos);
  }
  return r;
}

bool menu_key_pressed(KitContext& ctx, Key key) { return consume_key_with(ctx, key, Modifiers{}); }

WidgetId menu_nav_pick(std::span<const MenuRowEntry> rows, WidgetId current, std::uint8_t mode, bool backwards) {
  std::vector<WidgetId> enabled;
  for (const MenuRowEntry& row : rows) {
    // Id 0 is left out because 0 is the result that means no row.
    if (row.enabled && row.id != 0) enabled.push_back(row.id);
  }
  if (enabled.empty()) return 0;
  const std::size_t n = enabled.size();
  switch (mode) {
    case 0:
      return enabled.front();
    case 1:
      return enabled.back();
    case 2: {
      const auto it = current != 0 ? std::find(enabled.begin(), enabled.end(), current) : enabled.end();
      if (it == enabled.end()) return backwards ? enabled.back() : enabled.front();
      const auto j = static_cast<std::size_t>(it - enabled.begin());
      // Adding n before subtracting keeps the unsigned index from wrapping below zero. With three
      // rows, backwards from 0 gives (0 + 3 - 1) % 3 = 2, and forwards from 2 gives 3 % 3 = 0.
      return enabled[backwards ? (j + n - 1) % n : (j + 1) % n];
    }
    default:
      return 0;
  }
}

void menu_focus_widget(KitContext& ctx, WidgetId id) {
  focus_request(ctx, id);
  request_repaint(ctx);
}

std::vector<WidgetId> menu_open_chain(KitContext& ctx, WidgetId menu_id) {
  std::vector<WidgetId> chain;
  const std::uint64_t pass = pass_number(ctx);
  // A start of 0 gives an empty chain. Searching the chain ends a walk whose records form a loop:
  // if 5 opens 7 and 7 opens 5, the result is 5, 7, and 5 is not raised above 7 again.
  for (WidgetId id = menu_id; id != 0 && std::find(chain.begin(), chain.end(), id) == chain.end();) {
    chain.push_back(id);
    layer_move_to_top(ctx, id);
    id = menu_state_open_item(ctx.memory, id, pass);
  }
  return chain;
}

}  // namespace zintu
