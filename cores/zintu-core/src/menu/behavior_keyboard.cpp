/*
 * Runs a popup menu from the keyboard and keeps its rows equally wide, using per-menu records in
 * the context's memory that outlive the pass. menu_keyboard_show resets the menu's record, lets
 * the content register rows and widths in it, then reads it back to settle the width and handle at
 * most one navigation action. Opening, escaping and stepping along a bar mostly leave requests in
 * those records, which menu buttons and menus pick up when next drawn. Nested menus run inside
 * their parent's content, so the innermost one sees the keys first.
 */
#include "menu/behavior_keyboard.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "menu/behavior_state.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/input.hpp"
#include "primitives/keys.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// The values 0 and 1 serve both as pending_focus and as the mode given to menu_nav_pick, so a held
// request can be passed on unchanged. The value 2 differs by use: nothing pending in the record, a
// step in the mode.
constexpr std::uint8_t kFocusFirst = 0;
constexpr std::uint8_t kFocusLast = 1;
constexpr std::uint8_t kNothingPending = 2;
constexpr std::uint8_t kPickStep = 2;


// The top-level button of the menu's chain: the parent's root heading for a nested menu, else (or when the
// parent has none) the menu's own button.
WidgetId chain_heading(const KitContext& ctx, const MenuArgs& args) {
  // One lookup is enough at any depth, because each menu stores its own heading before its content
  // draws nested menus.
  if (args.parent_menu_id != 0) {
    const WidgetId heading = ctx.memory.read_or(menu_root_heading_id(args.parent_menu_id), RootHeading{}).id;
    if (heading != 0) return heading;
  }
  return args.button_id;
}

bool painter_visible(const Ui& ui) {
  const Rect& clip = ui.painter.clip_rect;
  return clip.max.x > clip.min.x && clip.max.y > clip.min.y;
}

}  // namespace

WidgetId menu_root_heading_id(WidgetId menu_id) noexcept { return salted_id(menu_nav_id(menu_id), "root-heading"); }
WidgetId menu_complete_id(WidgetId bar_id) noexcept { return salted_id(menu_bar_nav_id(bar_id), "complete"); }

float menu_nav_width(const KitContext& ctx, WidgetId menu_id) {
  float width = kMenuMinWidth;
  ctx.memory.visit<MenuNavState>(menu_nav_id(menu_id), [&](const MenuNavState& s) {
    if (s.row_width > width) width = s.row_width;
  });
  return width;
}

void menu_nav_set_pending(KitContext& ctx, WidgetId menu_id, bool last) {
  MenuNavState s = ctx.memory.read_or(menu_nav_id(menu_id), MenuNavState{});
  s.keyboard_active = true;
  s.closing = false;
  s.pending_focus = last ? kFocusLast : kFocusFirst;
  ctx.memory.write(menu_nav_id(menu_id), std::move(s));
}

WidgetId menu_popup_id(WidgetId button_id) noexcept { return salted_id(button_id, "popup"); }

namespace {

// Popups are opened and closed from inside a pass only (the toolkit ties them to the current window).
bool within_pass(const KitContext& ctx) { return ctx.imgui != nullptr && ctx.imgui->CurrentWindow != nullptr; }

}  // namespace

void menu_popup_open(KitContext& ctx, WidgetId menu_id) {
  if (!within_pass(ctx)) return;
  ScopedImGuiContext scope(ctx.imgui);
  const ImGuiID id = to_imgui_id(menu_id);
  // Reopening an open popup would reset it and close what is open above it.
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
}

// Popups above the match close with it, since the stack is cut at its index. The loop must end
// there because the cut changes the stack being scanned.
void menu_popup_close(KitContext& ctx, WidgetId menu_id) {
  if (!within_pass(ctx)) return;
  ScopedImGuiContext scope(ctx.imgui);
  const ImGuiID id = to_imgui_id(menu_id);
  const ImVector<ImGuiPopupData>& stack = ctx.imgui->OpenPopupStack;
  for (int i = 0; i < stack.Size; ++i) {
    if (stack[i].PopupId == id) {
      ImGui::ClosePopupToLevel(i, true);
      return;
    }
  }
}

