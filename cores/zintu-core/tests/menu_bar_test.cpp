// The menu bar and its menu buttons on a test bar of five menus: opening and closing by pointer and keys, the
// hover switch (at once with one measuring pass, deferred, undone), Left and Right across the bar, the focus
// ring, nested menus, and keys that chose a row staying away from later widgets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menu/behavior_bar.hpp"
#include "menu/behavior_keyboard.hpp"
#include "menu/behavior_menu.hpp"
#include "menu/behavior_state.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/keys.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/style.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace menu_bar_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Drives a real menu bar frame by frame through a headless kit and checks which menu is open, what
// has the focus and which keys are left over. The fixture redraws the bar in every pass and keeps
// the responses of the last one; tests aim the pointer at those rectangles and look up popups by
// those ids. Input is queued first and takes effect when the next frame runs. Opening, closing and
// moving the focus can take a further frame, so many tests run one or two before they check.
const WidgetId kBar = hash_id_str("test-menu-bar");

struct Menu {
  std::string title;
  bool enabled = true;
  std::vector<MenuItem> rows;
  int nested_at = -1;  // a nested menu button drawn before this row
};

MenuItem row(std::string label, bool enabled = true) {
  MenuItem item;
  item.label = std::move(label);
  item.enabled = enabled;
  return item;
}

// A bar of five menus of four rows each (File's second row disabled); what the last pass drew.
struct BarFixture {
  HeadlessKit kit;
  std::vector<Menu> menus;
  std::vector<MenuButtonResult> buttons;
  std::vector<std::vector<Response>> rows;  // per menu, in the last pass it was shown
  std::vector<Response> nested_rows;
  MenuButtonResult nested;
  // Menu index and row index of the last row clicked. It is never cleared, so a test that chooses
  // twice has to reset it.
  std::optional<std::pair<int, int>> chosen;
  // Set for a single frame by key(); stands for a widget drawn after the bar that would like the
  // same key.
  std::optional<Key> later_key;
  // True when the bar left the key unconsumed. It keeps its value through frames that have no
  // later key, so it can still be checked after them.
  bool later_saw_key = false;

  BarFixture() {
    for (const char* title : {"File", "Edit", "Capture", "View", "Help"}) {
      Menu m;
      m.title = title;
      for (int i = 0; i < 4; ++i) m.rows.push_back(row(std::string(title) + " row " + std::to_string(i)));
      menus.push_back(m);
    }
    menus[0].rows[1].enabled = false;
    // Draws once so that the buttons already have ids and rectangles when a test first clicks or
    // focuses one.
    frame();
  }

  void body(Ui& menu, const MenuArgs& args, std::size_t m) {
    // Starts the menu's used area at the width remembered for this menu id, with no height, so the
    // popup is at least that wide before its rows are laid out.
    menu.used = Rect{menu.cursor, {menu.cursor.x + menu_nav_width(*menu.ctx, args.menu_id), menu.cursor.y}};
    menu.has_used = true;
    menu_keyboard_show(menu, args, [&](Ui& content) {
      // Cleared inside the callback because the body can run in more than one pass per frame;
      // otherwise the rows of a discarded pass would remain in the list.
      rows[m].clear();
      for (std::size_t i = 0; i < menus[m].rows.size(); ++i) {
        if (static_cast<int>(i) == menus[m].nested_at) {
          nested = menu_button_show(content, "More", [&](Ui& sub, const MenuArgs& sub_args) {
            sub.used = Rect{sub.cursor, {sub.cursor.x + menu_nav_width(*sub.ctx, sub_args.menu_id), sub.cursor.y}};
            sub.has_used = true;
            menu_keyboard_show(sub, sub_args, [&](Ui& c) {
              nested_rows.clear();
              for (const char* l : {"Deeper one", "Deeper two"}) nested_rows.push_back(menu_item_show(row(l), c));
            });
          });
        }
        const MenuItem& item = menus[m].rows[i];
        const Response r = menu_item_add(content, item.enabled, item);
        rows[m].push_back(r);
        if (r.clicked) {
          chosen = {static_cast<int>(m), static_cast<int>(i)};
          // Closing is left to the row's owner: the row only reports the click.
          menu_close_enclosing(content);
        }
      }
    });
  }

