// The select popup's body with its search row: the field under the select's id and its focus on opening, the
// trimmed and lower-cased filter, the empty line between its spaces, and hostile queries.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/search_field/search_field.hpp"
#include "components/search_field/select_search_body.hpp"
#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace select_search_body_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Draws the body under test through one kit. The inputs, the query text and the kit's own state
// last from frame to frame, while the two callbacks record which option indices they were handed.
// A test sets the fields, calls frame() and then reads the records.
struct Popup {
  HeadlessKit kit;
  std::string query;
  bool with_search = true;
  SelectSearchBody body;
  std::vector<SelectOption> options{{"Alpha", std::nullopt}, {"Beta", std::string("second ALPHABET")},
                                    {"Gamma", std::nullopt}};
  std::vector<std::size_t> stepped;  // the indices the step saw
  std::vector<std::size_t> listed;   // the indices the rows saw; empty when not called
  bool rows_called = false;
  bool step_result = false;
  bool rows_result = false;
  bool changed = false;
  Rect used;
  float spacing = 0.0f;

  Popup() {
    body.select_id = hash_id_str("a-select");
    body.popup_width = 220.0f;
    body.hint = "Search";
    body.clear_label = "Clear search";
    body.empty_text = "No matching options";
    body.empty_color = {10, 20, 30, 255};
  }
  // Both callbacks return the preset step_result and rows_result, so a test can tell how the body
  // joins them into changed. The records are cleared first and therefore describe the latest frame
  // alone.
  void frame() {
    // The pointer is set anew each frame, so a change of with_search takes effect at the next one;
    // null leaves the search row out.
    body.query = with_search ? &query : nullptr;
    body.options = options;
    stepped.clear();
    listed.clear();
    rows_called = false;
    kit.frame([&](Ui& ui) {
      ChildSpec spec;
      // At 590 px the region is wider than the popup, so the body's width has to come from
      // popup_width. Its corner at 10, 10 is the origin of the positions expected below.
      spec.max_rect = Rect{{10, 10}, {600, 700}};
      spacing = ui.style->spacing.item_spacing.y;
      used = ui_child(ui, std::move(spec), [&](Ui& region) {
        changed = select_search_body(
            region, body,
            [&](Ui&, std::span<const FilteredOption> f) {
              for (const FilteredOption& o : f) stepped.push_back(o.index);
              return step_result;
            },
            [&](Ui&, std::span<const FilteredOption> f) {
              rows_called = true;
              for (const FilteredOption& o : f) listed.push_back(o.index);
              return rows_result;
            });
      });
    });
  }
  WidgetId field_id() const { return select_search_field_id(body.select_id); }
  // Finds the first text of the last frame that equals s as a whole; a longer text containing s
  // does not count.
  std::optional<TextShape> text(std::string_view s) const {
    for (const TextShape& t : kit.shapes_of<TextShape>()) {
      if (t.layout->text == s) return t;
    }
    return std::nullopt;
  }
};

TEST(SelectSearchBody, TheQueryIsTrimmedAndLowerCasedAndMatchesLabelsOrSecondLines) {
  struct Case {
    std::string query;
    std::vector<std::size_t> listed;
  };
  // "  ALPHA \t" becomes "alpha", found in the label of 0 and in the second line of 1. "bet" is in
  // both texts of option 1, which is still listed once.
  for (const Case& c : {Case{"", {0, 1, 2}}, Case{"  ALPHA \t", {0, 1}}, Case{"gam", {2}}, Case{"bet", {1}}}) {
    Popup p;
    p.query = c.query;
    p.frame();
    EXPECT_EQ(p.listed, c.listed) << c.query;
    EXPECT_EQ(p.stepped, c.listed) << c.query;
    EXPECT_EQ(p.query, c.query) << "the caller's text is left as typed";
  }
}

