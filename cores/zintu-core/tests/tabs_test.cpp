// The tab strip: sizes by look and density, scaling and equal widths, selection by click and by keys (disabled
// tabs skipped), badges that do not fit, the accessibility of the selected tab, and the activation keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "components/tabs/tabs.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace tabs_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

TabItem tab(std::string label, bool enabled = true, std::optional<std::string> badge = std::nullopt) {
  TabItem t;
  t.label = std::move(label);
  t.enabled = enabled;
  t.badge = std::move(badge);
  return t;
}

// tabs_strip_id and tabs_show must get this same key: strip_id then names the widget tabs_show
// allocates, and the lookups by id find it.
const WidgetId kStrip = hash_id_str("inspector-tabs");

// Draws the strip in a region `width` wide at the window's top-left.
struct Strip {
  explicit Strip(std::vector<TabItem> t = {}) : tabs(std::move(t)) {}
  std::vector<TabItem> tabs;
  std::size_t selected = 0;
  std::uint8_t style = 1;
  std::uint8_t size = 0;
  bool fill = false;
  float width = 600.0f;
  Theme theme = theme_dark();
  // Overwritten by each draw, so `changed` and `clicked` tell of the latest frame and must be read
  // before another one runs.
  Response response;
  WidgetId strip_id = 0;

  // Installs the theme on each draw, so a test sets `theme` before the frame. The strip's id is
  // taken from the region that tabs_show draws in and kept for lookups after the frame; until the
  // first draw it is 0 and id() names no tab.
  void draw(Ui& ui) {
    install_theme_and_refresh(theme, ui);
    ChildSpec spec;
    spec.max_rect = Rect{{0, 0}, {width, 200}};
    ui_child(ui, std::move(spec), [&](Ui& region) {
      strip_id = tabs_strip_id(region, kStrip);
      response = tabs_show(region, TabsOptions{tabs, kStrip, selected, size, style, fill});
    });
  }
  WidgetId id(std::size_t i) const { return tab_id(strip_id, i); }
};

// Callers dereference the result at once, so the strip must have been drawn and i must be one of
// its tabs.
std::optional<Rect> tab_rect(const HeadlessKit& kit, const Strip& s, std::size_t i) { return kit.allocation(s.id(i)); }

TEST(Tabs, HeightByLookSizeAndDensity) {
  struct Case {
    std::uint8_t style;
    std::uint8_t size;
    bool comfortable;
    float height;
  };
  // Size 0 follows the density: style 1 is 28 high when comfortable, 24 otherwise. Sizes 1 and 2
  // do not: size 1 stays 24 in a comfortable theme, size 2 stays 28 without it. Style 0 is 6 px
  // higher than style 1 at these sizes (28 becomes 34), and style 2 is 4 px higher at size 3 (34
  // becomes 38).
  const Case cases[] =
      {
          {1, 0, true, 28},  {1, 0, false, 24}, {1, 1, true, 24},  {1, 2, false, 28},
          {1, 3, true, 34},  {0, 0, true, 34},  {0, 0, false, 30}, {0, 1, true, 30},
          {0, 2, false, 34}, {2, 3, true, 38},  {1, 9, false, 24},  // an unknown size goes by density
      };
  for (const Case& c : cases) {
    HeadlessKit kit;
    Strip s({tab("Fields"), tab("Hex")});
    s.style = c.style;
    s.size = c.size;
    s.theme.comfortable = c.comfortable;
    kit.frame([&](Ui& ui) { s.draw(ui); });
    EXPECT_EQ(kit.allocation(s.strip_id)->height(), c.height) << int(c.style) << int(c.size) << c.comfortable;
    // Style 1 insets its tabs 2 px at the top and bottom, so a strip of 28 holds tabs of 24; in
    // the other styles a tab is as high as the strip.
    const float pad = c.style == 1 ? 2.0f : 0.0f;
    EXPECT_EQ(tab_rect(kit, s, 0)->height(), c.height - 2 * pad);
  }
}

