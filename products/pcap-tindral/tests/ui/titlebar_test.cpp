// The titlebar: the layout of its row (the capture title's box hidden, centred or clamped, never over the
// menus or the controls), the modified marker's rule, titles of any text painted on one line inside their
// box, the drag rectangle between the menus and the controls, the double click and the drag, the close
// control, and every language's menus inside the menus' region.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "i18n/language.hpp"
#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/window_chrome.hpp"
#include "ui/shell/menus/menu_table.hpp"
#include "ui/titlebar_fixture.hpp"

namespace titlebar_test {

namespace {

using namespace tindral;
using titlebartest::TitlebarFixture;
using zintu::Rect;

// Uses strict comparisons, so rectangles that merely share an edge do not overlap: one ending at x
// = 380 and one starting at x = 380 give false. The drag test needs this, because a menu may end
// exactly where the drag rectangle begins.
bool overlaps(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// A 1360 px window's row as the titlebar lays it out (14 and 12 px margins, 9 px above and below).
TitlebarMeasures measures(float window, float title, bool marker) {
  TitlebarMeasures m;
  // For 1360 px the row runs from 14 to 1348 and is 26 px high. Below 26 px the right edge falls
  // left of the left one, which the width sweep feeds in on purpose.
  m.row = {{14.0f, 9.0f}, {window - 12.0f, 35.0f}};
  // The window's middle differs from the row's, because the margins are unequal: at 1360 px the
  // window's is 680 and the row's is 681. The expected boxes below are computed from 680.
  m.window_centre_x = window / 2.0f;
  m.item_spacing = 6.0f;
  m.brand_width = 110.0f;
  m.menus_width = 250.0f;
  m.title_width = title;
  m.marker = marker;
  return m;
}

TEST(TitlebarLayout, TheTitleBoxIsCentredOnTheWindowClampedToItsRoomOrLeftOut) {
  // row 14..1348; brand 14..124; menus 130..380; controls 1293..1348; the title's room 396..1287.
  struct Case {
    const char* name;
    float window;
    float title;
    bool marker;
    // No value means that the layout must leave the title out, which is different from a box of
    // zero width.
    std::optional<std::pair<float, float>> box;  // left and right edges
  };
  // The box is the title plus 12 px of padding, and 16 more with the marker: 200 gives 212, so 680
  // - 106 = 574 to 786. At 900 px the controls start at 833 and the room ends at 827; a 312 px box
  // centred on 450 would start at 294, so it moves to 396 and ends at 708. At 604 px the room ends
  // at 531, 151 px after the menus, and the title shows; at 603 px it is 150 and the title goes.
  const Case cases[] = {
      {"short title, centred", 1360, 200, false, {{574, 786}}},
      {"the marker adds 16", 1360, 200, true, {{566, 794}}},
      {"an empty title keeps its padding", 1360, 0, false, {{674, 686}}},
      {"too long: the whole room", 1360, 5000, true, {{396, 1287}}},
      {"centred would reach into the menus: from 16 px after them", 900, 300, false, {{396, 708}}},
      {"room just above the menus and 150 px", 604, 100, false, {{396, 508}}},
      {"room of the menus and 150 px exactly: none", 603, 100, false, std::nullopt},
      {"narrower than the brand: none", 100, 100, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TitlebarLayout l = titlebar_layout(measures(c.window, c.title, c.marker));
    // Must be an ASSERT: it ends the test on a mismatch, so that the edges below are read only
    // when the layout did return a box.
    ASSERT_EQ(l.title.has_value(), c.box.has_value());
    if (!c.box) continue;
    EXPECT_FLOAT_EQ(l.title->min.x, c.box->first);
    EXPECT_FLOAT_EQ(l.title->max.x, c.box->second);
  }
}

TEST(TitlebarLayout, NoPieceEverOverlapsAnotherAtAnyWidth) {
  // Steps of 13 px give 185 widths up to 2392, each tried with five titles and both marker states.
  // The widths below the margins and the 1e6 title are there to catch negative sizes and boxes
  // that escape their room.
  for (float window = 0.0f; window <= 2400.0f; window += 13.0f) {
    for (const float title : {0.0f, 40.0f, 300.0f, 900.0f, 1e6f}) {
      for (const bool marker : {false, true}) {
        SCOPED_TRACE(testing::Message() << window << " px, title " << title << (marker ? " marked" : ""));
        const TitlebarMeasures m = measures(window, title, marker);
        const TitlebarLayout l = titlebar_layout(m);
        EXPECT_LE(l.brand.max.x, l.menus.min.x);
        EXPECT_LE(l.menus.max.x, l.drag.min.x);
        // Below the controls' width everything collapses onto the row's left edge.
        const float before_controls = std::max(l.controls.min.x - m.item_spacing, m.row.min.x);
        // The 0.01 px here and at the title's right edge absorbs float rounding; it is not a
        // permitted overlap.
        EXPECT_LE(l.drag.max.x, before_controls + 0.01f);
        EXPECT_GE(l.drag.width(), 0.0f);
        if (!l.title) continue;
        EXPECT_GE(l.title->min.x, l.menus.max.x + 16.0f);
        EXPECT_LE(l.title->max.x, l.controls.min.x - m.item_spacing + 0.01f);
        // A title that is shown must stay readable: it gets its full padded width or at least 80
        // px. An empty title needs 12 px, while one of 300 px needs 80. The bound can hold because
        // a title appears only with more than 150 px after the menus, which leaves over 134 once
        // the 16 px gap is taken off.
        EXPECT_GE(l.title->width(), std::min(title + 12.0f, 80.0f));
      }
    }
  }
}

// Either cause is enough on its own: one enabled rule marks the capture even with zero counts, and
// any non-zero count marks it even when the rules are absent or disabled.
TEST(Titlebar, TheModifiedMarkerFollowsTheEnabledRulesAndTheSummaryCounts) {
  struct Case {
    const char* name;
    std::vector<bool> rules;  // each rule's enabled flag
    std::optional<std::array<std::int64_t, 3>> counts;  // dropped, payload edited, reordered
    bool marked;
  };
  const Case cases[] = {
      {"nothing", {}, std::nullopt, false},
      {"one enabled rule, nothing changed yet", {false, true}, std::array<std::int64_t, 3>{0, 0, 0}, true},
      {"every rule disabled, zero counts", {false, false}, std::array<std::int64_t, 3>{0, 0, 0}, false},
      {"a dropped packet", {}, std::array<std::int64_t, 3>{1, 0, 0}, true},
      {"an edited payload", {}, std::array<std::int64_t, 3>{0, 3, 0}, true},
      {"a reordered packet", {false}, std::array<std::int64_t, 3>{0, 0, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    for (const bool enabled : c.rules) {
      pcap::PcapEditRule rule;
      rule.enabled = enabled;
      app.rules.push_back(rule);
    }
    // Without counts the summary stays unset, so the first case also covers an app that has no
    // summary at all.
    if (c.counts) {
      pcap::CaptureSummary s;
      s.dropped_packets = (*c.counts)[0];
      s.payload_edited_packets = (*c.counts)[1];
      s.reordered_packets = (*c.counts)[2];
      app.summary = s;
    }
    EXPECT_EQ(capture_modified(app), c.marked);
  }
}

// Outer whitespace is trimmed and each inner control character becomes one space without merging,
// so "\r\t" leaves two. U+0085 and U+2028 count as line breaks too, and an invalid byte becomes
// U+FFFD. The literals are split after \x7f and \xff because a hex escape would otherwise swallow
// the following "de" or "b" as more digits.
TEST(Titlebar, TheTitleTextLiesOnOneLine) {
  EXPECT_EQ(titlebar_title_text("  checkout-incident.pcap \n"), "checkout-incident.pcap");
  EXPECT_EQ(titlebar_title_text("two\nlines\r\tand\x7f" "del"), "two lines  and del");
  EXPECT_EQ(titlebar_title_text("bad\xff" "byte"), "bad\xEF\xBF\xBD" "byte");
  EXPECT_EQ(titlebar_title_text("\xC2\x85next\xE2\x80\xA8line"), "next line");
  EXPECT_EQ(titlebar_title_text(""), "");
}

// The texts the titlebar painted at the title's size (12) and the marker's (8).
std::vector<zintu::TextShape> texts_of_size(const TitlebarFixture& f, float size) {
  std::vector<zintu::TextShape> out;
  // The size is the only thing that tells the title from the marker, so any other text painted by
  // the titlebar at 12 or 8 would break the counts that the tests assert. The comparison is exact,
  // and shapes without a layout are skipped.
  for (const zintu::TextShape& t : f.h.kit.shapes_of<zintu::TextShape>())
    if (t.layout && t.layout->size == size) out.push_back(t);
  return out;
}

Rect drag_rect(TitlebarFixture& f) {
  // Reads the allocation recorded by a drawn frame; the fixture's constructor has already drawn
  // one. A missing allocation is reported with EXPECT, since ASSERT cannot be used in a function
  // that returns a value, and the test goes on with an empty rectangle.
  const std::optional<Rect> r = f.h.kit.allocation(titlebar_drag_id());
  EXPECT_TRUE(r.has_value());
  return r.value_or(Rect{});
}

Rect control_rect(TitlebarFixture& f, zintu::WindowControl control) {
  const std::optional<Rect> r = f.h.kit.allocation(zintu::window_control_id(control));
  EXPECT_TRUE(r.has_value());
  return r.value_or(Rect{});
}

TEST(Titlebar, TitlesOfAnyTextArePaintedInsideTheirBoxAndElidedThere) {
  struct Case {
    const char* name;
    std::string title;
    bool elided;
  };
  // The three generated titles are far wider than the room in a 1360 px window: 3200 characters of
  // "capture-", and 480 each of Hebrew and CJK. They must therefore be elided, while the short
  // ones must not.
  std::string long_title;
  for (int i = 0; i < 400; ++i) long_title += "capture-";
  std::string hebrew;
  for (int i = 0; i < 80; ++i) hebrew += "לכידה ";
  std::string cjk;
  for (int i = 0; i < 120; ++i) cjk += "抓包文件";
  const Case cases[] = {
      {"plain", "checkout-incident.pcap", false},
      {"very long", long_title + ".pcap", true},
      {"invalid UTF-8", "bad\xff\xfe name.pcap", false},
      {"control characters", "line\none\ttwo\x01.pcap", false},
      {"right to left", hebrew, true},
      {"CJK", cjk, true},
  };
  for (const bool marked : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (marked ? ", marked" : ""));
      TitlebarFixture f;
      f.h.app.capture_title = c.title;
      // A default rule is enabled, so adding one is enough to switch the modified marker on.
      if (marked) f.h.app.rules.push_back(pcap::PcapEditRule{});
      f.frame();
      f.frame();
      const std::vector<zintu::TextShape> titles = texts_of_size(f, 12.0f);
      // Exactly one shape shows that the title was not split into several texts, and it guards the
      // index below.
      ASSERT_EQ(titles.size(), 1u);
      const zintu::TextShape& t = titles[0];
      EXPECT_EQ(t.layout->lines, 1u);
      EXPECT_EQ(t.layout->elided, c.elided);
      if (c.elided) {
        EXPECT_TRUE(t.layout->text.ends_with("…"));
      }
      const float left = drag_rect(f).min.x;  // the menus' right edge
      const float right = control_rect(f, zintu::WindowControl::Minimize).min.x;
      EXPECT_GE(t.pos.x, left + 16.0f);
      // The end tracks the right edge of what has been painted so far: first the title's, then the
      // marker's when there is one. The last piece is thus what gets compared with the Minimize
      // control.
      float end = t.pos.x + t.layout->width;
      const std::vector<zintu::TextShape> markers = texts_of_size(f, 8.0f);
      ASSERT_EQ(markers.size(), marked ? 1u : 0u);
      if (marked) {
        EXPECT_EQ(markers[0].layout->text, "●");
        // The colour actually painted is the override when one is set, otherwise the fallback, so
        // the check holds whichever way the titlebar passes the accent colour.
        EXPECT_EQ(markers[0].override_color.value_or(markers[0].fallback_color),
                  zintu::theme_for_context(f.h.kit.ctx()).accent_strong);
        EXPECT_GE(markers[0].pos.x, end + 3.5f);
        end = markers[0].pos.x + markers[0].layout->width;
      }
      EXPECT_LE(end, right);
      if (!c.elided) {
        // Short enough: centred on the window with its padding and the marker's room.
        const float box = t.layout->width + 12.0f + (marked ? 16.0f : 0.0f);
        // The text starts 6 px inside its box, half of the 12 px padding, so t.pos.x - 6 is the
        // box's left edge. A 100 px title without the marker has a 112 px box, which must run from
        // 624 to 736 around 680. Elided titles are left out because they fill the room instead of
        // being centred.
        EXPECT_NEAR(t.pos.x - 6.0f + box / 2.0f, 680.0f, 0.5f);
      }
    }
  }
}

TEST(Titlebar, ANarrowWindowShowsNoTitleAndTheControlsStayAtTheRightEnd) {
  TitlebarFixture f;
  f.h.kit.ctx().display_size = {520.0f, 620.0f};
  f.frame();
  f.frame();
  EXPECT_TRUE(texts_of_size(f, 12.0f).empty());
  // The row ends at 520 - 12 = 508 and the Close control's allocation reaches 3.5 px beyond it, to
  // 511.5. The controls must keep this place even though the title has been dropped.
  EXPECT_NEAR(control_rect(f, zintu::WindowControl::Close).max.x, 520.0f - 12.0f + 3.5f, 0.01f);
}

TEST(Titlebar, TheDragRectangleLiesBetweenTheMenusAndTheControlsAndIsTheOneTheChromeDeclares) {
  TitlebarFixture f;
  f.frame();
  const Rect drag = drag_rect(f);
  ASSERT_TRUE(f.h.kit.ctx().chrome.drag_rect.has_value());
  // The two must be identical, not just close: the chrome's rectangle is where the window can be
  // dragged, and the allocation is where the titlebar reacts to clicks.
  EXPECT_EQ(*f.h.kit.ctx().chrome.drag_rect, drag);
  EXPECT_GT(drag.width(), 500.0f);
  EXPECT_EQ(drag.min.y, 9.0f);
  EXPECT_EQ(drag.max.y, 35.0f);
  for (const AppMenu menu : kAppMenus) {
    const std::string_view title = menu_title(menu, zintu::Language::en);
    SCOPED_TRACE(title);
    EXPECT_FALSE(overlaps(drag, f.bounds(title)));
  }
  for (const auto control : {zintu::WindowControl::Minimize, zintu::WindowControl::Maximize,
                             zintu::WindowControl::Close}) {
    EXPECT_FALSE(overlaps(drag, control_rect(f, control)));
  }
}

// The window commands of each frame over a scripted sequence.
struct Commands {
  std::vector<zintu::WindowCommand> all;
  // Call it once after each frame that matters: a second call for the same frame would count its
  // commands twice.
  void take(const TitlebarFixture& f) {
    for (const zintu::WindowCommand& c : f.h.kit.commands()) all.push_back(c);
  }
  std::size_t count(zintu::WindowCommandKind kind) const {
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const zintu::WindowCommand& c) { return c.kind == kind; }));
  }
};

TEST(Titlebar, ADoubleClickAsksForTheOtherMaximisedStateAndTheCornersFollowIt) {
  for (const bool maximized : {false, true}) {
    SCOPED_TRACE(maximized ? "maximised" : "normal");
    TitlebarFixture f;
    // Set before the frame, so that both the painted corners and the command asked for come from
    // this state.
    f.h.kit.set_window(maximized, false);
    f.frame();
    const zintu::Vec2 at = drag_rect(f).center();
    // The panel's fill: rounded top corners only while the window is not maximised.
    const std::uint8_t radius = maximized ? 0 : 10;
    const std::vector<zintu::RectShape> rects = f.h.kit.shapes_of<zintu::RectShape>();
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const zintu::RectShape& s) {
      return s.rect.min.y == 0.0f && s.rect.height() == 44.0f &&
             s.corner_radius == zintu::CornerRadius{radius, radius, 0, 0};
    }));

    Commands seen;
    f.h.kit.input().pointer_move(at);
    f.frame();
    // Press and release each get their own frame, and commands are collected after both. Over the
    // two clicks there must be a single SetMaximized, so the first click alone may not ask for it,
    // and no StartDrag, because the pointer never moves while pressed.
    for (int click = 0; click < 2; ++click) {
      f.h.kit.input().press();
      f.frame();
      seen.take(f);
      f.h.kit.input().release();
      f.frame();
      seen.take(f);
    }
    ASSERT_EQ(seen.count(zintu::WindowCommandKind::SetMaximized), 1u);
    for (const zintu::WindowCommand& c : seen.all) {
      if (c.kind == zintu::WindowCommandKind::SetMaximized) {
        EXPECT_EQ(c.maximized, !maximized);
      }
    }
    EXPECT_EQ(seen.count(zintu::WindowCommandKind::StartDrag), 0u);
  }
}

