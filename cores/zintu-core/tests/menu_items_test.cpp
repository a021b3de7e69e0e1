// Menu rows and the navigation pieces: row widths and looks, disabled rows, the pick of the next row, the
// no-modifier key rule, focusing a picked row, and the open-menu chain.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "menu/behavior_state.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/widget_helpers.hpp"

namespace menu_items_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Checks menu rows and the helpers that pick, focus and chain them, by running headless frames and
// reading back what was painted and what was stored in memory. Row tests go through menu_frame,
// which draws rows under this one menu id and returns the navigation record they filled in.
// Responses captured by reference carry ids and rects out of the frame into the assertions, so
// pointer tests draw once to learn a rect before aiming at it. The navigation tests feed such
// records, or hand-made ones, to the pick and chain helpers directly.
const WidgetId kMenu = hash_id_str("file-menu-popup");

MenuItem row(std::string label, bool enabled = true) {
  MenuItem item;
  item.label = std::move(label);
  item.enabled = enabled;
  return item;
}

// One frame with the rows inside the menu, its navigation record started for this pass as the menu's
// behaviour does; returns the record.
MenuNavState menu_frame(HeadlessKit& kit, const std::function<void(Ui&)>& rows, const Theme& theme = theme_dark()) {
  kit.frame([&](Ui& ui) {
    install_theme_and_refresh(theme, ui);
    ChildSpec spec;
    // The two pairs are corners, not position and size, so the region is 580 by 780.
    spec.max_rect = Rect{{20, 20}, {600, 800}};
    // Has to run before the next line, which moves the spec away.
    zintutest::begin_menu_pass(*ui.ctx, kMenu, spec);
    ui_child(ui, std::move(spec), [&](Ui& menu) { rows(menu); });
  });
  // Falls back to an empty record, so a frame that stored nothing shows up as a failed comparison
  // in the caller.
  return kit.ctx().memory.read_or(menu_nav_id(kMenu), MenuNavState{});
}

TEST(MenuRow, WidthIsLabelShortcutAnd64AtLeast200AndRecordedForTheMenu) {
  HeadlessKit kit;
  MenuItem open = row("Open capture");
  // Both ctrl and command are set, yet the row must print a single "Ctrl+O".
  open.shortcut = KeyboardShortcut{{.ctrl = true, .command = true}, Key::O};
  MenuItem wide = row("A menu row with a label that is plainly wider than two hundred pixels");
  std::vector<Response> r(2);
  float open_label = 0.0f;
  float open_keys = 0.0f;
  float wide_label = 0.0f;
  const MenuNavState s = menu_frame(kit, [&](Ui& menu) {
    r[0] = menu_item_add(menu, true, open);
    r[1] = menu_item_add(menu, true, wide);
    // Measured inside the frame because the layout needs its context. Labels are laid out at 13
    // and shortcuts at 12; the expected widths below hold only while the rows use the same fonts.
    open_label = layout_text_galley(*menu.ctx, open.label, {"proportional", 13.0f}, kPlaceholderColor)->width;
    open_keys = layout_text_galley(*menu.ctx, "Ctrl+O", {"proportional", 12.0f}, kPlaceholderColor)->width;
    wide_label = layout_text_galley(*menu.ctx, wide.label, {"proportional", 13.0f}, kPlaceholderColor)->width;
  });
  // Guards the next check: the exact 200 proves the floor only if the content needs less than
  // that.
  ASSERT_LT(open_label + open_keys + 64.0f, 200.0f);
  EXPECT_EQ(r[0].rect.width(), 200.0f);
  EXPECT_EQ(r[0].rect.height(), 28.0f);
  // The record keeps the widest need, here the second row's, and not the first row's smaller one.
  EXPECT_FLOAT_EQ(s.measured_width, wide_label + 64.0f);
  EXPECT_FLOAT_EQ(r[1].rect.width(), wide_label + 64.0f);
  // Rows are recorded in drawing order with their enabled flag, which is the list menu_nav_pick
  // walks.
  EXPECT_EQ(s.rows, (std::vector<MenuRowEntry>{{r[0].id, true}, {r[1].id, true}}));

  // The shortcut's text sits 9 px from the right edge; the label 30 px from the left, centred.
  const auto texts = kit.shapes_of<TextShape>();
  // Two labels and one shortcut, in painting order: first label, its shortcut, second label.
  // Asserted first because the lines below index into the list.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].layout->text, "Open capture");
  EXPECT_EQ(texts[0].pos.x, r[0].rect.min.x + 30.0f);
  EXPECT_FLOAT_EQ(texts[0].pos.y + texts[0].layout->height * 0.5f, r[0].rect.center().y);
  EXPECT_EQ(texts[1].layout->text, "Ctrl+O");
  EXPECT_FLOAT_EQ(texts[1].pos.x + texts[1].layout->width, r[0].rect.max.x - 9.0f);
  EXPECT_EQ(texts[1].fallback_color, theme_dark().text_muted);
  // A later row takes the width the menu used so far when that is wider.
  std::vector<Response> again(2);
  // The order is swapped, so the short row comes second. Alone it would be 200 wide, as above;
  // after the wide row it must match that one.
  menu_frame(kit, [&](Ui& menu) {
    again[0] = menu_item_add(menu, true, wide);
    again[1] = menu_item_add(menu, true, open);
  });
  EXPECT_EQ(again[1].rect.width(), again[0].rect.width());
}