TEST(Tabs, WidthsNaturalScaledOrEqual) {
  const std::vector<TabItem> tabs = {tab("Fields"), tab("A much longer tab label"), tab("Hex")};
  struct Case {
    const char* name;
    bool fill;
    float available;
  };
  const Case cases[] = {
      {"natural", false, 1000}, {"scaled down", false, 150}, {"fill", true, 700},
      {"narrow", false, 30},    {"narrow fill", true, 30},   {"no room", false, 0},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    Strip s(tabs);
    s.fill = c.fill;
    s.width = c.available;
    std::vector<MeasuredTab> natural;
    kit.frame([&](Ui& ui) {
      s.draw(ui);
      // Measures the same labels in the same frame, so the expected widths come from the kit's own
      // text measuring and no pixel width is written down here.
      std::vector<TabInput> in;
      for (const TabItem& t : tabs) in.push_back({std::nullopt, t.label, t.icon});
      measure_tabs(in, ui, {"proportional", 13.0f}, {"proportional", 10.5f}, 15.0f, natural);
    });
    float sum = 0.0f;
    for (const MeasuredTab& t : natural) sum += t.width;
    // Two end pads and two gaps between three tabs, 2 px each, add 8 px to the tabs. Another
    // number of tabs would change the count of gaps.
    const float natural_strip = sum + 2 * 2 + 2 * 2;
    const float strip = kit.allocation(s.strip_id)->width();
    // Filling takes the room but at least 120, so a room of 30 gives 120. Otherwise the strip
    // keeps its natural width up to the room or 80, whichever is larger: rooms of 30 and 0 both
    // cap it at 80, wider than the region.
    const float expected =
        c.fill ? std::max(c.available, 120.0f) : std::min(natural_strip, std::max(c.available, 80.0f));
    EXPECT_FLOAT_EQ(strip, expected) << c.name;
    // Takes off the same 8 px of pads and gaps. A filled strip of 120 leaves 112, about 37.33 for
    // each tab.
    const float inner = std::max(strip - 4.0f - 4.0f, 1.0f);
    for (std::size_t i = 0; i < 3; ++i) {
      const float w = tab_rect(kit, s, i)->width();
      if (c.fill) {
        EXPECT_FLOAT_EQ(w, inner / 3.0f) << c.name;
      } else if (natural_strip > strip) {
        // Each tab shrinks by the same factor, so the long label keeps its larger share and the
        // widths add up to inner.
        EXPECT_NEAR(w, natural[i].width * inner / sum, 1e-3) << c.name;
      } else {
        EXPECT_FLOAT_EQ(w, natural[i].width) << c.name;
      }
    }
    EXPECT_FLOAT_EQ(tab_rect(kit, s, 1)->min.x, tab_rect(kit, s, 0)->max.x + 2.0f) << c.name;
  }
}

// Clicks the centre of tab i over three frames (move, press, release).
void click(HeadlessKit& kit, Strip& s, std::size_t i) {
  // Uses the rectangle of the last frame, so the strip must have been drawn already. The release
  // gets the final frame, so s.response holds the click's outcome afterwards.
  const Vec2 at = tab_rect(kit, s, i)->center();
  kit.input().pointer_move(at);
  kit.frame([&](Ui& ui) { s.draw(ui); });
  kit.input().press();
  kit.frame([&](Ui& ui) { s.draw(ui); });
  kit.input().release();
  kit.frame([&](Ui& ui) { s.draw(ui); });
}

TEST(Tabs, ClickSelectsAndFocusesAnEnabledTabOnly) {
  HeadlessKit kit;
  Strip s({tab("Fields"), tab("Layers", false), tab("Hex")});
  kit.frame([&](Ui& ui) { s.draw(ui); });
  click(kit, s, 1);
  EXPECT_EQ(s.selected, 0u);
  EXPECT_FALSE(s.response.clicked);
  EXPECT_NE(kit.focused(), s.id(1));
  click(kit, s, 2);
  EXPECT_EQ(s.selected, 2u);
  EXPECT_TRUE(s.response.changed);
  EXPECT_EQ(kit.focused(), s.id(2));
  kit.frame([&](Ui& ui) { s.draw(ui); });
  EXPECT_FALSE(s.response.changed) << "a change counts once";
}

