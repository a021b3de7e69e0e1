// The startup screen, headless on the application's GUI context: what each gesture pushes and whether it hides
// the screen, the recents' four rows and empty state, the capture hint, where the card texts sit, long and
// hostile recent names, and the text fitting the cards and rows share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_theme.hpp"
#include "app/ui_action.hpp"
#include "backend/worker_protocol.hpp"
#include "base/utf8.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/shell_harness.hpp"
#include "ui/startup/screen.hpp"

namespace startup_test {

namespace {

using tindral::UiActions;
using zintu::Rect;
using zintu::Vec2;

// The tail of the capture card's hint. The card test puts the interface's name and a middle dot
// before it to rebuild the uncut hint, so it must match the screen's wording exactly.
constexpr std::string_view kCaptureHintText = "Capture traffic directly from a local network interface";

// The cards' ids are the hash of their name alone, while the footer's buttons and "Clear" go
// through startup_button_id. Using one for the other finds no allocation.
zintu::WidgetId card_id(std::string_view which) { return zintu::hash_id_str(which); }
zintu::WidgetId row_id(std::size_t i) { return zintu::id_of_text_and_index("pcap-tindral-startup-recent", i); }

// The last field is the same for every entry, so entries in these tests differ only by name, path
// and packet count.
tindral::RecentCapture recent(std::string name, std::string path, std::uint64_t packets = 37) {
  return {std::move(name), std::move(path), packets, 1'700'000'000};
}

// The screen alone over the harness's draft, in the application's dark theme.
struct StartupScreen {
  tindraltest::ShellHarness h;
  // Kept as a member because the harness takes the address of the render function in click and
  // frame.
  const tindral::RenderShell screen = tindral::render_startup_screen;

  StartupScreen() { tindral::apply_theme(*h.ctx, tindral::ThemeSetting::Dark); }

  // Draws one frame and returns the actions pushed in that frame only; whatever an earlier frame
  // pushed is not in it.
  UiActions draw() { return h.panel(screen); }
  // The first frames measure the dialog and centre it.
  void settle() {
    // Actions from these frames are dropped. Rectangles must be read after them, since a click
    // aimed at an earlier layout could miss its widget.
    for (int i = 0; i < 3; ++i) draw();
  }
  UiActions click(Vec2 at) { return h.click(at, &screen); }
  UiActions key(zintu::Key key) {
    // The key is queued before the frame is drawn, so the actions returned are those of the frame
    // that handles it.
    h.kit.input().key(key);
    return draw();
  }
  // Gives the widget's rectangle from the frames drawn so far. A missing widget is recorded as a
  // failure without stopping the test: the caller goes on with a default Rect, so later failures
  // may only be its consequence.
  Rect rect_of(zintu::WidgetId id) const {
    const std::optional<Rect> r = h.kit.allocation(id);
    EXPECT_TRUE(r.has_value()) << "no allocation " << id;
    return r.value_or(Rect{});
  }
  // The modal's close control: the other widget labelled like the footer's "Open Editor".
  Rect close_control() {
    // Two nodes carry the same label, so the footer's button is ruled out by its id and the first
    // other match is taken. Nodes without info have no label to compare and are passed over.
    for (const zintu::A11yNode& node : h.kit.ctx().a11y.nodes) {
      if (node.info && node.info->label == "Open Editor" &&
          node.id != tindral::startup_button_id("pcap-tindral-startup-continue")) {
        return node.bounds;
      }
    }
    ADD_FAILURE() << "no close control";
    return {};
  }
  // Copies the text shapes that `pick` accepts, in the order the kit lists them. `pick` sees the
  // text as it was laid out, after any cutting, so a text that may be shortened has to be matched
  // by its start.
  std::vector<zintu::TextShape> texts_where(const std::function<bool(std::string_view)>& pick) const {
    std::vector<zintu::TextShape> out;
    for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
      if (t.layout && pick(t.layout->text)) out.push_back(t);
    }
    return out;
  }
  std::optional<zintu::TextShape> text_inside(const Rect& area,
                                              const std::function<bool(std::string_view)>& pick) const {
    for (const zintu::TextShape& t : texts_where(pick)) {
      // Only the text's top left corner has to lie in the area. A text running out over the right
      // edge is still found, which is why the tests check right_of separately.
      if (area.contains(t.pos)) return t;
    }
    return std::nullopt;
  }
};

// Needs a shape with a layout, which texts_where and text_inside guarantee.
float right_of(const zintu::TextShape& t) { return t.pos.x + t.layout->width; }

// [SECTION] Gestures

TEST(StartupScreen, EachGesturePushesItsActionAndHidesOrKeepsTheScreen) {
  struct Case {
    std::string what;
    std::function<std::optional<Vec2>(StartupScreen&)> where;  // none: Escape
    std::optional<std::uint8_t> tag;                           // none: no action
    bool hides;
  };
  // Turns a rectangle finder into a point finder. The lookup is put off until the case runs,
  // because each case has a screen of its own and the rectangle exists only once that screen has
  // settled.
  const auto at = [](std::function<Rect(StartupScreen&)> find) {
    return [find](StartupScreen& s) -> std::optional<Vec2> { return find(s).center(); };
  };
  const std::vector<Case> cases = {
      {"Start Live Capture", at([](StartupScreen& s) { return s.rect_of(card_id("pcap-tindral-startup-capture")); }),
       tindral::actions::StartLiveCapture::kTag, true},
      {"Open Capture", at([](StartupScreen& s) { return s.rect_of(card_id("pcap-tindral-startup-open")); }),
       tindral::actions::OpenCaptureDialog::kTag, false},
      {"Example Capture",
       at([](StartupScreen& s) { return s.rect_of(tindral::startup_button_id("pcap-tindral-startup-sample")); }),
       tindral::actions::OpenSampleIncident::kTag, true},
      {"a recent capture row", at([](StartupScreen& s) { return s.rect_of(row_id(1)); }),
       tindral::actions::OpenRecentCapture::kTag, true},
      {"Clear",
       at([](StartupScreen& s) { return s.rect_of(tindral::startup_button_id("pcap-tindral-startup-clear")); }),
       tindral::actions::ClearRecentCaptures::kTag, false},
      {"Open Editor",
       at([](StartupScreen& s) { return s.rect_of(tindral::startup_button_id("pcap-tindral-startup-continue")); }),
       std::nullopt, true},
      {"the close control", at([](StartupScreen& s) { return s.close_control(); }), std::nullopt, true},
      {"the scrim",
       [](StartupScreen&) -> std::optional<Vec2> {
         // A fixed point in the window's top left, away from the centred dialog, so the click
         // lands on the scrim alone.
         return Vec2{40, 40};
       },
       std::nullopt, true},
      {"Escape", [](StartupScreen&) -> std::optional<Vec2> { return std::nullopt; }, std::nullopt, true},
  };
  for (const Case& c : cases) {
    // A new screen for each case: a gesture that hides the screen or clears the recents would
    // otherwise spoil the next case.
    StartupScreen s;
    // The interface and the filter are set so that the live capture action can be checked for
    // carrying both along.
    s.h.app.capture_interface = "eth0";
    s.h.draft.capture_filter = "tcp port 443";
    s.h.app.settings.recent_captures = {recent("first.pcap", "/captures/first.pcap"),
                                        recent("second.pcapng", "/gone/second.pcapng", 12)};
    s.settle();
    // Without this a screen that was hidden from the start would pass every case that expects
    // hiding.
    ASSERT_TRUE(s.h.draft.startup_visible) << c.what;
    const std::optional<Vec2> point = c.where(s);
    const UiActions pushed = point ? s.click(*point) : s.key(zintu::Key::Escape);
    if (c.tag) {
      // Stops the test on a wrong count, because the next line reads the first action.
      ASSERT_EQ(pushed.size(), 1u) << c.what;
      EXPECT_EQ(tindral::ui_action_tag(pushed[0]), *c.tag) << c.what;
    } else {
      EXPECT_TRUE(pushed.empty()) << c.what;
    }
    EXPECT_EQ(s.h.draft.startup_visible, !c.hides) << c.what;
    if (pushed.empty()) continue;
    // get_if gives null for every other kind of action, so each of these two blocks runs only for
    // its own case.
    if (const auto* live = std::get_if<tindral::actions::StartLiveCapture>(&pushed[0])) {
      EXPECT_EQ(live->interface, "eth0");
      EXPECT_EQ(live->capture_filter, "tcp port 443");
    }
    // A capture that no longer exists is the core's to report: the row only asks for it by its path.
    if (const auto* open = std::get_if<tindral::actions::OpenRecentCapture>(&pushed[0])) {
      // The row case clicks row 1, so this is the second entry's path; the first entry's path here
      // would mean the index was lost.
      EXPECT_EQ(open->path, "/gone/second.pcapng");
    }
  }
}

TEST(StartupScreen, ARecentCaptureThatIsGoneIsAskedForByItsPathAndTheCoresFailureNoticeFollowsWithTheScreenHidden) {
  // Through the real controller: the frame's draft is committed and the reducer sends the request.
  StartupScreen s;
  s.h.app.settings.recent_captures = {recent("gone.pcap", "/nowhere/gone.pcap")};
  // Unlike draw, these frames go through the controller, so visibility is read from the
  // application's form here and not from the harness's draft.
  for (int i = 0; i < 3; ++i) s.h.frame(&s.screen);
  ASSERT_TRUE(s.h.app.form.startup_visible);
  const Vec2 at = s.rect_of(row_id(0)).center();
  // The click is played step by step: the pointer rests on the row for two frames, then press and
  // release each get a frame of their own. The action is expected from the release's frame.
  s.h.kit.input().pointer_move(at);
  s.h.frame(&s.screen);
  s.h.frame(&s.screen);
  s.h.kit.input().press();
  s.h.frame(&s.screen);
  s.h.kit.input().release();
  const UiActions pushed = s.h.frame(&s.screen);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(tindral::ui_action_tag(pushed[0]), tindral::actions::OpenRecentCapture::kTag);
  EXPECT_FALSE(s.h.app.form.startup_visible);

  std::vector<tindral::WorkerRequest> sent = s.h.link.take_requests();
  // Exactly one request may have gone out; a second one would mean that the click was handled
  // twice.
  ASSERT_EQ(sent.size(), 1u);
  const auto* open = std::get_if<tindral::requests::OpenCapture>(&sent[0]);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->path, "/nowhere/gone.pcap");
  // The failure answers with the ticket of the request just taken, which ties it to this opening.
  // The frame that follows lets the controller take it in.
  s.h.link.send(tindral::events::OperationFailed{open->ticket, "Could not open capture", "No such file"});
  s.h.frame(&s.screen);
  ASSERT_TRUE(s.h.app.notice.has_value());
  EXPECT_EQ(s.h.app.notice->title, "Could not open capture");
  EXPECT_FALSE(s.h.app.form.startup_visible);
}

TEST(StartupScreen, TheFooterRowSpansTheContentWidth) {
  StartupScreen s;
  s.settle();
  const Rect capture = s.rect_of(card_id("pcap-tindral-startup-capture"));
  const Rect open = s.rect_of(card_id("pcap-tindral-startup-open"));
  const Rect sample = s.rect_of(tindral::startup_button_id("pcap-tindral-startup-sample"));
  const Rect editor = s.rect_of(tindral::startup_button_id("pcap-tindral-startup-continue"));
  EXPECT_FLOAT_EQ(sample.min.x, capture.min.x);
  EXPECT_FLOAT_EQ(editor.max.x, open.max.x);
  EXPECT_FLOAT_EQ(sample.center().y, editor.center().y);
  // From the capture card's left edge to the open card's right edge, the gap between them
  // included, is 580 - 36 = 544 px.
  EXPECT_FLOAT_EQ(open.max.x - capture.min.x, 580.0f - 36.0f);
}

// [SECTION] Recents

TEST(StartupScreen, NineRecentsShowFourRowsAndNoRecentsShowTheEmptyTextWithoutClear) {
  StartupScreen s;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "capture-" + std::to_string(i) + ".pcap";
    s.h.app.settings.recent_captures.push_back(recent(name, "/c/" + name));
  }
  s.settle();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(s.h.kit.allocation(row_id(i))) << "row " << i;
  // Rows count from 0, so index 4 is the fifth entry, the first one past the limit.
  EXPECT_FALSE(s.h.kit.allocation(row_id(4)));
  EXPECT_TRUE(s.h.kit.allocation(tindral::startup_button_id("pcap-tindral-startup-clear")));
  // Matched by its opening words here, so that even a cut or reworded version would be noticed;
  // below, the whole sentence must appear exactly once.
  EXPECT_TRUE(s.texts_where([](std::string_view t) { return t.starts_with("Drop any"); }).empty());