// Covers both ways to disable a row: the item's own flag and the argument of menu_item_add. Either
// one is enough for the record to say false.
TEST(MenuRow, DisabledRowIsDrawnOnceDimmedAndNeverClickedOrFocused) {
  HeadlessKit kit;
  std::vector<Response> r(3);
  MenuNavState s;
  const auto draw = [&](Ui& menu) {
    r[0] = menu_item_show(row("Undo"), menu);
    r[1] = menu_item_show(row("Redo", false), menu);
    r[2] = menu_item_add(menu, false, row("Paste"));  // enabled itself, added as disabled
  };
  s = menu_frame(kit, draw);
  EXPECT_EQ(kit.shapes_of<TextShape>().size(), 3u) << "one label per row";
  const auto texts = kit.shapes_of<TextShape>();
  EXPECT_EQ(texts[0].fallback_color, theme_dark().text);
  // Halved muted text, then faded with the disabled region.
  EXPECT_LT(texts[1].fallback_color.a, 255);
  EXPECT_EQ(s.rows, (std::vector<MenuRowEntry>{{r[0].id, true}, {r[1].id, false}, {r[2].id, false}}));

  // Move, press and release each get a frame of their own. The responses are overwritten by each
  // draw, so the checks after them look at the release frame.
  kit.input().pointer_move(r[1].rect.center());
  menu_frame(kit, draw);
  kit.input().press();
  menu_frame(kit, draw);
  kit.input().release();
  menu_frame(kit, draw);
  EXPECT_FALSE(r[1].clicked);
  EXPECT_FALSE(r[1].hovered);
  // With the other two rows disabled, Tab has nowhere else to go and must come back to this row.
  focus_request(kit.ctx(), r[0].id);
  kit.input().key(Key::Tab);
  menu_frame(kit, draw);
  EXPECT_EQ(kit.focused(), r[0].id) << "the only focusable row keeps the focus";
}

TEST(MenuRow, LooksByToneAttentionCheckAndFocus) {
  struct Case {
    const char* name;
    MenuItem item;
    bool dark;
    Color expected_fg;
    std::size_t icon_shapes_min;  // 0: no icon painted
  };
  MenuItem danger = row("Delete");
  danger.tone = 1;
  MenuItem caution = row("Reset");
  caution.attention = true;
  MenuItem checked = row("Dark theme");
  checked.checked = true;
  // Set together with the check so that the end of the test can show which of the two wins.
  checked.icon = Icon::ArrowDown;
  MenuItem iconed = row("Find");
  iconed.icon = Icon::Magnifier;
  const Case cases[] = {
      {"danger", danger, true, theme_dark().danger, 0},
      {"caution dark", caution, true, Color{251, 146, 60, 255}, 0},
      {"caution light", caution, false, Color{194, 65, 12, 255}, 0},
      {"checked", checked, true, theme_dark().text, 1},
      {"icon", iconed, true, theme_dark().text, 1},
      {"plain", row("Plain"), true, theme_dark().text, 0},
  };
  // A fresh kit for each case keeps the shape list down to that one row.
  for (const Case& c : cases) {
    HeadlessKit kit;
    Response r;
    menu_frame(
        kit, [&](Ui& menu) { r = menu_item_show(c.item, menu); }, c.dark ? theme_dark() : theme_light());
    const auto texts = kit.shapes_of<TextShape>();
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0].fallback_color, c.expected_fg) << c.name;
    // The label starts at the same offset with or without an icon, so labels line up down the
    // menu.
    EXPECT_EQ(texts[0].pos.x, r.rect.min.x + 30.0f) << c.name;
    // Whatever is not the one label must be an icon or a highlight. The size assertion above keeps
    // this subtraction from wrapping below zero.
    const std::size_t other = kit.shapes().size() - 1;
    if (c.icon_shapes_min == 0) {
      EXPECT_EQ(other, 0u) << c.name << ": no icon, no highlight";
    } else {
      EXPECT_GE(other, c.icon_shapes_min) << c.name;
    }
  }
  // The check mark replaces the row's own icon: the same shapes as icon 131 alone.
  HeadlessKit a;
  HeadlessKit b;
  MenuItem mark = row("Dark theme");
  mark.icon = Icon::Check;
  menu_frame(a, [&](Ui& menu) { menu_item_show(checked, menu); });
  // This row has the check icon but not the checked flag. The two are compared by number of
  // shapes, not by their geometry.
  menu_frame(b, [&](Ui& menu) { menu_item_show(mark, menu); });
  EXPECT_EQ(a.shapes().size(), b.shapes().size());
}

