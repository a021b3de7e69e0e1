// The data table: default widths and their adaptation, the header's drag, reset and sort, row backgrounds,
// cells, the empty body, the follow state, and a million-row body in the kit's scroll area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "components/data_table.hpp"
#include "components/scroll_area.hpp"
#include "primitives/context.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/persisted.hpp"
#include "primitives/row_clipper.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace data_table_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Unusable numbers for the width cases: a column or an available width holding one of them must
// still lead to finite widths.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();


std::vector<std::string> texts_of(const HeadlessKit& kit) {
  std::vector<std::string> out;
  for (const auto& t : kit.shapes_of<TextShape>()) out.push_back(t.layout->text);
  return out;
}

// The short forms below keep the case tables readable; the titles play no part in the width
// calculations.
TableColumn fixed(float w, bool sortable = false) { return {"Fixed", ColumnFixed{w}, sortable, CellAlign::Left}; }
TableColumn flex(float weight, float min, bool sortable = false) {
  return {"Flex", ColumnFlex{weight, min}, sortable, CellAlign::Left};
}

// The length is asserted first because the loop indexes both lists. A failed ASSERT leaves this
// helper alone, so the calling test goes on with its other cases.
void expect_widths(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << what << ", column " << i;
}

TEST(DataTableWidths, DefaultsShareSpareWidthByWeightOrShrinkEveryColumnTogether) {
  struct Case {
    std::string what;
    std::vector<TableColumn> columns;
    float available;
    std::vector<float> want;
  };
  // The bases are summed first and the spare is shared by weight: 100 + 50 + 50 leaves 200 of 400,
  // split 1 to 3 into 50 and 150, which gives 100 and 200. If the bases do not fit, one factor
  // shrinks them all: 200 into 40 is 0.2, so both columns get 20. A base below 24 counts as 24, so
  // two such columns in 10 get 5 each.
  const std::vector<Case> cases = {
      {"no columns", {}, 500, {}},
      {"spare width by weight", {fixed(100), flex(1, 50), flex(3, 50)}, 400, {100, 100, 200}},
      {"fixed columns only leave the spare empty", {fixed(100), fixed(60)}, 900, {100, 60}},
      {"too narrow: all shrink in proportion, below 24", {fixed(100), flex(1, 100)}, 40, {20, 20}},
      {"bases floor at 24", {fixed(4), flex(1, -10)}, 10, {5, 5}},
      {"NaN width and minimum count 24, NaN weight 0", {fixed(kNaN), flex(kNaN, kNaN), flex(1, kNaN)}, 172,
       {24, 24, 124}},
      {"infinite width and weight count as unusable", {fixed(kInf), flex(kInf, 30), flex(1, 30)}, 184,
       {24, 30, 130}},
      {"no positive weight: the bases", {fixed(50), flex(0, 30), flex(-2, 30)}, 300, {50, 30, 30}},
      {"an unusable available width counts 0", {fixed(50), flex(1, 30)}, kNaN, {0, 0}},
      {"a negative available width counts 0", {fixed(50), flex(1, 30)}, -100, {0, 0}},
  };
  for (const Case& c : cases) expect_widths(data_table_default_widths(c.columns, c.available), c.want, c.what);
}

