// The menu bar: a left-to-right kit region, tagged as a bar, whose content draws the top-level menu buttons
// (menu_button_show, behavior_menu.hpp). Beyond what the toolkit's popups give, the bar switches from one open
// menu to another when the pointer merely moves onto a neighbouring button, and moves the focus across its
// buttons with Left and Right. Its whole memory is MenuBarNavState with its "complete" copy
// (memory_entries.hpp), plus the buttons' rectangles of the last pass, which the hover switch hit-tests before
// the buttons are drawn again.
//
// One bar pass, in order: a restoration left by an undone switch; the hover switch (only in a frame whose input
// is nothing but pointer motion, so keys and clicks win); Left and Right on a focused button; the buttons;
// finishing the switch (undone when its target turned out disabled, or made now when it was deferred).
#pragma once

#include <optional>
#include <string_view>

#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {

struct Ui;
struct KitStyle;

// The tag of a menu bar region (its id), which a menu button reads to know that it is top-level.
inline constexpr std::string_view kMenuBarTag = "zintu-menu-bar";

inline constexpr std::string_view kHoverSwitchReason = "measure the newly hovered menu";
inline constexpr std::string_view kHoverUndoneReason = "menu hover target became disabled this pass";

// The id of the nearest enclosing menu bar region, if any.
std::optional<WidgetId> enclosing_bar(const Ui& ui);

// One pass of the bar `bar_id`: `style` adjusts the bar region's style (the caller's bar style), the region
// claims the whole available width and at least the style's interactive height, and `content` draws the
// top-level menu buttons in order. Returns the bar's rectangle.
Rect menu_bar_show(Ui& ui, WidgetId bar_id, FnRef<void(KitStyle&)> style, FnRef<void(Ui&)> content);

// The bar's side of a top-level button being drawn: appends (button, enabled) to the bar's menus and keeps its
// rectangle for the next pass's hover test.
void menu_bar_register_button(Ui& ui, WidgetId bar_id, WidgetId button_id, bool enabled, const Rect& rect);

}  // namespace zintu