TEST(Tabs, KeysStepOverEnabledTabsWrappingAndAreConsumed) {
  struct Case {
    Key key;
    std::size_t from;
    std::size_t expected;
  };
  // Tab 1 is disabled; 3 is the last enabled one.
  const Case cases[] = {
      {Key::ArrowRight, 0, 2}, {Key::ArrowRight, 3, 0}, {Key::ArrowLeft, 0, 3},
      {Key::ArrowLeft, 2, 0},  {Key::Home, 3, 0},       {Key::End, 0, 3},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    // Right from 0 passes over 1 to 2, and Left from 0 wraps round to 3.
    Strip s({tab("A"), tab("B", false), tab("C"), tab("D")});
    s.selected = c.from;
    kit.frame([&](Ui& ui) { s.draw(ui); });
    // The first frame supplies strip_id, without which there is no tab id to focus; the frame
    // after the request lets the focus take hold before the key arrives.
    focus_request(kit.ctx(), s.id(c.from));
    kit.frame([&](Ui& ui) { s.draw(ui); });
    // Starts true, so the check below passes only if the callback ran and found the key gone.
    // key_pressed is asked after the strip in the same frame, where a later widget would ask.
    bool seen_later = true;
    kit.input().key(c.key);
    kit.frame([&](Ui& ui) {
      s.draw(ui);
      seen_later = key_pressed(*ui.ctx, c.key);
    });
    EXPECT_EQ(s.selected, c.expected) << int(c.key) << " from " << c.from;
    EXPECT_TRUE(s.response.changed);
    EXPECT_EQ(kit.focused(), s.id(c.expected));
    EXPECT_FALSE(seen_later);
  }
  // Without a focused tab the keys belong to someone else.
  HeadlessKit kit;
  Strip s({tab("A"), tab("B")});
  bool seen = false;
  kit.input().key(Key::ArrowRight);
  kit.frame([&](Ui& ui) {
    s.draw(ui);
    seen = key_pressed(*ui.ctx, Key::ArrowRight);
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(s.selected, 0u);
}

TEST(Tabs, SpaceActivatesTheFocusedTabOnce) {
  HeadlessKit kit;
  Strip s({tab("A"), tab("B")});
  kit.frame([&](Ui& ui) { s.draw(ui); });
  // Tab 0 is still selected while tab 1 gets the focus, so the selection below has to come from
  // Space.
  focus_request(kit.ctx(), s.id(1));
  kit.frame([&](Ui& ui) { s.draw(ui); });
  bool later = true;
  kit.input().key(Key::Space);
  kit.frame([&](Ui& ui) {
    s.draw(ui);
    later = key_pressed(*ui.ctx, Key::Space);
  });
  EXPECT_EQ(s.selected, 1u);
  EXPECT_TRUE(s.response.activated_by_key);
  EXPECT_FALSE(later);
}

TEST(Tabs, SelectionPastTheEndIsDrawnOnTheLastTabAndPublished) {
  HeadlessKit kit;
  kit.set_accessibility(true);
  Strip s({tab("Fields"), tab("Hex")});
  s.selected = 7;
  s.style = 0;
  kit.frame([&](Ui& ui) { s.draw(ui); });
  EXPECT_EQ(s.selected, 7u) << "clamped for drawing only";
  const A11yNode* last = kit.node(s.id(1));
  const A11yNode* first = kit.node(s.id(0));
  ASSERT_TRUE(last && last->info && first && first->info);
  EXPECT_EQ(last->info->selected, true);
  EXPECT_EQ(first->info->selected, false);
  EXPECT_EQ(last->info->label, "Hex");
  // The accent bar sits under the last tab, inset 6 px, 2 px high at the strip's bottom.
  const Rect r = *tab_rect(kit, s, 1);
  // One shape that matches in both rectangle and fill is enough; |= keeps an earlier match while
  // the loop runs on over other shapes.
  bool bar = false;
  for (const Shape& shape : kit.shapes()) {
    if (const auto* rect = std::get_if<RectShape>(&shape)) {
      bar |=
          rect->rect == Rect{{r.min.x + 6, r.max.y - 2}, {r.max.x - 6, r.max.y}} && rect->fill == theme_dark().accent;
    }
  }
  EXPECT_TRUE(bar);
}

TEST(Tabs, BadgeDrawnOnlyWhenItFitsAndDisabledTabsFaded) {
  HeadlessKit kit;
  Strip s({tab("Findings", true, std::string("12")), tab("Conversations", false, std::string("3"))});
  s.width = 90;  // scaled far below the natural widths
  kit.frame([&](Ui& ui) { s.draw(ui); });
  std::vector<std::string> texts;
  for (const Shape& shape : kit.shapes()) {
    if (const auto* t = std::get_if<TextShape>(&shape)) texts.push_back(t->layout->text);
  }
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "12"), 0) << "no room for the badge";

  HeadlessKit roomy;
  Strip wide(s.tabs);
  roomy.frame([&](Ui& ui) { wide.draw(ui); });
  std::vector<TextShape> shown;
  for (const Shape& shape : roomy.shapes()) {
    if (const auto* t = std::get_if<TextShape>(&shape)) shown.push_back(*t);
  }
  // Texts come in drawing order, label before badge: Findings, 12, Conversations, 3. The indexes
  // below rely on that order, and the assert keeps them in range.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].layout->text, "12");
  EXPECT_EQ(shown[1].fallback_color, theme_dark().accent_strong) << "the selected tab's badge";
  EXPECT_EQ(shown[3].layout->text, "3");
  // The disabled tab paints at 45 % opacity.
  EXPECT_LT(shown[2].fallback_color.a, 255 * 0.5);
  // The badge's right end is its start plus its laid-out width, and must leave at least 4 px to
  // the tab's edge.
  const Rect label_tab = *tab_rect(roomy, wide, 0);
  EXPECT_LE(shown[1].pos.x + shown[1].layout->width, label_tab.max.x - 4.0f);
}