void menu_nav_open(Ui& ui, const Response& button, bool nested, WidgetId menu_id, bool open) {
  if (!open) return;
  KitContext& ctx = *ui.ctx;
  focus_request(ctx, button.id);
  request_repaint(ctx);
  if (!nested) {
    menu_popup_open(ctx, menu_id);
    return;
  }
  menu_popup_open(ctx, menu_id);
  // The parent's record decides whether a submenu stays open: on the next pass menu_button_show
  // closes a nested popup that the record does not name.
  if (const std::optional<WidgetId> parent = enclosing_menu(ui))
    menu_state_set_open(ctx.memory, *parent, pass_number(ctx), menu_id);
}

// The result only tells which end to focus; whether a key matched is seen in `open`, which is set
// to true but never reset, so an earlier request survives.
bool menu_button_open_keys(Ui& ui, const Response& button, bool nested, bool& open) {
  if (!button.enabled || !button.has_focus) return false;
  KitContext& ctx = *ui.ctx;
  if (nested) {
    if (menu_key_pressed(ctx, Key::ArrowRight)) open = true;
    return false;
  }
  if (menu_key_pressed(ctx, Key::ArrowUp)) {
    open = true;
    return true;
  }
  if (menu_key_pressed(ctx, Key::ArrowDown)) open = true;
  return false;
}

void menu_nav_escape(Ui& ui, const MenuArgs& args) {
  KitContext& ctx = *ui.ctx;
  // For a nested menu only the parent's record is cleared here; its popup is closed when the
  // nested button is next drawn and finds itself no longer named.
  if (args.parent_menu_id != 0)
    menu_state_clear_open(ctx.memory, args.parent_menu_id, pass_number(ctx));
  else
    menu_popup_close(ctx, args.menu_id);
  MenuNavState s = ctx.memory.read_or(menu_nav_id(args.menu_id), MenuNavState{});
  s.keyboard_active = false;
  // menu_nav_keep_submenu_open runs after the popup in the same pass and would otherwise record
  // the submenu as open again.
  s.closing = true;
  ctx.memory.write(menu_nav_id(args.menu_id), std::move(s));
  focus_request(ctx, args.button_id);
  request_repaint(ctx);
}

void menu_nav_keep_submenu_open(Ui& ui, WidgetId menu_id, bool toggled_by_key, bool was_open) {
  if (toggled_by_key && was_open) return;
  KitContext& ctx = *ui.ctx;
  const MenuNavState s = ctx.memory.read_or(menu_nav_id(menu_id), MenuNavState{});
  if (!s.keyboard_active || s.closing) return;
  if (const std::optional<WidgetId> parent = enclosing_menu(ui))
    menu_state_set_open(ctx.memory, *parent, pass_number(ctx), menu_id);
}

WidgetId menu_bar_nav_step(Ui& ui, const MenuArgs& args, bool left) {
  if (args.bar_id == 0) return 0;
  KitContext& ctx = *ui.ctx;
  std::vector<MenuRowEntry> menus;
  // A popup is drawn from within its button, before later buttons of the bar have registered, so
  // the running list may lack them. The complete copy is preferred for that reason.
  if (const auto complete = ctx.memory.read<CompleteMenus>(menu_complete_id(args.bar_id)))
    menus = complete->menus;
  else
    menus = ctx.memory.read_or(menu_bar_nav_id(args.bar_id), MenuBarNavState{}).menus;

  const WidgetId reference = chain_heading(ctx, args);
  const WidgetId picked = menu_nav_pick(menus, reference, kPickStep, left);
  if (picked == 0) return 0;
  menu_popup_close(ctx, menu_popup_id(reference));
  MenuBarNavState bar = ctx.memory.read_or(menu_bar_nav_id(args.bar_id), MenuBarNavState{});
  // This is a request that the picked button clears when it opens its menu with the first row
  // pending. A button already drawn in this pass sees it only in the next one, hence the repaint.
  bar.opened_menu = picked;
  ctx.memory.write(menu_bar_nav_id(args.bar_id), std::move(bar));
  focus_request(ctx, picked);
  request_repaint(ctx);
  return picked;
}