TEST(DataTableWidths, ADraggedTableGivesAWidthChangeToItsLastFlexibleColumnDownToItsFloor) {
  KitMemory m;
  const WidgetId table = hash_id_str("t");
  const std::vector<TableColumn> columns = {flex(1, 60), fixed(80), flex(1, 30)};
  // Until a width has been dragged there is no record, and the table simply follows the defaults.
  expect_widths(data_table_widths(m, table, columns, 400), data_table_default_widths(columns, 400), "no record");
  // The record keeps the widths together with the available width they were made for; the
  // difference to the present one is what has to be given out.
  m.write(column_widths_id(table), ColumnWidths{{150, 80, 170}, 400});
  expect_widths(data_table_widths(m, table, columns, 400.5f), {150, 80, 170}, "0.5 or less: untouched");
  // A change that is ignored must not be written down either. If it were, many small steps could
  // add up without the columns ever following.
  EXPECT_EQ(m.read<ColumnWidths>(column_widths_id(table))->available_width, 400.0f);
  // The 50 gained go to the third column alone, the last flexible one: 170 + 50 = 220.
  expect_widths(data_table_widths(m, table, columns, 450), {150, 80, 220}, "wider");
  // 350 less would take the third column from 220 to below zero. It stops at 44, since its own
  // minimum of 30 is lower, and the table stays wider than the 100 available.
  expect_widths(data_table_widths(m, table, columns, 100), {150, 80, 44}, "narrower: stops at max(min, 44)");
  EXPECT_EQ(*m.read<ColumnWidths>(column_widths_id(table)), (ColumnWidths{{150, 80, 44}, 100}));

  const std::vector<TableColumn> rigid = {fixed(100), fixed(60)};
  m.write(column_widths_id(table), ColumnWidths{{120, 60}, 300});
  expect_widths(data_table_widths(m, table, rigid, 900), {120, 60}, "fixed only: the widths never change");
  // The widths stay, but the new available width is still recorded, so the next change is measured
  // from 900 and not from 300.
  EXPECT_EQ(m.read<ColumnWidths>(column_widths_id(table))->available_width, 900.0f);

  // Two widths for a table of three columns, as if its set of columns had changed since the record
  // was written.
  m.write(column_widths_id(table), ColumnWidths{{120, 60}, 300});
  expect_widths(data_table_widths(m, table, columns, 400), data_table_default_widths(columns, 400),
                "a record for another number of columns is not used");
  EXPECT_TRUE(m.read<ColumnWidths>(column_widths_id(table))) << "and stays until the next write";
}

// A header and three rows of one table, as a screen draws them: the rows take their spans from the widths
// after the header had its say.
struct TableScreen {
  HeadlessKit kit;
  WidgetId table = hash_id_str("pcap-packet-datatable");
  std::vector<TableColumn> columns = {{"No.", ColumnFixed{80}, true, CellAlign::Right},
                                      {"Source", ColumnFlex{1, 60}, true, CellAlign::Left},
                                      {"Info", ColumnFlex{2, 60}, false, CellAlign::Left}};
  float available = 600;
  std::optional<SortKey> sort;
  // Filled in by the header when a title is clicked. The header gets the current sort as input and
  // leaves it to the screen to act on the request.
  std::optional<SortKey> request;
  Response header;
  std::vector<std::vector<CellSpan>> row_spans;

  // The theme has to be installed before the first frame, since frame() takes its colours from the
  // theme of the region.
  TableScreen() { install_theme(theme_dark(), kit.ctx()); }

  // Runs one pass in the order the table needs: read the widths, let the header change them, then
  // derive each row's spans. Taking the spans before the header would paint the rows one frame
  // behind a drag.
  void frame() {
    row_spans.clear();
    kit.frame([&](Ui& ui) {
      const Theme t = theme_for_ui(ui);
      std::vector<float> widths = data_table_widths(ui.ctx->memory, table, columns, available);
      // The header works on the widths list itself, so a drag or a reset during this call is
      // already in it when the spans are made below.
      header = data_table_header(ui, table, t, columns, widths, available, available, 30, sort, request);
      for (std::size_t i = 0; i < 3; ++i) {
        std::vector<CellSpan> spans;
        data_table_spans(ui.cursor.x, widths, columns, spans);
        const Response r = allocate(ui, {available, 28}, Sense::hover());
        data_table_row_background(ui, r.rect, i, 3, false, false, false, true, t);
        // The row starts at column 0 and each cell call moves it on by one, so the three calls
        // below fill the columns from left to right.
        TableRow row{&ui, spans, 0, r.rect, t.text};
        data_table_cell_mono(row, std::to_string(i + 1));
        data_table_cell_text(row, "10.0.0.1");
        data_table_cell_text(row, "Standard query");
        // Kept for the test to measure, and moved away last, once the cells have been painted.
        row_spans.push_back(std::move(spans));
      }
    });
  }
  // The x of the divider to the right of column i, found by adding up the widths of the last
  // frame's first row. It needs an earlier frame(), because row_spans and header are empty before
  // that.
  float boundary(std::size_t i) const {
    float x = header.rect.min.x;
    for (std::size_t c = 0; c <= i; ++c) x += row_spans[0][c].right - row_spans[0][c].left;
    return x;
  }
  float centre_y() const { return header.rect.center().y; }
};