  void draw(Ui& ui) {
    // Reset in each pass so no result from an earlier pass survives. The row lists are only
    // resized, so they keep the rows of a menu that is no longer shown.
    buttons.assign(menus.size(), MenuButtonResult{});
    rows.resize(menus.size());
    menu_bar_show(ui, kBar, [](KitStyle& s) { s.spacing.interact_size.y = 26.0f; }, [&](Ui& bar) {
      for (std::size_t m = 0; m < menus.size(); ++m) {
        disabled_scope(bar, !menus[m].enabled, [&](Ui& b) {
          buttons[m] = menu_button_show(b, menus[m].title, [&](Ui& menu, const MenuArgs& args) { body(menu, args, m); });
        });
      }
    });
    // Runs after the bar on purpose: a key the bar has consumed is gone by now, and an unconsumed
    // one is found here.
    if (later_key) later_saw_key = consume_key_with(*ui.ctx, *later_key, Modifiers{});
  }

  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  void key(Key k) {
    later_key = k;
    kit.input().key(k);
    frame();
    later_key.reset();
  }
  void move_to(Vec2 p) {
    kit.input().pointer_move(p);
    frame();
  }
  void click(Vec2 p) {
    kit.click(p, [&](Ui& ui) { draw(ui); });
  }
  Vec2 centre(std::size_t m) const { return buttons[m].button.rect.center(); }
  WidgetId button(std::size_t m) const { return buttons[m].button.id; }
  // Popup ids derive from button ids, so this needs a frame in which button m was drawn.
  bool open(std::size_t m) const { return menu_popup_is_open(kit_ctx(), menu_popup_id(button(m))); }
  // The kit hands out its context through a non-const method; the cast lets the const queries here
  // read it.
  const KitContext& kit_ctx() const { return const_cast<HeadlessKit&>(kit).ctx(); }
  int open_count() const {
    int n = 0;
    for (std::size_t m = 0; m < menus.size(); ++m) n += open(m) ? 1 : 0;
    return n;
  }
  std::vector<std::string> reasons() const {
    return {kit.discard_reasons().begin(), kit.discard_reasons().end()};
  }
  // The popup window of menu m as the toolkit keeps it.
  const ImGuiWindow* popup_window(std::size_t m) const {
    // The stack holds the toolkit's 32-bit ids, so the 64-bit popup id is folded before comparing.
    // The result is null when the menu is closed, and also while it is open but has no window yet.
    const ImGuiContext* g = kit_ctx().imgui;
    for (int i = 0; i < g->OpenPopupStack.Size; ++i)
      if (g->OpenPopupStack[i].PopupId == to_imgui_id(menu_popup_id(button(m)))) return g->OpenPopupStack[i].Window;
    return nullptr;
  }
};

TEST(MenuBar, AClickOpensAMenuWithNoRowFocusedAndASecondClickClosesItWithoutAFocusRing) {
  BarFixture f;
  EXPECT_EQ(f.open_count(), 0);
  f.click(f.centre(0));
  EXPECT_TRUE(f.open(0));
  f.frame();
  EXPECT_TRUE(f.buttons[0].menu_shown);
  EXPECT_EQ(f.rows[0].size(), 4u);
  // Opening by pointer may leave the focus on the button but must not move it to a row; that is
  // for keyboard opening.
  EXPECT_TRUE(!f.kit.focused() || *f.kit.focused() == f.button(0));

  f.click(f.centre(0));
  f.frame();
  EXPECT_EQ(f.open_count(), 0);
  EXPECT_NE(f.kit.focused(), f.button(0));
}

// Opens menu m with a click and lets it settle.
void open_by_click(BarFixture& f, std::size_t m) {
  f.click(f.centre(m));
  f.frame();
  // A failed assertion returns from this helper alone, and the calling test carries on.
  ASSERT_TRUE(f.open(m));
}

