// Menu rows and the pieces of menu keyboard navigation that the menu behaviours call: the row widget
// (menu_item_show, through menu_item_add), the consumption of a navigation key (menu_key_pressed), the choice
// of the next row (menu_nav_pick), moving the focus to it (menu_focus_widget) and the walk along the chain of
// open menus (menu_open_chain). The ids of the navigation records (menu_nav_id, menu_bar_nav_id) and the row
// registration (menu_nav_register_row, menu_nav_record_width) are the landed ones of memory_entries.hpp and
// menu/behavior_state.hpp.
//
// Call flow of a menu's keyboard behaviour in one pass (Escape, Home, End, ArrowUp, ArrowDown, ArrowLeft,
// ArrowRight tested in this order):
//   if menu_key_pressed(ctx, Key::ArrowDown): id = menu_nav_pick(state.rows, focused, 2, false)
//                                             if id: menu_focus_widget(ctx, id)
//   for each row: response = menu_item_add(menu, row.enabled, row)   (registers the row, records its width)
//   a click or keyboard activation of an enabled row: push its action, close the menu
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "components/shortcut_text.hpp"
#include "primitives/icons.hpp"
#include "primitives/ids.hpp"
#include "primitives/input.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/response.hpp"

namespace zintu {

class KitContext;
struct Ui;

// One row, built by the caller in every frame.
struct MenuItem {
  std::string label;
  std::optional<KeyboardShortcut> shortcut;  // shown at the right end of the row
  bool enabled = true;                       // false: dimmed, never activated
  bool checked = false;                      // the check mark (icon 131) replaces the icon
  std::uint8_t tone = 0;                     // 1: label and icon in `danger`
  bool attention = false;                    // an amber hover fill, an orange label and icon
  Icon icon = kNoIcon;
};

// Adds the row to the region. When `enabled` is false and the region is enabled, the row is shown inside a
// disabled child region (dimmed, neither clicked nor focused); otherwise it is shown as it is.
Response menu_item_add(Ui& ui, bool enabled, const MenuItem& item);

// One row: max(label + shortcut + 64, 200) wide (the width is recorded for the menu, which lays every row out
// at the widest from the next frame on) or the width the region used so far when wider, 28 high, sensing click
// and focus under the region's next automatic id; registered with the enclosing menu's navigation record; a
// highlight that eases in and out over 0.1 s while hovered or focused, a focus ring, the icon (or the check
// mark) centred 15 px from the left, the label at 30 px, the shortcut 9 px from the right edge. A disabled row
// goes through menu_item_add and is drawn once, in the disabled child.
Response menu_item_show(const MenuItem& item, Ui& ui);

// True when `key` was pressed in this frame with no modifier at all (Shift and Alt count too); the press is
// consumed, so no widget drawn later sees it.
bool menu_key_pressed(KitContext& ctx, Key key);

// The row to move to among the enabled rows, in row order: mode 0 the first, mode 1 the last, mode 2 the one
// after `current` (before it with `backwards`), wrapping at both ends; with no current row, or one that is not
// an enabled row, the first going forwards and the last going backwards. 0 when no row is enabled (or for an
// unknown mode). Pure.
WidgetId menu_nav_pick(std::span<const MenuRowEntry> rows, WidgetId current, std::uint8_t mode, bool backwards);

// Gives the row the keyboard focus (cancelling a pending directional move) and asks for a repaint.
void menu_focus_widget(KitContext& ctx, WidgetId id);

// From `menu_id`, each menu's validated open submenu (menu_state_open_item: touched in this pass or the last)
// in turn, until a menu has none or one comes round a second time; each menu's layer is moved to the top of the
// layer order as it is reached, so the chain stacks parent under child. Returns the chain in walking order.
std::vector<WidgetId> menu_open_chain(KitContext& ctx, WidgetId menu_id);

}  // namespace zintu