TEST(DataTableHeader, ADragChangesTheRowsOfTheSameFrameAndTheNextFlexibleColumnGivesBack) {
  TableScreen s;
  s.frame();
  // The bases 80 + 60 + 60 leave 400 of 600, shared 1 to 2, so the widths are 80, about 193.3 and
  // about 326.7.
  const std::vector<float> before = data_table_default_widths(s.columns, s.available);
  const float x = s.boundary(0);
  // The pointer rests on the divider for one frame before the press, so that the divider is the
  // thing that gets pressed.
  s.kit.input().pointer_move({x, s.centre_y()});
  s.frame();
  EXPECT_EQ(s.kit.cursor(), CursorShape::ResizeHorizontal);
  s.kit.input().press();
  s.frame();
  s.kit.input().pointer_move({x + 30, s.centre_y()});
  s.frame();
  // The single frame after the move must show the new widths in all three rows: about 110, 193.3
  // and 296.7, still 600 in total.
  for (const auto& spans : s.row_spans) {
    EXPECT_FLOAT_EQ(spans[0].right - spans[0].left, before[0] + 30) << "the rows painted after the header";
    EXPECT_FLOAT_EQ(spans[2].right - spans[2].left, before[2] - 30) << "the last flexible column gives back";
    EXPECT_FLOAT_EQ(spans[1].right - spans[1].left, before[1]);
  }
  // The drag also has to leave a record, with the available width it was made for, or the next
  // frame would return to the defaults.
  const auto record = s.kit.ctx().memory.read<ColumnWidths>(column_widths_id(s.table));
  ASSERT_TRUE(record);
  EXPECT_FLOAT_EQ(record->widths[0], before[0] + 30);
  EXPECT_EQ(record->available_width, s.available);

  // A drag far to the left stops at 44; the record follows.
  s.kit.input().pointer_move({x - 400, s.centre_y()});
  s.frame();
  // The 80 wide column cannot follow by 400. A fixed column has no minimum of its own, so the
  // general floor of 44 applies.
  EXPECT_FLOAT_EQ(s.row_spans[0][0].right - s.row_spans[0][0].left, 44);
  s.kit.input().release();
  s.frame();
  EXPECT_FLOAT_EQ(s.row_spans[0][0].right - s.row_spans[0][0].left, 44) << "kept after the drag";
}

TEST(DataTableHeader, DraggingTheLastFlexibleBoundaryMakesTheOneBeforeItGiveBack) {
  TableScreen s;
  // Defaults in 600: the bases 60 + 100 + 60 + 90 leave 290, so A and C get 205 each. C is the
  // last flexible column itself and cannot pay for its own growth.
  s.columns = {{"A", ColumnFlex{1, 60}}, {"B", ColumnFixed{100}}, {"C", ColumnFlex{1, 60}}, {"D", ColumnFixed{90}}};
  s.frame();
  const std::vector<float> before = data_table_default_widths(s.columns, s.available);
  const float x = s.boundary(2);
  s.kit.input().pointer_move({x, s.centre_y()});
  s.frame();
  s.kit.input().press();
  s.frame();
  s.kit.input().pointer_move({x + 20, s.centre_y()});
  s.frame();
  // With C wider by 20, A falls from 205 to 185 and C grows to 225, while the fixed column D keeps
  // its 90 and just moves.
  expect_widths({s.row_spans[0][0].right - s.row_spans[0][0].left, s.row_spans[0][2].right - s.row_spans[0][2].left,
                 s.row_spans[0][3].right - s.row_spans[0][3].left},
                {before[0] - 20, before[2] + 20, before[3]}, "column C dragged, A gives back");
}