TEST(MenuRow, HighlightEasesInUnlessMotionIsReduced) {
  for (const bool reduce : {false, true}) {
    for (const bool attention : {false, true}) {
      HeadlessKit kit;
      Theme theme = theme_dark();
      theme.reduce_motion = reduce;
      MenuItem item = row("Save");
      item.attention = attention;
      Response r;
      const auto draw = [&](Ui& menu) { r = menu_item_show(item, menu); };
      // The first frame only yields the rect to aim at, the second receives the pointer, and the
      // third is sampled as the start of the highlight.
      menu_frame(kit, draw, theme);
      kit.input().pointer_move(r.rect.center());
      menu_frame(kit, draw, theme);
      menu_frame(kit, draw, theme);  // hovered from now on
      const auto plates_now = kit.shapes_of<RectShape>();
      kit.advance(0.2);
      menu_frame(kit, draw, theme);
      const auto plates_later = kit.shapes_of<RectShape>();
      // Attention rows have a translucent amber plate of their own instead of the theme's accent.
      const Color full = attention ? color_from_straight(245, 158, 11, 34) : theme.accent_soft;
      ASSERT_EQ(plates_later.size(), 1u);
      EXPECT_EQ(plates_later[0].fill, full) << reduce << attention;
      // The plate is inset by 4 at the sides and 1 at top and bottom: a 200 by 28 row gets a 192
      // by 26 plate.
      EXPECT_EQ(plates_later[0].rect,
                (Rect{{r.rect.min.x + 4, r.rect.min.y + 1}, {r.rect.max.x - 4, r.rect.max.y - 1}}));
      EXPECT_EQ(plates_later[0].corner_radius, CornerRadius::same(6));
      if (reduce) {
        ASSERT_EQ(plates_now.size(), 1u);
        EXPECT_EQ(plates_now[0].fill, full) << "full strength at once";
      } else {
        // Accepts no plate or a weaker one, since the first step of the fade is not fixed here.
        EXPECT_TRUE(plates_now.empty() || plates_now[0].fill != full) << "still fading in";
      }
    }
  }
}

// Mode 0 picks the first enabled row, 1 the last, and 2 steps from the current one; backwards
// matters only for 2. The result 0 means no row. From row 1 forward, row 2 is disabled, so the
// pick is 3. A disabled current row counts as no position at all: from row 2 forward the pick is
// 1, not its neighbour 3, and backward it is 4, not 1.
TEST(MenuNavPick, FirstLastAndWrappingStepsOverEnabledRows) {
  const std::vector<MenuRowEntry> rows = {{1, true}, {2, false}, {3, true}, {4, true}};
  struct Case {
    WidgetId current;
    std::uint8_t mode;
    bool backwards;
    WidgetId expected;
  };
  const Case cases[] = {
      {0, 0, false, 1},  {3, 0, true, 1},  {0, 1, false, 4}, {1, 2, false, 3},  // the disabled row is skipped
      {4, 2, false, 1},                                      // ArrowDown on the last wraps to the first
      {1, 2, true, 4},                                       // ArrowUp on the first wraps to the last
      {3, 2, true, 1},   {0, 2, false, 1}, {0, 2, true, 4},  // nothing focused
      {2, 2, false, 1},  {2, 2, true, 4},                    // a disabled current row
      {99, 2, false, 1},                                     // a vanished row
      {1, 7, false, 0},                                      // an unknown mode
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu_nav_pick(rows, c.current, c.mode, c.backwards), c.expected)
        << c.current << " mode " << int(c.mode) << (c.backwards ? " back" : " forward");
  }
  const std::vector<MenuRowEntry> one = {{5, false}, {6, true}};
  // With a single enabled row, a step in either direction wraps round to that same row.
  EXPECT_EQ(menu_nav_pick(one, 6, 2, false), 6u);
  EXPECT_EQ(menu_nav_pick(one, 6, 2, true), 6u);
  const std::vector<MenuRowEntry> none = {{5, false}, {6, false}};
  for (std::uint8_t mode = 0; mode < 3; ++mode) EXPECT_EQ(menu_nav_pick(none, 5, mode, false), 0u);
  EXPECT_EQ(menu_nav_pick({}, 0, 0, false), 0u);
}

