// The segmented control: width by the natural widths (proportional shares, shrinking and cutting), the keys
// over the enabled segments, clicks and the focus ring by focus_on_click, disabled regions, a selection that
// names no segment, and bad widths.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "components/segmented_control/segmented_control.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace segmented_control_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;
using zintutest::kNan;

// Lays out a segmented control in a headless kit and checks its widths, selection, focus and
// painted shapes. Rig keeps the segments, the selected index and the options; its draw passes them
// to the control inside a child region as wide as column. Clicks and keys change selected through
// the control, and the tests read it back with the response of the latest frame. Segment ids and
// rectangles come from cid, which draw sets, so a frame must run before a segment is clicked or
// measured.
const WidgetId kControl = hash_id_str("find-mode");

// Takes enabled before icon, the reverse of the order in Segment, so that a test can switch a
// segment off without naming an icon.
Segment seg(std::string label, bool enabled = true, Icon icon = kNoIcon) {
  return Segment{std::move(label), icon, enabled};
}

struct Rig {
  HeadlessKit kit{theme_dark()};
  std::vector<Segment> segments{seg("Filter"), seg("Text"), seg("Hex")};
  std::size_t selected = 0;
  // Empty means the control picks its natural width.
  std::optional<float> width;
  float column = 600.0f;
  bool focus_on_click = false;
  bool disabled = false;
  // Overwritten by each draw, so a change must be read before a further frame runs.
  Response response;
  WidgetId cid = 0;

  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  void draw(Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    ChildSpec spec;
    spec.id = hash_id_str("bar");
    spec.max_rect = Rect{{0, 0}, {column, 100}};
    spec.disabled = disabled;
    ui_child(ui, std::move(spec), [&](Ui& region) {
      cid = segmented_control_id(region, kControl);
      response = segmented_control_show(region, SegmentedControl{width, kControl, focus_on_click, ButtonSize::Auto},
                                        selected, segments);
    });
  }
  WidgetId sid(std::size_t i) const { return segment_item_id(cid, i); }
  std::optional<Rect> rect(std::size_t i) const { return kit.allocation(sid(i)); }
  // Dereferences the segment's rectangle, so the segment must have been laid out by an earlier
  // frame.
  void click(std::size_t i) {
    kit.click(rect(i)->center(), [&](Ui& ui) { draw(ui); });
  }
  void key(Key k) {
    kit.input().key(k);
    frame();
  }
  // Knows a ring only by its stroke of exactly 1.5, so another rectangle stroked at that width
  // would be counted too.
  std::size_t focus_rings() const {
    std::size_t n = 0;
    for (const RectShape& r : kit.shapes_of<RectShape>()) n += r.stroke.width == 1.5f ? 1 : 0;
    return n;
  }
};

TEST(SegmentedControl, SegmentsShareTheWidthByTheirNaturalWidths) {
  Rig rig;
  rig.segments = {seg("A"), seg("A much longer label"), seg("B", true, Icon::Magnifier)};
  rig.frame();
  const float a = rig.rect(0)->width();
  const float b = rig.rect(1)->width();
  const float c = rig.rect(2)->width();
  EXPECT_GT(b, 2.0f * a);
  EXPECT_GT(c, a) << "an icon adds 16 to the natural width";
  const Rect box = *rig.kit.allocation(rig.cid);
  // The track keeps 2 px at each side, 4 in all. The segments fill the rest edge to edge, without
  // gaps.
  EXPECT_NEAR(a + b + c, box.width() - 4.0f, 0.01f);
  EXPECT_NEAR(rig.rect(0)->min.x, box.min.x + 2.0f, 0.01f);
  EXPECT_NEAR(rig.rect(1)->min.x, rig.rect(0)->max.x, 0.01f);

  // Narrower than natural: the shares stay in proportion and the long label is cut.
  Rig narrow;
  narrow.segments = rig.segments;
  narrow.width = 90.0f;
  narrow.frame();
  EXPECT_FLOAT_EQ(narrow.kit.allocation(narrow.cid)->width(), 90.0f);
  EXPECT_NEAR(narrow.rect(1)->width() / narrow.rect(0)->width(), b / a, 0.01f);
  bool cut = false;
  // A label counts as cut if its layout says so or if its text already ends in the ellipsis.
  for (const TextShape& t : narrow.kit.shapes_of<TextShape>()) cut |= t.layout->elided || t.layout->text.ends_with("\xE2\x80\xA6");
  EXPECT_TRUE(cut);
}

