// The Deliver page headless: its layout and replay controls (the start payload, loops, presets, the fader
// and its memory of fine steps), the transmit scope's model and painting, the transmit feed and the export
// panel, drawn alone through the shell harness with App and the draft set up by the test.
//
// Sections: Fixture · Page · Speed fader · Scope · Feed · Export panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/app_theme.hpp"
#include "app/loaded_rows.hpp"
#include "backend/export_ops.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/shell_harness.hpp"
#include "ui/deliver/deliver.hpp"
#include "ui/deliver/export_panel.hpp"
#include "ui/deliver/fader.hpp"
#include "ui/deliver/feed.hpp"
#include "ui/deliver/scope.hpp"

namespace deliver_test {

namespace {

using namespace tindral;
using tindraltest::ShellHarness;
namespace ids = tindral::deliver_ids;

// [SECTION] Fixture

const RenderShell kPage = render_deliver_workspace;

// The fixture's way of making a packet row: fields not set here keep their defaults, and
// edit_order follows the number so the rows stand in their numbered order. The usec argument
// counts microseconds just when the reader is given a resolution of 1000000; one scope test reads
// the same field as milliseconds.
pcap::PacketListRow row(std::int64_t number, std::uint32_t sec, std::uint32_t usec, std::uint32_t length,
                        std::string protocol) {
  pcap::PacketListRow r;
  r.packet_number = number;
  r.edit_order = number;
  r.timestamp_sec = sec;
  r.timestamp_usec = usec;
  r.length = length;
  r.protocol = std::move(protocol);
  return r;
}

// n rows 10 ms apart, alternating protocols, lengths growing.
std::vector<pcap::PacketListRow> rows_of(std::size_t n) {
  std::vector<pcap::PacketListRow> out;
  static const char* const kProtocols[] = {"TCP", "UDP", "DNS", "TLS", "HTTP"};
  for (std::size_t i = 0; i < n; ++i) {
    // 100 rows fill a second, so i = 250 lands at 1002 s and 500000 µs. Lengths run from 60 to
    // 1459 and start again at 60 after 1400 rows, which keeps the last row the longest in the
    // smaller sets used below.
    out.push_back(row(static_cast<std::int64_t>(i + 1), 1000 + static_cast<std::uint32_t>(i / 100),
                      static_cast<std::uint32_t>((i % 100) * 10000), 60 + static_cast<std::uint32_t>(i % 1400),
                      kProtocols[i % 5]));
  }
  return out;
}

// The rows as the loaded page holds them.
void load_rows(LoadedPage& page, const std::vector<pcap::PacketListRow>& rows) {
  // Goes through change_loaded_rows instead of assigning page.rows, so a reload here reaches the
  // page as a rows change. The test of the scope's kept data depends on that: it reloads 300 rows
  // that differ in one length and expects a rebuild. The total passed equals the row count, so the
  // page holds the whole capture.
  change_loaded_rows(page, RowsChange::Replace,
                     PageRows{rows, static_cast<std::int64_t>(rows.size()), 0, page.limit});
}
// For the model tests that need no page: the rows are loaded into a throwaway page and returned by
// value, so they outlive it.
LoadedRows loaded(const std::vector<pcap::PacketListRow>& rows) {
  LoadedPage page;
  load_rows(page, rows);
  return page.rows;
}

// The page alone in the dark theme, 1360 × 860.
struct DeliverHarness : ShellHarness {
  // Set in the constructor, before any frame, because the colour checks further down compare
  // painted text with the theme read back from this context.
  DeliverHarness() { apply_theme(*ctx, ThemeSetting::Dark); }

  // Sets the app's state and draws nothing, so a test has to draw before it looks at the result.
  // The packet count and the loaded rows are given the same size, and a second call replaces the
  // capture of the first, as the feed test does in going from 3 rows to 500.
  void open_capture(std::size_t rows) {
    CaptureInfo info;
    info.source_path = "/tmp/example.pcap";
    info.facts.packet_count = rows;
    info.facts.timestamp_resolution = 1000000;
    app.capture_info = info;
    load_rows(app.page, rows_of(rows));
  }
  UiActions draw() { return panel(kPage); }
  // Gives the place the widget got when it was drawn, so a frame must come first. A missing widget
  // is recorded as a failure and answered with an empty rectangle, which lets the test run on to
  // its other checks instead of reading an empty optional.
  zintu::Rect rect_of(zintu::WidgetId id) {
    const std::optional<zintu::Rect> r = kit.allocation(id);
    if (!r) ADD_FAILURE() << "not allocated";
    return r.value_or(zintu::Rect{});
  }
  // Draws once before the click so that the centre is taken from a layout matching the current app
  // and draft, even right after the test changed them. The actions of that first frame are
  // dropped; the result holds what the click itself pushed.
  UiActions click_on(zintu::WidgetId id) {
    draw();
    return click(rect_of(id).center(), &kPage);
  }
  const zintu::A11yNode* node(std::string_view label) { return labelled(label); }
  // Every text the last frame painted.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const zintu::TextShape& t : kit.shapes_of<zintu::TextShape>()) out.push_back(t.layout->text);
    return out;
  }
  // Compares whole strings, not parts: "COMPLETE" is not found in "TX COMPLETE · 500 PKTS", so the
  // state label and the playhead tag can be checked apart.
  bool painted(std::string_view text) {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  // Key presses to the focused fader, one frame each.
  void fader_keys(zintu::Key key, int times, zintu::Modifiers held = {}) {
    for (int i = 0; i < times; ++i) {
      // The focus is asked for again before each press, so the key reaches the fader whatever had
      // the focus before. With a frame per press, each step starts from the value the step before
      // left, which the tests of accumulated fine steps need.
      zintu::focus_request(kit.ctx(), ids::speed_fader());
      kit.input().hold(held).key(key, held);
      draw();
    }
  }
};

// Reduces the actions to their kinds in the order pushed, so one comparison checks both which
// actions came and that no others did. The tests call std::get on the first action after this has
// passed.
std::vector<std::uint8_t> tags_of(const UiActions& pushed) {
  std::vector<std::uint8_t> tags;
  for (const UiAction& a : pushed) tags.push_back(ui_action_tag(a));
  return tags;
}

// [SECTION] Page

TEST(DeliverPage, TwoColumnsFrom860AndStackedBelow) {
  DeliverHarness h;
  h.open_capture(40);
  h.draw();
  const zintu::Rect left = h.rect_of(ids::replay_card());
  const zintu::Rect right = h.rect_of(ids::export_card());
  // Equal tops and a gap-free order from left to right are what make these two columns; the
  // heights are held to the minimum in this layout alone.
  EXPECT_FLOAT_EQ(left.min.y, right.min.y);
  EXPECT_GE(left.width(), 340.0f);
  EXPECT_GE(right.width(), 340.0f);
  EXPECT_GE(left.height(), kDeliverCardMinHeight);
  EXPECT_GE(right.height(), kDeliverCardMinHeight);
  EXPECT_LT(left.max.x, right.min.x);

  // A region narrower than 860 stacks the cards; no minimum height then.
  const auto narrow_page = [](zintu::Ui& ui, const FrameView& f, EditorForm& form, UiActions& a) {
    zintu::ChildSpec spec;
    // The region starts at the cursor and is 700 wide, under the limit of 860. The 860 in this
    // line is its height and has no part in the choice of layout.
    spec.max_rect = zintu::rect_from_min_size(ui.cursor, {700.0f, 860.0f});
    zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& c) { render_deliver_workspace(c, f, form, a); });
  };
  // Drawn in the same harness as the wide page, so the rectangles read next are those of this
  // later frame and the two layouts must not be read out of order.
  h.panel(narrow_page);
  const zintu::Rect top = h.rect_of(ids::replay_card());
  const zintu::Rect below = h.rect_of(ids::export_card());
  EXPECT_GE(below.min.y, top.max.y);
  EXPECT_FLOAT_EQ(top.min.x, below.min.x);
}