TEST(SelectSearchBody, NothingMatchingShowsTheEmptyLineBetweenItsSpaces) {
  Popup p;
  p.query = "zzz";
  p.frame();
  EXPECT_FALSE(p.rows_called);
  EXPECT_TRUE(p.stepped.empty());
  const std::optional<TextShape> line = p.text("No matching options");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->fallback_color, p.body.empty_color);
  const std::vector<LineSegmentShape> lines = p.kit.shapes_of<LineSegmentShape>();
  ASSERT_FALSE(lines.empty());
  const float separator_bottom = lines.back().from.y + 0.5f;
  const float spacing = p.spacing;
  // 2 px after the separator, the item spacing, then the 8 px space.
  EXPECT_NEAR(line->pos.y, separator_bottom + 2.0f + spacing + 8.0f, 0.01f);
  // Below the line come the item spacing and another 8 px, so the used height ends there.
  EXPECT_NEAR(p.used.max.y, line->pos.y + line->layout->height + spacing + 8.0f, 0.01f);
  // The line is centred in the body, which is the popup width less 14.
  const float body_centre = 10.0f + (220.0f - 14.0f) * 0.5f;
  // The body is 206 px wide from x = 10, which puts its centre at 113. The tolerance allows the
  // text a shift of half a pixel.
  EXPECT_NEAR(line->pos.x + line->layout->width * 0.5f, body_centre, 0.51f);
}

TEST(SelectSearchBody, TheFieldSitsUnderTheSelectsIdAndTakesTheFocusWhenThePopupOpens) {
  Popup p;
  p.body.focus_search = true;
  p.frame();
  const std::optional<Rect> field = p.kit.allocation(p.field_id());
  ASSERT_TRUE(field);
  EXPECT_EQ(field->height(), 24.0f);                       // small
  EXPECT_EQ(field->width(), 220.0f - 14.0f - 4.0f);         // the body less 4
  EXPECT_EQ(field->min.y, 12.0f);                           // 2 px down
  // The focus belongs to the edit inside the field, which has an id of its own.
  EXPECT_EQ(p.kit.focused(), std::optional<WidgetId>(search_field_edit_id(p.field_id())));
  p.body.focus_search = false;
  p.kit.input().text("gam");
  // Two frames pass before the checks, so the list need not follow the text in the very frame that
  // takes it in.
  p.frame();
  p.frame();
  EXPECT_EQ(p.query, "gam");
  EXPECT_EQ(p.listed, (std::vector<std::size_t>{2}));
}

TEST(SelectSearchBody, WithoutASearchTextEveryOptionIsListedAndTheChangesAreJoined) {
  struct Case {
    bool step;
    bool rows;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    Popup p;
    p.with_search = false;
    p.step_result = c.step;
    p.rows_result = c.rows;
    p.frame();
    EXPECT_FALSE(p.kit.allocation(p.field_id()));
    EXPECT_EQ(p.listed, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(p.changed, c.step || c.rows);
    // A narrow popup still gets an 80 px body.
    p.body.popup_width = 40.0f;
    // 40 less 14 would leave 26 px, so the lower limit decides.
    p.frame();
    EXPECT_EQ(p.used.width(), 80.0f);
  }
}

TEST(SelectSearchBody, HostileQueriesFilterWithoutHarm) {
  struct Case {
    std::string query;
    std::vector<std::size_t> listed;
  };
  const std::string big(10 * 1024, 'x');
  // "a\0b" is built with its length, as a C string would end at the zero byte; cut there, "a"
  // would match all three labels. The bad bytes before "alp" must count too, since "alp" alone
  // would find options 0 and 1. The literal is split because the hex escape would otherwise take
  // in the "a".
  for (const Case& c : {Case{big, {}}, Case{"\xff\xfe" "alp", {}}, Case{"\xc3", {}}, Case{std::string("a\0b", 3), {}}}) {
    Popup p;
    p.query = c.query;
    p.frame();
    EXPECT_EQ(p.listed, c.listed);
    EXPECT_EQ(p.query, c.query);
    EXPECT_TRUE(p.text("No matching options"));
  }
}

}  // namespace

}  // namespace select_search_body_test
