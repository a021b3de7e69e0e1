// The menu button and its menu. A button is top-level when drawn in a bar (behavior_bar.hpp) or an ordinary
// region, and nested when drawn inside a menu (its menu then opens to the right, marked with a triangle). Its
// menu is a toolkit popup (opened, closed and kept by the toolkit's popup record, anchored under the button or
// beside the nested row), registered as a foreground layer under the menu id and tagged as a menu, so the rows
// find their navigation record. Inside it, menu_rows_scope carries the button's theme as the scoped theme and
// runs the caller's popup body with the menu's MenuArgs; the body applies the menu style, sets the minimum width
// to menu_nav_width and calls menu_keyboard_show with the rows.
//
// Opening: a click toggles the menu; Enter or Space, Down (first row focused) or Up (last row) on a focused
// top-level button, Right on a focused nested one, or a bar step (Left and Right) open it with a row focused.
// A nested menu also opens when the pointer moves onto its row and closes when the pointer moves onto another
// row of the parent, unless keyboard navigation keeps it open. A closed top-level button that has the focus
// shows the kit's focus ring while the pointer is not over it.
//
// Memory besides the navigation records: button / "open-at-press" (bool): the menu was open when the pointer
// went down on its button (the toolkit closes a popup on a press outside it, so the release must not reopen it).
#pragma once

#include <string_view>

#include "menu/behavior_keyboard.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"
#include "primitives/theme.hpp"

namespace zintu {

struct Ui;

// The menu's body: the popup's rows region and the menu's MenuArgs.
using MenuBody = FnRef<void(Ui&, const MenuArgs&)>;

struct MenuButtonResult {
  Response button;
  bool menu_shown = false;  // the menu's popup ran its content in this pass
  MenuArgs args;
};

// One menu button and, while open, its menu with `body` inside.
MenuButtonResult menu_button_show(Ui& ui, std::string_view title, MenuBody body);

// The toolkit's submenu id of a nested button.
WidgetId menu_submenu_id(WidgetId button_id) noexcept;

// Runs `body` in a child region of the popup region carrying `theme` as its scoped theme.
void menu_rows_scope(Ui& ui, const Theme& theme, const MenuArgs& args, MenuBody body);

// Whether the toolkit popup is open at the popup level of the current pass (outside a pass: false).
bool menu_popup_is_open(const KitContext& ctx, WidgetId menu_id);

// A row of the menu was chosen: closes the whole chain of open menus the region lies in (its top-level
// popup, which takes every popup above it along). Outside a menu, nothing.
void menu_close_enclosing(Ui& ui);

}  // namespace zintu