TEST(DeliverPage, StartWithoutCaptureIsGreyedAndPushesNothing) {
  DeliverHarness h;
  EXPECT_TRUE(h.click_on(ids::start_button()).empty());
  const zintu::A11yNode* start = h.node("Start Replay");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->info);
  // The disabled state is checked through the accessibility node as well as through the missing
  // action, so a button that merely ignores clicks while reporting itself enabled would fail here.
  EXPECT_FALSE(start->info->enabled);
  // The presets still work.
  h.click_on(ids::speed_chip(1));
  // Chip 1 is the 10× preset. It writes to the draft and pushes no action, so it can work without
  // a capture.
  EXPECT_DOUBLE_EQ(h.draft.replay.speed, 10.0);
}

TEST(DeliverPage, StartPushesTheDraftAsTypedAndStopSwapsIn) {
  DeliverHarness h;
  h.open_capture(10);
  // The blanks around the target are deliberate: the action has to carry them unchanged, while the
  // scope and the feed trim the target for display. Each of the fields set here differs from a
  // plain start, so a payload built from defaults would be noticed.
  h.draft.replay.target = "  [::1]:9999 ";
  h.draft.replay.loops = 3;
  h.draft.replay.mode = ReplayMode::Tcp;
  h.draft.replay.scope = ReplayScope::Modified;
  const UiActions pushed = h.click_on(ids::start_button());
  ASSERT_EQ(tags_of(pushed), (std::vector<std::uint8_t>{actions::StartReplay::kTag}));
  const auto& start = std::get<actions::StartReplay>(pushed.front());
  EXPECT_EQ(start.options.loops, 3u);
  EXPECT_EQ(start.options.mode, ReplayMode::Tcp);
  EXPECT_EQ(start.options.scope, ReplayScope::Modified);
  EXPECT_FALSE(start.options.unpaced);
  EXPECT_DOUBLE_EQ(start.options.speed, 1.0);
  EXPECT_EQ(start.options.target, "  [::1]:9999 ");

  // The start action is just collected by the harness, so the test sets the running flag itself.
  // The same button id then has to give StopReplay, and the labels change with it.
  h.app.replay_running = true;
  EXPECT_EQ(tags_of(h.click_on(ids::start_button())), (std::vector<std::uint8_t>{actions::StopReplay::kTag}));
  EXPECT_NE(h.node("Stop Replay"), nullptr);
  EXPECT_NE(h.node("Replaying"), nullptr);
}

TEST(DeliverPage, LoopsTypedEndInsideOneToHundred) {
  struct Case {
    const char* typed;
    std::uint32_t stored;
  };
  // Covers both ends of the range and text that is no number: 0 and -7 rise to 1, 250 falls to
  // 100, "abc" ends at 1 and 42 passes through. Each case has a harness of its own, so no earlier
  // loop count or field text leaks into it.
  for (const Case c : {Case{"0", 1}, Case{"250", 100}, Case{"-7", 1}, Case{"abc", 1}, Case{"42", 42}}) {
    DeliverHarness h;
    h.open_capture(3);
    h.click_on(ids::loops_field());
    // Selects the text already in the field, so the typed characters replace it. Without this,
    // "42" would be joined to the digits standing there. Ctrl and Command are both set so the
    // shortcut is recognised in either form.
    h.kit.input().key(zintu::Key::A, {.ctrl = true, .command = true});
    h.draw();
    h.kit.input().text(c.typed).key(zintu::Key::Enter);
    h.draw();
    h.draw();
    EXPECT_EQ(h.draft.replay.loops, c.stored) << c.typed;
  }
}

TEST(DeliverPage, PresetChipsSelectAndSet) {
  struct Case {
    bool unpaced;
    double speed;
    std::size_t chip;  // 0 Max, 1 10×, 2 1×, 3 0.5×
    bool unpaced_after;
    double speed_after;
  };
  // Max is a toggle. From a paced 2× it switches pacing off and puts the stored speed at 1;
  // pressed again with a stored 37 it returns to a paced 1×, so the 37 does not come back. The
  // other chips clear the unpaced flag and set their own speed.
  const Case cases[] = {
      {false, 2.0, 0, true, 1.0},  {true, 37.0, 0, false, 1.0},  // Max while unpaced returns to 1×
      {true, 1.0, 1, false, 10.0}, {false, 3.0, 2, false, 1.0}, {false, 3.0, 3, false, 0.5},
  };
  for (const Case& c : cases) {
    DeliverHarness h;
    h.draft.replay.unpaced = c.unpaced;
    h.draft.replay.speed = c.speed;
    h.click_on(ids::speed_chip(c.chip));
    EXPECT_EQ(h.draft.replay.unpaced, c.unpaced_after) << c.chip;
    EXPECT_DOUBLE_EQ(h.draft.replay.speed, c.speed_after) << c.chip;
  }
  // Which chip shows selected: 1.0 the 1× chip, 1.03 none, unpaced only Max.
  struct Selected {
    bool unpaced;
    double speed;
    std::vector<bool> chips;  // Max, 10×, 1×, 0.5×
  };
  // A chip is selected by its exact speed, so 1.03 lights none, even though it is close to 1×.
  // While unpaced, the stored 1.0 must not light the 1× chip beside Max.
  for (const Selected& s : {Selected{false, 1.0, {false, false, true, false}}, Selected{false, 1.03, {false, false, false, false}},
                            Selected{true, 1.0, {true, false, false, false}}, Selected{false, 250.0, {false, false, false, false}},
                            Selected{false, 0.5, {false, false, false, true}}}) {
    DeliverHarness h;
    h.draft.replay.unpaced = s.unpaced;
    h.draft.replay.speed = s.speed;
    h.draw();
    for (std::size_t i = 0; i < 4; ++i) {
      const zintu::A11yNode* n = zintu::a11y_node(h.kit.ctx(), ids::speed_chip(i));
      ASSERT_NE(n, nullptr);
      ASSERT_TRUE(n->info);
      // A chip that reports no selected state at all counts as not selected, so the comparison
      // works for either way of saying so.
      EXPECT_EQ(n->info->selected.value_or(false), s.chips[i]) << s.speed << " chip " << i;
    }
  }
}

