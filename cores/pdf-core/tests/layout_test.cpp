// Page layout as operation lists: positions, page breaks, wrapping, tables.
#include <gtest/gtest.h>

#include <limits>

#include "report/layout/renderer.hpp"
#include "report/text/utf.hpp"

namespace layout_test {

namespace {

using namespace pdf;

// Fonts prepared for the characters the layout tests use.
const std::vector<FontRun>& test_fonts() {
  static const std::vector<FontRun> fonts = [] {
    std::u32string text = U" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\u4E2D";
    std::vector<char32_t> chars(text.begin(), text.end());
    std::sort(chars.begin(), chars.end());
    auto runs = prepare_report_fonts(chars);
    EXPECT_TRUE(runs);
    return std::move(*runs);
  }();
  return fonts;
}

ReportRenderer renderer() { return ReportRenderer(test_fonts()); }

std::vector<const ContentOp*> ops_named(const std::vector<ContentOp>& page, std::string_view name) {
  std::vector<const ContentOp*> out;
  for (const auto& op : page)
    if (op.op == name) out.push_back(&op);
  return out;
}

float real(const ContentOp& op, std::size_t i) { return std::get<float>(op.operands.at(i)); }

// The numbered lines "1".."n", one per line feed.
std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
  return text;
}

TEST(Layout, TitleOnlyIsOneBoldLineAtTheTop) {
  auto r = renderer();
  layout_document(r, new_report("Report"));
  ASSERT_EQ(r.pages.size(), 1u);
  const auto& page = r.pages[0];
  std::vector<std::string> names;
  for (const auto& op : page) names.push_back(op.op);
  EXPECT_EQ(names, (std::vector<std::string>{"q", "rg", "RG", "w", "BT", "Tr", "Td", "Tf", "Tj", "ET", "Q"}));
  EXPECT_EQ(page[1].operands, (std::vector<Operand>{std::int64_t{0}, std::int64_t{0}, std::int64_t{0}}));
  EXPECT_FLOAT_EQ(real(page[3], 0), 0.4f);
  EXPECT_EQ(page[5].operands, std::vector<Operand>{std::int64_t{2}});
  EXPECT_FLOAT_EQ(real(page[6], 0), 48);
  EXPECT_FLOAT_EQ(real(page[6], 1), 774);
  EXPECT_EQ(std::get<OperandName>(page[7].operands[0]).value, "Latin");
  EXPECT_FLOAT_EQ(real(page[7], 1), 20);
  EXPECT_EQ(std::get<OperandHex>(page[8].operands[0]).bytes.size(), 12u);  // six characters, two bytes each
  EXPECT_FLOAT_EQ(r.y, 762);
}

TEST(Layout, EmptyTitleDrawsALineWithoutText) {
  auto r = renderer();
  layout_document(r, new_report(""));
  std::vector<std::string> names;
  for (const auto& op : r.pages[0]) names.push_back(op.op);
  EXPECT_EQ(names, (std::vector<std::string>{"q", "rg", "RG", "w", "BT", "Tr", "Td", "ET", "Q"}));
}

TEST(Layout, MeasuresWithRoundedWidths) {
  EXPECT_FLOAT_EQ(measure_text_width(test_fonts(), U"a a", 10), 14.05f);
  EXPECT_EQ(measure_text_width(test_fonts(), U"", 10), 0);
}

TEST(Layout, PageBreaksOfWrappedTextAndHeadings) {
  struct Case {
    const char* what;
    float y;
    ReportBlock block;
    std::size_t line_page;  // index of the page the line is drawn on
    float baseline;
  };
  const Case cases[] = {
      {"paragraph line below the limit", 61.9f, Paragraph{"text"}, 1, 783.5f},
      {"paragraph line exactly at the limit", 62, Paragraph{"text"}, 0, 51.5f},
      {"level-1 heading at 54", 54, Heading{"Head", 1}, 1, 770},
      {"level-2 heading", 700, Heading{"Head", 2}, 0, 681.5f},
      {"level-4 heading", 700, Heading{"Head", 4}, 0, 684.5f},
  };
  for (const auto& c : cases) {
    auto r = renderer();
    r.y = c.y;
    layout_block(r, c.block);
    ASSERT_GT(r.pages.size(), c.line_page) << c.what;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
      const auto td = ops_named(r.pages[p], "Td");
      ASSERT_EQ(td.size(), p == c.line_page ? 1u : 0u) << c.what;
      if (p == c.line_page) {
        EXPECT_FLOAT_EQ(real(*td[0], 1), c.baseline) << c.what;
      }
    }
  }
}

