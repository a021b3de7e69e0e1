// The select: button and popup widths (bad widths included), opening and closing (button, option, outside,
// Escape, a disabled region), the arrow keys over the enabled filtered options, the search text emptied on
// opening and hostile search texts, a selection past the options, and the popup kept above the button's layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "components/layer_area.hpp"
#include "components/search_field/search_field.hpp"
#include "components/search_field/select_search_body.hpp"
#include "components/select/popup_area.hpp"
#include "components/select/select.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace select_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;
using zintutest::kNan;

// The id as the caller gives it. The popup, row and field ids are built from the one select_id
// makes of it in the region, kept in Rig::sid.
const WidgetId kSelect = hash_id_str("pcap-rule-kind");

SelectOption opt(std::string label, bool enabled = true, std::optional<std::string> secondary = std::nullopt) {
  SelectOption o;
  o.label = std::move(label);
  o.enabled = enabled;
  o.secondary = std::move(secondary);
  return o;
}

// One select with its caller's state, kept from frame to frame. Options 0, 2 and 3 are enabled and
// 1 is not, which the arrow and click tests rely on. The response and sid come from the latest
// frame, so a frame must be drawn before is_open(), row() or popup() can answer for this select.
struct Rig {
  HeadlessKit kit{theme_dark()};
  std::vector<SelectOption> options{opt("Drop"), opt("Keep", false), opt("Rewrite", true, "IPv4 address"),
                                    opt("Scrub")};
  std::optional<std::size_t> selected;
  SelectConfig config;
  // Not empty at the start, so that the emptying on opening can be seen.
  std::string search = "left over";
  bool with_search = false;
  bool disabled = false;
  bool in_layer = false;
  float column = 400.0f;
  Response response;
  WidgetId sid = 0;
  // Counts the frames that reported a change, not the changes of the value; tests set it back to 0
  // before the step they measure.
  int changed_frames = 0;

  Rig() { config.id = kSelect; }
  void draw_select(Ui& region) {
    sid = select_id(region, kSelect);
    // The config keeps the address of this Rig's own string, so the edit and the test work on the
    // same text.
    if (with_search) config.search = SelectSearch{&search, "Search kinds"};
    response = select_show(region, config, selected, options);
    if (response.changed) ++changed_frames;
  }
  void draw(Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    ChildSpec spec;
    spec.id = hash_id_str("composer");
    spec.max_rect = Rect{{20, 20}, {20 + column, 400}};
    spec.disabled = disabled;
    if (!in_layer) {
      ui_child(ui, std::move(spec), [&](Ui& region) { draw_select(region); });
      return;
    }
    // The same column inside a foreground layer, for the test of the stacking order. The disabled
    // flag is not passed on along this path.
    LayerSettings layer;
    layer.id = hash_id_str("dialog");
    layer.order = LayerOrder::Foreground;
    layer.pos = {20, 20};
    layer_area_show(ui, layer, [&](Ui& area) {
      ChildSpec inner;
      inner.max_rect = Rect{{20, 20}, {20 + column, 400}};
      ui_child(area, std::move(inner), [&](Ui& region) { draw_select(region); });
    });
  }
  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  // The kit draws the frames of the click itself, so it is given the same drawing as frame().
  void click(Vec2 at) {
    kit.click(at, [&](Ui& ui) { draw(ui); });
  }
  // Call it only while the popup is closed, as a click on the button of an open one closes it. The
  // first frame gives the button the rectangle to click; the two after it let the popup and its
  // rows be laid out before a test asks for them.
  void open() {
    frame();
    click(response.rect.center());
    frame();
    frame();
  }
  void key(Key k) {
    kit.input().key(k);
    frame();
  }
  bool is_open() const { return select_popup_is_open(const_cast<HeadlessKit&>(kit).ctx(), sid); }
  // Empty when the row was not drawn, which is how the tests see that the filter left an option
  // out.
  std::optional<Rect> row(std::size_t i) const { return kit.allocation(select_option_row_id(sid, i)); }
  std::optional<Rect> popup() const { return layer_last_rect(const_cast<HeadlessKit&>(kit).ctx(), select_popup_id(sid)); }
  bool painted(std::string_view text) const {
    for (const TextShape& t : kit.shapes_of<TextShape>()) {
      if (t.layout->text == text) return true;
    }
    return false;
  }
};