TEST(DataTableHeader, ADoubleClickOnADividerRestoresTheDefaultsAndForgetsTheRecordInThatFrame) {
  TableScreen s;
  // The three widths add up to exactly 600, the available width, so the record is used as it
  // stands and the divider after the second column lies at 350.
  s.kit.ctx().memory.write(column_widths_id(s.table), ColumnWidths{{200, 150, 250}, s.available});
  s.frame();
  const float x = s.boundary(1);
  EXPECT_FLOAT_EQ(x, 200 + 150 + s.header.rect.min.x);
  s.kit.input().pointer_move({x, s.centre_y()});
  s.frame();
  s.kit.input().press();
  s.frame();
  s.kit.input().release();
  s.frame();
  // The second press already makes the double click; the reset is expected in this frame, without
  // waiting for the button to come up.
  s.kit.input().press();
  s.frame();
  const std::vector<float> defaults = data_table_default_widths(s.columns, s.available);
  for (const auto& spans : s.row_spans) {
    for (std::size_t c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(spans[c].right - spans[c].left, defaults[c]);
  }
  // The record has to be gone, not overwritten with the defaults: a table without one shares out
  // its width afresh whenever the window changes.
  EXPECT_FALSE(s.kit.ctx().memory.read<ColumnWidths>(column_widths_id(s.table)));
}

TEST(DataTableHeader, DraggedWidthsLastForTheRunOnly) {
  std::string snapshot;
  const WidgetId table = hash_id_str("pcap-packet-datatable");
  {
    TableScreen s;
    // Written with the plain write, while the panel sizes use the persisted one, so the snapshot
    // taken below has no column widths in it.
    s.kit.ctx().memory.write(column_widths_id(table), ColumnWidths{{200, 150, 250}, 600});
    s.frame();
    snapshot = persisted_snapshot(s.kit.ctx().memory);
  }
  TableScreen restarted;
  // The restore itself has to succeed; the defaults below then come from what the snapshot leaves
  // out and not from a refused one.
  ASSERT_TRUE(restore_persisted(restarted.kit.ctx().memory, snapshot));
  restarted.frame();
  const std::vector<float> defaults = data_table_default_widths(restarted.columns, restarted.available);
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(restarted.row_spans[0][c].right - restarted.row_spans[0][c].left, defaults[c]);
  }
}

TEST(DataTableHeader, ClicksOnTitlesRequestSorts) {
  struct Case {
    std::string what;
    std::optional<SortKey> current;
    std::size_t column;
    std::optional<SortKey> want;
  };
  const std::vector<Case> cases = {
      {"the sorted column flips", SortKey{0, false}, 0, SortKey{0, true}},
      {"descending flips back", SortKey{0, true}, 0, SortKey{0, false}},
      {"another sortable title sorts ascending", SortKey{0, true}, 1, SortKey{1, false}},
      {"no sort yet", std::nullopt, 1, SortKey{1, false}},
      {"a title that is not sortable does nothing", SortKey{0, false}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    TableScreen s;
    s.sort = c.current;
    s.frame();
    // The left edge of the column is the divider of the one before it, and the first column starts
    // at the header's edge.
    const float left = c.column == 0 ? s.header.rect.min.x : s.boundary(c.column - 1);
    // 30 in from the left is clear of the dividers on both sides, the narrowest column being 80
    // wide, so the click lands on the title and does not start a resize.
    s.kit.input().pointer_move({left + 30, s.centre_y()});
    s.frame();
    s.kit.input().press();
    s.frame();
    s.kit.input().release();
    s.frame();
    // Read after the frame of the release. For the title that cannot be sorted, the request must
    // still be as empty as it was at the start.
    EXPECT_EQ(s.request, c.want) << c.what;
  }
}

TEST(DataTableHeader, TitlesAreCutAndTheSortedOneShowsItsChevron) {
  TableScreen s;
  const std::string long_title(10'000, 'W');
  s.columns[2].title = long_title;
  s.sort = SortKey{1, true};
  s.frame();
  bool cut = false;
  for (const auto& t : s.kit.shapes_of<TextShape>()) {
    // The ellipsis takes three bytes in UTF-8, so a cut text has it at size() - 3. Asking for more
    // than three bytes first keeps that subtraction from wrapping round on shorter texts.
    if (t.layout->text.size() > 3 && t.layout->text.rfind("…") == t.layout->text.size() - 3) {
      cut = true;
      // A title has 8 of padding on either side, so it may be at most the column's width less 16.
      EXPECT_LE(t.layout->width, s.row_spans[0][2].right - s.row_spans[0][2].left - 16 + 0.5f);
    }
  }
  EXPECT_TRUE(cut) << "a 10,000-character title is cut with an ellipsis";
  const Theme t = theme_dark();
  bool sorted_title = false;
  for (const auto& text : s.kit.shapes_of<TextShape>()) {
    // Being the sorted column shows in the colour as well: its title uses the full text colour,
    // and the others stay muted.
    if (text.layout->text == "Source") sorted_title = text.fallback_color == t.text;
    if (text.layout->text == "No.") {
      EXPECT_EQ(text.fallback_color, t.text_muted);
    }
  }
  EXPECT_TRUE(sorted_title) << "the sorted column's title is in `text`";
}

TEST(DataTableHeader, WithoutColumnsOnlyThePlateAndItsLine) {
  TableScreen s;
  s.columns.clear();
  s.kit.frame([&](Ui& ui) {
    std::vector<float> widths = data_table_widths(ui.ctx->memory, s.table, s.columns, 300);
    EXPECT_TRUE(widths.empty());
    // Calls the header by itself instead of through frame(), whose three rows would add their own
    // rectangles and lines to the counts below.
    data_table_header(ui, s.table, theme_dark(), s.columns, widths, 300, 300, 30, std::nullopt, s.request);
  });
  EXPECT_EQ(s.kit.shapes_of<RectShape>().size(), 1u);
  EXPECT_EQ(s.kit.shapes_of<LineSegmentShape>().size(), 1u);
  EXPECT_TRUE(s.kit.shapes_of<TextShape>().empty());
}

#ifndef NDEBUG
// The length check is an assertion, which NDEBUG compiles away, so the test exists in builds with
// assertions alone.
TEST(DataTableHeaderDeathTest, AWidthsListOfTheWrongLengthAssertsInDebugBuilds) {
  // In this style the child process starts the test program anew and runs up to the death
  // statement, instead of going on from a fork, which is unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TableScreen s;
        s.kit.frame([&](Ui& ui) {
          // One width for the three columns of the screen.
          std::vector<float> widths = {100};
          data_table_header(ui, s.table, theme_dark(), s.columns, widths, 300, 300, 30, std::nullopt, s.request);
        });
      },
      "one width per column");
}
#endif

