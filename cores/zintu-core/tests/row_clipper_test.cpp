// The row clipper: the range it yields for a band of a list, and in a scroll area of the headless kit that the
// range covers every row that shows and little more, that the rows land where the whole list would put them,
// that the list keeps its full height (the cursor after it, ImGui's scroll range), and that a discarded pass
// runs it again alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "primitives/context.hpp"
#include "primitives/row_clipper.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/scroll_view.hpp"

namespace row_clipper_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;
using zintutest::ScrollView;

TEST(VisibleRows, RangeOfABandOfTheList) {
  struct Case {
    const char* name;
    double top;
    double bottom;
    double pitch;
    std::size_t count;
    RowClipOptions options;
    RowRange expected;
  };
  const RowClipOptions table_rule{.margin_before = 0, .margin_after = 1, .keep_length_at_end = true};
  const Case cases[] = {
      {"top", 0, 100, 20, 1000, {}, {0, 6}},
      {"middle, rows cut at both edges", 10010, 10110, 20, 1000, {}, {499, 507}},
      {"end", 19950, 20050, 20, 1000, {}, {996, 1000}},
      {"end, keeping the length", 19950, 20050, 20, 1000, table_rule, {993, 1000}},
      {"middle of a million rows", 13'500'000, 13'500'800, 27, 1'000'000, {}, {499'999, 500'031}},
      {"one row", 0, 100, 20, 1, {}, {0, 1}},
      {"no margin", 40, 60, 20, 1000, {.margin_before = 0, .margin_after = 0}, {2, 3}},
      {"the list starts below the band", -300, -100, 20, 1000, {}, {0, 0}},
      {"the list starts just below the band: the margin row", -300, -5, 20, 1000, {}, {0, 1}},
      {"the band lies past the end", 30000, 30100, 20, 1000, {}, {1000, 1000}},
      {"past the end, keeping the length", 30000, 30100, 20, 1000, table_rule, {994, 1000}},
      {"zero rows", 0, 100, 20, 0, {}, {}},
      {"an empty band", 100, 100, 20, 1000, {}, {}},
      {"no pitch", 0, 100, 0, 1000, {}, {}},
      {"a NaN top", std::nan(""), 100, 20, 1000, {}, {}},
      {"an infinite pitch", 0, 100, INFINITY, 1000, {}, {}},
  };
  for (const Case& c : cases) {
    const RowRange got = visible_rows(c.top, c.bottom, c.pitch, c.count, c.options);
    EXPECT_EQ(got.first, c.expected.first) << c.name;
    EXPECT_EQ(got.end, c.expected.end) << c.name;
  }
}

constexpr float kRowHeight = 20.0f;
constexpr Vec2 kViewport{400.0f, 300.0f};

// One list of `count` rows in a scroll area of the headless kit, scrolled to `offset`: what a pass drew.
struct ListPass {
  ScrollView view;
  RowRange range;
  double pitch = 0;
  float list_top = 0;    // where the list's first row is (or would be)
  float after_list = 0;  // the cursor after the list
  std::vector<std::size_t> drawn;
};

ListPass draw_list(Ui& ui, std::size_t count, float offset) {
  ListPass pass;
  pass.view = zintutest::scroll_view(ui, hash_id_str("list"), kViewport, offset, [&](Ui& content) {
    pass.list_top = content.cursor.y;
    RowClipper rows(content, count, kRowHeight);
    pass.range = rows.range();
    pass.pitch = rows.pitch();
    for (std::size_t i = rows.first(); i < rows.end(); ++i) {
      const Response r = allocate_with_id(content, id_of_text_and_index("row", i), {200, kRowHeight}, Sense::hover());
      EXPECT_EQ(r.rect.min.y, rows.row_top(i));
      pass.drawn.push_back(i);
    }
    rows.finish();
    pass.after_list = content.cursor.y;
  });
  return pass;
}

// Every row that meets the visible part of the area is in the range, and the range holds at most one row more
// on each side (the margin) than the rows that show.
void expect_covers_what_shows(const ListPass& pass, std::size_t count, const char* name) {
  const double clip_top = pass.view.content_clip.min.y;
  const double clip_bottom = pass.view.content_clip.max.y;
  std::size_t showing = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double top = static_cast<double>(pass.list_top) + static_cast<double>(i) * pass.pitch;
    if (top >= clip_bottom || top + kRowHeight <= clip_top) continue;
    ++showing;
    EXPECT_TRUE(i >= pass.range.first && i < pass.range.end) << name << ": row " << i << " shows but is not laid out";
  }
  EXPECT_GT(showing, 0u) << name;
  EXPECT_LE(pass.range.size(), showing + 2) << name;
}

