/*
 * Draws a menu bar and moves its open menu between the top-level buttons by hovering or with Left
 * and Right. menu_bar_show reserves the bar's area and runs bar_pass around the caller's content,
 * during which menu_bar_register_button records each button in ctx.memory. A pass learns its
 * buttons only while content runs, so bar_pass first acts on the previous pass's list and
 * rectangles, then checks a hover switch against the new list and undoes or completes it. Buttons
 * must register inside content, because both lists are emptied just before it.
 */
#include "menu/behavior_bar.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "menu/behavior_keyboard.hpp"
#include "menu/behavior_menu.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/input.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/style.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

namespace {

// How far a hover switch has got when content runs: deferred means no popup has changed yet, now
// means the target's popup has already replaced the old one.
constexpr std::uint8_t kSwitchDeferred = 0;
constexpr std::uint8_t kSwitchNow = 1;
constexpr std::uint8_t kNoSwitch = 2;

// The buttons' rectangles as the last bar pass laid them out.
struct BarButtonRects {
  std::vector<std::pair<WidgetId, Rect>> rects;
};

WidgetId button_rects_id(WidgetId bar_id) noexcept { return salted_id(menu_bar_nav_id(bar_id), "button-rects"); }

// A frame whose input is pointer motion alone: no key, text, click, wheel or focus event.
bool only_pointer_motion(const InputLog& input) {
  // An empty log passes as well; bar_pass separately requires that the pointer has moved.
  return std::all_of(input.events.begin(), input.events.end(), [](const InputEvent& e) {
    return std::holds_alternative<PointerMoveEvent>(e) || std::holds_alternative<PointerLeftEvent>(e);
  });
}

const MenuRowEntry* find_entry(const std::vector<MenuRowEntry>& menus, WidgetId id) {
  for (const MenuRowEntry& e : menus) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// A button that did not register counts as disabled, which is how a vanished switch target is
// caught.
bool listed_and_enabled(const std::vector<MenuRowEntry>& menus, WidgetId id) {
  const MenuRowEntry* e = find_entry(menus, id);
  return e != nullptr && e->enabled;
}

bool top_popup_open(const KitContext& ctx, WidgetId button) { return menu_popup_is_open(ctx, menu_popup_id(button)); }

// Looks at the toolkit's whole popup stack, so popups that do not belong to this bar count too.
bool any_popup_open_now(const KitContext& ctx) { return ctx.imgui != nullptr && ctx.imgui->OpenPopupStack.Size > 0; }

// Whether the pointer is over the window the bar is drawn in (not over a layer or popup above it); the toolkit
// hit-tests the windows of the last frame.
bool pointer_over_bar_window(const KitContext& ctx) {
  const ImGuiContext* g = ctx.imgui;
  if (g == nullptr || g->CurrentWindow == nullptr || g->HoveredWindow == nullptr) return false;
  // Comparing root windows lets child windows of the bar's own window count as the same window.
  return g->HoveredWindow->RootWindow == g->CurrentWindow->RootWindow;
}

// The first enabled button of the last pass whose rectangle holds the pointer.
WidgetId hovered_button(const KitContext& ctx, WidgetId bar_id, const std::vector<MenuRowEntry>& menus, Vec2 pointer) {
  // Zero means no button. Disabled buttons are skipped, so moving over one leaves the open menu
  // alone.
  if (!pointer_over_bar_window(ctx)) return 0;
  const BarButtonRects rects = ctx.memory.read_or(button_rects_id(bar_id), BarButtonRects{});
  for (const MenuRowEntry& e : menus) {
    if (!e.enabled) continue;
    for (const auto& [id, rect] : rects.rects) {
      if (id == e.id && rect.contains(pointer)) return e.id;
    }
  }
  return 0;
}

void bar_pass(Ui& bar, WidgetId bar_id, FnRef<void(Ui&)> content) {
  KitContext& ctx = *bar.ctx;
  const std::uint64_t pass = pass_number(ctx);
  const WidgetId nav_id = menu_bar_nav_id(bar_id);
  // This is a working copy: changes to it count only once written back, and that has to happen
  // before content, whose registrations update the stored entry.
  MenuBarNavState st = ctx.memory.read_or(nav_id, MenuBarNavState{});

  // Drawn in the previous pass: apply a restoration an undone switch left.
  if (st.pass + 1 < pass) {
    // A bar that skipped a pass has a stale list. Last drawn in pass 7 and now in 9, 8 < 9 drops
    // it; in pass 8 it is kept.
    st.menus.clear();
    st.restore_menu = 0;
  } else {
    const WidgetId restore_menu = st.restore_menu;
    // Cleared before use so that a restoration is tried once. It also lapses if the reopened popup
    // is no longer open or no earlier focus was known.
    st.restore_menu = 0;
    if (restore_menu != 0 && top_popup_open(ctx, restore_menu) && st.restore_focus != 0) {
      focus_request(ctx, st.restore_focus);
      request_repaint(ctx);
    }
  }

  const std::optional<Vec2> pointer = ctx.pointer.position;
  // A resting pointer never switches menus, so it cannot pull back a menu that the arrow keys have
  // moved on. A pointer that appears after being absent counts as moved.
  const bool moved = pointer && (!st.pointer || st.pointer->x != pointer->x || st.pointer->y != pointer->y);
  st.pointer = pointer;

  // Hover switching: the previous pass's list, hit-tested against the previous pass's layout.
  std::uint8_t flag = kNoSwitch;
  WidgetId old_button = 0;
  WidgetId new_button = 0;
  WidgetId saved_submenu = 0;
  // Read before the switch moves the focus, so that an undone switch can give it back.
  const std::optional<WidgetId> focus_before = focused_id(ctx);
  if (moved && bar.enabled && only_pointer_motion(ctx.input)) {
    WidgetId open = 0;
    for (const MenuRowEntry& e : st.menus) {
      if (top_popup_open(ctx, e.id)) {
        open = e.id;
        break;
      }
    }
    const WidgetId hovered = open != 0 ? hovered_button(ctx, bar_id, st.menus, *pointer) : 0;
    if (open != 0 && hovered != 0 && open != hovered) {
      // Switching before content is a guess based on the old list. It is made only while the pass
      // may still be discarded; otherwise the switch waits until the new list is known.
      if (discard_allowed(ctx)) {
        // Must be read before the popup is replaced; the undo below uses it to reopen the same
        // submenu.
        saved_submenu = menu_state_open_item(ctx.memory, menu_popup_id(open), pass);
        st.opened_menu = 0;
        menu_popup_open(ctx, menu_popup_id(hovered));  // replaces the open popup
        focus_request(ctx, hovered);
        request_repaint(ctx);
        flag = kSwitchNow;
      } else {
        flag = kSwitchDeferred;
      }
      old_button = open;
      new_button = hovered;
    }
  }

  // Left and Right on a focused button, before any menu content sees them.
  if (const std::optional<WidgetId> focused = focused_id(ctx); focused && find_entry(st.menus, *focused)) {
    const bool left = menu_key_pressed(ctx, Key::ArrowLeft);
    const bool right = !left && menu_key_pressed(ctx, Key::ArrowRight);
    if (left || right) {
      const WidgetId picked = menu_nav_pick(st.menus, *focused, 2, left);
      if (picked != 0) {
        // With the menu open, it closes and opened_menu names the neighbour; with it closed, only
        // the focus moves.
        if (top_popup_open(ctx, *focused)) {
          menu_popup_close(ctx, menu_popup_id(*focused));
          st.opened_menu = picked;
        }
        focus_request(ctx, picked);
        request_repaint(ctx);
      }
    }
  }

  // Content can read the previous full list here while st.menus is being refilled. An empty list
  // is not written, so it does not replace an earlier one.
  if (!st.menus.empty()) ctx.memory.write(menu_complete_id(bar_id), CompleteMenus{st.menus});
  st.menus.clear();
  st.pass = pass;
  st.hover_target = new_button;
  st.hover_switch = flag;
  ctx.memory.write(nav_id, std::move(st));
  ctx.memory.update<BarButtonRects>(button_rects_id(bar_id), [](BarButtonRects& r) { r.rects.clear(); });

  content(bar);

  // Read again because the registrations went into the stored entry and st has been moved from.
  MenuBarNavState now = ctx.memory.read_or(nav_id, MenuBarNavState{});
  // Say A's menu is open and the pointer moves to B, enabled in the previous pass. If B now
  // registers as disabled, B's popup closes, A's reopens with its submenu, and the next pass
  // returns the focus.
  if (flag == kSwitchNow && !listed_and_enabled(now.menus, new_button)) {
    // The switch's target turned out disabled (or vanished): undo it.
    menu_popup_close(ctx, menu_popup_id(new_button));
    if (focused_id(ctx) == new_button) focus_drop(ctx);
    // The old menu comes back only if its button is still usable and content has not opened
    // another popup meanwhile.
    if (listed_and_enabled(now.menus, old_button) && !any_popup_open_now(ctx)) {
      const WidgetId old_popup = menu_popup_id(old_button);
      if (saved_submenu != 0) menu_state_set_open(ctx.memory, old_popup, pass, saved_submenu);
      menu_open_chain(ctx, old_popup);
      menu_popup_open(ctx, old_popup);
      now.restore_menu = old_button;
      now.restore_focus = focus_before.value_or(0);
      request_discard(ctx, kHoverUndoneReason);
      request_repaint(ctx);
    }
  } else if (flag == kSwitchDeferred && listed_and_enabled(now.menus, new_button) &&
             top_popup_open(ctx, old_button)) {
    // Content has already run, so the new menu can be drawn in the next pass at the earliest;
    // hence the repaint request.
    menu_state_clear_open(ctx.memory, menu_popup_id(old_button), pass);
    menu_popup_open(ctx, menu_popup_id(new_button));
    focus_request(ctx, new_button);
    request_repaint(ctx);
  }
  ctx.memory.write(menu_complete_id(bar_id), CompleteMenus{now.menus});
  // The flag holds only while content runs; left set, it would still be read as a switch
  // afterwards.
  now.hover_switch = kNoSwitch;
  ctx.memory.write(nav_id, std::move(now));
}

}  // namespace

std::optional<WidgetId> enclosing_bar(const Ui& ui) {
  const UiTag* tag = find_tag(ui, kMenuBarTag);
  if (!tag) return std::nullopt;
  // A tag whose value is not a widget id is treated like no bar at all.
  if (const auto* id = std::get_if<WidgetId>(&tag->value)) return *id;
  return std::nullopt;
}

Rect menu_bar_show(Ui& ui, WidgetId bar_id, FnRef<void(KitStyle&)> style, FnRef<void(Ui&)> content) {
  ChildSpec spec;
  spec.id = bar_id;
  spec.layout = Layout::left_to_right();
  spec.tags.push_back(UiTag{kMenuBarTag, bar_id});
  return ui_child(ui, std::move(spec), [&](Ui& bar) {
    // The style goes first because it may change interact_size, from which the bar's height is
    // taken.
    style(ui_style_mut(bar));
    const float height = bar.style->spacing.interact_size.y;
    // Clamped so that a cursor beyond the right edge gives zero width. With the edge at 800 and
    // the cursor at 10, the bar claims 790 whatever its buttons need.
    const float width = std::max(0.0f, bar.max_rect.max.x - bar.cursor.x);
    ui_grow_used(bar, Rect{bar.cursor, {bar.cursor.x + width, bar.cursor.y + height}});
    bar_pass(bar, bar_id, content);
  });
}

void menu_bar_register_button(Ui& ui, WidgetId bar_id, WidgetId button_id, bool enabled, const Rect& rect) {
  KitContext& ctx = *ui.ctx;
  // Both entries are appended to without a duplicate check, so each button should register once
  // per pass.
  ctx.memory.update<MenuBarNavState>(menu_bar_nav_id(bar_id),
                                     [&](MenuBarNavState& s) { s.menus.push_back({button_id, enabled}); });
  ctx.memory.update<BarButtonRects>(button_rects_id(bar_id),
                                    [&](BarButtonRects& r) { r.rects.emplace_back(button_id, rect); });
}

}  // namespace zintu