TEST(DataTableRows, BackgroundsBySelectionHoverStripesAndPosition) {
  struct Case {
    std::string what;
    std::size_t index;
    bool selected, hovered, focused, striped;
    std::size_t fills;  // filled rectangles: the fill, the accent bar
    bool separator;
    bool ring;
  };
  // Stripes go to odd rows, counted from 0. Selection takes the place of the hover fill, so the
  // selected and hovered row has two filled rectangles, its fill and the bar, and not three. Row 4
  // is the last of 5, hence no line below it.
  const std::vector<Case> cases = {
      {"plain even row", 0, false, false, false, true, 0, true, false},
      {"odd striped row", 1, false, false, false, true, 1, true, false},
      {"odd row without striping", 1, false, false, false, false, 0, true, false},
      {"selected: fill and accent bar", 1, true, true, false, true, 2, true, false},
      {"hovered odd row is not striped", 1, false, true, false, true, 1, true, false},
      {"the last row has no separator", 4, false, false, true, false, 0, false, true},
  };
  const Theme t = theme_light();
  for (const Case& c : cases) {
    HeadlessKit kit;
    const Rect rect{{10, 10}, {310, 38}};
    kit.frame([&](Ui& ui) {
      data_table_row_background(ui, rect, c.index, 5, c.selected, c.hovered, c.focused, c.striped, t);
    });
    std::size_t fills = 0;
    bool ring = false;
    for (const auto& r : kit.shapes_of<RectShape>()) {
      // A rectangle that is there for its outline has a fill with alpha 0 and must not be counted
      // as a background.
      if (r.fill.a > 0) ++fills;
      if (r.stroke.width > 0) {
        ring = true;
        // The focus ring lies 1 inside the row on each side, so the rows next to it cannot paint
        // over it.
        EXPECT_EQ(r.rect, (Rect{{11, 11}, {309, 37}})) << c.what;
        EXPECT_EQ(r.stroke.width, 1.25f);
      }
    }
    EXPECT_EQ(fills, c.fills) << c.what;
    EXPECT_EQ(ring, c.ring) << c.what;
    const auto lines = kit.shapes_of<LineSegmentShape>();
    EXPECT_EQ(!lines.empty(), c.separator) << c.what;
    if (!lines.empty()) {
      // The separator is 1 wide and belongs to the row above it, so it is centred at 38 - 0.5.
      EXPECT_EQ(lines[0].from.y, 37.5f) << c.what;
    }
    if (c.selected) {
      const auto rects = kit.shapes_of<RectShape>();
      // The fill has to be painted before the bar, which would otherwise be covered, so the order
      // of the two is part of the check.
      EXPECT_EQ(rects[0].fill, color_scale(t.accent_soft, 0.92f)) << "light theme";
      // 2.5 wide at the left edge and 3 short of the row at top and bottom: 10 + 3 = 13 and 38 - 3
      // = 35.
      EXPECT_EQ(rects[1].rect, (Rect{{10, 13}, {12.5f, 35}})) << "the accent bar";
    }
  }
}

