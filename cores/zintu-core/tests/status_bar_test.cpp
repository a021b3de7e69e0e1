// The status bar in HeadlessKit: each tone's marker, colour and message start in both themes; the bar's
// corners and top line; the right-hand text's share and its segments; a narrow bar and a bar of no width; the
// message cut with "…" and the tooltip rule (cut by more than half a pixel, or a detail); control characters
// in the message. Then the status timeout: five seconds per message, restarted by a change, forgotten without
// a message, and one repaint at the deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "components/status_bar/status_bar.hpp"
#include "components/status_bar/timeout.hpp"
#include "components/tooltip.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace status_bar_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Draws the bar without a window and reads the result back from the list of painted shapes,
// finding each part by its position, size or colour. BarScreen holds the bar's settings; a test
// changes them, runs a frame, and only then looks at the stored response and the shapes. Expected
// text widths are measured with the kit's own fonts rather than written down. The timeout tests
// use the same kit but set its clock by hand, so deadlines can be compared exactly.
const WidgetId kBarId = hash_id_str("pcap-status-bar");

// A bar drawn at the bottom of a region of the given width (the panel's margins leave width − 26 for the
// contents, which start 14 px in).
struct BarScreen {
  HeadlessKit kit;
  StatusBar bar;
  float width = 800.0f;
  // Filled by draw, so its rectangles and ids mean something only after the first frame, and they
  // describe the latest one.
  StatusBarResponse last;
  // The same theme the kit was given, so that expected colours are computed from the values the
  // bar is drawn with.
  Theme theme;

  explicit BarScreen(Theme t = theme_dark()) : kit(t), theme(t) {
    bar.id = kBarId;
    bar.message = "Capture opened";
  }
  void draw(Ui& ui) {
    ChildSpec spec;
    spec.id = hash_id_str("bar-host");
    // The region is always 200 px high, so a bar of 29 px lies between y = 171 and y = 200.
    spec.max_rect = Rect{{0, 0}, {width, 200}};
    ui_child(ui, std::move(spec), [&](Ui& host) { last = status_bar_show(host, bar); });
  }
  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  // The painted texts, as laid out.
  std::vector<TextShape> texts() const { return kit.shapes_of<TextShape>(); }
  // Finds the message by place: the first text that starts in the left half and below y = 150.
  // Right-hand text starts in the other half and is passed over; no match gives nullopt, which
  // tests also use to show that no message was drawn.
  std::optional<TextShape> message_text() const {
    for (const TextShape& t : texts()) {
      if (t.pos.x < width * 0.5f && t.pos.y > 150) return t;
    }
    return std::nullopt;
  }
  // Hovers the bar long enough for a tooltip; whether the status tooltip's layer was drawn.
  bool tooltip_shown() {
    // y = 186 is about the middle of the bar, which spans 171 to 200.
    kit.input().pointer_move({40, 186});
    // A tooltip waits for time to pass over several frames, so the clock moves 0.3 s before each
    // of four frames, 1.2 s in total.
    for (int i = 0; i < 4; ++i) {
      kit.advance(0.3);
      frame();
    }
    const std::vector<WidgetId> stack = layer_stack(kit.ctx());
    return std::find(stack.begin(), stack.end(), tooltip_layer_id(last.content.id)) != stack.end();
  }
};

// Measures the text in a frame of its own. The colour has no influence on the width, so a
// placeholder is enough.
float text_width(HeadlessKit& kit, std::string_view text, float size, std::string_view family = kProportional) {
  float w = 0.0f;
  kit.frame([&](Ui& ui) { w = layout_text_galley(*ui.ctx, text, {std::string(family), size}, kPlaceholderColor)->width; });
  return w;
}

