// The modal dialog: its size on any screen, the scrim click rule, Escape with popups and stacked dialogs, the
// header's width and close button, measuring before the first showing, the fade-in, the footer's measured
// height, the scrim's look, and Tab kept inside the dialog.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "components/button.hpp"
#include "components/label.hpp"
#include "components/layer_area.hpp"
#include "components/modal.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/input.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace modal_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;


// Reduced motion makes a new dialog appear at full opacity in its first frame, so tests that
// compare fills or wait for repaint requests to stop don't have to sit out the fade.
Theme calm(Theme t) {
  t.reduce_motion = true;
  return t;
}

// The id is a hash of the given text, so two dialogs drawn in one test need different texts. No
// height limit is set here, which leaves the usable screen height as the limit.
ModalOptions options(std::string_view id, float width = 460.0f) {
  ModalOptions o;
  o.id = hash_id_str(id);
  o.title = "Keyboard Shortcuts";
  o.close_label = "Close";
  o.width = width;
  return o;
}

Button labelled(std::string_view text) {
  Button b;
  b.label = text;
  return b;
}

// One dialog over a screen with a button behind it; `open` is the caller's state the dialog's closed result
// clears.
struct ModalScreen {
  HeadlessKit kit;
  ModalOptions o = options("pcap-tindral-shortcuts");
  // Cleared by draw() in the same pass that reports `closed`, so the following frame no longer
  // draws the dialog.
  bool open = true;
  bool with_footer = false;
  float footer_height = 30.0f;
  int body_lines = 3;
  ModalResponse last;
  Response behind;
  // Emptied at the start of each draw(). A frame may run its drawing twice, as the measuring test
  // shows, and without the clearing the indices 0 and 1 would point at responses of the discarded
  // pass.
  std::vector<Response> inside;

  explicit ModalScreen(Theme theme = calm(theme_dark())) { install_theme(theme, kit.ctx()); }

  void draw(Ui& ui) {
    behind = button_show(ui, labelled("Behind"));
    inside.clear();
    // Returning here leaves `last` untouched, so after a close it still holds the closing frame's
    // result and `last.closed` stays true.
    if (!open) return;
    const auto body = [&](Ui& b) {
      for (int i = 0; i < body_lines; ++i) label(b, "A line of the body");
      inside.push_back(button_show(b, labelled("First")));
      inside.push_back(button_show(b, labelled("Second")));
    };
    const auto footer = [&](Ui& f) { allocate(f, {40, footer_height}, Sense::hover()); };
    last = with_footer ? modal_show(ui, o, body, footer) : modal_show(ui, o, body);
    if (last.closed) open = false;
  }
  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  // Three frames let sizes measured in one frame take effect in the next; the tests treat the
  // dialog's rect as final afterwards.
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
};

// Checked in two ways: the size functions are called directly for each case, then real dialogs are
// drawn for the first three. For the 174 wide screen the usable room runs from 12 to 162, so the
// wanted 460 is cut to 150 and the content gets 150 - 36 = 114.
TEST(Modal, WidthAndHeightStayWithinTheUsableScreen) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string what;
    Vec2 display;
    float width;
    std::optional<float> max_height;
    Rect want_usable;
    // In order: the window's width, its height limit and the content width, which is the window's
    // width less 36.
    ModalSize want;
  };
  // The floors of 180 and 120 hold only while the screen has that room: on the 10 × 10 screen the
  // window is 32 × 32. The content width has its own floor of 40, so 32 - 36 = -4 becomes 40,
  // which is wider than the window.
  const std::vector<Case> cases = {
      {"a wide screen keeps 460", {1360, 860}, 460, std::nullopt, {{12, 8}, {1348, 852}}, {460, 844, 424}},
      {"a usable width of 150 gives 150", {174, 600}, 460, 300.0f, {{12, 8}, {162, 592}}, {150, 300, 114}},
      {"100 is raised to 180", {1360, 860}, 100, 50.0f, {{12, 8}, {1348, 852}}, {180, 120, 144}},
      {"NaN counts as the usable room", {400, 300}, kNaN, kNaN, {{12, 8}, {388, 292}}, {376, 284, 340}},
      {"infinite counts as the usable room", {400, 300}, kInf, kInf, {{12, 8}, {388, 292}}, {376, 284, 340}},
      {"zero and negative give the floors", {400, 300}, 0, -5.0f, {{12, 8}, {388, 292}}, {180, 120, 144}},
      {"a 10 × 10 screen still gives 32 × 32", {10, 10}, 460, std::nullopt, {{1, 1}, {33, 33}}, {32, 32, 40}},
      {"a NaN screen counts no margin", {kNaN, 0}, 460, std::nullopt, {{0, 0}, {32, 32}}, {32, 32, 40}},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    // No frame runs on this kit: both functions work from the context's display size alone.
    kit.ctx().display_size = c.display;
    ModalOptions o = options("m", c.width);
    o.max_height = c.max_height;
    EXPECT_EQ(modal_screen_margins(kit.ctx()), c.want_usable) << c.what;
    EXPECT_EQ(modal_size(kit.ctx(), o), c.want) << c.what;
  }
  // Only the width is passed on to the drawn dialogs, so the height limits of these cases play no
  // part here.
  for (const Case& c : {cases[0], cases[1], cases[2]}) {
    ModalScreen s;
    s.kit.ctx().display_size = c.display;
    s.o.width = c.width;
    s.settle();
    EXPECT_FLOAT_EQ(s.last.rect.width(), c.want.width) << c.what << ": the window is W wide";
  }
}

