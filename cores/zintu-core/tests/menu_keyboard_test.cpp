// A menu's keyboard behaviour around its rows: focus moves, pending focus after a keyboard opening, keys that
// belong to another widget, Escape, Left and Right across a bar, and the common row width.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menu/behavior_keyboard.hpp"
#include "menu/behavior_state.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace menu_keyboard_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

const WidgetId kButton = hash_id_str("file-button");
const WidgetId kOther = hash_id_str("some-text-field");
const WidgetId kBar = hash_id_str("bar");

MenuArgs top_args() { return MenuArgs{kButton, menu_popup_id(kButton), 0, 0}; }

// A menu of four rows, the second disabled (or all disabled), with its button and another focusable widget
// drawn before it.
struct MenuFixture {
  HeadlessKit kit;
  MenuArgs args = top_args();
  std::vector<MenuItem> items;
  std::vector<Response> rows;
  bool later_saw_key = false;

  explicit MenuFixture(bool all_disabled = false) {
    for (const char* label : {"Open", "Recent", "Save", "Quit"}) {
      MenuItem item;
      item.label = label;
      item.enabled = !all_disabled && std::string(label) != "Recent";
      items.push_back(item);
    }
    frame();
  }

  void frame(std::optional<Key> later_key = std::nullopt) {
    kit.frame([&](Ui& ui) {
      allocate_with_id(ui, kButton, {60, 20}, Sense::click_and_focus());
      allocate_with_id(ui, kOther, {60, 20}, Sense::click_and_focus());
      ChildSpec spec;
      spec.max_rect = Rect{{20, 60}, {600, 800}};
      menu_tag(spec, args.menu_id);
      ui_child(ui, std::move(spec), [&](Ui& menu) {
        // The popup body's minimum width, as the region's used width so far.
        menu.used = Rect{menu.cursor, {menu.cursor.x + menu_nav_width(*ui.ctx, args.menu_id), menu.cursor.y}};
        menu.has_used = true;
        menu_keyboard_show(menu, args, [&](Ui& content) {
          rows.clear();
          for (const MenuItem& item : items) rows.push_back(menu_item_show(item, content));
        });
      });
      if (later_key) later_saw_key = consume_key_with(*ui.ctx, *later_key, Modifiers{});
    });
  }

  void key(Key k) {
    kit.input().key(k);
    frame(k);
  }

  MenuNavState state() { return kit.ctx().memory.read_or(menu_nav_id(args.menu_id), MenuNavState{}); }
  std::optional<WidgetId> focused() { return kit.focused(); }
};

TEST(MenuKeyboard, KeysMoveOverEnabledRowsWrappingAndAreHiddenFromLaterWidgets) {
  // Rows: 0 Open, 1 Recent (disabled), 2 Save, 3 Quit. -1: nothing focused before the key.
  struct Case {
    int from;
    Key key;
    int to;
  };
  const Case cases[] = {
      {-1, Key::ArrowDown, 0}, {-1, Key::ArrowUp, 3}, {0, Key::ArrowDown, 2}, {2, Key::ArrowUp, 0},
      {3, Key::ArrowDown, 0},  {0, Key::ArrowUp, 3},  {2, Key::Home, 0},      {0, Key::End, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " key " << static_cast<int>(c.key));
    MenuFixture f;
    if (c.from >= 0) {
      focus_request(f.kit.ctx(), f.rows[static_cast<std::size_t>(c.from)].id);
      f.frame();
      ASSERT_EQ(f.focused(), f.rows[static_cast<std::size_t>(c.from)].id);
    }
    f.key(c.key);
    f.frame();
    EXPECT_EQ(f.focused(), f.rows[static_cast<std::size_t>(c.to)].id);
    EXPECT_FALSE(f.later_saw_key);
    EXPECT_TRUE(f.state().keyboard_active);
  }
}