  StartupScreen empty;
  empty.settle();
  EXPECT_FALSE(empty.h.kit.allocation(row_id(0)));
  EXPECT_FALSE(empty.h.kit.allocation(tindral::startup_button_id("pcap-tindral-startup-clear")));
  EXPECT_EQ(empty
                .texts_where([](std::string_view t) {
                  return t == "Drop any .pcap or .pcapng file onto this window to open locally.";
                })
                .size(),
            1u);
}

// [SECTION] Cards

TEST(StartupScreen, TheCaptureCardsHintFollowsTheInterface) {
  for (const std::string interface : {"any", "eth0", "wlp0s20f3-with-a-long-name"}) {
    StartupScreen s;
    s.h.app.capture_interface = interface;
    s.settle();
    const Rect card = s.rect_of(card_id("pcap-tindral-startup-capture"));
    const std::string full = interface + " \u00b7 " + std::string(kCaptureHintText);
    // Found by its start, since the end may have been cut off.
    const auto hint = s.text_inside(card, [&](std::string_view t) { return t.starts_with(interface + " \u00b7 "); });
    ASSERT_TRUE(hint) << interface;
    // Cut to the room between the tile and the chevron, as the text fitting gives it.
    const float room = (card.max.x - 28.5f) - (card.min.x + 58.0f);
    // The expected text comes from the same fitting function, so this checks the font, the size
    // and the room the card passes to it. The function's own results are tested further down.
    EXPECT_EQ(hint->layout->text,
              tindral::fit_text_with_ellipsis(s.h.kit.ctx(), full, {std::string(zintu::kMonospace), 10.0f}, room))
        << interface;
    EXPECT_LE(right_of(*hint), card.max.x - 28.5f) << interface;
  }
}