TEST(MenuBar, MovingThePointerOntoAnotherButtonSwitchesMenusInTheSameFrameAtTheirFinalSize) {
  BarFixture f;
  open_by_click(f, 0);
  f.move_to(f.centre(1));
  // The first pass measures the newly opened menu and is discarded; the second draws it at its
  // final size within the same frame.
  EXPECT_EQ(f.kit.passes_run(), 2u);
  EXPECT_EQ(f.reasons(), std::vector<std::string>{std::string(kHoverSwitchReason)});
  EXPECT_TRUE(f.open(1));
  EXPECT_FALSE(f.open(0));
  EXPECT_TRUE(f.buttons[1].menu_shown);
  EXPECT_EQ(f.kit.focused(), f.button(1));
  const ImGuiWindow* shown = f.popup_window(1);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->HiddenFramesCannotSkipItems, 0);  // drawn in the pass that was rendered
  const ImVec2 size = shown->Size;
  for (const Response& r : f.rows[1]) EXPECT_EQ(r.rect.width(), kMenuMinWidth);
  f.frame();
  f.frame();
  // Two quiet frames show that the size was final: no more passes are requested and the window
  // does not change.
  EXPECT_TRUE(f.kit.discard_reasons().empty());
  EXPECT_EQ(f.popup_window(1)->Size.x, size.x);
  EXPECT_EQ(f.popup_window(1)->Size.y, size.y);
}