TEST(Modal, TheBodyGetsTheContentWidthAndATallBodyScrollsWithinTheHeightLimit) {
  ModalScreen s;
  s.o.width = 100;
  s.body_lines = 200;
  float content = 0.0f;
  // The content width is captured in the dialog's very first frame, so it has to be right before
  // anything has been measured. The wanted 100 is raised to 180, and 180 - 36 = 144 reaches the
  // body.
  s.kit.frame([&](Ui& ui) {
    s.last = modal_show(ui, s.o, [&](Ui& b) {
      content = available_size(b).x;
      for (int i = 0; i < 200; ++i) label(b, "line");
    });
  });
  EXPECT_FLOAT_EQ(content, 144) << "W 180 - 36";
  for (int i = 0; i < 3; ++i) {
    s.kit.frame([&](Ui& ui) {
      s.last = modal_show(ui, s.o, [&](Ui& b) {
        for (int j = 0; j < 200; ++j) label(b, "line");
      });
    });
  }
  const Rect usable = modal_screen_margins(s.kit.ctx());
  // The usable height is 852 - 8 = 844, so the settled height must lie above 804 and at most at
  // 844.5. The lower bound catches a body that starts scrolling while there is still room to grow.
  EXPECT_LE(s.last.rect.height(), usable.height() + 0.5f) << "the body scrolls";
  EXPECT_GT(s.last.rect.height(), usable.height() - 40);
  EXPECT_NEAR(s.last.rect.center().y, 430, 0.5) << "centred";
  EXPECT_FALSE(s.kit.repaint_requested()) << "settled";
}

// The scrim click rule, as scripted pointer histories. Press and release go in separate frames where they are
// two events (a release in its press's frame reaches ImGui one frame later).
TEST(ModalScrim, AClickClosesOnlyWhenItStartsAndEndsOnTheScrim) {
  // Each step is one frame. Its inputs are queued in the order move, press, release, leave, and an
  // empty `move` keeps the pointer where the previous step left it.
  struct Step {
    std::optional<Vec2> move;
    bool press = false;
    bool release = false;
    bool leave = false;
  };
  struct Case {
    std::string what;
    std::vector<Step> steps;
    bool closed;
  };
  // A 460 wide dialog centred at x = 680 covers 450 to 910, so x = 100 is on the scrim, while
  // (680, 430) is the middle of the dialog.
  const Vec2 scrim{100, 100};
  const Vec2 dialog{680, 430};
  const std::vector<Case> cases = {
      {"press and release on the scrim", {{scrim}, {{}, true}, {{}, false, true}}, true},
      {"press on the dialog, release on the scrim", {{dialog}, {{}, true}, {scrim}, {{}, false, true}}, false},
      {"press on the scrim, release on the dialog", {{scrim}, {{}, true}, {dialog}, {{}, false, true}}, false},
      // Without a position the rule trusts the backdrop's own click (a synthetic one has no position either).
      {"pressed on the scrim, released with the pointer gone",
       {{scrim}, {{}, true}, {{}, false, false, true}, {{}, false, true}}, true},
      {"pressed on the dialog, released with the pointer gone",
       {{dialog}, {{}, true}, {{}, false, false, true}, {{}, false, true}}, false},
      {"a press and release on the dialog", {{dialog}, {{}, true}, {{}, false, true}}, false},
  };
  for (const Case& c : cases) {
    ModalScreen s;
    // The dialog has to be past its first frame before the steps begin, because a press in that
    // frame does not arm the scrim.
    s.settle();
    bool closed = false;
    for (const Step& step : c.steps) {
      if (step.move) s.kit.input().pointer_move(*step.move);
      if (step.press) s.kit.input().press();
      if (step.release) s.kit.input().release();
      if (step.leave) s.kit.input().pointer_left();
      s.frame();
      // Collected over all the steps, so a dialog that closes too early, on the press for example,
      // is noticed as well.
      closed = closed || s.last.closed;
    }
    EXPECT_EQ(closed, c.closed) << c.what;
    EXPECT_FALSE(s.behind.clicked) << c.what << ": nothing behind the dialog gets the pointer";
  }
}

