// The keyboard behaviour around a menu's rows: one pass collects the rows the content draws, gives every row
// the widest row's width ("align menu row widths"), moves the focus between rows with the arrows, Home and End,
// leaves the menu with Escape and steps to the neighbouring menu of a bar with Left and Right. Everything a menu
// remembers lives in its MenuNavState (memory_entries.hpp); the rows register there themselves (menu_rows.hpp).
//
// A popup body calls, on the popup's region (tagged with menu_tag):
//   set the minimum width to menu_nav_width(ctx, args.menu_id)
//   menu_keyboard_show(ui, args, [&](Ui& menu) { for each row: menu_item_show(row, menu); })
#pragma once

#include "primitives/fn_ref.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

class KitContext;
struct Ui;

// What a menu button hands to its menu's content (0: none).
struct MenuArgs {
  WidgetId button_id = 0;       // the focus returns here when the menu is left
  WidgetId menu_id = 0;         // the popup's id; every per-menu record is keyed by it
  WidgetId parent_menu_id = 0;  // the enclosing menu of a nested menu
  WidgetId bar_id = 0;          // the bar the menu belongs to
};

// The floor of every menu's row width.
inline constexpr float kMenuMinWidth = 232.0f;

// (menu / "zintu-menu-navigation") / "root-heading" and (bar / "zintu-menu-bar-navigation") / "complete".
WidgetId menu_root_heading_id(WidgetId menu_id) noexcept;
WidgetId menu_complete_id(WidgetId bar_id) noexcept;

// The common row width in force for the menu, at least 232 (232 with no record).
float menu_nav_width(const KitContext& ctx, WidgetId menu_id);

// A keyboard opening: the menu focuses its first (or, with `last`, its last) enabled row in its first visible
// pass, and counts as keyboard-driven.
void menu_nav_set_pending(KitContext& ctx, WidgetId menu_id, bool last);

// The popup id of a top-level menu button (the button id salted with "popup").
WidgetId menu_popup_id(WidgetId button_id) noexcept;

// Opens or closes the toolkit popup `menu_id` (closing also closes the popups opened above it). Closing a popup
// that is not open does nothing, and so does either outside a pass.
void menu_popup_open(KitContext& ctx, WidgetId menu_id);
void menu_popup_close(KitContext& ctx, WidgetId menu_id);

// Unless `open`, nothing. Gives the button the focus and asks for a repaint, then opens the menu: a top-level
// one as the popup `menu_id`, a nested one as the open submenu of the region's enclosing menu.
void menu_nav_open(Ui& ui, const Response& button, bool nested, WidgetId menu_id, bool open);

// For an enabled, focused button: a top-level one opens with Down (returns false: focus the first row) or Up
// (returns true: focus the last row), a nested one with Right. A matched key is consumed and `open` set.
bool menu_button_open_keys(Ui& ui, const Response& button, bool nested, bool& open);

// Leaves the menu: a nested one is closed in its parent, a top-level popup is closed; the menu stops being
// keyboard-driven and is marked closing; the focus goes back to the button.
void menu_nav_escape(Ui& ui, const MenuArgs& args);

// Keyboard navigation inside a nested menu keeps it open while the pointer is elsewhere: unless both flags are
// set, a keyboard-driven nested menu that is not closing becomes the open submenu of its enclosing menu again.
void menu_nav_keep_submenu_open(Ui& ui, WidgetId menu_id, bool toggled_by_key, bool was_open);

// Steps from the menu's top-level button to the previous (left) or next enabled menu of its bar, wrapping:
// closes the current popup, asks the picked button to open its menu and gives it the focus. Returns the picked
// button, or 0 (no bar, no other enabled menu).
WidgetId menu_bar_nav_step(Ui& ui, const MenuArgs& args, bool left);

// One pass of a menu's keyboard behaviour around `content`, which draws the rows.
void menu_keyboard_show(Ui& ui, const MenuArgs& args, FnRef<void(Ui&)> content);

}  // namespace zintu
