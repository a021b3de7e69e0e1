// The titlebar's menu bar: the kit's menu bar with File, Edit, Capture, View and Help, each a kit menu button
// whose popup shows the menu's rows of menu_table.hpp through the kit's keyboard behaviour. File, Edit and Help
// are drawn by their content functions (menu_contents_*), Capture and View by the bar itself; every menu has
// its own keyboard behaviour (menu_keyboard_show_*), run inside one popup body that applies the popup style and
// the menu's common row width.
//
// A chosen row pushes its action or edits the draft, then closes the menu; the rows after it are still drawn
// in that pass. UI thread only.
//
// Sections: Styles · Menus · Bar.
#pragma once

#include <array>

#include "app/app_state.hpp"
#include "app/ui_action_fwd.hpp"
#include "i18n/language.hpp"
#include "menu/behavior_keyboard.hpp"
#include "menu/behavior_menu.hpp"
#include "primitives/theme.hpp"
#include "ui/shell/menus/menu_table.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

// [SECTION] Styles

// The five title buttons: padding 7 × 3, height 26, 1 px between buttons, no outlines; transparent at rest,
// `hover` while hovered, `accent_soft` while open; corner radius 5 in every state.
void menu_bar_button_style(zintu::KitStyle& style, const zintu::Theme& theme);

// Every menu popup: no widget outlines, transparent at rest, `accent_soft` while hovered (radius 6) or open,
// widget height 28, padding 8 × 4, 2 px between rows, a 6 px margin, radius 10, `surface_raised` with a 1 px
// `border` outline, and the popup shadow of the theme's mode (dark: black at 145, offset 0/14, blur 34; light:
// black at 38, offset 0/10, blur 28).
void menu_popup_style(zintu::KitStyle& style, const zintu::Theme& theme);

// [SECTION] Menus

// What the menus read and change in one pass.
struct MenuEnv {
  const App& app;
  EditorForm& form;
  UiActions& actions;
  zintu::Language language = zintu::Language::en;
  zintu::Theme theme;  // the titlebar's theme: the separators' colour
};

// One pass of a menu's keyboard behaviour around its rows (the rows shown in App's state, separators between
// the groups); a chosen enabled row acts and closes the menu.
void menu_keyboard_show_file(zintu::Ui& menu, const zintu::MenuArgs& args, MenuEnv& env);
void menu_keyboard_show_edit(zintu::Ui& menu, const zintu::MenuArgs& args, MenuEnv& env);
void menu_keyboard_show_capture(zintu::Ui& menu, const zintu::MenuArgs& args, MenuEnv& env);
void menu_keyboard_show_view(zintu::Ui& menu, const zintu::MenuArgs& args, MenuEnv& env);
void menu_keyboard_show_help(zintu::Ui& menu, const zintu::MenuArgs& args, MenuEnv& env);

// The File, Edit and Help buttons with their menus, drawn into the bar.
zintu::MenuButtonResult menu_contents_file(zintu::Ui& bar, MenuEnv& env);
zintu::MenuButtonResult menu_contents_edit(zintu::Ui& bar, MenuEnv& env);
zintu::MenuButtonResult menu_contents_help(zintu::Ui& bar, MenuEnv& env);

// [SECTION] Bar

// The bar's id ("pcap-tindral-menu-bar").
zintu::WidgetId menu_bar_id() noexcept;

// The kit's menu bar in the region, with the bar button style (and the popup style, which the popups' frames
// take from the bar) and the five menus left to right. Returns the five buttons in bar order.
std::array<zintu::MenuButtonResult, 5> menu_bar_host(zintu::Ui& ui, MenuEnv& env);

}  // namespace tindral