// Arming needs a press on the scrim itself, in a frame after the dialog's first. The first block
// opens the dialog in the very frame of the press, as when a click elsewhere opens it; the second
// puts another layer between the pointer and the scrim.
TEST(ModalScrim, TheFirstFrameIgnoresAClickAndAnotherLayerAboveDoesNotArm) {
  {
    ModalScreen s;
    s.open = false;
    s.frame();
    // The pointer is moved into place before the dialog exists, so the opening frame receives the
    // press and no movement.
    s.kit.input().pointer_move({100, 100});
    s.frame();
    s.open = true;
    s.kit.input().press();
    s.frame();  // the dialog's first frame
    EXPECT_FALSE(s.last.closed);
    s.kit.input().release();
    s.frame();
    EXPECT_FALSE(s.last.closed) << "the press of the first frame did not arm";
    EXPECT_TRUE(s.open);
  }
  {
    // A tooltip-like layer under the pointer over the scrim.
    ModalScreen s;
    const auto draw = [&](Ui& ui) {
      s.draw(ui);
      LayerSettings tip;
      tip.id = hash_id_str("tooltip");
      tip.order = LayerOrder::Tooltip;
      tip.pos = {80, 80};
      // The 60 × 40 area placed at (80, 80) reaches over (100, 100), the point that is pressed
      // below and that would otherwise belong to the scrim.
      layer_area_show(ui, tip, [&](Ui& t) { allocate(t, {60, 40}, Sense::hover()); });
    };
    for (int i = 0; i < 3; ++i) s.kit.frame(draw);
    s.kit.input().pointer_move({100, 100});
    s.kit.frame(draw);
    s.kit.input().press();
    s.kit.frame(draw);
    s.kit.input().release();
    s.kit.frame(draw);
    EXPECT_TRUE(s.open) << "a press over another foreground layer does not arm";
  }
}

// Three situations: a lone dialog closes on Escape, a dialog with an open popup leaves the key to
// the popup, and of two stacked dialogs only the upper one reacts.
TEST(ModalKeys, EscapeClosesTheTopDialogUnlessAPopupIsOpen) {
  {
    ModalScreen s;
    s.settle();
    s.kit.input().key(Key::Escape);
    s.frame();
    EXPECT_TRUE(s.last.closed);
  }
  {
    ModalScreen s;
    bool open_popup = false;
    const auto draw = [&](Ui& ui) {
      ModalOptions o = s.o;
      s.last = modal_show(ui, o, [&](Ui&) {
        // The popup is asked for in one frame only. BeginPopup runs in each frame, and ImGui wants
        // EndPopup only when BeginPopup returned true.
        if (open_popup) ImGui::OpenPopup("select-like");
        if (ImGui::BeginPopup("select-like")) ImGui::EndPopup();
      });
    };
    s.kit.frame(draw);
    open_popup = true;
    s.kit.frame(draw);
    open_popup = false;
    s.kit.frame(draw);
    // Without an open popup Escape would close the dialog as in the first block, so this separates
    // a popup that failed to open from a dialog that took its key.
    ASSERT_TRUE(any_popup_open(s.kit.ctx()));
    s.kit.input().key(Key::Escape);
    s.kit.frame(draw);
    EXPECT_FALSE(s.last.closed) << "the popup keeps Escape";
  }
  {
    ModalScreen s;
    ModalOptions lower = options("pcap-tindral-settings", 480);
    ModalOptions upper = options("pcap-tindral-about", 420);
    ModalResponse a, b;
    // Drawing order decides the stacking: the dialog shown later is on top. Nothing here reacts to
    // `closed`, so both dialogs stay up after Escape and the same pair serves for the scrim click.
    const auto draw = [&](Ui& ui) {
      a = modal_show(ui, lower, [](Ui& c) { label(c, "Preferences"); });
      b = modal_show(ui, upper, [](Ui& c) { label(c, "About"); });
    };
    for (int i = 0; i < 3; ++i) s.kit.frame(draw);
    EXPECT_FALSE(modal_is_top_most(s.kit.ctx(), lower.id));
    EXPECT_TRUE(modal_is_top_most(s.kit.ctx(), upper.id));
    s.kit.input().key(Key::Escape);
    s.kit.frame(draw);
    EXPECT_TRUE(b.closed);
    EXPECT_FALSE(a.closed) << "only the top dialog reacts";
    // The wider dialog covers x from 440 to 920, so (30, 30) is outside both, and the click could
    // reach either backdrop.
    s.kit.input().pointer_move({30, 30});
    s.kit.frame(draw);
    s.kit.input().press();
    s.kit.frame(draw);
    s.kit.input().release();
    s.kit.frame(draw);
    EXPECT_TRUE(b.closed);
    EXPECT_FALSE(a.closed) << "a scrim click reaches the top dialog's backdrop only";
  }
}