TEST(Select, ButtonAndPopupWidths) {
  struct Case {
    std::optional<float> width;
    std::optional<float> popup_width;
    float column;
    float button;
    float popup;
  };
  // A missing or NaN width takes the column's, and a button is never under 72: a column of 60
  // gives 72, one of 250 gives 250. Without a usable width of its own the popup follows the button
  // but keeps at least 220, so a button of 156 gives 220 and one of 300 gives 300.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 150, 150, 220}, {std::nullopt, std::nullopt, 60, 72, 220},
      {156, std::nullopt, 400, 156, 220},          {300, std::nullopt, 400, 300, 300},
      {kNan, std::nullopt, 250, 250, 250},         {0, std::nullopt, 400, 72, 220},
      {-20, kNan, 400, 72, 220},                   {200, 0.0f, 400, 200, 220},
      {200, -5.0f, 400, 200, 220},                 {200, 5000.0f, 400, 200, 1336},  // the screen less 24
  };
  for (const Case& c : cases) {
    SelectConfig config;
    config.width = c.width;
    config.popup_width = c.popup_width;
    EXPECT_FLOAT_EQ(select_button_width(c.width, c.column), c.button);
    EXPECT_FLOAT_EQ(select_popup_width(config, c.column, 1360.0f), c.popup);
  }
  // The screen less 24 would be 76, so the lower limit of 140 wins over the fit to the screen.
  EXPECT_FLOAT_EQ(select_popup_width({}, 400, 100), 140.0f);

  Rig rig;
  rig.config.width = 300.0f;
  rig.open();
  ASSERT_TRUE(rig.is_open());
  EXPECT_FLOAT_EQ(rig.response.rect.width(), 300.0f);
  // The body is 300 - 14 = 286 px wide; margins and stroke bring the frame to 298.
  ASSERT_TRUE(rig.popup());
  // The frame: the body (Pw - 14) within its margins and stroke.
  EXPECT_NEAR(rig.popup()->width(), 298.0f, 0.5f);
  EXPECT_GE(rig.popup()->min.y, rig.response.rect.max.y);
}

TEST(Select, ClickingAnOptionChoosesItAndCloses) {
  Rig rig;
  rig.open();
  ASSERT_TRUE(rig.row(2));
  rig.click(rig.row(2)->center());
  EXPECT_EQ(rig.selected, 2u);
  EXPECT_EQ(rig.changed_frames, 1);
  EXPECT_FALSE(rig.is_open());
  EXPECT_TRUE(rig.painted("Rewrite"));

  // The selected option again: closes, no change.
  rig.open();
  // The counter still holds the 1 of the first choice.
  rig.changed_frames = 0;
  rig.click(rig.row(2)->center());
  EXPECT_FALSE(rig.is_open());
  EXPECT_EQ(rig.changed_frames, 0);

  // A disabled option is not chosen and the popup stays.
  rig.open();
  rig.click(rig.row(1)->center());
  EXPECT_EQ(rig.selected, 2u);
  EXPECT_TRUE(rig.is_open());
}

TEST(Select, TheButtonAClickOutsideAndEscapeClose) {
  Rig rig;
  rig.open();
  // This click is outside the popup and on its button at once, so the closing must not be followed
  // by the button opening it again. The extra frame below would show a late reopening.
  rig.click(rig.response.rect.center());
  EXPECT_FALSE(rig.is_open()) << "the button";
  rig.frame();
  EXPECT_FALSE(rig.is_open()) << "and it does not open again";

  rig.open();
  rig.click({900, 700});
  EXPECT_FALSE(rig.is_open()) << "outside";

  rig.open();
  rig.key(Key::Escape);
  EXPECT_FALSE(rig.is_open()) << "Escape";
}

TEST(Select, ADisabledRegionClosesThePopup) {
  Rig rig;
  rig.open();
  ASSERT_TRUE(rig.is_open());
  rig.disabled = true;
  // The popup is given two frames to go; the click after them shows that the disabled button does
  // not open it either.
  rig.frame();
  rig.frame();
  EXPECT_FALSE(rig.is_open());
  rig.click(rig.response.rect.center());
  EXPECT_FALSE(rig.is_open());
}

TEST(Select, ArrowsStepOverTheEnabledOptionsAndWrap) {
  struct Case {
    std::optional<std::size_t> start;
    Key key;
    std::optional<std::size_t> expect;
  };
  // The stops are 0, 2 and 3. With no selection Down takes the first and Up the last; from 3 Down
  // wraps to 0. A start of 9 is no stop, so it counts as no selection and Down gives 0.
  const Case cases[] = {
      {std::nullopt, Key::ArrowDown, 0}, {std::nullopt, Key::ArrowUp, 3}, {0, Key::ArrowDown, 2},  // skips Keep
      {3, Key::ArrowDown, 0},            {0, Key::ArrowUp, 3},            {9, Key::ArrowDown, 0},  // past the count
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.selected = c.start;
    rig.open();
    rig.changed_frames = 0;
    rig.key(c.key);
    EXPECT_EQ(rig.selected, c.expect);
    EXPECT_EQ(rig.changed_frames, 1);
    EXPECT_TRUE(rig.is_open()) << "the popup stays";
  }

  // With no enabled option there is no stop, and the key must leave the selection empty.
  Rig none;
  none.options = {opt("A", false), opt("B", false)};
  none.open();
  none.key(Key::ArrowDown);
  EXPECT_EQ(none.selected, std::nullopt);
}