TEST(StatusBar, EachToneHasItsMarkerColourAndMessageStartInBothThemes) {
  // The mix values are the amounts given to color_mix between the text colour and the tone colour.
  // Neutral uses one amount for both themes; the other tones take a larger one in the light theme.
  struct Case {
    Tone tone;
    float dark_mix;
    float light_mix;
    bool pill;
  };
  const Case cases[] = {{Tone::Neutral, 0.35f, 0.35f, false},
                        {Tone::Accent, 0.35f, 0.65f, true},
                        {Tone::Success, 0.32f, 0.62f, true},
                        {Tone::Warning, 0.38f, 0.68f, true},
                        {Tone::Danger, 0.36f, 0.72f, true}};
  for (const bool dark : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << " tone " << static_cast<int>(c.tone));
      BarScreen s(dark ? theme_dark() : theme_light());
      s.bar.tone = c.tone;
      const float w = text_width(s.kit, s.bar.message, 11.5f);
      s.frame();
      const Theme& t = s.theme;
      const Color tone_colour = status_tone_color(t, c.tone);
      // Worked out here from the table instead of being taken from status_message_color, so the
      // function and the painted text are both checked against an independent value.
      const Color colour = color_mix(t.text, tone_colour, dark ? c.dark_mix : c.light_mix);
      EXPECT_EQ(status_message_color(t, c.tone), colour);
      const Rect area = s.last.content.rect;
      const float c_y = area.center().y;
      EXPECT_EQ(area.min.x, 14.0f);
      EXPECT_EQ(area.height(), 29.0f);
      const std::optional<TextShape> text = s.message_text();
      ASSERT_TRUE(text);
      // With the area starting at 14, the message starts at x = 40 behind a pill and at x = 28
      // behind the neutral dot.
      EXPECT_EQ(text->pos.x, area.min.x + (c.pill ? 26.0f : 14.0f));
      EXPECT_EQ(text->fallback_color, colour);

      const std::vector<RectShape> rects = s.kit.shapes_of<RectShape>();
      // The pill's background is recognised by its left edge and its height of 21 px; the panel's
      // own rectangle matches neither.
      const auto plate = std::find_if(rects.begin(), rects.end(), [&](const RectShape& r) {
        return r.rect.min.x == area.min.x && r.rect.height() == 21.0f;
      });
      const std::vector<CircleShape> circles = s.kit.shapes_of<CircleShape>();
      if (!c.pill) {
        EXPECT_EQ(plate, rects.end());
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0].center, (Vec2{area.min.x + 3.5f, c_y}));
        EXPECT_EQ(circles[0].radius, 3.2f);
        EXPECT_EQ(circles[0].fill, t.text_muted);
        // Neutral has no pill, so plate is the end iterator here and must not be dereferenced by
        // the checks below.
        continue;
      }
      ASSERT_NE(plate, rects.end());
      EXPECT_EQ(plate->rect.min.y, c_y - 10.5f);
      EXPECT_EQ(plate->corner_radius, CornerRadius::same(6));
      EXPECT_EQ(plate->fill, color_scale(tone_colour, dark ? 0.14f : 0.11f));
      EXPECT_EQ(plate->stroke.color, color_scale(tone_colour, dark ? 0.36f : 0.32f));
      // The text starts 26 px into the pill and 8 px follow it, so the pill grows with the
      // measured width w. The tolerance allows for float rounding.
      EXPECT_NEAR(plate->rect.width(), 8.0f + w + 26.0f, 0.01f);
      // The icon is drawn in the tone colour itself.
      int icon = 0;
      // The icon may be made of paths, line segments or circles depending on the tone, so matches
      // are added up over the three kinds and one is enough.
      for (const auto& p : s.kit.shapes_of<PathShape>()) icon += p.stroke.color == tone_colour || p.fill == tone_colour;
      for (const auto& l : s.kit.shapes_of<LineSegmentShape>()) icon += l.stroke.color == tone_colour;
      for (const auto& c : s.kit.shapes_of<CircleShape>()) icon += c.stroke.color == tone_colour || c.fill == tone_colour;
      EXPECT_GT(icon, 0) << s.kit.shapes().size() << " shapes";
    }
  }
}

TEST(StatusBar, PanelCornersFollowRoundBottomAndTheWindowAndATopLineIsDrawn) {
  struct Case {
    bool round;
    bool maximized;
    bool fullscreen;
    std::uint8_t radius;
  };
  // Corners are rounded only when the bar asks for it and the window is neither maximized nor
  // fullscreen; any one of the three conditions failing gives radius 0.
  for (const Case c : {Case{true, false, false, 10}, Case{true, true, false, 0}, Case{true, false, true, 0},
                       Case{false, false, false, 0}}) {
    BarScreen s;
    s.bar.round_bottom = c.round;
    // Set before the frame, because the bar picks its corners while it is being drawn.
    s.kit.set_window(c.maximized, c.fullscreen);
    s.frame();
    const Rect panel = s.last.panel.rect;
    EXPECT_EQ(panel, (Rect{{0, 171}, {800, 200}}));
    // Without this flag the loop would pass unnoticed if no rectangle matched the panel and its
    // colour.
    bool fill = false;
    for (const RectShape& r : s.kit.shapes_of<RectShape>()) {
      if (r.rect == panel && r.fill == s.theme.surface) {
        fill = true;
        EXPECT_EQ(r.corner_radius, (CornerRadius{0, 0, c.radius, c.radius}));
      }
    }
    EXPECT_TRUE(fill);
    const std::vector<LineSegmentShape> lines = s.kit.shapes_of<LineSegmentShape>();
    ASSERT_FALSE(lines.empty());
    // The half pixel centres the 1 px stroke in its row: it covers y = 171 to 172 exactly instead
    // of blurring over two rows.
    EXPECT_EQ(lines.back().from, (Vec2{0, 171.5f}));
    EXPECT_EQ(lines.back().to, (Vec2{800, 171.5f}));
    EXPECT_EQ(lines.back().stroke, (Stroke{1.0f, s.theme.border}));
  }
}