TEST(DataTableCells, CellsAlignTheirTextAndANarrowCellStillUsesItsColumn) {
  HeadlessKit kit;
  install_theme(theme_dark(), kit.ctx());
  // Each cell loses 8 of padding on either side. The first span keeps 18 - 16 = 2, too little to
  // paint any text.
  const std::vector<CellSpan> spans = {{0, 18, CellAlign::Left},       // 18 wide: nothing
                                       {18, 218, CellAlign::Right},    // right-aligned
                                       {218, 418, CellAlign::Center},  // centred
                                       {418, 518, CellAlign::Left}};
  const std::string long_text(10'000, 'x');
  std::size_t after = 0;
  kit.frame([&](Ui& ui) {
    TableRow row{&ui, spans, 0, {{0, 100}, {600, 128}}, {1, 2, 3, 255}};
    data_table_cell_text(row, "narrow");
    data_table_cell_mono(row, "1500");
    data_table_cell_text(row, "TCP");
    data_table_cell_text(row, long_text);
    // A fifth cell for four spans: it has to be ignored without reading beyond the list and
    // without moving the column on.
    data_table_cell_text(row, "past the last span");
    after = row.next_column;
  });
  EXPECT_EQ(after, 4u) << "a cell past the last span does nothing";
  const auto texts = kit.shapes_of<TextShape>();
  // Five calls but three texts, as the narrow cell and the surplus one paint nothing. The text
  // 1500 being right-aligned below proves that the narrow cell still used up its column.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].layout->text, "1500");
  EXPECT_FLOAT_EQ(texts[0].pos.x + texts[0].layout->width, 210) << "right-aligned 8 inside";
  EXPECT_EQ(texts[0].fallback_color, (Color{1, 2, 3, 255}));
  EXPECT_NEAR(texts[1].pos.x + texts[1].layout->width * 0.5f, 318, 0.01) << "centred";
  // The left edge 418 plus 8 of padding. The inner width is 100 - 16 = 84, which the long text
  // must not exceed.
  EXPECT_EQ(texts[2].pos.x, 426);
  EXPECT_LE(texts[2].layout->width, 84.0f + 0.01f) << "cut with … at the inner width";
  // The middle of the row, which runs from 100 to 128.
  EXPECT_NEAR(texts[2].pos.y + texts[2].layout->height * 0.5f, 114, 0.01);
}

TEST(DataTableCells, ABadgeCellShowsTheBadgeInsideTheCellByItsAlignment) {
  HeadlessKit kit;
  install_theme(theme_dark(), kit.ctx());
  const std::vector<CellSpan> spans = {{0, 100, CellAlign::Left}, {100, 300, CellAlign::Right},
                                       {300, 301, CellAlign::Left}, {301, 501, CellAlign::Center}};
  kit.frame([&](Ui& ui) {
    ui.cursor.y = 400;  // the row lies above the region's cursor, as rows do once allocated
    TableRow row{&ui, spans, 0, {{0, 100}, {600, 128}}, {}};
    data_table_cell_badge(row, "keep", Tone::Success);
    data_table_cell_badge(row, "drop", Tone::Danger);
    data_table_cell_badge(row, "none", Tone::Neutral);  // 1 wide: nothing
    data_table_cell_badge(row, "edited", Tone::Warning);
  });
  const auto rects = kit.shapes_of<RectShape>();
  // The third span is 1 wide and leaves no room for a badge, but it is used up all the same, so
  // the last badge lands in the centred span.
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].rect.min.x, 8);
  // The right edge at 300 less 8 of padding.
  EXPECT_EQ(rects[1].rect.max.x, 292) << "right-aligned";
  EXPECT_NEAR(rects[2].rect.center().x, 401, 0.5) << "centred";
  // The badges follow the row's rectangle and not the region's cursor at 400; placed by the cursor
  // they would appear far below their row.
  for (const auto& r : rects) EXPECT_NEAR(r.rect.center().y, 114, 0.01) << "vertically centred";
  EXPECT_EQ(texts_of(kit), (std::vector<std::string>{"keep", "drop", "edited"}));
}