TEST(MenuKeyboard, AMouseOpenedMenuFocusesNothingUntilAKeyAndAPendingFocusWinsOverKeys) {
  MenuFixture mouse;
  mouse.frame();
  EXPECT_FALSE(mouse.focused());
  EXPECT_FALSE(mouse.state().keyboard_active);

  for (const bool last : {false, true}) {
    MenuFixture f;
    menu_nav_set_pending(f.kit.ctx(), f.args.menu_id, last);
    f.key(Key::Home);  // the pending focus is applied; Home is left to others
    f.frame();
    EXPECT_EQ(f.focused(), f.rows[last ? 3 : 0].id);
    EXPECT_TRUE(f.later_saw_key);
    EXPECT_EQ(f.state().pending_focus, 2);
  }
}

TEST(MenuKeyboard, AllRowsDisabledKeepsAPendingFocusAndNothingFails) {
  MenuFixture f(/*all_disabled=*/true);
  menu_nav_set_pending(f.kit.ctx(), f.args.menu_id, false);
  f.frame();
  EXPECT_EQ(f.state().pending_focus, 0);  // tried again next pass
  for (Key k : {Key::ArrowDown, Key::ArrowUp, Key::Home, Key::End}) {
    f.key(k);
    f.frame();
    EXPECT_FALSE(f.focused());
  }
}

TEST(MenuKeyboard, KeysBelongToAFocusedWidgetOutsideTheMenu) {
  MenuFixture f;
  focus_request(f.kit.ctx(), kOther);
  f.frame();
  f.key(Key::ArrowDown);
  f.frame();
  EXPECT_EQ(f.focused(), kOther);
  EXPECT_TRUE(f.later_saw_key);

  // Focus on the menu's own button: the keys are the menu's.
  focus_request(f.kit.ctx(), kButton);
  f.frame();
  f.key(Key::ArrowDown);
  f.frame();
  EXPECT_EQ(f.focused(), f.rows[0].id);
}

TEST(MenuKeyboard, EscapeLeavesTheMenuAndFocusesItsButton) {
  MenuFixture f;
  f.key(Key::ArrowDown);
  f.frame();
  f.key(Key::Escape);
  EXPECT_FALSE(f.later_saw_key);
  EXPECT_TRUE(f.state().closing);
  EXPECT_FALSE(f.state().keyboard_active);
  f.frame();
  EXPECT_EQ(f.focused(), kButton);
  EXPECT_FALSE(f.state().closing);  // cleared by the next pass

  // A nested menu is closed in its parent instead; another key leaves it open.
  for (const Key k : {Key::Escape, Key::ArrowDown}) {
    MenuFixture nested;
    const WidgetId parent = hash_id_str("parent-menu");
    nested.args.parent_menu_id = parent;
    KitContext& ctx = nested.kit.ctx();
    menu_state_mark_visible(ctx.memory, parent, pass_number(ctx));
    menu_state_mark_visible(ctx.memory, nested.args.menu_id, pass_number(ctx));
    menu_state_set_open(ctx.memory, parent, pass_number(ctx), nested.args.menu_id);
    nested.key(k);
    const WidgetId open = ctx.memory.read_or(menu_state_id(parent), MenuOpenState{}).open_item;
    EXPECT_EQ(open, k == Key::Escape ? 0u : nested.args.menu_id);
  }
}

TEST(MenuKeyboard, LeftAndRightStepAcrossTheBarsEnabledMenus) {
  const WidgetId a = hash_id_str("menu-a"), b = kButton, c = hash_id_str("menu-c"), d = hash_id_str("menu-d");
  struct Case {
    Key key;
    WidgetId parent;  // a nested menu steps from its root heading
    WidgetId to;
  };
  const Case cases[] = {{Key::ArrowRight, 0, d}, {Key::ArrowLeft, 0, a}, {Key::ArrowRight, 1, d}};
  for (const Case& cs : cases) {
    MenuFixture f;
    f.args.bar_id = kBar;
    if (cs.parent != 0) {
      const WidgetId parent = hash_id_str("menu-b-popup");
      f.kit.ctx().memory.write(salted_id(menu_nav_id(parent), "root-heading"), RootHeading{b});
      f.args = MenuArgs{hash_id_str("nested-button"), hash_id_str("nested-menu"), parent, kBar};
    }
    f.kit.ctx().memory.write(salted_id(menu_bar_nav_id(kBar), "complete"),
                             CompleteMenus{{{a, true}, {b, true}, {c, false}, {d, true}}});
    f.key(cs.key);
    EXPECT_EQ(f.kit.ctx().memory.read_or(menu_bar_nav_id(kBar), MenuBarNavState{}).opened_menu, cs.to);
    EXPECT_FALSE(f.later_saw_key);
  }

  // Without a bar nothing happens.
  MenuFixture alone;
  alone.key(Key::ArrowRight);
  EXPECT_EQ(alone.kit.ctx().memory.read_or(menu_bar_nav_id(kBar), MenuBarNavState{}).opened_menu, 0u);
}