// [SECTION] Speed fader

TEST(SpeedFader, PureRules) {
  // The position is logarithmic over the three decades from 0.1 to 100, that is (log10(speed) + 1)
  // / 3: 1× lies at 1/3 and 10× at 2/3. Unpaced goes to the right end whatever speed is stored,
  // speeds outside the range stop at the ends, and NaN is placed like 1×.
  EXPECT_DOUBLE_EQ(replay_speed_position(true, 0.2), 1.0);
  EXPECT_NEAR(replay_speed_position(false, 1.0), 1.0 / 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(replay_speed_position(false, 0.01), 0.0);
  EXPECT_DOUBLE_EQ(replay_speed_position(false, 1e9), 1.0);
  EXPECT_NEAR(replay_speed_position(false, std::nan("")), 1.0 / 3.0, 1e-12);
  struct Snap {
    double t;
    double speed;
  };
  // The way back is 10^(3t - 1), then rounded to a step. For t = 0.17904 that gives 0.3445, which
  // snaps to 0.35; for t = 0.35333 it gives 1.148, which snaps to 1.1, so the steps are coarser
  // above 1×. A negative or NaN position gives the lowest speed.
  for (const Snap s : {Snap{0.0, 0.1}, Snap{1.0 / 3.0, 1.0}, Snap{2.0 / 3.0, 10.0}, Snap{1.0, 100.0}, Snap{-3.0, 0.1},
                       Snap{0.17904, 0.35}, Snap{0.35333, 1.1}, Snap{std::nan(""), 0.1}}) {
    EXPECT_NEAR(replay_snapped_speed(s.t), s.speed, 1e-12) << s.t;
  }
  // The fine step and the display value at the range's edges and with values that are not numbers.
  const double inf = std::numeric_limits<double>::infinity();
  // An empty result means there is nothing to apply: a zero or NaN step, or a range whose ends are
  // equal. Callers can tell this from a step that was applied and stopped at an end, which gives a
  // value.
  EXPECT_EQ(fader_apply_delta(0.5, 0.0, 0, 1), std::nullopt);
  EXPECT_EQ(fader_apply_delta(0.5, std::nan(""), 0, 1), std::nullopt);
  EXPECT_EQ(fader_apply_delta(0.5, 0.1, 1, 1), std::nullopt);
  EXPECT_EQ(fader_apply_delta(0.95, 0.1, 0, 1), 1.0);
  EXPECT_EQ(fader_apply_delta(0.05, -0.1, 0, 1), 0.0);
  // The start value is brought into the range before the step is added: infinity counts as 1, so 1
  // - 0.25 = 0.75, and NaN counts as the minimum, so 0 + 0.25 = 0.25. Adding first would leave
  // infinity or NaN in the result.
  EXPECT_EQ(fader_apply_delta(inf, -0.25, 0, 1), 0.75);
  EXPECT_EQ(fader_apply_delta(std::nan(""), 0.25, 0, 1), 0.25);
  EXPECT_FALSE(fader_range_valid(1, 0));
  EXPECT_FALSE(fader_range_valid(-inf, 0));
  // Both ends are finite here, but their distance of 2e308 is more than a double can hold. The
  // range is refused because a position is a share of that distance.
  EXPECT_FALSE(fader_range_valid(-1e308, 1e308));
  EXPECT_EQ(fader_display_value(inf, 0, 1), 1.0);
  EXPECT_EQ(fader_display_value(-inf, 0, 1), 0.0);
  // NaN shows as the range's minimum, which is why this case uses 2 to 3: a plain zero would be
  // told apart. With an invalid range there is no usable minimum, and the result is 0.
  EXPECT_EQ(fader_display_value(std::nan(""), 2, 3), 2.0);
  EXPECT_EQ(fader_display_value(std::nan(""), 1, 0), 0.0);
}

// A fader of its own over a value the test holds.
struct LoneFader {
  // Lives in the test and not in the draft, so the fader is checked without the card's snapping.
  // The fader changes this value during draw, and last keeps the response with its rectangle, id
  // and changed flag for the checks.
  double value = 0.5;
  std::optional<double> reset = 1.0 / 3.0;
  double min = 0;
  double max = 1;
  float width = 300;
  zintu::Response last;
  void draw(zintu::Ui& ui) {
    // The id is a fixed hash, so focus and a running press carry over from frame to frame although
    // the configuration is built anew each time.
    FaderConfig c{.reset_value = reset, .width = width, .min = min, .max = max, .is_signed = false,
                  .id = zintu::hash_id_str("lone-fader"), .value = value, .label = "Speed", .decimals = 1,
                  .suffix = {}, .formatter = {}};
    last = paint_speed_fader(c, ui);
  }
};

// Makes two locals, the drawing lambda and the shell built from it. The lambda is named so that it
// lives as long as the shell, and it holds the fader by reference, so the fader must be declared
// first. The name "shell" is fixed, which allows one use per scope.
#define LONE_FADER_SHELL(f)                                                                                 \
  const auto f##_draw = [&f](zintu::Ui& ui, const FrameView&, EditorForm&, UiActions&) { f.draw(ui); }; \
  const RenderShell shell = f##_draw

TEST(SpeedFader, PointerAndKeys) {
  DeliverHarness h;
  LoneFader f;
  LONE_FADER_SHELL(f);
  h.panel(shell);
  const zintu::Rect r = f.last.rect;
  EXPECT_FLOAT_EQ(r.height(), 38.0f);
  // Clicks at or past the track's ends give exactly min and max; a third of the way in, a third.
  const float xa = r.min.x + 6.0f;
  // The track is set in by 6 px at both sides, so a fader 300 px wide has 288 px of travel and
  // 0.25 of it lies 72 px right of xa. Measuring from the widget's own edges would miss the
  // expected value.
  const float tw = r.max.x - 6.0f - xa;
  // One pixel inside the widget but 5 px before the track begins, so this checks that the margin
  // still takes clicks and is held to exactly 0.
  h.click({r.min.x + 1.0f, r.center().y}, &shell);
  EXPECT_EQ(f.value, 0.0);
  h.click({r.max.x - 1.0f, r.center().y}, &shell);
  EXPECT_EQ(f.value, 1.0);
  h.click({xa + tw * 0.25f, r.center().y}, &shell);
  EXPECT_NEAR(f.value, 0.25, 1e-6);
  // Keys while focused (the click gave it the focus): Page Up 5 %, End and Home to the ends, arrows 1 %,
  // Shift 0.2 %, nothing with Ctrl or Alt.
  struct Key {
    zintu::Key key;
    zintu::Modifiers mods;
    double after;
  };
  // The rows run on from each other, starting at the 0.25 of the last click: +0.05 gives 0.30,
  // +0.01 gives 0.31, -0.002 gives 0.308, two refused presses leave it, then End and Home.
  // Reordering or adding a row changes what the later ones must expect. Page Down at 0 checks the
  // stop at the lower end.
  for (const Key k : {Key{zintu::Key::PageUp, {}, 0.30}, Key{zintu::Key::ArrowRight, {}, 0.31},
                      Key{zintu::Key::ArrowDown, {.shift = true}, 0.308}, Key{zintu::Key::ArrowUp, {.ctrl = true, .command = true}, 0.308},
                      Key{zintu::Key::ArrowUp, {.alt = true}, 0.308}, Key{zintu::Key::End, {}, 1.0},
                      Key{zintu::Key::Home, {}, 0.0}, Key{zintu::Key::PageDown, {}, 0.0}}) {
    // Read before the frame because the changed flag has to agree with what really happened to the
    // value: the refused keys and Page Down at the minimum must report no change.
    const double before = f.value;
    h.kit.input().hold(k.mods).key(k.key, k.mods);
    h.panel(shell);
    EXPECT_NEAR(f.value, k.after, 1e-9);
    EXPECT_EQ(f.last.changed, before != f.value) << "the same value again is no change";
    EXPECT_TRUE(h.kit.focused() && *h.kit.focused() == f.last.id) << "arrows stay on the fader";
  }
  // A double click restores the reset value (the click before it first moves the value to where it is);
  // without a reset value it changes nothing more than that click.
  const auto double_click = [&] {
    // Press and release each get a frame, and the second press carries click count 2. The pointer
    // waits at 0.9, away from the reset value, so that the single click and the reset give
    // different results: 0.9 for the first, 1/3 for the second.
    h.kit.input().pointer_move({xa + tw * 0.9f, r.center().y});
    h.panel(shell);
    h.kit.input().press(zintu::PointerButton::Primary, 1);
    h.panel(shell);
    h.kit.input().release();
    h.panel(shell);
    h.kit.input().press(zintu::PointerButton::Primary, 2);
    h.panel(shell);
    h.kit.input().release();
    h.panel(shell);
  };
  double_click();
  EXPECT_NEAR(f.value, 1.0 / 3.0, 1e-12);
  // With no reset value the same gesture ends at 0.9, where its first click put it.
  f.reset.reset();
  double_click();
  EXPECT_NEAR(f.value, 0.9, 1e-6);
}

TEST(SpeedFader, NarrowInvalidAndNotNumbers) {
  DeliverHarness h;
  LoneFader f;
  // Asks for less than the fader can use; it is drawn at its minimum of 96 px instead of a track
  // with no travel left after the margins.
  f.width = 10;
  LONE_FADER_SHELL(f);
  h.panel(shell);
  EXPECT_FLOAT_EQ(f.last.rect.width(), 96.0f);
  // An invalid range takes no input and shows the knob in the middle; a NaN value shows the clamped zero.
  f.min = 1;
  f.max = 0;
  f.width = 300;
  h.panel(shell);
  // The click lands in the middle of a fader whose range runs from 1 to 0. The value stays at its
  // initial 0.5, since no position can be turned into a value of such a range.
  h.click(f.last.rect.center(), &shell);
  EXPECT_EQ(f.value, 0.5);
  f.min = 0;
  f.max = 1;
  f.value = std::nan("");
  h.panel(shell);
  const zintu::A11yNode* n = zintu::a11y_node(h.kit.ctx(), f.last.id);
  ASSERT_NE(n, nullptr);
  // The node has to carry a number even though the held value is NaN, so assistive tools are given
  // the shown position and not NaN.
  EXPECT_EQ(n->info->value, 0.0);
}

TEST(SpeedFader, CardKeepsFineStepsThatTheSnapWouldLose) {
  // From 1×, one Shift+Right still shows 1×, ten give 1.1×.
  DeliverHarness h;
  h.draw();
  // One fine step goes from 0.33333 to 0.33533, or 1.014×, which snaps back to 1×. The fader
  // therefore has to remember its own position: if each press began from the stored speed, it
  // would stay at 1× for good.
  h.fader_keys(zintu::Key::ArrowRight, 1, {.shift = true});
  EXPECT_DOUBLE_EQ(h.draft.replay.speed, 1.0);
  EXPECT_FALSE(h.draft.replay.unpaced);
  // Nine more in the same harness make ten, which is 0.35333 or 1.148×, snapped to 1.1×.
  h.fader_keys(zintu::Key::ArrowRight, 9, {.shift = true});
  EXPECT_DOUBLE_EQ(h.draft.replay.speed, 1.1);
  h.draw();
  EXPECT_TRUE(h.painted("1.1\u00d7"));
  // From 0.3×, two Right presses give 0.35×.
  DeliverHarness g;
  g.draft.replay.speed = 0.3;
  g.draw();
  // 0.3× lies at 0.15904. The first press reaches 0.16904, or 0.32×, and still snaps to 0.3×; the
  // second reaches 0.17904, or 0.3445×, and snaps to 0.35×.
  g.fader_keys(zintu::Key::ArrowRight, 2);
  EXPECT_DOUBLE_EQ(g.draft.replay.speed, 0.35);
  // Another change of the speed (a chip) makes the fader follow it again: End from Max gives 100×, and the
  // value text reads "Max" while unpaced.
  g.draft.replay.unpaced = true;
  // This frame lets the fader see the unpaced state before the draft is changed again, so its
  // remembered position has to be given up.
  g.draw();
  EXPECT_TRUE(g.painted("Max"));
  g.draft.replay.unpaced = false;
  g.draft.replay.speed = 10.0;
  // 10× lies at 2/3, and one step of 1 % less is 0.65667, or 9.33×, snapped to 9.3×.
  g.fader_keys(zintu::Key::ArrowLeft, 1);
  EXPECT_DOUBLE_EQ(g.draft.replay.speed, 9.3);  // from 2/3, not from where the fader was before
  g.fader_keys(zintu::Key::End, 1);
  EXPECT_DOUBLE_EQ(g.draft.replay.speed, 100.0);
}

TEST(SpeedFader, DraggingTheCardsFaderToItsEndsAndAThird) {
  DeliverHarness h;
  // Begins unpaced so that the first drag also has to switch pacing back on; a drag names a speed,
  // and the two cannot hold at once.
  h.draft.replay.unpaced = true;
  h.draw();
  const zintu::Rect r = h.rect_of(ids::speed_fader());
  const float xa = r.min.x + 6.0f;
  const float tw = r.max.x - 6.0f - xa;
  struct Case {
    float x;
    double speed;
  };
  // The first two targets lie 40 px outside the widget: a drag that began on the fader keeps
  // following the pointer there and stops at the range's ends. The third is a third of the track,
  // which is 1×.
  for (const Case c : {Case{r.min.x - 40.0f, 0.1}, Case{r.max.x + 40.0f, 100.0}, Case{xa + tw / 3.0f, 1.0}}) {
    // Each drag starts from the centre again, because the pointer was left outside the fader by
    // the case before and a press there would not take hold of it.
    h.kit.input().pointer_move(r.center());
    h.draw();
    h.kit.input().press();
    h.draw();
    h.kit.input().pointer_move({c.x, r.center().y});
    h.draw();
    // Moves by one pixel in height with x unchanged, which gives the drag a further frame. The
    // speed must depend on x alone.
    h.kit.input().pointer_move({c.x, r.center().y + 1.0f});
    h.draw();
    h.kit.input().release();
    h.draw();
    EXPECT_NEAR(h.draft.replay.speed, c.speed, 1e-9) << c.x;
    EXPECT_FALSE(h.draft.replay.unpaced);
  }
}

// [SECTION] Scope

ReplayProgress progress_at(std::uint64_t total, std::uint64_t position, std::uint32_t loop, std::uint32_t loops) {
  ReplayProgress p;
  p.running = true;
  p.total = total;
  p.position = position;
  p.current_loop = loop;
  p.loops = loops;
  return p;
}

TEST(ReplayScope, StateFractionAndPlayheadTarget) {
  const std::optional<ReplaySummary> none;
  const std::optional<ReplaySummary> some = ReplaySummary{};
  ReplayProgress idle;
  // Transmitting is shown as active even before the first packet. When idle, a summary or a single
  // sent packet is enough for complete, so a replay without a summary still leaves the armed
  // state.
  EXPECT_EQ(scope_state(false, idle, none), ScopeState::Armed);
  EXPECT_EQ(scope_state(true, idle, none), ScopeState::TxActive);
  EXPECT_EQ(scope_state(false, idle, some), ScopeState::Complete);
  idle.packets_sent = 1;
  EXPECT_EQ(scope_state(false, idle, none), ScopeState::Complete);

  struct Case {
    ReplayProgress p;
    double fraction;
    std::uint32_t percent;
    float target;
  };
  ReplayProgress paced = progress_at(10, 3, 2, 4);
  paced.pass_duration_ms = 1000;
  paced.pass_started_ms = 2000;
  // 500 ms into a pass of 1000 ms is half of it, and with one of four loops finished the whole is
  // (1 + 0.5) / 4 = 0.375. By positions it would be (1 + 0.3) / 4 = 0.325, so the case shows that
  // time decides. The percentage rounds 37.5 up to 38.
  paced.elapsed_ms = 2500;
  ReplayProgress short_loop = progress_at(10, 5, 1, 1);
  short_loop.pass_duration_ms = 5;  // 5 ms counts as unpaced: by positions
  // By time this would be 4 / 5 = 0.8; the expected 0.5 comes from 5 of 10 packets.
  short_loop.elapsed_ms = 4;
  // Close enough to the 64-bit limit that even twice this value overflows, as the count over
  // several loops would.
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() - 3;
  const Case cases[] = {
      {progress_at(10, 5, 1, 1), 0.5, 50, 0.5f},
      {progress_at(10, 5, 2, 2), 0.75, 75, 0.5f},
      {progress_at(0, 0, 1, 1), 0.0, 0, 0.0f},  // no packets per loop
      {progress_at(10, 20, 1, 1), 1.0, 100, 1.0f},
      {paced, 0.375, 38, 0.5f},
      {short_loop, 0.5, 50, 0.5f},
      {progress_at(huge, huge, 3, 100), 1.0, 100, 1.0f},  // saturating products never wrap to small
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(scope_fraction(c.p), c.fraction, 1e-9);
    EXPECT_EQ(scope_percent(scope_fraction(c.p)), c.percent);
    // The playhead covers the current loop and not the whole replay: in loop 2 of 2 at packet 5 of
    // 10 the fraction is 0.75 while the playhead stands at 0.5.
    EXPECT_FLOAT_EQ(playhead_target(ScopeState::TxActive, c.p), c.target);
  }
  EXPECT_FLOAT_EQ(playhead_target(ScopeState::Complete, idle), 1.0f);
  EXPECT_FLOAT_EQ(playhead_target(ScopeState::Armed, idle), 0.0f);

  // Smoothing: 28 % of the way, advanced by at most 0.1 s of a paced loop; a loop change jumps to the target.
  const ReplayProgress two = progress_at(10, 5, 2, 3);
  // The remembered state is the time, the loop and the position. Unpaced, no advance is added: 0.2
  // + (0.7 - 0.2) × 0.28 = 0.34.
  EXPECT_FLOAT_EQ(playhead_smoothed(PlayheadState{1.0, 2, 0.2f}, 1.5, two, 0.7f), 0.2f + 0.5f * 0.28f);
  // The remembered loop is 1 and the current one 2, so the playhead jumps to 0.1 instead of
  // sliding backwards from 0.9 across the plot.
  EXPECT_FLOAT_EQ(playhead_smoothed(PlayheadState{1.0, 1, 0.9f}, 1.5, two, 0.1f), 0.1f);
  EXPECT_FLOAT_EQ(playhead_smoothed(std::nullopt, 1.5, two, 0.4f), 0.4f);
  ReplayProgress paced_two = two;
  paced_two.pass_duration_ms = 1000;
  // 8 s have passed since the remembered frame, but the advance stops at 0.1 s, a tenth of the
  // 1000 ms pass: 0.2 + 0.1 = 0.3, already at the target. Without the limit, a long pause between
  // frames would throw the playhead far past the end.
  EXPECT_NEAR(playhead_smoothed(PlayheadState{1.0, 2, 0.2f}, 9.0, paced_two, 0.3f), 0.3 + (0.3 - 0.3) * 0.28, 1e-6);
}

TEST(ReplayScope, RowsModelBucketsAndAxis) {
  // None, one, all at one timestamp (sampled evenly, axis in percent), and by time keeping the longest row.
  EXPECT_EQ(scope_rows_model(LoadedRows{}, 1000000).buckets.size(), 0u);
  const std::vector<pcap::PacketListRow> one{row(1, 5, 0, 65535, "TLS")};
  // A resolution of 0 must not lead to a division by it; a single row still gives its one bucket.
  const ScopeRowsModel m1 = scope_rows_model(loaded(one), 0);
  ASSERT_EQ(m1.buckets.size(), 1u);
  EXPECT_EQ(m1.buckets[0], (ScopeBucket{65535, "TLS"}));
  EXPECT_EQ(scope_peak_label(m1.peak), "64.0K");

  std::vector<pcap::PacketListRow> same;
  // The length equals the row's index, so a bucket's length tells which row was sampled. All times
  // are the same, so there is no time span to divide and rows are picked by index instead.
  for (int i = 0; i < 200; ++i) same.push_back(row(i + 1, 7, 0, static_cast<std::uint32_t>(i), "UDP"));
  const ScopeRowsModel ms = scope_rows_model(loaded(same), 1000000);
  ASSERT_EQ(ms.buckets.size(), kScopeBuckets);
  EXPECT_EQ(ms.buckets[1]->length, 2u);   // row 1 × 200 / 96 = 2
  // 95 × 200 / 96 = 197.9, cut to 197, so the sampling stays inside the 200 rows.
  EXPECT_EQ(ms.buckets[95]->length, 197u);
  EXPECT_EQ(scope_axis_labels(ms.span), (std::array<std::string, 5>{"0%", "25%", "50%", "75%", "100%"}));

  // The span of 4 s is cut into four buckets of 1 s, as many as there are rows. The first three
  // rows share bucket 0, and the last, exactly at the end of the span, belongs to bucket 3 and not
  // to a fifth one.
  const std::vector<pcap::PacketListRow> timed{row(1, 0, 0, 100, "TCP"), row(2, 0, 100, 300, "DNS"),
                                               row(3, 0, 200, 300, "HTTP"), row(4, 4, 0, 0, "UDP")};
  const ScopeRowsModel mt = scope_rows_model(loaded(timed), 1000);  // a millisecond resolution: row 3 at 0.2 s
  ASSERT_EQ(mt.buckets.size(), 4u);
  EXPECT_EQ(mt.buckets[0], (ScopeBucket{300, "HTTP"}));  // equal lengths: the later row wins
  EXPECT_FALSE(mt.buckets[1]);
  EXPECT_FALSE(mt.buckets[2]);
  // A row of length 0 still fills its bucket, which is different from the empty buckets 1 and 2,
  // where no row falls.
  EXPECT_EQ(mt.buckets[3], (ScopeBucket{0, "UDP"}));
  EXPECT_EQ(scope_axis_labels(mt.span), (std::array<std::string, 5>{"0.00s", "1.00s", "2.00s", "3.00s", "4.00s"}));
  EXPECT_EQ(scope_peak_label(1023), "1023B");
  EXPECT_EQ(scope_peak_label(1024), "1.0K");
}

TEST(ReplayScope, TextsAtTheirLimits) {
  ReplayOptions options;
  options.target = "  10.0.0.9:53  ";
  options.loops = 3;
  const std::optional<ReplaySummary> none;
  ReplayProgress idle;
  // The frame count is passed in as 37 and no packet has been sent, so the armed texts come from
  // the options and that count. The target is trimmed here, unlike in the start action.
  const ScopeTexts armed = scope_texts({false, idle, none, 37, options});
  EXPECT_EQ(armed.status, "37 FRAMES  \u00b7  1\u00d7  \u00b7  3\u00d7 LOOP");
  EXPECT_EQ(armed.target_value, "10.0.0.9:53");
  EXPECT_EQ(armed.footer[3], "UDP 10.0.0.9:53 \u00b7 1\u00d7");
  EXPECT_EQ(armed.footer[1], "0 pkt/s \u00b7 0.0 KB/s");

  ReplayProgress p = progress_at(37, 5, 1, 3);
  p.current_packet = 5;
  p.last_bytes = 60;
  p.packets_sent = 5;
  p.bytes_sent = 2048;
  // Neither rate can be printed as a number, so the fallback is the sent count over the elapsed
  // time. That is refused too at 0.04 ms, where 5 packets would read as 125000 pkt/s, and 0 is
  // shown.
  p.packet_rate = std::nan("");
  p.kib_rate = std::numeric_limits<double>::infinity();
  p.elapsed_ms = 0.04;  // too short to divide by
  const ScopeTexts live = scope_texts({true, p, none, 37, options});
  // 5 of 37 packets in the first of 3 loops is 4.5 % of the whole, rounded to 5. The label was
  // left empty, which is why "PKT" stands in its place.
  EXPECT_EQ(live.status, "LOOP 1/3  \u00b7  #5 PKT (60 B)  \u00b7  5%  \u00b7  0 pkt/s");
  EXPECT_EQ(live.playhead_tag, "TX #5 \u00b7 PKT \u00b7 60 B");
  EXPECT_EQ(live.buffer_value, "TX #5 / 37");
  EXPECT_EQ(live.footer[0], "5 / 37 (5%)");
  EXPECT_EQ(live.footer[1], "0 pkt/s \u00b7 0.0 KB/s");
  EXPECT_EQ(live.footer[2], "2.00 KB (0 skip)");
  EXPECT_EQ(scope_rate_text(12345.0), "12.3k pkt/s");
  EXPECT_EQ(scope_rate_text(-4), "0 pkt/s");

  // After the end: the larger sent count in the tag, the rate from the figures.
  ReplayProgress done;
  // 100 packets in 2 s give 50 pkt/s, and 3 MB are 3072 KB, so 1536 KB/s. The summary's 111 is set
  // apart from the 100 to show which text uses which: the tag takes the larger, the status line
  // keeps the progress count.
  done.packets_sent = 100;
  done.bytes_sent = 3 * 1048576;
  done.elapsed_ms = 2000;
  ReplaySummary summary;
  summary.packets_sent = 111;
  const ScopeTexts complete = scope_texts({false, done, summary, 37, options});
  EXPECT_EQ(complete.state, ScopeState::Complete);
  EXPECT_EQ(complete.playhead_tag, "TX COMPLETE \u00b7 111 PKTS");
  EXPECT_EQ(complete.status, "100%  \u00b7  100 TX  \u00b7  2000.0 ms  \u00b7  1\u00d7");
  EXPECT_EQ(complete.footer[1], "50 pkt/s \u00b7 1536.0 KB/s");
  EXPECT_EQ(complete.footer[2], "3.00 MB (0 skip)");
}

TEST(ReplayScope, PaintsItsStatesAndTheEmptyPlot) {
  DeliverHarness h;
  h.draw();
  EXPECT_TRUE(h.painted("NO CAPTURE FRAMES LOADED"));
  EXPECT_TRUE(h.painted("ARMED"));
  EXPECT_TRUE(h.painted("0%"));
  EXPECT_TRUE(h.painted("HTTP")) << "the legend shows at 1360 px";
  // Transmitting without rows: still no playhead tag.
  h.app.replay_running = true;
  h.app.replay_progress = progress_at(0, 0, 1, 1);
  h.draw();
  EXPECT_TRUE(h.painted("TX ACTIVE"));
  // This is the tag that such progress would give. Without rows the plot has nothing for the
  // playhead to stand on, so it is left out while the state still reads active.
  EXPECT_FALSE(h.painted("TX #0 \u00b7 PKT \u00b7 0 B"));

  h.open_capture(500);
  ReplayProgress p = progress_at(500, 250, 1, 1);
  p.current_packet = 250;
  p.label = "DNS";
  p.last_bytes = 44;
  p.rate_history.assign(48, 0.0f);  // 48 zero samples draw a flat sparkline
  for (int i = 0; i < 32; ++i) p.feed.push_back({"DNS", static_cast<std::uint64_t>(i + 1), 1234567, 44, 9999999, 1});
  h.app.replay_progress = p;
  h.draw();
  EXPECT_TRUE(h.painted("TX #250 \u00b7 DNS \u00b7 44 B"));
  EXPECT_TRUE(h.painted("TX #250 / 500"));
  // The smoothed playhead is kept while transmitting and dropped afterwards.
  h.app.replay_running = false;
  h.app.replay_progress.running = false;
  // There is no summary in the app, so the sent count alone has to bring up the complete state.
  h.app.replay_progress.packets_sent = 500;
  h.draw();
  EXPECT_TRUE(h.painted("TX COMPLETE \u00b7 500 PKTS"));
  EXPECT_TRUE(h.painted("COMPLETE"));
}

TEST(ReplayScope, OnlyARowsChangeRebuildsItsDerivedData) {
  DeliverHarness h;
  h.open_capture(300);
  h.draw();
  std::optional<ScopeRowsMemory> kept = h.kit.ctx().memory.read<ScopeRowsMemory>(scope_rows_memory_id());
  ASSERT_TRUE(kept);
  // Comparing with a model computed directly from the same rows shows that the kept one is the
  // real result before the test starts to tamper with it.
  EXPECT_EQ(kept->model, scope_rows_model(h.app.page.rows, 1000000));
  // Mark the record: frames with the same rows (and a replay moving on) keep it.
  kept->model.peak = 4242;
  // The read gave a copy, so the mark has to be written back. 4242 is not a length in these rows,
  // whose longest is 359, so a rebuild would visibly replace it.
  h.kit.ctx().memory.write(scope_rows_memory_id(), *kept);
  h.app.replay_running = true;
  h.app.replay_progress = progress_at(300, 10, 1, 1);
  h.draw();
  h.draw();
  EXPECT_EQ(h.kit.ctx().memory.read<ScopeRowsMemory>(scope_rows_memory_id())->model.peak, 4242u);
  // The same rows reloaded with one row in the middle longer (an edit the first, middle and last rows do not
  // show) rebuild it, and so does a new capture view with the rows as they were.
  std::vector<pcap::PacketListRow> edited = rows_of(300);
  // Longer than the other rows, so it becomes the new peak, and at index 10 it lies away from the
  // first, middle and last rows that a cheap comparison would look at.
  edited[10].length = 9000;
  load_rows(h.app.page, edited);
  h.draw();
  EXPECT_EQ(h.kit.ctx().memory.read<ScopeRowsMemory>(scope_rows_memory_id())->model.peak, 9000u);
  kept = h.kit.ctx().memory.read<ScopeRowsMemory>(scope_rows_memory_id());
  kept->model.peak = 4242;
  h.kit.ctx().memory.write(scope_rows_memory_id(), *kept);
  // The rows are untouched here and only the generation moves on. The mark was set again just
  // before, so it has to vanish through this change alone.
  ++h.app.generation;
  h.draw();
  EXPECT_EQ(h.kit.ctx().memory.read<ScopeRowsMemory>(scope_rows_memory_id())->model,
            scope_rows_model(h.app.page.rows, 1000000));
}

// [SECTION] Feed

TEST(TxFeed, RowFormats) {
  // The time is given in tenths of a millisecond, so 125 is 12.5 ms. Short values are padded to
  // keep the columns aligned, and longer ones run over their width instead of being cut, as the
  // next check shows.
  EXPECT_EQ(tx_feed_time_text(125), "  12.5ms");
  EXPECT_EQ(tx_feed_time_text(99999999), "9999999.9ms");
  EXPECT_EQ(tx_feed_number_text(7), "#7   ");
  EXPECT_EQ(tx_feed_number_text(1234567), "#1234567");
  EXPECT_EQ(tx_feed_protocol_text("DNS"), "DNS ");
  EXPECT_EQ(tx_feed_protocol_text("ICMPV6LONG12"), "ICMPV6LONG12");
  EXPECT_EQ(tx_feed_size_text(60, tx_feed_target("  127.0.0.1:9 ")), "  60 B  \u2192  127.0.0.1:9");
  EXPECT_EQ(tx_feed_size_text(60, tx_feed_target("   ")), "  60 B  \u2192  ");
  // An elapsed time that is not a number prints as 0.0, so "nan" does not reach the summary line.
  EXPECT_EQ(tx_feed_summary_text(100, 5000, std::nan("")), "100 TX \u00b7 5000 B \u00b7 0.0 ms");
}

TEST(TxFeed, QueuedPreviewSentRowsAndHint) {
  DeliverHarness h;
  h.draw();
  EXPECT_TRUE(h.painted("Open a capture or record live packets to arm the replay queue."));
  EXPECT_TRUE(h.painted("Queue preview \u00b7 Ready"));
  // Reads the texts anew on each call, so it counts in the latest frame and a draw must come
  // between a change and the count.
  const auto count = [&](std::string_view text) {
    const std::vector<std::string> all = h.texts();
    return std::count(all.begin(), all.end(), text);
  };
  h.open_capture(3);
  h.draw();
  EXPECT_EQ(count("QUEUED"), 3);
  h.open_capture(500);
  h.draw();
  // The preview stops at 7 rows however many are loaded, while 3 rows give just 3.
  EXPECT_EQ(count("QUEUED"), 7);
  // After 100 packets: the last 32 entries, and the totals of all 100.
  ReplayProgress p;
  for (int i = 68; i < 100; ++i) p.feed.push_back({"UDP", static_cast<std::uint64_t>(i + 1), 12345, 60, 125, 1});
  p.packets_sent = 100;
  // 100 packets of 60 bytes. The 32 entries in the feed would add up to 1920, so the summary line
  // can only be right if it takes its totals from the progress.
  p.bytes_sent = 6000;
  p.elapsed_ms = 12.34;
  h.app.replay_progress = p;
  h.draw();
  EXPECT_GE(count("TX OK"), 9);  // the rows the 206 px list shows
  // Sent rows take the place of the preview; the two are not mixed in one list.
  EXPECT_EQ(count("QUEUED"), 0);
  EXPECT_TRUE(h.painted("100 TX \u00b7 6000 B \u00b7 12.3 ms"));
  EXPECT_TRUE(h.painted("#12345"));
}

TEST(TxFeed, SticksToItsEndAsRowsArrive) {
  DeliverHarness h;
  h.open_capture(10);
  ReplayProgress p;
  // Rebuilds the feed from the start with n entries, whose packet numbers run from 1 to n, so the
  // oldest and newest rows can be told apart by their number text.
  const auto sent = [&](int n) {
    p.feed.clear();
    for (int i = 0; i < n; ++i) p.feed.push_back({"UDP", static_cast<std::uint64_t>(i + 1), static_cast<std::uint64_t>(i + 1), 60, 1, 1});
    h.app.replay_progress = p;
  };
  // Two rows fit in the list, so it rests at its end. The later jump to 32 must be followed from
  // there.
  sent(2);
  h.draw();
  h.draw();
  sent(32);
  // Several frames, because the list may need more than one to learn its new height and then
  // scroll to the end.
  for (int i = 0; i < 4; ++i) h.draw();
  EXPECT_TRUE(h.painted(tx_feed_number_text(32))) << "the newest row shows";
  EXPECT_FALSE(h.painted(tx_feed_number_text(1))) << "the oldest scrolled away";
}

// [SECTION] Export panel

TEST(ExportPanel, Texts) {
  EXPECT_EQ(export_packets_text(118, 0), "118");
  EXPECT_EQ(export_packets_text(118, 4), "118  (-4)");
  struct Size {
    std::uint64_t bytes;
    const char* text;
  };
  // Each unit begins exactly at its power of 1024. MB is the largest one, so the greatest 64-bit
  // count, divided by 1048576, is written out as 17592186044416.00 MB.
  for (const Size s : {Size{0, "0 B"}, Size{1023, "1023 B"}, Size{1024, "1.0 KB"}, Size{1048576, "1.00 MB"},
                       Size{std::numeric_limits<std::uint64_t>::max(), "17592186044416.00 MB"}}) {
    EXPECT_EQ(export_size_text(s.bytes), s.text);
  }
  EXPECT_EQ(export_output_name("/tmp/out/capture.pcapng"), "capture.pcapng");
  // A path that ends in a slash has no file name, and a name that is not valid UTF-8 cannot be
  // shown as text; both fall back to the same default name.
  EXPECT_EQ(export_output_name("/tmp/out/"), "output.pcap");
  EXPECT_EQ(export_output_name("/tmp/\xff\xfe.pcap"), "output.pcap");
  EXPECT_EQ(export_sha_text(std::string(64, 'a')), std::string(32, 'a') + "\u2026");
  // The ellipsis is added whatever the length, so a short digest is marked as well.
  EXPECT_EQ(export_sha_text("abc"), "abc\u2026");
}

// Stands for a verifier's result over 37 packets. With bad_l4 at 0 it passes; above 0 it gets that
// count and 16 error lines, while parse_ok stays true, so the failed view has to come from the
// checksums and not from a parse failure.
pcap::VerificationReport report(std::uint64_t bad_l4) {
  pcap::VerificationReport r;
  r.output_sha256 = std::string(64, 'f');
  r.packets_verified = 37;
  r.ipv4_checksums_ok = 30;
  r.transport_checksums_ok = 28;
  r.transport_checksums_bad = bad_l4;
  r.parse_ok = true;
  if (bad_l4 > 0) r.errors.assign(16, "bad checksum");
  return r;
}

TEST(ExportPanel, VerifiedViewsCleanAndFailed) {
  DeliverHarness h;
  h.open_capture(37);
  h.draw();
  EXPECT_TRUE(h.painted("READY \u00b7 AUTO-VERIFY"));
  EXPECT_TRUE(h.painted("Independently re-parse & verify exported PCAPs"));

  ExportOutcome clean;
  clean.output_path = "/tmp/x/clean.pcap";
  clean.verification = report(0);
  // The panel picks its view from the last export in the app, so placing an outcome there is
  // enough and no file needs to be written.
  h.app.last_export = clean;
  h.draw();
  EXPECT_TRUE(h.painted("VERIFIED \u00b7 PASS"));
  EXPECT_TRUE(h.painted("Post-Export Verification Passed"));
  EXPECT_TRUE(h.painted("clean.pcap"));
  EXPECT_TRUE(h.painted("37 verified"));
  EXPECT_TRUE(h.painted("IPv4 30 OK  \u00b7  L4 28 OK"));

  // One bad transport checksum: the failed title, the bad counts, warning colours.
  ExportOutcome failed = clean;
  failed.verification = report(1);
  h.app.last_export = failed;
  h.draw();
  const zintu::Theme dark = zintu::theme_for_context(h.kit.ctx());
  bool title = false;
  // The flag starts false and is set when the title is found in the warning colour, so a missing
  // title fails the check just as a wrong colour does.
  for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
    if (t.layout->text == "Post-Export Verification Failed") title = t.fallback_color == dark.warning;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(h.painted("CHECK NOTES"));
  EXPECT_TRUE(h.painted("IPv4 30 OK \u00b7 0 BAD  \u00b7  L4 28 OK \u00b7 1 BAD"));
  EXPECT_FALSE(h.painted("Post-Export Verification Passed"));

  // Written without verification: the steps view stays.
  ExportOutcome unverified = clean;
  // The output path is kept and just the report is removed, so the choice of view must depend on
  // the report and not on whether an export took place.
  unverified.verification.reset();
  h.app.last_export = unverified;
  h.draw();
  EXPECT_TRUE(h.painted("READY \u00b7 AUTO-VERIFY"));
}

TEST(ExportPanel, ButtonsScopeManifestAndMetrics) {
  DeliverHarness h;
  // No capture: the buttons push nothing; the scope control and the checkbox still work.
  EXPECT_TRUE(h.click_on(ids::export_pcap_button()).empty());
  // The label is looked up in the frame the click before has drawn, so no further draw is needed.
  // The scope is changed through an action, whereas the checkbox below writes straight to the
  // draft.
  const UiActions scope = h.click(h.node("Filtered Subset")->bounds.center(), &kPage);
  ASSERT_EQ(tags_of(scope), (std::vector<std::uint8_t>{actions::SetExportScope::kTag}));
  EXPECT_EQ(std::get<actions::SetExportScope>(scope.front()).scope, ExportScope::Subset);
  h.click_on(ids::manifest_checkbox());
  EXPECT_TRUE(h.draft.write_manifest);
  // The tag turns accent_strong in the frame of the tick.
  const zintu::Theme dark = zintu::theme_for_context(h.kit.ctx());
  // Reads the shapes without another draw, so these are the colours of the frame that handled the
  // click.
  for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
    if (t.layout->text == "SHA-256") {
      EXPECT_EQ(t.fallback_color, dark.accent_strong);
    }
  }

  h.open_capture(37);
  const UiActions pcap = h.click_on(ids::export_pcap_button());
  ASSERT_EQ(tags_of(pcap), (std::vector<std::uint8_t>{actions::ExportPcap::kTag}));
  // The box was ticked before the capture was opened, and the draft keeps the tick, so the export
  // action has to carry it.
  EXPECT_TRUE(std::get<actions::ExportPcap>(pcap.front()).write_manifest);
  const UiActions pcapng = h.click_on(ids::export_pcapng_button());
  ASSERT_EQ(tags_of(pcapng), (std::vector<std::uint8_t>{actions::ExportPcapng::kTag}));

  // The figures are put into the app by hand. 4 dropped packets give the "(-4)" beside the count,
  // and 1024 bytes lie exactly where the size text changes to KB.
  h.app.export_preflight = pcap::ExportPreflight{.packets = 118, .dropped = 4, .bytes = 1024, .rules_applied = 0,
                                                 .changed = 3, .checksum_repairs = 0, .subset = false, .warnings = {}};
  h.draw();
  EXPECT_TRUE(h.painted("118  (-4)"));
  EXPECT_TRUE(h.painted("1.0 KB"));
}

}  // namespace

}  // namespace deliver_test