void menu_keyboard_show(Ui& ui, const MenuArgs& args, FnRef<void(Ui&)> content) {
  KitContext& ctx = *ui.ctx;
  const WidgetId nav_id = menu_nav_id(args.menu_id);

  // A fresh record for this pass; the rows' storage is kept, the old pending focus is held here.
  MenuNavState state = ctx.memory.take<MenuNavState>(nav_id).value_or(MenuNavState{});
  const float width_in_force = std::max(state.row_width, kMenuMinWidth);
  const std::uint8_t held_pending = state.pending_focus;
  state.rows.clear();
  state.pass = pass_number(ctx);
  state.bar_id = args.bar_id;
  state.measured_width = 0.0f;
  if (pointer_moved(ctx)) state.keyboard_active = false;
  state.closing = false;
  state.pending_focus = kNothingPending;
  // The record must be back in memory before the content runs, because rows find it by id to
  // register themselves.
  ctx.memory.write(nav_id, std::move(state));

  ctx.memory.write(menu_root_heading_id(args.menu_id), RootHeading{chain_heading(ctx, args)});

  content(ui);

  // Every row takes the widest row's width; a newly shown popup settles inside its first frame.
  const bool sizing = popup_sizing_pass(ctx);
  const float measured = ctx.memory.read_or(nav_id, MenuNavState{}).measured_width;
  // With 232 in force and a widest row of 260, 260 is stored and the next pass finds no
  // difference, so the repaints stop. Rows measuring 200 give 232, and a non-finite measure keeps
  // the width in force.
  const float new_width = std::isfinite(measured) ? std::max(measured, kMenuMinWidth) : width_in_force;
  if (std::fabs(new_width - width_in_force) > 0.5f) {
    ctx.memory.modify<MenuNavState>(nav_id, [&](MenuNavState& s) { s.row_width = new_width; });
    // A pass already being discarded (a hover switch measuring this popup) runs again anyway.
    if (!sizing || !(will_discard(ctx) || request_discard(ctx, "align menu row widths"))) request_repaint(ctx);
  }

  const auto write_back_pending = [&] {
    ctx.memory.modify<MenuNavState>(nav_id, [&](MenuNavState& s) { s.pending_focus = held_pending; });
  };
  // Keys and pending focus wait for a pass the user can see; the held request goes back into the
  // record, which was cleared above.
  if (sizing || !painter_visible(ui)) {
    write_back_pending();
    return;
  }
  // Tested before the focus check, so Escape works wherever the focus is.
  if (menu_key_pressed(ctx, Key::Escape)) {
    menu_nav_escape(ui, args);
    return;
  }

  const std::vector<MenuRowEntry> rows = ctx.memory.read_or(nav_id, MenuNavState{}).rows;
  const std::optional<WidgetId> focused = focused_id(ctx);
  if (focused && *focused != args.button_id &&
      std::none_of(rows.begin(), rows.end(), [&](const MenuRowEntry& r) { return r.id == *focused; }))
    return;  // the keys belong to whoever holds the focus (a nested menu, say)

  std::uint8_t mode = kPickStep;
  bool backwards = false;
  if (held_pending == kFocusFirst || held_pending == kFocusLast) {
    mode = held_pending;
  } else if (menu_key_pressed(ctx, Key::Home)) {
    mode = 0;
  } else if (menu_key_pressed(ctx, Key::End)) {
    mode = 1;
  } else if (menu_key_pressed(ctx, Key::ArrowUp)) {
    backwards = true;
  } else if (menu_key_pressed(ctx, Key::ArrowDown)) {
  } else if (menu_key_pressed(ctx, Key::ArrowLeft)) {
    focus_cancel_pending_move(ctx);
    if (args.parent_menu_id != 0)
      menu_nav_escape(ui, args);
    else
      menu_bar_nav_step(ui, args, true);
    return;
  } else if (menu_key_pressed(ctx, Key::ArrowRight)) {
    // A focused nested button has already had its chance to consume Right while the content was
    // drawn, so only an unused press steps along the bar, even from deep inside a submenu.
    focus_cancel_pending_move(ctx);
    menu_bar_nav_step(ui, args, false);
    return;
  } else {
    return;
  }

  focus_cancel_pending_move(ctx);
  const WidgetId picked = menu_nav_pick(rows, focused.value_or(0), mode, backwards);
  if (picked != 0) menu_focus_widget(ctx, picked);
  ctx.memory.modify<MenuNavState>(nav_id, [&](MenuNavState& s) {
    // If no row could be picked, an opening request stays for a later pass: a held 1 is stored
    // again as 1.
    if (picked == 0 && held_pending != kNothingPending) s.pending_focus = held_pending;
    s.keyboard_active = true;
  });
}

}  // namespace zintu