TEST(StatusBar, TheRightHandTextTakesAtMostHalfAndTheMessageIsCutBeforeIt) {
  BarScreen s;
  s.bar.message = "Indexing upstream-mirror-session-with-a-really-long-name-for-the-test.pcapng… and more words";
  // Far too long for half the bar, so the limit on its share comes into play as well as the cut of
  // the message.
  s.bar.trailing = std::string(300, '8');
  s.frame();
  // With 800 px the contents are 774 wide and half of that is 387: the message must end by 14 +
  // 387 - 8 = 393, and the right-hand text may start no earlier than 401, each give or take half a
  // pixel.
  const Rect area = s.last.content.rect;
  const std::optional<TextShape> text = s.message_text();
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->layout->elided);
  // The message ends before the right half and its 8 px gap.
  EXPECT_LE(text->pos.x + text->layout->width, area.min.x + area.width() * 0.5f - 8.0f + 0.5f);
  for (const TextShape& t : s.texts()) {
    // Matched by its beginning, since the laid-out text may have been cut as well.
    if (t.layout->text.starts_with("888")) {
      EXPECT_GE(t.pos.x, area.min.x + area.width() * 0.5f - 0.5f) << "the right-hand text stays in its half";
    }
  }
  EXPECT_TRUE(s.tooltip_shown()) << "a cut message shows its whole text";
}

TEST(StatusBar, TrailingSegmentsAreJoinedWithoutTheEmptyOnes) {
  BarScreen s;
  // The empty middle segment must vanish together with its separator, or two dots would stand side
  // by side.
  s.bar.trailing_segments = {"1,204 packets", "", "3 rules"};
  s.frame();
  bool joined = false;
  for (const TextShape& t : s.texts()) joined = joined || t.layout->text == "1,204 packets · 3 rules";
  EXPECT_TRUE(joined);

  s.bar.trailing = "12 shown";  // wins over the segments
  s.frame();
  bool trailing = false;
  for (const TextShape& t : s.texts()) {
    trailing = trailing || t.layout->text == "12 shown";
    // The segments are still set at this point, so this shows that they are passed over and not
    // drawn next to the trailing text.
    EXPECT_NE(t.layout->text, "1,204 packets · 3 rules");
  }
  EXPECT_TRUE(trailing);
}

TEST(StatusBar, NarrowAndEmptyBarsDrawNoPillAndNoMessageWithoutRoom) {
  // Subtracting the 26 px of margins gives 20, 0 and -26, and the last must be treated as 0 rather
  // than as a negative width.
  for (const float width : {46.0f, 26.0f, 0.0f}) {  // contents of 20, 0 and 0 px
    SCOPED_TRACE(width);
    BarScreen s;
    s.width = width;
    s.bar.tone = Tone::Warning;
    s.bar.trailing = "99 packets";
    s.frame();
    for (const RectShape& r : s.kit.shapes_of<RectShape>()) EXPECT_NE(r.rect.height(), 21.0f) << "a pill";
    EXPECT_FALSE(s.message_text());
  }
  // A neutral message keeps its text while more than 4 px are left.
  BarScreen n;
  // Leaves 30 px for the message after the margins and the dot. The bar is 70 px wide and the text
  // starts at 28, still left of the middle, so message_text can find it.
  n.width = 26.0f + 14.0f + 30.0f;
  n.frame();
  const std::optional<TextShape> text = n.message_text();
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->layout->elided);
}

TEST(StatusBar, AToolTipForAMessageCutByMoreThanHalfAPixelOrWithADetail) {
  BarScreen probe;
  const float w = text_width(probe.kit, probe.bar.message, 11.5f);
  struct Case {
    float room;  // the message's room minus its width
    bool detail;
    bool tooltip;
  };
  // Being 0.3 px short stays under the half-pixel limit and brings no tooltip; being 2 px short
  // does. With 10 px to spare, only a detail brings one.
  for (const Case c : {Case{-0.3f, false, false}, Case{-2.0f, false, true}, Case{10.0f, false, false},
                       Case{10.0f, true, true}}) {
    SCOPED_TRACE(testing::Message() << "room " << c.room << (c.detail ? " with a detail" : ""));
    BarScreen s;
    // If w were 80 and the room -2, the bar would be 118 wide, its contents 92, and the message
    // would get 78 px, 2 fewer than it needs.
    s.width = 26.0f + 14.0f + w + c.room;  // neutral: the message starts 14 px into the contents
    if (c.detail) s.bar.detail = "12 rules applied";
    s.frame();
    EXPECT_EQ(s.tooltip_shown(), c.tooltip);
    if (c.detail) {
      bool both = false;
      // Reads the shapes of the last frame drawn by tooltip_shown above, so that call has to come
      // first. A substring search is used because the tooltip may hold other text too.
      for (const TextShape& t : s.texts()) both = both || t.layout->text.find("12 rules applied") != std::string::npos;
      EXPECT_TRUE(both) << "the tooltip shows the detail";
    }
  }
}