TEST(MenuKeyboard, AFocusedButtonOpensItsMenuWithItsOwnKeys) {
  struct Case {
    bool nested;
    Key key;
    bool opens;
    bool last;
  };
  const Case cases[] = {
      {false, Key::ArrowDown, true, false}, {false, Key::ArrowUp, true, true}, {false, Key::ArrowRight, false, false},
      {true, Key::ArrowRight, true, false}, {true, Key::ArrowDown, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "nested " << c.nested << " key " << static_cast<int>(c.key));
    for (const bool focused : {true, false}) {
      HeadlessKit kit;
      if (focused) focus_request(kit.ctx(), kButton);
      kit.frame([](Ui& ui) { allocate_with_id(ui, kButton, {60, 20}, Sense::click_and_focus()); });
      kit.input().key(c.key);
      bool open = false, last = false, later = false;
      kit.frame([&](Ui& ui) {
        const Response button = allocate_with_id(ui, kButton, {60, 20}, Sense::click_and_focus());
        last = menu_button_open_keys(ui, button, c.nested, open);
        later = consume_key_with(*ui.ctx, c.key, Modifiers{});
      });
      EXPECT_EQ(open, focused && c.opens);
      EXPECT_EQ(last, focused && c.last);
      EXPECT_EQ(later, !(focused && c.opens));  // a key that opened the menu is gone
    }
  }
}

TEST(MenuKeyboard, KeyboardNavigationKeepsANestedMenuOpenUnlessItWasClosedByKey) {
  struct Case {
    bool keyboard_active;
    bool closing;
    bool toggled_by_key;
    bool was_open;
    bool kept;
  };
  const Case cases[] = {
      {true, false, false, false, true}, {true, false, true, false, true}, {true, false, true, true, false},
      {false, false, false, false, false}, {true, true, false, false, false},
  };
  const WidgetId parent = hash_id_str("parent-menu"), sub = hash_id_str("sub-menu");
  for (const Case& c : cases) {
    HeadlessKit kit;
    MenuNavState s;
    s.keyboard_active = c.keyboard_active;
    s.closing = c.closing;
    kit.ctx().memory.write(menu_nav_id(sub), s);
    kit.frame([&](Ui& ui) {
      menu_state_mark_visible(ui.ctx->memory, parent, pass_number(*ui.ctx));
      menu_state_mark_visible(ui.ctx->memory, sub, pass_number(*ui.ctx));
      ChildSpec spec;
      menu_tag(spec, parent);
      ui_child(ui, std::move(spec),
               [&](Ui& menu) { menu_nav_keep_submenu_open(menu, sub, c.toggled_by_key, c.was_open); });
    });
    EXPECT_EQ(kit.ctx().memory.read_or(menu_state_id(parent), MenuOpenState{}).open_item, c.kept ? sub : 0u);
  }
}

TEST(MenuKeyboard, RowsShareTheWidestRowsWidthWithAFloorOf232) {
  MenuFixture f;
  f.frame();
  EXPECT_EQ(menu_nav_width(f.kit.ctx(), f.args.menu_id), 232.0f);
  EXPECT_EQ(menu_nav_width(f.kit.ctx(), hash_id_str("no-such-menu")), 232.0f);
  // The disabled row too, though it is drawn in a disabled child region of its own.
  const auto all_rows = [&] { return f.rows; };
  for (const Response& r : all_rows()) EXPECT_EQ(r.rect.width(), 232.0f);

  // A label widened beyond the floor: the whole menu takes its width from the next run on.
  f.items[2].label = "Save a copy of the capture under another name and type";
  f.frame();
  const float wide = menu_nav_width(f.kit.ctx(), f.args.menu_id);
  EXPECT_GT(wide, 232.0f);
  EXPECT_TRUE(f.kit.repaint_requested());
  f.frame();
  for (const Response& r : all_rows()) EXPECT_FLOAT_EQ(r.rect.width(), wide);

  // Narrower by no more than half a point: nothing changes.
  f.frame();
  EXPECT_EQ(menu_nav_width(f.kit.ctx(), f.args.menu_id), wide);
}