TEST(SegmentedControl, WidthIsClampedAndBadWidthsAreSafe) {
  struct Case {
    std::optional<float> width;
    float column;
    float expect;  // NAN: the natural width
  };
  // A width of 800 in a column of 300 is held to 300, and NaN takes the whole column. Both 1 and
  // -10 rise to 4, which is just the track's padding.
  const Case cases[] = {{std::nullopt, 600, NAN}, {200, 600, 200}, {800, 300, 300}, {kNan, 250, 250},
                        {1, 600, 4},             {-10, 600, 4}};
  float natural = 0.0f;
  for (const Case& c : cases) {
    Rig rig;
    rig.width = c.width;
    rig.column = c.column;
    rig.frame();
    const float w = rig.kit.allocation(rig.cid)->width();
    // NaN equals nothing, itself included, so the marker for the natural width has to be found
    // with isnan.
    if (std::isnan(c.expect)) {
      natural = w;
      EXPECT_GT(w, 60.0f);
    } else {
      EXPECT_FLOAT_EQ(w, c.expect);
    }
    // At a width of 4 the padding uses up everything, and the segments must then shrink to zero,
    // not below it.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_GE(rig.rect(i)->width(), 0.0f);
  }
  EXPECT_GT(natural, 0.0f);
}

TEST(SegmentedControl, KeysStepOverTheEnabledSegmentsAndWrap) {
  Rig rig;
  rig.segments = {seg("One"), seg("Two", false), seg("Three"), seg("Four")};
  // Without this the click would select but not focus, and the keys below need a focused segment.
  rig.focus_on_click = true;
  rig.frame();
  rig.click(0);
  ASSERT_EQ(rig.kit.focused(), rig.sid(0));
  struct Step {
    Key key;
    std::size_t expect;
  };
  // Segment 1 is disabled, so Right goes from 0 to 2, then 3, then wraps to 0, and the last Left
  // goes from 2 to 0. Each step lands on another segment than the one before, which is why changed
  // must be true every time.
  const Step steps[] = {{Key::ArrowRight, 2}, {Key::ArrowRight, 3}, {Key::ArrowRight, 0}, {Key::ArrowLeft, 3},
                        {Key::Home, 0},       {Key::End, 3},        {Key::ArrowLeft, 2},  {Key::ArrowLeft, 0}};
  for (const Step& s : steps) {
    rig.key(s.key);
    EXPECT_EQ(rig.selected, s.expect);
    EXPECT_TRUE(rig.response.changed);
    EXPECT_EQ(rig.kit.focused(), rig.sid(s.expect));
  }
}

TEST(SegmentedControl, ClicksSelectAndShowTheFocusRingOnlyWithFocusOnClick) {
  for (const bool focus_on_click : {false, true}) {
    Rig rig;
    rig.focus_on_click = focus_on_click;
    rig.frame();
    int changed = 0;
    // The click is spelled out so that the response can be read straight after the release frame.
    rig.kit.input().pointer_move(rig.rect(2)->center());
    rig.frame();
    rig.frame();
    rig.kit.input().press();
    rig.frame();
    rig.kit.input().release();
    rig.frame();
    changed += rig.response.changed;
    EXPECT_EQ(rig.selected, 2u);
    EXPECT_EQ(changed, 1);
    // The focus and its ring are checked one frame after the release.
    rig.frame();
    EXPECT_EQ(rig.kit.focused() == rig.sid(2), focus_on_click);
    EXPECT_EQ(rig.focus_rings(), focus_on_click ? 1u : 0u);
    rig.click(2);  // the selected one again
    EXPECT_FALSE(rig.response.changed);
  }
}

TEST(SegmentedControl, AKeyboardActivationFocusesAndSelects) {
  Rig rig;
  rig.frame();
  // The request and the key are handled by the same frame. focus_on_click is still false here, yet
  // the ring must show, because the keyboard did the activating.
  focus_request(rig.kit.ctx(), rig.sid(1));
  rig.key(Key::Space);
  EXPECT_EQ(rig.selected, 1u);
  EXPECT_TRUE(rig.response.changed);
  rig.frame();
  EXPECT_EQ(rig.focus_rings(), 1u);
}

TEST(SegmentedControl, DisabledRegionsAndSegmentsDoNotReact) {
  Rig rig;
  rig.disabled = true;
  rig.focus_on_click = true;
  rig.frame();
  rig.click(1);
  EXPECT_EQ(rig.selected, 0u);
  EXPECT_FALSE(rig.kit.focused().has_value());

  // Here the region is enabled but no segment is, so neither the click nor the arrow key has
  // anywhere to go.
  Rig all_off;
  all_off.segments = {seg("A", false), seg("B", false)};
  all_off.frame();
  all_off.click(1);
  all_off.key(Key::ArrowRight);
  EXPECT_EQ(all_off.selected, 0u);
}

TEST(SegmentedControl, NoSegmentsOrASelectionPastThemShowNoPill) {
  Rig none;
  none.segments.clear();
  none.frame();
  // With no segment to answer for, the response carries the control's own id.
  EXPECT_EQ(none.response.id, none.cid);
  EXPECT_EQ(none.kit.shapes_of<RectShape>().size(), 1u) << "the track alone";

  Rig past;
  past.selected = 7;
  past.frame();
  // Track only: no pill, no shadow.
  EXPECT_EQ(past.kit.shapes_of<RectShape>().size(), 1u);
  // The index is left as the caller set it, not clamped to the three segments.
  EXPECT_EQ(past.selected, 7u);
}

}  // namespace

}  // namespace segmented_control_test