// The first part proves that Tab can reach the button behind, which gives the later inequality
// checks their meaning. It also leaves the focus on that button when the dialog opens, so the
// first Tab has to bring it inside.
TEST(ModalKeys, TabStaysInsideTheTopDialogAndWraps) {
  ModalScreen s;
  s.open = false;
  s.frame();
  s.kit.input().key(Key::Tab);
  s.frame();
  EXPECT_EQ(s.kit.focused(), s.behind.id) << "without a dialog Tab reaches the button";
  s.open = true;
  s.settle();
  std::vector<WidgetId> seen;
  // With three stops, seven presses go round twice and end on the first stop again: indices 0, 3
  // and 6 are the same widget. The Shift+Tab below starts from there and must land on index 2.
  for (int i = 0; i < 7; ++i) {
    s.kit.input().key(Key::Tab);
    s.frame();
    // Checked with ASSERT because the focused id is dereferenced right after.
    ASSERT_TRUE(s.kit.focused());
    EXPECT_NE(*s.kit.focused(), s.behind.id) << "Tab " << i;
    seen.push_back(*s.kit.focused());
  }
  // The close button, First and Second, then around again.
  EXPECT_EQ(seen[0], seen[3]);
  EXPECT_EQ(seen[3], seen[6]);
  EXPECT_EQ(seen[2], s.inside[1].id);
  EXPECT_EQ(seen[1], s.inside[0].id);
  Modifiers shift;
  shift.shift = true;
  s.kit.input().key(Key::Tab, shift);
  s.frame();
  EXPECT_EQ(s.kit.focused(), seen[2]) << "Shift+Tab from the first wraps to the last";
}

TEST(ModalHeader, TheHeaderSpansTheDialogAndTheCloseButtonEndsFourteenBeforeItsEdge) {
  ModalScreen s;
  s.settle();
  const Rect dialog = s.last.rect;
  EXPECT_FLOAT_EQ(dialog.width(), 460);
  std::optional<Rect> close;
  std::optional<Rect> header;
  // The parts are recognised by their geometry: the close button as a clickable 34 × 34 area, the
  // header as an area that starts in the dialog's corner, spans 460 and is less than 100 high. The
  // height test keeps out areas covering the whole dialog.
  for (const Allocation& a : s.kit.allocations()) {
    if (a.sense.click && a.rect.width() == 34 && a.rect.height() == 34) close = a.rect;
    if (a.rect.min == dialog.min && a.rect.width() == 460 && a.rect.height() < 100) header = a.rect;
  }
  ASSERT_TRUE(close) << "the 34 × 34 close button";
  ASSERT_TRUE(header);
  EXPECT_FLOAT_EQ(close->max.x, dialog.max.x - 14);
  // Only a lower bound, as the button may sit further down in a tall header.
  EXPECT_GE(close->min.y, header->min.y + 14);
  // A click on it closes.
  s.kit.input().pointer_move(close->center());
  s.frame();
  s.kit.input().press();
  s.frame();
  s.kit.input().release();
  s.frame();
  // `open` is cleared by draw() from the dialog's `closed` result, so this covers the way from the
  // button to the caller's state.
  EXPECT_FALSE(s.open);
}