// The menu in a real toolkit popup, opened under the button: the popup's first frame is its hidden sizing pass.
struct PopupFixture {
  HeadlessKit kit;
  MenuArgs args = top_args();
  std::vector<std::string> labels{"Open", "Save", "Quit"};
  std::vector<float> widths;  // of the rows in the last pass drawn
  bool shown = false;
  int open_requests = 0;  // menu_popup_open calls made at the start of the next frame

  void frame() {
    widths.clear();
    shown = false;
    kit.frame([&](Ui& ui) {
      allocate_with_id(ui, kButton, {60, 20}, Sense::click_and_focus());
      for (; open_requests > 0; --open_requests) menu_popup_open(*ui.ctx, args.menu_id);
      ScopedImGuiContext scope(ui.ctx->imgui);
      const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings;
      if (!ImGui::BeginPopupEx(to_imgui_id(args.menu_id), flags)) return;
      shown = true;
      Ui menu = ui_for_current_window(*ui.ctx, args.menu_id, &ui);
      menu.tags.push_back(UiTag{kMenuTag, args.menu_id});
      menu.used = Rect{menu.cursor, {menu.cursor.x + menu_nav_width(*ui.ctx, args.menu_id), menu.cursor.y}};
      menu.has_used = true;
      menu_keyboard_show(menu, args, [&](Ui& content) {
        widths.clear();
        for (const std::string& label : labels) {
          MenuItem item;
          item.label = label;
          widths.push_back(menu_item_show(item, content).rect.width());
        }
      });
      ImGui::EndPopup();
    });
  }
  bool open() {
    ScopedImGuiContext scope(kit.ctx().imgui);
    return ImGui::IsPopupOpen(to_imgui_id(args.menu_id), ImGuiPopupFlags_None);
  }
};

TEST(MenuKeyboardPopup, ANewlyShownWideMenuIsAlignedInsideItsFirstFrame) {
  PopupFixture f;
  f.labels[1] = "Save a copy of the capture under another name and type";
  f.frame();
  f.open_requests = 1;
  f.frame();
  ASSERT_TRUE(f.shown);
  const float wide = menu_nav_width(f.kit.ctx(), f.args.menu_id);
  EXPECT_GT(wide, 232.0f);
  EXPECT_EQ(std::vector<std::string>(f.kit.discard_reasons().begin(), f.kit.discard_reasons().end()),
            std::vector<std::string>{"align menu row widths"});
  for (const float w : f.widths) EXPECT_FLOAT_EQ(w, wide);  // the pass that reached the screen

  // Settled: the next frame discards nothing.
  f.frame();
  EXPECT_TRUE(f.kit.discard_reasons().empty());
}

TEST(MenuKeyboardPopup, DownThenEscapeClosesThePopupAndFocusesTheButton) {
  PopupFixture f;
  f.frame();
  menu_popup_open(f.kit.ctx(), f.args.menu_id);  // outside a pass: nothing
  f.frame();
  EXPECT_FALSE(f.open());
  f.open_requests = 2;  // opening an open popup keeps it as it is
  f.frame();
  f.frame();
  f.kit.input().key(Key::ArrowDown);
  f.frame();
  f.frame();
  ASSERT_TRUE(f.kit.focused());
  EXPECT_NE(*f.kit.focused(), kButton);
  f.kit.input().key(Key::Escape);
  f.frame();
  EXPECT_FALSE(f.open());
  f.frame();
  EXPECT_EQ(f.kit.focused(), kButton);
}

}  // namespace

}  // namespace menu_keyboard_test