TEST(DataTableBody, TheEmptyBodyShowsTheIconTitleAndDetailCentred) {
  HeadlessKit kit;
  install_theme(theme_light(), kit.ctx());
  const Theme t = theme_light();
  Response frame;
  kit.frame([&](Ui& ui) { frame = data_table_body_frame(ui, "No packets", "Open a capture to begin.", t, 500); });
  // The frame fills the given width: its margins of 20 are taken from the 500 and not added to it.
  EXPECT_EQ(frame.rect.width(), 500.0f) << "20 + (500 - 40) + 20";
  const auto texts = kit.shapes_of<TextShape>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].layout->text, "No packets");
  EXPECT_EQ(texts[0].fallback_color, t.text);
  EXPECT_EQ(texts[1].fallback_color, t.text_muted);
  EXPECT_NEAR(texts[0].pos.x + texts[0].layout->width * 0.5f, frame.rect.center().x, 0.5);
  // From the top: a margin of 26, the icon's 22 and a gap of 4, so the title starts at least 52
  // below the frame's upper edge.
  EXPECT_GE(texts[0].pos.y, frame.rect.min.y + 26 + 22 + 4 - 0.01f) << "below the 22 × 22 icon, 4 apart";
  // An icon may be drawn with paths, circles or lines; the check fails when none of the three was
  // painted.
  EXPECT_FALSE(kit.shapes_of<PathShape>().empty() && kit.shapes_of<CircleShape>().empty() &&
               kit.shapes_of<LineSegmentShape>().empty())
      << "icon 91 is painted";
}

TEST(DataTableFollow, AutoFollowStoresAFreshRecord) {
  KitMemory m;
  const WidgetId table = hash_id_str("t");
  // An old record with other values in each field, so that one carried over by mistake would show.
  m.write(auto_follow_id(table), AutoFollowState{500, 9, 120.5f, false, false});
  data_table_auto_follow(m, table, true);
  // Switching on clears the counts and the offset and sets both flags, so following starts from
  // nothing known. Switching off stores a default record and does not bring the old one back.
  EXPECT_EQ(m.read<AutoFollowState>(auto_follow_id(table)), (AutoFollowState{0, 0, 0.0f, true, true}));
  data_table_auto_follow(m, table, false);
  EXPECT_EQ(m.read<AutoFollowState>(auto_follow_id(table)), AutoFollowState{});
}

// 10^6 rows of 28 px are 2.8 × 10^7 px, where a float steps by 2: scrolled to its end, the kit's scroll area
// shows the last row whole, on whole pixels.
TEST(DataTableBody, TheLastOfAMillionRowsIsReachableOnWholePixels) {
  HeadlessKit kit;
  constexpr std::size_t kRows = 1'000'000;
  std::optional<Rect> last;
  Rect viewport;
  const auto draw = [&](Ui& ui) {
    ScrollAreaSettings s;
    s.id = hash_id_str("rows-scroll");
    // 401 is no multiple of 28, so the view cannot hold whole rows alone and the alignment at the
    // end is put to the test.
    s.max_size = {600, 401};
    const ScrollOutput out = scroll_area_show(ui, s, [&](Ui& body) {
      // Without spacing the rows follow each other at exactly 28, the height the clipper is told;
      // any gap would move row i away from the place worked out for it.
      ui_style_mut(body).spacing.item_spacing.y = 0;
      RowClipper rows(body, kRows, 28);
      // Lays out just the range the clipper gives, which is what keeps a million rows affordable;
      // the last row turns up here once the view has reached the end.
      for (std::size_t i = rows.first(); i < rows.end(); ++i) {
        const Response r = allocate(body, {500, 28}, Sense::hover());
        if (i == kRows - 1) last = r.rect;
      }
    });
    viewport = out.inner_rect;
  };
  kit.frame(draw);
  kit.frame(draw);
  // One huge wheel turn, far past the end, so the area has to stop at its limit.
  kit.input().pointer_move({100, 100}).wheel({0, -2e6f});
  kit.frame(draw);
  for (int i = 0; i < 3; ++i) {
    // Cleared before each frame, so the rectangle that is checked comes from the final, settled
    // frame and not from one passed on the way.
    last.reset();
    kit.frame(draw);
  }
  ASSERT_TRUE(last) << "the last row is laid out";
  // A row at a fraction of a pixel would have blurred text and edges; comparing with the rounded
  // value rules that out.
  EXPECT_EQ(last->min.y, std::round(last->min.y));
  EXPECT_EQ(last->height(), 28.0f);
  EXPECT_GE(last->min.y, viewport.min.y);
  EXPECT_LE(last->max.y, viewport.max.y + 1.0f) << "shown whole (within the float step)";
}

}  // namespace

}  // namespace data_table_test