TEST(ModalHeader, TheTitleColumnAndTheToneTile) {
  struct Case {
    std::string what;
    float content;
    Tone tone;
    float want_frame;  // the header frame's width
  };
  const std::vector<Case> cases = {
      {"tone 5 and a close button", 376, Tone::None, 376},
      {"a tile of tone 2", 376, Tone::Success, 376},
      {"a very narrow width", 10, Tone::None, 72},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    const Theme t = theme_dark();
    install_theme(t, kit.ctx());
    ModalOptions o = options("h");
    // Long enough to wrap at a content width of 376, so the laid out width shows how much room the
    // title was given.
    o.title = "Keyboard Shortcuts for every panel of the editor, the sanitise view and the deliver page";
    o.icon_tone = c.tone;
    o.icon = Icon::ArrowDown;
    bool closed = false;
    Response frame;
    float spacing = 0.0f;
    kit.frame([&](Ui& ui) {
      // The spacing is read from the running style, so the expected positions below follow the
      // style and hold no fixed gap.
      spacing = ui.style->spacing.item_spacing.x;
      frame = modal_header_frame(ui, o, t, closed, c.content);
    });
    EXPECT_FLOAT_EQ(frame.rect.width(), c.want_frame) << c.what;
    const auto texts = kit.shapes_of<TextShape>();
    ASSERT_FALSE(texts.empty()) << c.what;
    const float room = c.tone == Tone::None ? 0.0f : 2 * spacing + 38;
    // With 376 and no tile the title gets 376 - 32 - (spacing + 36) = 308 - spacing. A tile takes
    // another 2 × spacing + 38. A content width of 10 would give a negative number, so the column
    // stops at 32.
    const float column = std::max(c.content - 32 - (spacing + 36) - room, 32.0f);
    EXPECT_LE(texts[0].layout->width, column + 0.5f) << c.what << ": the title wraps in its column";
    // The title starts 18 from the frame's left edge, or 18 + 32 + spacing + 6 with the 32 wide
    // tile in front of it.
    EXPECT_EQ(texts[0].pos.x, frame.rect.min.x + 18 + (c.tone == Tone::None ? 0.0f : 32 + spacing + 6)) << c.what;
    if (c.content == 376 && c.tone == Tone::None) {
      EXPECT_FLOAT_EQ(column, 376 - 68 - spacing);
      EXPECT_GT(texts[0].layout->width, column - 60) << "it uses its column";
    }
    if (c.tone == Tone::Success) {
      const auto rects = kit.shapes_of<RectShape>();
      ASSERT_FALSE(rects.empty());
      // The tile has to be the first rectangle the header paints for this index to find it.
      EXPECT_EQ(rects[0].fill, color_mix(t.surface, t.success, 0.16f));
      EXPECT_EQ(rects[0].rect.width(), 32);
    }
  }
}

// The first frame draws twice: the pass that measures is discarded and only the second is shown.
// Each later frame needs a single pass, and all four must paint the same rect.
TEST(ModalMeasureFirst, NoRenderedFrameShowsTheDialogAtAnotherSizeOrPlace) {
  ModalScreen s(theme_dark());  // motion on: a measured dialog does not fade
  s.o = options("pcap-tindral-startup", 580);
  s.o.measure_first = true;
  s.with_footer = true;
  s.body_lines = 12;
  std::vector<Rect> rendered;
  const Color window_fill = theme_dark().surface_raised;
  for (int i = 0; i < 4; ++i) {
    s.frame();
    if (i == 0) {
      EXPECT_EQ(s.kit.passes_run(), 2u);
      ASSERT_EQ(s.kit.discard_reasons().size(), 1u);
      EXPECT_EQ(s.kit.discard_reasons()[0], kMeasureReason);
    } else {
      EXPECT_EQ(s.kit.passes_run(), 1u);
    }
    std::optional<Rect> painted;
    for (const auto& r : s.kit.shapes_of<RectShape>()) {
      // A window that is still fading in has another fill and would not match, so finding one also
      // proves full opacity.
      if (r.fill == window_fill && r.corner_radius == CornerRadius::same(12)) painted = r.rect;
    }
    ASSERT_TRUE(painted) << "frame " << i << " shows the dialog at full opacity";
    EXPECT_EQ(*painted, s.last.rect) << "frame " << i;
    rendered.push_back(s.last.rect);
  }
  for (const Rect& r : rendered) EXPECT_EQ(r, rendered[0]);
  EXPECT_NEAR(rendered[0].center().x, 680, 0.5);
  EXPECT_NEAR(rendered[0].center().y, 430, 0.5);
}