TEST(Layout, SpaceAfterTheLastLineCanLeaveAnEmptyPage) {
  auto r = renderer();
  r.y = 62;
  layout_block(r, Paragraph{"text"});
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_TRUE(r.pages[1].empty());
  EXPECT_FLOAT_EQ(r.y, 788);
}

TEST(Wrap, SplitsAtLineFeedsSpacesAndInsideLongWords) {
  const auto& f = test_fonts();
  EXPECT_EQ(wrap_text(U"", f, 10, 499), std::vector<std::u32string>{U""});
  EXPECT_EQ(wrap_text(U"one\n\ntwo", f, 10, 499), (std::vector<std::u32string>{U"one", U"", U"two"}));
  EXPECT_EQ(wrap_text(U"end\n", f, 10, 499), (std::vector<std::u32string>{U"end", U""}));
  EXPECT_EQ(wrap_text(U"a b  ", f, 10, 499), std::vector<std::u32string>{U"a b"});
  // "ab " does not fit in the width of "ab" plus a little, so "cd" starts the next line; the space that
  // overflows stays at the end of "ab" (and is trimmed) instead of making a blank line of its own.
  const float ab = measure_text_width(f, U"ab", 10);
  EXPECT_EQ(wrap_text(U"ab cd", f, 10, ab + 0.5f), (std::vector<std::u32string>{U"ab", U"cd"}));

  const std::u32string word(100, U'W');
  const auto lines = wrap_text(word, f, 10.5f, 499);
  ASSERT_GT(lines.size(), 1u);
  std::u32string joined;
  for (const auto& line : lines) {
    EXPECT_LE(measure_text_width(f, line, 10.5f), 499);
    joined += line;
  }
  EXPECT_EQ(joined, word);
  // A character wider than the limit stands alone.
  EXPECT_EQ(wrap_text(U"WW", f, 10, 1), (std::vector<std::u32string>{U"W", U"W"}));
}

TEST(Tables, ColumnWidthsFromFractions) {
  const auto kv = table_columns({0.32f, 0.68f});
  EXPECT_NEAR(kv.widths[0], 159.68f, 1e-3);
  EXPECT_NEAR(kv.widths[1], 339.32f, 1e-3);
  EXPECT_FLOAT_EQ(kv.lefts[1], 48 + kv.widths[0]);
  const auto five = table_columns(std::vector<float>(5, 0.2f));
  for (float w : five.widths) EXPECT_NEAR(w, 99.8f, 1e-3);
  EXPECT_EQ(table_columns({0, 0}).widths, (std::vector<float>{0, 0}));  // the 2^-23 floor keeps it finite
}

TEST(Tables, RowsOfDifferentLengthsGetTheWidestColumnCount) {
  auto r = renderer();
  r.y = 700;
  layout_block(r, Table{{}, {{"a", "b"}, {"a", "b", "c", "d", "e"}}});
  // Four grid lines per row (columns 2..5), two rows.
  EXPECT_EQ(ops_named(r.pages[0], "m").size(), 8u);
  const auto m = ops_named(r.pages[0], "m");
  EXPECT_NEAR(real(*m[0], 0), 48 + 99.8f, 1e-3);
  // The short row still draws only its own two texts.
  EXPECT_EQ(ops_named(r.pages[0], "Tj").size(), 7u);
}

TEST(Tables, EmptyBlocksAndSpacing) {
  auto r = renderer();
  r.y = 700;
  layout_block(r, KeyValues{});
  EXPECT_FLOAT_EQ(r.y, 700);
  EXPECT_TRUE(r.pages[0].empty());
  layout_block(r, Table{});
  EXPECT_FLOAT_EQ(r.y, 690);  // 3 before, 7 after
  EXPECT_TRUE(r.pages[0].empty());
  layout_block(r, KeyValues{{{"key", "value"}}});
  const auto re = ops_named(r.pages[0], "re");
  ASSERT_EQ(re.size(), 1u);
  EXPECT_FLOAT_EQ(real(*re[0], 1) + real(*re[0], 3), 685);  // the row's top: 2 + 3 below the cursor
  EXPECT_FLOAT_EQ(real(*re[0], 3), 20.5f);
  const auto m = ops_named(r.pages[0], "m");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NEAR(real(*m[0], 0), 48 + 159.68f, 1e-3);
}

TEST(Tables, CellWithALineFeedGrowsTheRow) {
  auto r = renderer();
  r.y = 700;
  layout_block(r, Table{{}, {{"one\ntwo", "x"}}});
  const auto re = ops_named(r.pages[0], "re");
  ASSERT_EQ(re.size(), 1u);
  EXPECT_FLOAT_EQ(real(*re[0], 3), 33);
  const auto td = ops_named(r.pages[0], "Td");
  ASSERT_EQ(td.size(), 3u);
  EXPECT_FLOAT_EQ(real(*td[0], 1), 697 - 12.5f);
  EXPECT_FLOAT_EQ(real(*td[1], 1), 697 - 25);
}