TEST(RowClipper, LaysOutTheRowsThatShowAndKeepsTheWholeListsHeight) {
  struct Case {
    const char* name;
    std::size_t count;
    double scrolled;  // of the furthest offset; above 1 asks beyond it
  };
  const Case cases[] = {
      {"top", 1000, 0.0},          {"middle", 1000, 0.5},          {"end", 1000, 2.0},
      {"top of a million", 1'000'000, 0.0}, {"middle of a million", 1'000'000, 0.5},
      {"end of a million", 1'000'000, 2.0},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    float max_offset = 0;
    ListPass pass;
    const auto frame = [&](float offset) { kit.frame([&](Ui& ui) { pass = draw_list(ui, c.count, offset); }); };
    frame(0.0f);  // ImGui learns the content height, and scrolls by it from the next frame on
    frame(0.0f);
    max_offset = pass.view.max_offset;
    frame(static_cast<float>(c.scrolled * max_offset));
    frame(static_cast<float>(c.scrolled * max_offset));

    // The scroll area knows the whole list: its scroll range is the list's height less the viewport.
    const double list_height = static_cast<double>(c.count) * pass.pitch - (pass.pitch - kRowHeight);
    EXPECT_NEAR(max_offset, list_height - pass.view.content_clip.height(), 4.0) << c.name;
    EXPECT_NEAR(pass.after_list - pass.list_top, static_cast<double>(c.count) * pass.pitch, 2.0) << c.name;

    expect_covers_what_shows(pass, c.count, c.name);
    EXPECT_EQ(pass.drawn.size(), pass.range.size()) << c.name;
    if (c.scrolled == 0.0) {
      EXPECT_EQ(pass.range.first, 0u) << c.name;
    }
    if (c.scrolled > 1.0) {
      EXPECT_EQ(pass.range.end, c.count) << c.name;
    }
    if (c.scrolled == 0.5) {
      EXPECT_NEAR(static_cast<double>(pass.range.first), static_cast<double>(c.count) / 2, 20.0) << c.name;
    }
    EXPECT_LT(kit.allocations().size(), 40u) << c.name << ": the pass allocated rows it skips";
  }
}

TEST(RowClipper, AListOfNoRowsTakesNoRoom) {
  HeadlessKit kit;
  ListPass pass;
  kit.frame([&](Ui& ui) { pass = draw_list(ui, 0, 0.0f); });
  EXPECT_TRUE(pass.range.empty());
  EXPECT_TRUE(pass.drawn.empty());
  EXPECT_EQ(pass.after_list, pass.list_top);
  EXPECT_EQ(pass.view.max_offset, 0.0f);
}

// A pass discarded halfway through the rows runs again with the same range; a clipper left without finish()
// still moves the cursor past the list.
TEST(RowClipper, ADiscardedPassRunsTheSameRangeAgain) {
  HeadlessKit kit;
  constexpr std::size_t kCount = 5000;
  std::vector<RowRange> ranges;
  std::vector<float> after_list;
  std::size_t rows_last_pass = 0;
  bool discard = false;
  const auto draw = [&](Ui& ui) {
    rows_last_pass = 0;
    zintutest::scroll_view(ui, hash_id_str("list"), kViewport, 40'000.0f, [&](Ui& content) {
      const float top = content.cursor.y;
      {
        RowClipper rows(content, kCount, kRowHeight);
        ranges.push_back(rows.range());
        for (std::size_t i = rows.first(); i < rows.end(); ++i) {
          allocate(content, {200, kRowHeight}, Sense::hover());
          ++rows_last_pass;
          if (i == rows.first() + 2 && discard && pass_index(*ui.ctx) == 0) {
            (void)request_discard(*ui.ctx, "row test");
            break;
          }
        }
      }
      after_list.push_back(allocate(content, {10, 10}, Sense::hover()).rect.min.y - top);
    });
  };
  kit.frame(draw);  // the scroll range, then the offset
  kit.frame(draw);
  ranges.clear();
  after_list.clear();
  discard = true;
  kit.frame(draw);
  ASSERT_EQ(kit.passes_run(), 2u);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], ranges[1]);
  EXPECT_FALSE(ranges[1].empty());
  EXPECT_GT(ranges[1].first, 1000u);
  EXPECT_EQ(rows_last_pass, ranges[1].size());
  ASSERT_EQ(after_list.size(), 2u);
  EXPECT_EQ(after_list[0], after_list[1]) << "the broken-off list did not keep its height";
}

}  // namespace

}  // namespace row_clipper_test