TEST(Select, FiltersOnTheLabelAndTheSecondaryLine) {
  // The option's texts are lower-cased for the comparison but the query is not, so "ipv4" finds
  // "IPv4 Address" and "IPv4" does not.
  const SelectOption o = opt("Rewrite", true, "IPv4 Address");
  EXPECT_TRUE(select_option_matches("", o));
  EXPECT_TRUE(select_option_matches("writ", o));
  EXPECT_TRUE(select_option_matches("ipv4", o));
  EXPECT_FALSE(select_option_matches("IPv4", o)) << "the filter comes lower-cased";
  EXPECT_FALSE(select_option_matches("scrub", o));

  Rig rig;
  rig.with_search = true;
  rig.open();
  EXPECT_EQ(rig.search, "") << "opening empties the search";
  EXPECT_EQ(rig.kit.focused(), search_field_edit_id(select_search_field_id(rig.sid)));
  rig.kit.input().text("ipv4");
  rig.frame();
  rig.frame();
  EXPECT_TRUE(rig.row(2).has_value());
  EXPECT_FALSE(rig.row(0).has_value());
  // The search edit has the focus, yet the arrow still moves the selection. Over the full list
  // Down would give 0; only option 2 passed the filter.
  rig.key(Key::ArrowDown);
  EXPECT_EQ(rig.selected, 2u) << "the keys step over what passed the filter";
}

TEST(Select, HostileSearchTextsAndNoOptions) {
  for (const std::string& query : {std::string("\xFF\xFE\xC3"), std::string(10 * 1024, 'x')}) {
    Rig rig;
    rig.with_search = true;
    rig.open();
    // The query is set from outside, so the focus goes first and a frame is drawn before the
    // string is replaced.
    focus_drop(rig.kit.ctx());  // the search edit lets go of its text
    rig.frame();
    rig.search = query;
    rig.frame();
    rig.frame();
    EXPECT_FALSE(rig.row(0).has_value());
    EXPECT_TRUE(rig.painted("No matching options"));
    rig.key(Key::ArrowDown);
    EXPECT_EQ(rig.selected, std::nullopt);
  }
  // Index 0 is already past the end of an empty list. The popup opens all the same, and the arrow
  // has no stop to move to, so the index stays.
  Rig empty;
  empty.options.clear();
  empty.selected = 0;
  empty.open();
  EXPECT_TRUE(empty.is_open());
  EXPECT_TRUE(empty.painted("No matching options"));
  empty.key(Key::ArrowUp);
  EXPECT_EQ(empty.selected, 0u);
}

TEST(Select, ASelectionPastTheOptionsShowsThePlaceholderAndStays) {
  Rig rig;
  // Four options end at index 3, so 4 is the first index past them. The button falls back to the
  // placeholder and does not reset the caller's value.
  rig.selected = 4;
  rig.frame();
  EXPECT_TRUE(rig.painted("Select\xE2\x80\xA6"));
  rig.config.placeholder = "Pick a rule";
  rig.frame();
  EXPECT_TRUE(rig.painted("Pick a rule"));
  EXPECT_EQ(rig.selected, 4u);
}

TEST(Select, ThePopupIsKeptAboveTheButtonsLayer) {
  Rig rig;
  rig.in_layer = true;
  rig.open();
  ASSERT_TRUE(rig.is_open());
  const std::vector<WidgetId> stack = layer_stack(rig.kit.ctx());
  // Gives the place in the stack, where a higher place is nearer the top, or the stack's size for
  // a missing id. That size would pass the comparison with the dialog, so the popup's presence is
  // asserted first.
  const auto at = [&](WidgetId id) { return std::find(stack.begin(), stack.end(), id) - stack.begin(); };
  ASSERT_NE(at(select_popup_id(rig.sid)), static_cast<std::ptrdiff_t>(stack.size()));
  EXPECT_GT(at(select_popup_id(rig.sid)), at(hash_id_str("dialog")));
  // Being on top also has to hold for input: the click must reach the popup's row and not stop at
  // the dialog.
  rig.click(rig.row(0)->center());
  EXPECT_EQ(rig.selected, 0u);
}

}  // namespace

}  // namespace select_test