TEST(StatusBar, ControlCharactersInTheMessageShowAsSpacesOnOneLine) {
  BarScreen s;
  // The space after \x01 also ends the hex escape; without it the e of "end" would be read as
  // another hex digit.
  s.bar.message = "first line\nsecond\tline\r\x01 end";
  s.frame();
  const std::optional<TextShape> text = s.message_text();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->layout->lines, 1u);
  // Each control character becomes one space and runs are not merged: \r, \x01 and the real space
  // make the three before "end".
  EXPECT_EQ(text->layout->text, "first line second line   end");
}

// [SECTION] Timeout

struct TimeoutScreen {
  HeadlessKit kit;
  // Carried from one check to the next; it is how a later frame can tell a repeated message from a
  // changed one.
  StatusTimeout state;
  bool expired = false;

  bool check(const std::optional<StatusMessage>& message) {
    // The check runs inside a frame because it asks the context for a repaint, which the tests
    // then read as the kit's deadline.
    kit.frame([&](Ui& ui) { expired = status_timeout_check(state, *ui.ctx, message); });
    return expired;
  }
};

TEST(StatusTimeout, TheSameMessageExpiresAfterFiveSecondsWithOneRepaintAtTheDeadline) {
  TimeoutScreen s;
  s.kit.set_time(100.0);
  const StatusMessage m{"Capture exported", "out.pcap"};
  EXPECT_FALSE(s.check(m));
  ASSERT_TRUE(s.kit.repaint_deadline());
  EXPECT_DOUBLE_EQ(*s.kit.repaint_deadline(), 105.0);
  EXPECT_FALSE(s.kit.ctx().repaint.now) << "no repaint loop while the message waits";
  // At 101 to 104 the deadline stays at 105: repeating the same message must not push it back, or
  // it would never expire while frames keep coming.
  for (int i = 0; i < 4; ++i) {
    s.kit.advance(1.0);
    EXPECT_FALSE(s.check(m));
    EXPECT_DOUBLE_EQ(*s.kit.repaint_deadline(), 105.0);
  }
  // The clock is now exactly at 105, so reaching the deadline already counts as expired.
  s.kit.advance(1.0);
  EXPECT_TRUE(s.check(m));
  s.kit.advance(1.0);
  EXPECT_TRUE(s.check(m)) << "the same message stays expired";

  // Changing only the detail restarts the five seconds.
  EXPECT_FALSE(s.check(StatusMessage{"Capture exported", "other.pcap"}));
  // The clock stands at 106 when the detail changes, hence 106 + 5.
  EXPECT_DOUBLE_EQ(*s.kit.repaint_deadline(), 111.0);
}

TEST(StatusTimeout, NoMessageForgetsTheOldOneAndANewDetailEveryFrameOnlyMovesTheDeadline) {
  TimeoutScreen s;
  s.kit.set_time(10.0);
  const StatusMessage m{"Rules applied", ""};
  s.check(m);
  s.kit.advance(4.0);
  EXPECT_FALSE(s.check(std::nullopt));
  EXPECT_FALSE(s.state.last_text);
  // The repaint asked for at time 10 must not outlive its message, or the shell would wake at 15
  // for nothing.
  EXPECT_FALSE(s.kit.repaint_deadline());
  // The clock is at 16, past the first deadline of 15: had the old message been remembered, it
  // would count as expired now instead of running until 21.
  s.kit.advance(2.0);
  EXPECT_FALSE(s.check(m)) << "shown again, it starts a new five seconds";
  EXPECT_DOUBLE_EQ(*s.kit.repaint_deadline(), 21.0);

  // Twenty steps of 0.5 s make 10 s, twice the timeout, yet nothing expires because each text is
  // new: the first one, at 16.5, sets the deadline to 21.5, and each later one moves it on by half
  // a second.
  for (int i = 0; i < 20; ++i) {
    s.kit.advance(0.5);
    EXPECT_FALSE(s.check(StatusMessage{"Replaying", std::to_string(i) + " packets sent"}));
    EXPECT_FALSE(s.kit.ctx().repaint.now);
    EXPECT_DOUBLE_EQ(*s.kit.repaint_deadline(), s.kit.time() + 5.0);
  }
}

}  // namespace

}  // namespace status_bar_test