TEST(Tabs, APointerLightsAnEnabledTabWithTheSoftAccentOnly) {
  // Contained look: the lit tab's plate is the theme's soft accent at 45 %; a disabled or the selected tab
  // under the pointer gets none.
  for (const std::size_t over : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
    HeadlessKit kit;
    Strip s({tab("Findings"), tab("Streams"), tab("Hosts", false)});
    kit.frame([&](Ui& ui) { s.draw(ui); });
    const Rect rect = *tab_rect(kit, s, over);
    kit.input().pointer_move(rect.center());
    kit.frame([&](Ui& ui) { s.draw(ui); });
    kit.frame([&](Ui& ui) { s.draw(ui); });
    std::size_t tinted = 0;
    for (const RectShape& r : kit.shapes_of<RectShape>()) {
      // Counting the plates, where a flag would do for presence, makes a plate painted twice fail
      // as well.
      if (r.rect == rect && r.fill == color_scale(s.theme.accent_soft, 0.45f)) ++tinted;
    }
    EXPECT_EQ(tinted, over == 1 ? 1u : 0u) << over;
  }
}

TEST(Tabs, EmptyListAllocatesNothingVisible) {
  HeadlessKit kit;
  Strip s;
  kit.frame([&](Ui& ui) { s.draw(ui); });
  // The response can still be read without tabs; its rectangle has no size.
  EXPECT_EQ(s.response.rect.size(), (Vec2{0, 0}));
  EXPECT_TRUE(kit.shapes().empty());
}

}  // namespace

}  // namespace tabs_test