TEST(MenuBar, NoHoverSwitchWithoutAnOpenMenuOrWhenTheFrameAlsoCarriesAKeyOrAClick) {
  struct Case {
    const char* name;
    bool menu_open;
    int extra;  // 0 pointer motion alone, 1 with a key press, 2 with a press and release elsewhere
    bool switches;
  };
  const Case cases[] = {
      {"nothing open", false, 0, false},
      {"motion alone", true, 0, true},
      {"motion and a key", true, 1, false},
      {"motion and a click", true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BarFixture f;
    if (c.menu_open) open_by_click(f, 0);
    // Motion and any extra input are queued together, so one frame receives both.
    f.kit.input().pointer_move(f.centre(1));
    if (c.extra == 1) f.kit.input().key(Key::K);
    if (c.extra == 2) f.kit.input().press().release();
    f.frame();
    EXPECT_EQ(f.open(1), c.switches);
    // With a key in the same frame the first menu stays open. With a click, neither menu is open
    // afterwards: the press closes the first and the switch to the second is not made.
    EXPECT_EQ(f.open(0), c.menu_open && !c.switches && c.extra != 2);
  }
}

TEST(MenuBar, WithNoFurtherPassAllowedTheSwitchIsMadeAtTheEndOfTheBarPass) {
  BarFixture f;
  open_by_click(f, 0);
  // With a single pass there is no chance to discard and redraw, so the menu opens in this frame
  // and its content is checked in the next.
  f.kit.ctx().pass.max_passes = 1;
  f.move_to(f.centre(1));
  EXPECT_EQ(f.kit.passes_run(), 1u);
  EXPECT_TRUE(f.kit.discard_reasons().empty());
  EXPECT_TRUE(f.open(1));
  EXPECT_FALSE(f.open(0));
  EXPECT_EQ(f.kit.focused(), f.button(1));
  f.frame();
  EXPECT_TRUE(f.buttons[1].menu_shown);
}

TEST(MenuBar, ASwitchOntoAButtonDisabledInThatPassIsUndone) {
  BarFixture f;
  open_by_click(f, 0);
  // The button was enabled in the previous frame and becomes disabled in the very pass that
  // handles the pointer motion.
  f.menus[1].enabled = false;
  f.move_to(f.centre(1));
  EXPECT_EQ(f.reasons(), std::vector<std::string>{std::string(kHoverUndoneReason)});
  EXPECT_TRUE(f.open(0));
  EXPECT_FALSE(f.open(1));
  // The pointer still rests on the disabled button, and a further frame must not try the switch
  // again.
  f.frame();
  EXPECT_TRUE(f.open(0));
  EXPECT_TRUE(f.buttons[0].menu_shown);
}

// Searches the recorded rectangles for an outline in the strong accent colour that lies within
// button m. The transparent fill is required so that a filled button background with a border is
// not taken for the ring.
bool focus_ring_on(const BarFixture& f, std::size_t m) {
  const Color ring = theme_for_context(f.kit_ctx()).accent_strong;
  const Rect b = f.buttons[m].button.rect;
  for (const RectShape& s : f.kit.shapes_of<RectShape>()) {
    if (s.stroke.width > 0.0f && s.stroke.color == ring && s.rect.min.x >= b.min.x && s.rect.max.x <= b.max.x &&
        s.rect.min.y >= b.min.y && s.rect.max.y <= b.max.y && s.fill == kTransparent)
      return true;
  }
  return false;
}

TEST(MenuBar, KeyboardOpensAMenuStepsAcrossTheBarAndEscapeLeavesTheFocusRingOnTheButton) {
  BarFixture f;
  focus_request(f.kit.ctx(), f.button(0));
  f.frame();
  EXPECT_TRUE(focus_ring_on(f, 0));
  f.key(Key::ArrowDown);
  EXPECT_FALSE(f.later_saw_key);
  f.frame();
  ASSERT_TRUE(f.open(0));
  // Opening by key moves the focus to a row, but only once the menu has been drawn, hence the
  // frame before this check.
  EXPECT_EQ(f.kit.focused(), f.rows[0][0].id);

  f.key(Key::ArrowRight);
  EXPECT_FALSE(f.later_saw_key);
  // One frame for the new menu to appear and one more for the focus to reach its first row.
  f.frame();
  f.frame();
  EXPECT_FALSE(f.open(0));
  ASSERT_TRUE(f.open(1));
  EXPECT_EQ(f.kit.focused(), f.rows[1][0].id);

  f.key(Key::Escape);
  EXPECT_FALSE(f.later_saw_key);
  f.frame();
  EXPECT_EQ(f.open_count(), 0);
  // Escape gives the focus back to the button of the menu that was open last, not to the one where
  // the walk began.
  EXPECT_EQ(f.kit.focused(), f.button(1));
  EXPECT_TRUE(focus_ring_on(f, 1));
  f.move_to(f.centre(1));  // the pointer over the button hides the ring
  EXPECT_FALSE(focus_ring_on(f, 1));
}

TEST(MenuBar, OpeningKeysOnAFocusedButtonPickTheFirstOrLastEnabledRow) {
  struct Case {
    Key key;
    std::size_t row;
  };
  // ArrowUp picks the last row, index 3; the other keys pick the first. The disabled row 1 lies
  // between them and is not a candidate.
  for (const Case c : {Case{Key::ArrowDown, 0}, Case{Key::ArrowUp, 3}, Case{Key::Enter, 0}, Case{Key::Space, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.key));
    BarFixture f;
    focus_request(f.kit.ctx(), f.button(0));
    f.frame();
    f.key(c.key);
    EXPECT_FALSE(f.later_saw_key);
    f.frame();
    ASSERT_TRUE(f.open(0));
    EXPECT_EQ(f.kit.focused(), f.rows[0][c.row].id);
  }
}

TEST(MenuBar, LeftAndRightOnTheBarWrapAndAnOpenMenuMovesAlong) {
  struct Case {
    std::size_t from;
    Key key;
    std::size_t to;
    bool with_menu_open;
  };
  // The bar is a ring of five: right from 4 leads to 0 and left from 0 leads to 4.
  const Case cases[] = {{4, Key::ArrowRight, 0, false}, {0, Key::ArrowLeft, 4, false}, {4, Key::ArrowRight, 0, true},
                        {2, Key::ArrowLeft, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << static_cast<int>(c.key) << " open " << c.with_menu_open);
    BarFixture f;
    focus_request(f.kit.ctx(), f.button(c.from));
    f.frame();
    if (c.with_menu_open) {
      f.key(Key::ArrowDown);
      f.frame();
      ASSERT_TRUE(f.open(c.from));
    }
    f.key(c.key);
    EXPECT_FALSE(f.later_saw_key);
    f.frame();
    f.frame();
    EXPECT_EQ(f.open(c.to), c.with_menu_open);
    EXPECT_FALSE(f.open(c.from));
    // With a menu open the focus lands in the new menu's first row; with none open it stays on the
    // bar, on the next button.
    EXPECT_EQ(f.kit.focused(), c.with_menu_open ? f.rows[c.to][0].id : f.button(c.to));
  }
}

TEST(MenuBar, TheEnterOrSpaceThatChoseARowNeverReachesALaterWidget) {
  for (const Key k : {Key::Enter, Key::Space}) {
    BarFixture f;
    focus_request(f.kit.ctx(), f.button(2));
    f.frame();
    f.key(Key::ArrowDown);
    f.frame();
    ASSERT_EQ(f.kit.focused(), f.rows[2][0].id);
    f.key(k);
    // The row reports its click in the frame of the key press, the same frame in which the later
    // widget asks for that key.
    ASSERT_TRUE(f.chosen);
    EXPECT_EQ(*f.chosen, std::make_pair(2, 0));
    EXPECT_FALSE(f.later_saw_key);
    f.frame();
    EXPECT_EQ(f.open_count(), 0);
  }
}

TEST(MenuBar, ANewlyOpenedWideMenuIsAlignedInItsFirstFrameAndAWidenedLabelReLaysOutTheMenu) {
  BarFixture f;
  f.menus[2].rows[1].label = "A row label far wider than the narrowest menu allows";
  f.click(f.centre(2));
  // Rows wider than the remembered width cause a second pass, so the first visible frame already
  // has them aligned.
  EXPECT_EQ(f.reasons(), std::vector<std::string>{"align menu row widths"});
  const float wide = menu_nav_width(f.kit.ctx(), f.buttons[2].args.menu_id);
  EXPECT_GT(wide, kMenuMinWidth);
  for (const Response& r : f.rows[2]) EXPECT_FLOAT_EQ(r.rect.width(), wide);

  f.menus[2].rows[3].label = "A row label far wider than the narrowest menu allows, and wider still";
  f.frame();
  f.frame();
  const float wider = menu_nav_width(f.kit.ctx(), f.buttons[2].args.menu_id);
  // The remembered width has to grow by a real amount, more than half a pixel, so that a rounding
  // difference cannot pass for a new layout.
  EXPECT_GT(wider, wide + 0.5f);
  for (const Response& r : f.rows[2]) EXPECT_FLOAT_EQ(r.rect.width(), wider);
}

TEST(MenuBar, ANestedMenuOpensWithRightAndClosesWithLeftBackToItsRow) {
  BarFixture f;
  // The nested button is drawn before row 2, so the order is row 0, disabled row 1, nested button,
  // row 2, row 3.
  f.menus[0].nested_at = 2;
  focus_request(f.kit.ctx(), f.button(0));
  f.frame();
  f.key(Key::ArrowDown);
  f.frame();
  f.key(Key::ArrowDown);  // past the disabled row onto the nested button
  f.frame();
  ASSERT_EQ(f.kit.focused(), f.nested.button.id);
  // Counts closed paths of three points, the arrow that marks a nested menu. One means that
  // ordinary rows do not draw it.
  const std::size_t triangles = [&] {
    std::size_t n = 0;
    for (const PathShape& p : f.kit.shapes_of<PathShape>()) n += p.closed && p.points.size() == 3 ? 1 : 0;
    return n;
  }();
  EXPECT_EQ(triangles, 1u);

  f.key(Key::ArrowRight);
  EXPECT_FALSE(f.later_saw_key);
  f.frame();
  f.frame();
  EXPECT_TRUE(f.nested.menu_shown);
  // Right opens the nested menu here instead of stepping to the next menu on the bar, so the outer
  // menu stays open.
  EXPECT_TRUE(f.open(0));
  EXPECT_EQ(f.kit.focused(), f.nested_rows[0].id);
  f.key(Key::ArrowDown);
  f.frame();
  EXPECT_EQ(f.kit.focused(), f.nested_rows[1].id);

  f.key(Key::ArrowLeft);
  EXPECT_FALSE(f.later_saw_key);
  f.frame();
  f.frame();
  EXPECT_FALSE(f.nested.menu_shown);
  // Left closes one level only; the outer menu remains, with the focus on the row that led into
  // the nested one.
  EXPECT_TRUE(f.open(0));
  EXPECT_EQ(f.kit.focused(), f.nested.button.id);
}

TEST(MenuBar, ABarWithNoMenusAndAMenuWhoseRowsVanishTakeInputWithoutFailing) {
  BarFixture f;
  open_by_click(f, 1);
  // The rows vanish while their menu is open, so the navigation keys below have nothing to move to
  // and must leave the menu open.
  f.menus[1].rows.clear();
  f.frame();
  f.key(Key::ArrowDown);
  f.key(Key::End);
  EXPECT_TRUE(f.open(1));
  // From the next frame on the button list is empty too, so the helpers that take a menu index may
  // not be called any more.
  f.menus.clear();
  f.frame();
  f.move_to({40, 10});
  f.key(Key::ArrowRight);
  f.frame();
  // With no buttons to step between, the bar leaves the arrow key for later widgets.
  EXPECT_TRUE(f.later_saw_key);
}

TEST(MenuBar, ANestedMenuFollowsThePointerOntoItsRowAndAwayToAnotherRow) {
  BarFixture f;
  f.menus[0].nested_at = 2;
  open_by_click(f, 0);
  const Vec2 nested_row = f.nested.button.rect.center();
  // The pointer first stops 30 above the nested button, inside the menu, so that reaching the
  // button is a motion from another row.
  f.move_to({nested_row.x, nested_row.y - 30.0f});
  f.move_to(nested_row);
  f.frame();
  f.frame();
  EXPECT_TRUE(f.nested.menu_shown);
  EXPECT_TRUE(f.open(0));

  // Row 3 belongs to the outer menu, so hovering it closes the nested menu but not the one it is
  // in.
  f.move_to(f.rows[0][3].rect.center());
  f.frame();
  f.frame();
  EXPECT_FALSE(f.nested.menu_shown);
  EXPECT_TRUE(f.open(0));
}

// A popup measures itself in a frame it does not draw; the rows of that frame take no pointer, so they are
// marked as not shown (the rectangle log leaves them out), and a click made in one frame (moved, pressed and
// released between two frames, as on a loaded machine) on a row that is shown chooses it.
TEST(MenuBar, RowsOfAPopupStillMeasuringItselfAreNotShownAndAOneFrameClickOnAShownRowChoosesIt) {
  BarFixture f;
  // Finds a widget in the frame's allocation log. An empty result means that it was not allocated,
  // which is different from allocated but not shown.
  const auto shown_of = [&](WidgetId id) -> std::optional<bool> {
    for (const Allocation& a : f.kit.ctx().allocations)
      if (a.id == id) return a.shown;
    return std::nullopt;
  };
  // Move, press and release are queued before a single frame, so the button must open its menu
  // without having seen the pointer earlier.
  f.kit.input().pointer_move(f.centre(0)).press().release();
  bool saw_measuring = false;
  for (int i = 0; i < 4; ++i) {
    f.frame();
    const ImGuiWindow* popup = f.popup_window(0);
    // Frames before the popup has a window or rows have nothing to compare.
    if (popup == nullptr || f.rows[0].empty()) continue;
    for (const Response& r : f.rows[0]) EXPECT_EQ(shown_of(r.id), !popup->Hidden) << "frame " << i;
    saw_measuring = saw_measuring || popup->Hidden;
  }
  EXPECT_TRUE(saw_measuring) << "the popup never had a measuring frame, so the case shows nothing";
  ASSERT_EQ(f.rows[0].size(), 4u);
  // The click below is only meaningful on a row that is shown, so the test stops here otherwise.
  ASSERT_EQ(shown_of(f.rows[0][2].id), std::optional<bool>(true));
  f.kit.input().pointer_move(f.rows[0][2].rect.center()).press().release();
  f.frame();
  f.frame();
  EXPECT_EQ(f.chosen, (std::optional<std::pair<int, int>>{{0, 2}}));
}

}  // namespace

}  // namespace menu_bar_test