// Header fills ("rg 0.93 0.95 0.98") per page.
std::vector<std::size_t> header_fills(const ReportRenderer& r) {
  std::vector<std::size_t> counts;
  for (const auto& page : r.pages) {
    std::size_t n = 0;
    for (const auto* op : ops_named(page, "rg"))
      n += std::holds_alternative<float>(op->operands[0]);
    counts.push_back(n);
  }
  return counts;
}

TEST(Tables, TallRowIsSlicedWithTheHeaderFirstOnEveryPage) {
  auto r = renderer();
  layout_block(r, Table{{"H1", "H2"}, {{numbered_lines(80), "x"}}});
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(header_fills(r), (std::vector<std::size_t>{1, 1}));
  for (const auto& page : r.pages) {
    // The header's fill is the first thing drawn on the page.
    EXPECT_EQ(page[1].op, "rg");
    EXPECT_TRUE(std::holds_alternative<float>(page[1].operands[0]));
  }
  // 57 body lines fit under the header on page 1, the other 23 follow on page 2.
  const auto tj1 = ops_named(r.pages[0], "Tj"), tj2 = ops_named(r.pages[1], "Tj");
  EXPECT_EQ(tj1.size(), 2 + 57 + 1u);
  EXPECT_EQ(tj2.size(), 2 + 23u);
}

TEST(Tables, HeaderTallerThanAPageIsDrawnOnce) {
  auto r = renderer();
  std::vector<std::vector<std::string>> rows(80, {"row"});
  layout_block(r, Table{{numbered_lines(60)}, rows});
  // 746 - 20.5 = 725.5 < 60 * 12.5 + 8: the header takes two slices and is not repeated.
  const auto fills = header_fills(r);
  std::size_t total = 0;
  for (auto n : fills) total += n;
  EXPECT_EQ(total, 2u);
  EXPECT_GE(r.pages.size(), 3u);
  EXPECT_EQ(fills.back(), 0u);
}

TEST(Tables, HeaderIsRepeatedWhenBodyRowsMoveToANewPage) {
  auto r = renderer();
  std::vector<std::vector<std::string>> rows(100, {"a", "b"});
  layout_block(r, Table{{"Key", "Value"}, rows});
  ASSERT_EQ(r.pages.size(), 3u);
  EXPECT_EQ(header_fills(r), (std::vector<std::size_t>{1, 1, 1}));
  for (const auto& page : r.pages)
    for (const auto* re : ops_named(page, "re")) EXPECT_GE(real(*re, 1), 48);  // nothing below the limit
}

// build_pdf keeps only each page's stream bytes, encoded as the operations are drawn; they must be what
// encoding the kept operations gives, page for page.
TEST(Layout, StreamsEncodedAsDrawnMatchTheOperations) {
  auto doc = new_report("Streams \xE4\xB8\xAD");
  push_heading(doc, "Heading", 2);
  push_paragraph(doc, numbered_lines(70));
  push_table(doc, {"H1", "H2"}, std::vector<std::vector<std::string>>(60, {"a b", numbered_lines(3)}));
  push_key_values(doc, {{"key", "value"}});
  auto kept = renderer();
  layout_document(kept, doc);
  ReportRenderer streamed(test_fonts(), ReportRenderer::Keep::ContentStreams);
  layout_document(streamed, doc);
  ASSERT_GE(kept.pages.size(), 3u);
  ASSERT_EQ(streamed.contents.size(), kept.pages.size());
  EXPECT_EQ(streamed.pages.size(), kept.pages.size());
  for (std::size_t p = 0; p < kept.pages.size(); ++p) {
    auto encoded = encode_content(kept.pages[p]);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(streamed.contents[p], *encoded) << "page " << p;
    EXPECT_TRUE(streamed.pages[p].empty());
  }
  EXPECT_FALSE(streamed.unencodable);

  // The first operation that cannot be encoded is kept as the error; nothing is encoded after it.
  ReportRenderer broken(test_fonts(), ReportRenderer::Keep::ContentStreams);
  broken.draw("q");
  broken.draw("w", {std::numeric_limits<float>::infinity()});
  broken.draw("Q");
  ASSERT_TRUE(broken.unencodable);
  EXPECT_EQ(display_report_error(*broken.unencodable), "PDF backend error: cannot encode a non-finite number");
  EXPECT_EQ(broken.contents, std::vector<std::string>{"q\n"});
}

}  // namespace

}  // namespace layout_test