TEST(StartupScreen, ACardWiderThanItsTextsKeepsTheTitle14PxBelowItsTopAndTheHint15PxAboveItsBottom) {
  StartupScreen s;
  s.settle();
  const Rect card = s.rect_of(card_id("pcap-tindral-startup-open"));
  const auto title = s.text_inside(card, [](std::string_view t) { return t == "Open Capture"; });
  const auto hint = s.text_inside(card, [](std::string_view t) { return t == ".pcap \u00b7 .pcapng \u00b7 .cap"; });
  ASSERT_TRUE(title);
  ASSERT_TRUE(hint);
  EXPECT_FLOAT_EQ(title->pos.y - card.min.y, 14.0f);
  // The bottom edge is the text's top plus its laid-out height, a sum of floats, hence the small
  // tolerance. In a 70 px card the hint ends 55 px below the top.
  EXPECT_NEAR(card.max.y - (hint->pos.y + hint->layout->height), 15.0f, 0.01f);
  EXPECT_FLOAT_EQ(title->pos.x - card.min.x, 58.0f);
  EXPECT_FLOAT_EQ(hint->pos.x - card.min.x, 58.0f);
  EXPECT_FLOAT_EQ(card.height(), 70.0f);
}

// [SECTION] Hostile names

TEST(StartupScreen, LongAndHostileRecentNamesEndTenPixelsBeforeTheCountAndStayOnTheirRow) {
  const std::string long_ascii(300, 'w');
  std::string cjk;
  for (int i = 0; i < 60; ++i) cjk += "\u6293\u5305";  // 抓包
  std::string rtl;
  for (int i = 0; i < 40; ++i) rtl += "\u05dc\u05db\u05d9\u05d3\u05d4 ";  // לכידה
  // The fourth name holds bytes that are not valid UTF-8, the fifth control characters. The hyphen
  // after \xfe also ends the hex escape: without it the "b" of "bytes" would be read as another
  // hex digit.
  const std::vector<std::string> names = {
      long_ascii, cjk, rtl, "bad-\xff\xfe-bytes-" + long_ascii, "line\nfeed\ttab\rreturn\x01\x7f-" + long_ascii,
  };
  StartupScreen s;
  // The screen shows four rows, so only four names go in; the fifth gets its turn at the end.
  for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
    s.h.app.settings.recent_captures.push_back(recent(names[i], "/very/long/" + names[i], 1'234'567'890));
  }
  s.settle();
  for (std::size_t i = 0; i < 4; ++i) {
    const Rect row = s.rect_of(row_id(i));
    // A ten-digit count makes this text wide and leaves the name less room. The exact match also
    // fixes that the digits are not grouped.
    const auto count = s.text_inside(row, [](std::string_view t) { return t == "1234567890 pkts"; });
    ASSERT_TRUE(count) << i;
    EXPECT_NEAR(right_of(*count), row.max.x - 10.0f, 0.01f) << i;
    // The first text in the row that is not the count is taken for the name, so a new text drawn
    // before the name would break this lookup.
    const auto name = s.text_inside(row, [](std::string_view t) { return t != "1234567890 pkts"; });
    ASSERT_TRUE(name) << i;
    EXPECT_TRUE(name->layout->text.ends_with("\u2026")) << i;
    // Bad bytes from the file name must not reach the layout, and the cut must not split a
    // character.
    EXPECT_TRUE(tindral::text::is_valid_utf8(name->layout->text)) << i;
    EXPECT_EQ(name->layout->lines, 1u) << i;
    EXPECT_LE(right_of(*name), count->pos.x - 10.0f) << i;
    EXPECT_FLOAT_EQ(name->pos.x, row.min.x + 29.0f) << i;
    EXPECT_GE(name->pos.y, row.min.y) << i;
    EXPECT_LE(name->pos.y + name->layout->height, row.max.y) << i;
  }
  // The fifth, with control characters, in place of the first.
  s.h.app.settings.recent_captures[0] = recent(names[4], "/x", 1'234'567'890);
  s.settle();
  const Rect row = s.rect_of(row_id(0));
  // The line feed comes right after "line", so the name is still found by its start; the check for
  // one line then shows that the feed did not break it.
  const auto name = s.text_inside(row, [](std::string_view t) { return t.starts_with("line"); });
  ASSERT_TRUE(name);
  EXPECT_EQ(name->layout->lines, 1u);
  EXPECT_TRUE(name->layout->text.ends_with("\u2026"));
}

// [SECTION] Text fitting

// The binary search over the character count, written out as it is specified, against the laid-out width of
// each tried prefix followed by "…".
std::string reference_fit(zintu::KitContext& ctx, std::string_view text, const zintu::FontSelection& font, float max) {
  const auto width = [&](std::string_view t) {
    return zintu::layout_text_galley(ctx, t, font, zintu::kPlaceholderColor)->width;
  };
  if (width(text) <= max) return std::string(text);
  // Low is the longest prefix known to fit, with 0 taken for granted, and high the longest not yet
  // ruled out. For the 22 characters of "checkout-incident.pcap" and a limit as wide as
  // "checkout…", the search tries 11, 5, 8 and 9 and ends at 8.
  std::size_t low = 0;
  std::size_t high = tindral::text::scalar_value_count(text);
  while (low != high) {
    // Rounds up so that the range always shrinks: with low 3 and high 4 it tries 4, where rounding
    // down would try 3 again and never end. It also keeps mid at 1 or more, so mid - 1 cannot
    // wrap.
    const std::size_t mid = low + (high - low + 1) / 2;
    if (width(std::string(tindral::text::cut_after_scalar_values(text, mid)) + "\u2026") <= max) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // When no prefix fits, low stays 0 and the bare ellipsis is returned, even if it is wider than
  // the limit. NaN ends here too, because every comparison with it is false.
  return std::string(tindral::text::cut_after_scalar_values(text, low)) + "\u2026";
}

// A function of its own that returns void, as the ASSERT macros need. A failed one leaves only
// this function, not the test that calls it.
void fit_cases(zintu::KitContext& ctx);

TEST(FitTextWithEllipsis, KeepsWhatFitsAndCutsTheRestAtACharacter) {
  StartupScreen s;
  s.draw();  // the fonts are built in the first frame
  // Laying out text needs the kit's context, which is taken from the Ui of a running frame.
  s.h.kit.frame([&](zintu::Ui& ui) { fit_cases(*ui.ctx); });
}

void fit_cases(zintu::KitContext& ctx) {
  const zintu::FontSelection font{std::string(zintu::kProportional), 12.0f};
  const auto width = [&](std::string_view t) {
    return zintu::layout_text_galley(ctx, t, font, zintu::kPlaceholderColor)->width;
  };
  // The limits below are measured from the laid-out text, not written as numbers, so each case
  // sits exactly on its edge whatever the font's widths are.
  const float ellipsis = width("\u2026");
  const float whole = width("checkout-incident.pcap");
  // With an ellipsis of no width, the cases at and just below its width would prove nothing.
  ASSERT_GT(ellipsis, 0.0f);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string what;
    std::string text;
    float max;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"fits exactly", "checkout-incident.pcap", whole, "checkout-incident.pcap"},
      {"fits with room", "checkout-incident.pcap", 1000.0f, "checkout-incident.pcap"},
      {"the empty text fits", "", 0.0f, ""},
      {"cut", "checkout-incident.pcap", width("checkout\u2026"), "checkout\u2026"},
      {"nothing fits beside the ellipsis", "checkout-incident.pcap", ellipsis, "\u2026"},
      {"a width below the ellipsis", "checkout-incident.pcap", ellipsis - 0.5f, "\u2026"},
      {"zero", "checkout-incident.pcap", 0.0f, "\u2026"},
      {"negative", "checkout-incident.pcap", -20.0f, "\u2026"},
      {"NaN", "checkout-incident.pcap", kNaN, "\u2026"},
      {"two-byte characters stay whole", "caf\u00e9\u00e9\u00e9\u00e9", width("caf\u00e9\u2026"), "caf\u00e9\u2026"},
      {"CJK stays whole", "\u6293\u5305\u6587\u4ef6", width("\u6293\u2026"), "\u6293\u2026"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tindral::fit_text_with_ellipsis(ctx, c.text, font, c.max), c.want) << c.what;
  }

  // Every width from nothing to the whole text gives the binary search's answer, in several scripts.
  const std::vector<std::string> texts = {"checkout-incident.pcap",
                                          "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e.pcapng",
                                          "\u6293\u5305\u6587\u4ef6\u6293\u5305",
                                          "\u05dc\u05db\u05d9\u05d3\u05d4 \u0627\u0644\u062a\u0642\u0627\u0637",
                                          "emoji \U0001F600 above the BMP",
                                          "a  b   trailing spaces   "};
  for (const std::string& text : texts) {
    const float full = width(text);
    // A quarter is exact in binary, so the steps do not drift. The range starts below zero and
    // runs 2 px past the full width, to cover both the bare ellipsis and the uncut text.
    for (float max = -1.0f; max <= full + 2.0f; max += 0.25f) {
      const std::string got = tindral::fit_text_with_ellipsis(ctx, text, font, max);
      // ASSERT stops at the first difference; otherwise one mistake would be reported again at
      // many of the following widths.
      ASSERT_EQ(got, reference_fit(ctx, text, font, max)) << text << " at " << max;
      ASSERT_TRUE(tindral::text::is_valid_utf8(got)) << text << " at " << max;
      if (got != text) {
        // A shortened text may exceed the limit in one case only: when the limit is narrower than
        // the ellipsis itself.
        ASSERT_LE(width(got), std::max(max, ellipsis)) << text << " at " << max;
      }
    }
  }
}

}  // namespace

}  // namespace startup_test