TEST(MenuKeys, OnlyAPressWithoutAnyModifierIsTakenAndThenHiddenFromLaterWidgets) {
  struct Case {
    Modifiers modifiers;
    bool taken;
  };
  const Case cases[] = {
      {{}, true},
      {{.shift = true}, false},
      {{.alt = true}, false},
      {{.ctrl = true, .command = true}, false},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    bool taken = false;
    bool seen_later = true;
    kit.input().key(Key::ArrowDown, c.modifiers);
    kit.frame([&](Ui& ui) {
      taken = menu_key_pressed(*ui.ctx, Key::ArrowDown);
      // Asks with the same modifiers the key was sent with, so it matches exactly when the first
      // call left the event in place.
      seen_later = consume_key_with(*ui.ctx, Key::ArrowDown, c.modifiers);
    });
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(seen_later, !c.taken);
  }
}

TEST(MenuKeys, APickedRowTakesTheFocusWithARepaint) {
  HeadlessKit kit;
  std::vector<Response> r(3);
  MenuNavState s;
  const auto draw = [&](Ui& menu) {
    for (std::size_t i = 0; i < 3; ++i) r[i] = menu_item_show(row("Row", i != 1), menu);
  };
  s = menu_frame(kit, draw);
  kit.input().key(Key::ArrowDown);
  kit.frame([&](Ui& ui) {
    if (menu_key_pressed(*ui.ctx, Key::ArrowDown)) {
      // Works from the record of the earlier frame, as no rows are drawn in this one. Nothing is
      // focused, so the current id is 0 and a forward step gives the first enabled row.
      const WidgetId picked = menu_nav_pick(s.rows, focused_id(*ui.ctx).value_or(0), 2, false);
      // 0 is the answer when no row is enabled and must not be passed on as a widget id.
      if (picked != 0) menu_focus_widget(*ui.ctx, picked);
    }
  });
  EXPECT_EQ(kit.focused(), r[0].id);
  EXPECT_TRUE(kit.repaint_requested());
}

TEST(MenuOpenChain, FollowsFreshSubmenusStopsAtARepeatAndRaisesEachLayer) {
  HeadlessKit kit;
  const WidgetId file = hash_id_str("file"), recent = hash_id_str("recent"), more = hash_id_str("more");
  std::vector<WidgetId> chain;
  std::vector<WidgetId> looped;
  std::vector<WidgetId> stale;
  kit.frame([&](Ui& ui) {
    KitContext& ctx = *ui.ctx;
    const std::uint64_t pass = pass_number(ctx);
    for (const WidgetId m : {file, recent, more}) menu_state_mark_visible(ctx.memory, m, pass);
    menu_state_set_open(ctx.memory, file, pass, recent);
    menu_state_set_open(ctx.memory, recent, pass, more);
    // Taken before the link back to the first menu is added, so this chain ends by itself at the
    // last submenu.
    chain = menu_open_chain(ctx, file);
    // A submenu that opens its parent again: the walk stops at the menu it has seen.
    menu_state_set_open(ctx.memory, more, pass, file);
    // Walks recent, more, file and would reach recent again; the repeat ends the walk and is not
    // listed twice.
    looped = menu_open_chain(ctx, recent);
    const LayerRegistry reg = ctx.memory.read_or(layer_registry_id(), LayerRegistry{});
    // A failed assertion returns from this lambda only, not from the test, so it stands last in
    // it.
    ASSERT_GE(reg.raised.size(), 3u);
  });
  EXPECT_EQ(chain, (std::vector<WidgetId>{file, recent, more}));
  EXPECT_EQ(looped, (std::vector<WidgetId>{recent, more, file}));
  // Two passes later without being shown again, the submenus count as closed.
  kit.idle_frame();
  kit.idle_frame();
  kit.frame([&](Ui& ui) { stale = menu_open_chain(*ui.ctx, file); });
  // The starting menu is listed even though it was not shown again either; freshness decides only
  // whether its submenus follow.
  EXPECT_EQ(stale, (std::vector<WidgetId>{file}));
  EXPECT_EQ(menu_open_chain(kit.ctx(), 0), std::vector<WidgetId>{});
}

TEST(MenuRow, PublishesItsLabelAndCheckedFlag) {
  HeadlessKit kit;
  // Switched on before the frame, so that the row's node is there to be looked up afterwards.
  kit.set_accessibility(true);
  MenuItem checked = row("Show hex");
  checked.checked = true;
  Response r;
  menu_frame(kit, [&](Ui& menu) { r = menu_item_show(checked, menu); });
  const A11yNode* node = kit.node(r.id);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->info);
  EXPECT_EQ(node->info->label, "Show hex");
  // The check mark reaches accessibility as the selected state.
  EXPECT_EQ(node->info->selected, true);
}

}  // namespace

}  // namespace menu_items_test