TEST(Titlebar, DraggingTheTitlebarMovesTheWindowButPressesOnTheMenusDoNot) {
  TitlebarFixture f;
  struct Case {
    const char* name;
    zintu::Vec2 at;
    std::size_t drags;
  };
  // Both positions are read before any input, while no menu is open. The two cases then share the
  // one fixture.
  const Case cases[] = {
      {"the free space", drag_rect(f).center(), 1},
      {"the Help menu", f.bounds("Help").center(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Commands seen;
    f.h.kit.input().pointer_move(c.at);
    f.frame();
    f.h.kit.input().press();
    f.frame();
    seen.take(f);
    // Moves 50 px from the press (40 across, 30 down) with the button still down. In the free
    // space this must give one StartDrag over the press, move and release frames together, not one
    // per frame.
    f.h.kit.input().pointer_move({c.at.x + 40.0f, c.at.y + 30.0f});
    f.frame();
    seen.take(f);
    f.h.kit.input().release();
    f.frame();
    seen.take(f);
    EXPECT_EQ(seen.count(zintu::WindowCommandKind::StartDrag), c.drags);
    f.h.kit.input().key(zintu::Key::Escape);  // whatever the press opened
    f.frame();
  }
}

TEST(Titlebar, TheCloseControlReportsTheCloseAndTheOthersDoNot) {
  TitlebarFixture f;
  bool ever_closed = false;
  const auto click_control = [&](zintu::WindowControl control) {
    const zintu::Vec2 at = control_rect(f, control).center();
    f.h.kit.input().pointer_move(at);
    // Two frames let the pointer hover, the third presses and the fourth releases. The result is
    // latched because each frame overwrites the fixture's closed flag, so a close reported in one
    // frame would be lost by the next.
    for (int i = 0; i < 4; ++i) {
      if (i == 2) f.h.kit.input().press();
      if (i == 3) f.h.kit.input().release();
      f.frame();
      ever_closed = ever_closed || f.closed;
    }
  };
  // Minimize has to come first: the latch is never reset, so after a click on Close this check
  // could not pass.
  click_control(zintu::WindowControl::Minimize);
  EXPECT_FALSE(ever_closed);
  click_control(zintu::WindowControl::Close);
  EXPECT_TRUE(ever_closed);
}

TEST(Titlebar, InEveryLanguageTheMenusLieInsideTheirRegionAndTheTitleStaysClearOfThem) {
  for (std::size_t i = 0; i < zintu::kLanguageCount; ++i) {
    const zintu::Language language = zintu::language_at(i);
    SCOPED_TRACE(std::string(zintu::language_code(language)));
    TitlebarFixture f;
    f.h.app.capture_title = "checkout-incident-with-a-rather-long-name-for-a-capture.pcap";
    f.h.ctx->set_language(language);
    f.frame();
    f.frame();
    const float menus_right = drag_rect(f).min.x;
    // Menus are looked up by their translated titles, so a menu that is missing in some language
    // fails inside bounds as well.
    const Rect file = f.bounds(menu_title(AppMenu::File, language));
    const Rect help = f.bounds(menu_title(AppMenu::Help, language));
    EXPECT_LE(help.max.x, menus_right);
    EXPECT_LT(file.min.x, help.min.x);
    const std::vector<zintu::TextShape> titles = texts_of_size(f, 12.0f);
    // Also requires that every language's menus leave enough room for a title at the fixture's
    // width, not just that the two stay apart.
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_GE(titles[0].pos.x, help.max.x);
  }
}

}  // namespace

}  // namespace titlebar_test
