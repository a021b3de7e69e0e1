#include "ui/shell/menus/menu_bar.hpp"

#include "components/separator.hpp"
#include "menu/behavior_bar.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/color.hpp"
#include "primitives/ids.hpp"
#include "primitives/style.hpp"
#include "primitives/ui.hpp"

namespace tindral {

namespace {

using zintu::MenuArgs;
using zintu::Ui;

void no_outline(zintu::WidgetVisuals& v) { v.bg_stroke = zintu::Stroke{}; }

// The rows of one menu in App's state: a separator above each group after the first, each row added through
// the kit (a disabled row in a disabled scope, so it is neither clicked nor focused), and the one chosen in
// this pass performed before the menu closes.
void menu_rows_show(Ui& rows, const MenuArgs& args, AppMenu menu, MenuEnv& env) {
  bool first = true;
  for (const AppMenuRow& row : menu_rows(menu)) {
    if (!menu_row_shown(row, env.app)) continue;
    if (row.separator_before && !first)
      zintu::horizontal_separator(rows, zintu::menu_nav_width(*rows.ctx, args.menu_id), env.theme.border);
    first = false;
    const zintu::MenuItem item = menu_row_item(row, env.app, env.language);
    const zintu::Response r = zintu::menu_item_add(rows, item.enabled, item);
    if (r.clicked && item.enabled) {
      menu_row_choose(row, env.app, env.form, env.actions);
      zintu::menu_close_enclosing(rows);
    }
  }
}

void menu_keyboard_rows(Ui& menu, const MenuArgs& args, AppMenu which, MenuEnv& env) {
  zintu::menu_keyboard_show(menu, args, [&](Ui& rows) { menu_rows_show(rows, args, which, env); });
}

using MenuKeyboard = void (*)(Ui&, const MenuArgs&, MenuEnv&);

// The popup body every menu shares: the popup style on its own region, the menu's common row width (at least
// 232) as the region's minimum width, then the menu's keyboard behaviour with its rows.
void menu_popup_body(Ui& popup, const MenuArgs& args, MenuEnv& env, MenuKeyboard keyboard) {
  menu_popup_style(zintu::ui_style_mut(popup), env.theme);
  const float width = zintu::menu_nav_width(*popup.ctx, args.menu_id);
  popup.used = zintu::Rect{popup.cursor, {popup.cursor.x + width, popup.cursor.y}};
  popup.has_used = true;
  keyboard(popup, args, env);
}

zintu::MenuButtonResult menu_button(Ui& bar, AppMenu menu, MenuEnv& env, MenuKeyboard keyboard) {
  return zintu::menu_button_show(bar, menu_title(menu, env.language),
                                 [&](Ui& popup, const MenuArgs& args) { menu_popup_body(popup, args, env, keyboard); });
}

}  // namespace

// [SECTION] Styles

void menu_bar_button_style(zintu::KitStyle& style, const zintu::Theme& theme) {
  zintu::KitVisuals& v = style.visuals;
  for (zintu::WidgetVisuals* w : {&v.inactive, &v.hovered, &v.active, &v.open}) {
    no_outline(*w);
    w->corner_radius = 5.0f;
  }
  v.inactive.bg_fill = v.inactive.weak_bg_fill = zintu::kTransparent;
  v.hovered.bg_fill = v.hovered.weak_bg_fill = theme.hover;
  v.open.bg_fill = v.open.weak_bg_fill = theme.accent_soft;
  style.spacing.button_padding = {7.0f, 3.0f};
  style.spacing.interact_size.y = 26.0f;
  style.spacing.item_spacing.x = 1.0f;
}

void menu_popup_style(zintu::KitStyle& style, const zintu::Theme& theme) {
  zintu::KitVisuals& v = style.visuals;
  for (zintu::WidgetVisuals* w : {&v.inactive, &v.hovered, &v.active, &v.open}) no_outline(*w);
  v.inactive.bg_fill = v.inactive.weak_bg_fill = zintu::kTransparent;
  v.hovered.bg_fill = v.hovered.weak_bg_fill = theme.accent_soft;
  v.hovered.corner_radius = 6.0f;
  v.open.bg_fill = v.open.weak_bg_fill = theme.accent_soft;
  v.menu_corner_radius = 10.0f;
  v.window_fill = theme.surface_raised;
  v.window_stroke = zintu::Stroke{1.0f, theme.border};
  v.popup_shadow = theme.dark ? zintu::ShadowStyle{{0.0f, 14.0f}, 34.0f, 0.0f, zintu::black_alpha(145)}
                              : zintu::ShadowStyle{{0.0f, 10.0f}, 28.0f, 0.0f, zintu::black_alpha(38)};
  zintu::KitSpacing& s = style.spacing;
  s.interact_size.y = 28.0f;
  s.button_padding = {8.0f, 4.0f};
  s.item_spacing.y = 2.0f;
  s.menu_margin = {6.0f, 6.0f, 6.0f, 6.0f};
}

// [SECTION] Menus

void menu_keyboard_show_file(Ui& menu, const MenuArgs& args, MenuEnv& env) {
  menu_keyboard_rows(menu, args, AppMenu::File, env);
}
void menu_keyboard_show_edit(Ui& menu, const MenuArgs& args, MenuEnv& env) {
  menu_keyboard_rows(menu, args, AppMenu::Edit, env);
}
void menu_keyboard_show_capture(Ui& menu, const MenuArgs& args, MenuEnv& env) {
  menu_keyboard_rows(menu, args, AppMenu::Capture, env);
}
void menu_keyboard_show_view(Ui& menu, const MenuArgs& args, MenuEnv& env) {
  menu_keyboard_rows(menu, args, AppMenu::View, env);
}
void menu_keyboard_show_help(Ui& menu, const MenuArgs& args, MenuEnv& env) {
  menu_keyboard_rows(menu, args, AppMenu::Help, env);
}

zintu::MenuButtonResult menu_contents_file(Ui& bar, MenuEnv& env) {
  return menu_button(bar, AppMenu::File, env, menu_keyboard_show_file);
}
zintu::MenuButtonResult menu_contents_edit(Ui& bar, MenuEnv& env) {
  return menu_button(bar, AppMenu::Edit, env, menu_keyboard_show_edit);
}
zintu::MenuButtonResult menu_contents_help(Ui& bar, MenuEnv& env) {
  return menu_button(bar, AppMenu::Help, env, menu_keyboard_show_help);
}

// [SECTION] Bar

zintu::WidgetId menu_bar_id() noexcept { return zintu::hash_id_str("pcap-tindral-menu-bar"); }

std::array<zintu::MenuButtonResult, 5> menu_bar_host(Ui& ui, MenuEnv& env) {
  std::array<zintu::MenuButtonResult, 5> buttons;
  zintu::menu_bar_show(
      ui, menu_bar_id(),
      [&](zintu::KitStyle& style) {
        // The popups are built over the bar's style, so their frames (fill, outline, shadow, margin) come
        // from here; each popup's body applies the rest of the popup style to its own region.
        menu_popup_style(style, env.theme);
        menu_bar_button_style(style, env.theme);
      },
      [&](Ui& bar) {
        buttons[0] = menu_contents_file(bar, env);
        buttons[1] = menu_contents_edit(bar, env);
        buttons[2] = menu_button(bar, AppMenu::Capture, env, menu_keyboard_show_capture);
        buttons[3] = menu_button(bar, AppMenu::View, env, menu_keyboard_show_view);
        buttons[4] = menu_contents_help(bar, env);
      });
  return buttons;
}

}  // namespace tindral