TEST(ModalFade, ANewDialogFadesInUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    Theme t = theme_dark();
    t.reduce_motion = reduced;
    ModalScreen s(t);
    s.frame();
    const auto scrims = [&] {
      std::size_t n = 0;
      // Counts the scrims with the exact final alpha of 156; during the fade the alpha differs and
      // the count is 0.
      for (const auto& r : s.kit.shapes_of<RectShape>()) n += r.fill == black_alpha(156);
      return n;
    };
    EXPECT_EQ(scrims(), reduced ? 1u : 0u) << "first frame, reduced " << reduced;
    EXPECT_EQ(s.kit.repaint_requested(), true);
    s.kit.advance(0.5);
    s.frame();
    s.frame();
    EXPECT_EQ(scrims(), 1u) << "after the animation time";
  }
}

TEST(ModalFooter, TheMeasuredHeightIsStoredOnlyWhenItMovesByMoreThanHalfAPoint) {
  ModalScreen s;
  s.with_footer = true;
  const WidgetId key = modal_footer_height_id(s.o.id);
  KitMemory& m = s.kit.ctx().memory;
  // The stored value is raised to at least 64, so a total of 45 equals the default and causes no
  // write.
  s.footer_height = 20;  // 12 + 20 + 12 + 1 = 45, counted as 64
  s.settle();
  EXPECT_FALSE(m.read<float>(key)) << "64 is the default: nothing written";
  s.footer_height = 90;
  s.frame();
  // 12 + 90 + 12 + 1 = 115, which is 51 above the default of 64, so it is stored and a repaint is
  // requested to lay the dialog out with it.
  EXPECT_FLOAT_EQ(m.read<float>(key).value_or(0), 115);
  EXPECT_TRUE(s.kit.repaint_requested());
  s.settle();
  for (int i = 0; i < 6; ++i) {
    // Alternates between totals of 115.3 and 115. A difference of 0.3 stays under the half point,
    // so neither the stored height nor the repaint request changes; otherwise the dialog would
    // keep repainting itself.
    s.footer_height = i % 2 == 0 ? 90.3f : 90.0f;
    s.frame();
    EXPECT_FALSE(s.kit.repaint_requested()) << "sub-pixel jitter asks for no repaint, frame " << i;
  }
  EXPECT_FLOAT_EQ(*m.read<float>(key), 115);
  s.footer_height = 20;
  s.frame();
  EXPECT_FLOAT_EQ(*m.read<float>(key), 64) << "a shrunk footer counts as 64";
}

// The alpha depends on the theme alone, 156 for dark and 88 for light. The corner radius depends
// on the window alone: 10 normally, 0 when it is maximised or fullscreen.
TEST(ModalScrim, AlphaByThemeAndSquareCornersWhenMaximised) {
  struct Case {
    bool dark;
    bool maximized;
    bool fullscreen;
    std::uint8_t alpha;
    std::uint8_t radius;
  };
  for (const Case c : {Case{true, false, false, 156, 10}, Case{false, false, false, 88, 10},
                       Case{true, true, false, 156, 0}, Case{false, false, true, 88, 0}}) {
    ModalScreen s(calm(c.dark ? theme_dark() : theme_light()));
    s.kit.set_window(c.maximized, c.fullscreen);
    s.settle();
    std::optional<RectShape> scrim;
    for (const auto& r : s.kit.shapes_of<RectShape>()) {
      // The scrim is found as the rectangle covering the whole 1360 × 860 display.
      if (r.rect == Rect{{0, 0}, {1360, 860}}) scrim = r;
    }
    ASSERT_TRUE(scrim);
    EXPECT_EQ(scrim->fill, black_alpha(c.alpha));
    EXPECT_EQ(scrim->corner_radius, CornerRadius::same(c.radius));
  }
}

}  // namespace

}  // namespace modal_test
