/*
 * Lays a report out from top to bottom as PDF drawing operators, opening pages as they fill.
 * layout_document sends the title and each block through wrapping and drawing, and all of them
 * share the renderer's y, the top of the free space, which falls towards kBottom. Text is wrapped
 * with the same font runs that later encode it. Drawing returns no errors: the first of each kind
 * stays in broken or unencodable, so a caller must look at both after layout.
 */
#include "report/layout/renderer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "report/text/utf.hpp"

namespace pdf {

namespace {

// Runs are searched in order and the first match wins, as in lookup_report_glyph, so the width
// measured is that of the glyph drawn.
const GlyphEntry* find_glyph(const std::vector<FontRun>& fonts, char32_t c) {
  for (const auto& run : fonts)
    if (auto it = run.glyphs.find(c); it != run.glyphs.end()) return &it->second;
  return nullptr;
}

// A width of 500 at size 10 gives 5 units. With asserts off, an unknown character measures 0, and
// the error surfaces when its line is drawn.
float char_width(const std::vector<FontRun>& fonts, char32_t c, float size) {
  const GlyphEntry* g = find_glyph(fonts, c);
  assert(g && "a measured character belongs to no font run");
  return g ? static_cast<float>(g->width) * size / 1000.0f : 0.0f;
}

void rtrim_spaces(std::u32string& line) {
  while (!line.empty() && line.back() == U' ') line.pop_back();
}

// Line counts of a row's wrapped cells (at least 1).
std::size_t line_count(const WrappedRow& row) {
  // Starting at 1 gives a row without cells the height of one line.
  std::size_t n = 1;
  for (const auto& cell : row) n = std::max(n, cell.size());
  return n;
}

// Padding is added once per slice, so a row split over two pages takes one kCellPadding more than
// the same row in one piece.
float slice_height(std::size_t lines) { return static_cast<float>(lines) * kCellLine + kCellPadding; }

}  // namespace

// pages gets an entry in both modes, so it counts the pages even when the operators go to
// contents.
ReportRenderer::ReportRenderer(std::vector<FontRun> runs, Keep keep)
    : pages(1), fonts(std::move(runs)), contents(keep == Keep::ContentStreams ? 1 : 0), keep_(keep) {}

// Any position computed from y before this call belongs to the previous page and must be read
// again.
void ReportRenderer::new_page() {
  pages.emplace_back();
  if (keep_ == Keep::ContentStreams) contents.emplace_back();
  y = kTop;
}

// After the first encoding failure the later operators are dropped, so the stored error is the
// original one. Kept operations are not encoded here and cannot set it.
void ReportRenderer::draw(std::string_view op, std::initializer_list<Operand> operands) {
  if (keep_ == Keep::Operations) {
    pages.back().push_back(ContentOp{std::string(op), operands});
  } else if (!unencodable) {
    if (auto written = encode_operation(contents.back(), op, {operands.begin(), operands.size()}); !written)
      unencodable = written.error();
  }
}

float measure_text_width(const std::vector<FontRun>& fonts, std::u32string_view text, float size) {
  float width = 0;
  for (char32_t c : text) width += char_width(fonts, c, size);
  return width;
}

// Greedy wrapping: a piece is a word with its following space, and it moves down whole when it
// does not fit. With characters 10 wide and max_width 50, "abc defg" becomes "abc" and "defg",
// while "abcdefg" is cut into "abcde" and "fg". Line feeds force breaks, so "a\n" gives two lines
// and empty text gives one empty line.
std::vector<std::u32string> wrap_text(std::u32string_view text, const std::vector<FontRun>& fonts, float size,
                                      float max_width) {
  std::vector<std::u32string> lines;
  std::vector<float> widths;  // of the current piece's characters, each looked up once
  std::size_t start = 0;
  for (;;) {
    const std::size_t feed = text.find(U'\n', start);
    const std::u32string_view paragraph =
        text.substr(start, feed == std::u32string_view::npos ? std::u32string_view::npos : feed - start);
    // The line being filled is paragraph[line_start, at): characters join it in order.
    std::size_t line_start = 0, at = 0;
    float width = 0;
    auto emit = [&] {
      std::u32string line(paragraph.substr(line_start, at - line_start));
      rtrim_spaces(line);
      lines.push_back(std::move(line));
      line_start = at;
      width = 0;
    };
    while (at < paragraph.size()) {
      const std::size_t space = paragraph.find(U' ', at);
      const std::size_t piece_end = space == std::u32string_view::npos ? paragraph.size() : space + 1;
      widths.clear();
      float piece_width = 0;  // measure_text_width of the piece
      for (std::size_t i = at; i < piece_end; ++i) {
        widths.push_back(char_width(fonts, paragraph[i], size));
        piece_width += widths.back();
      }
      // The test on line_start keeps a piece too wide for any line from first emitting an empty
      // line; the loop below cuts it by character.
      if (at > line_start && width + piece_width > max_width) emit();
      for (const float w : widths) {
        // A space that overflows stays at the end of its line, where it is trimmed: moved down, it would
        // make a blank line (or indent the next one) that the text does not have.
        if (at > line_start && width + w > max_width && paragraph[at] != U' ') emit();
        ++at;
        width += w;
      }
    }
    // Emits the unfinished last line, and also the one line of an empty paragraph.
    emit();
    if (feed == std::u32string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

// F2 looks bold without a second font: mode 2 fills and then strokes each glyph, with a stroke 2%
// of the size, or 0.4 at size 20. Both colours are set because the fill uses one and the stroke
// the other.
void draw_text_line(ReportRenderer& r, std::u32string_view line, TextStyle style, float x, float baseline, float size) {
  r.draw("q");
  r.draw("rg", {std::int64_t{0}, std::int64_t{0}, std::int64_t{0}});
  r.draw("RG", {std::int64_t{0}, std::int64_t{0}, std::int64_t{0}});
  r.draw("w", {0.02f * size});
  r.draw("BT");
  r.draw("Tr", {std::int64_t{style == TextStyle::F2 ? 2 : 0}});
  r.draw("Td", {x, baseline});
  auto segments = lookup_report_glyph(r.fonts, line);
  if (!segments) {
    // Only the first error is kept. Execution goes on to ET and Q, so the operators stay balanced.
    if (!r.broken) r.broken = segments.error();
  } else {
    for (auto& segment : *segments) {
      // Tj advances the text position, so a segment in another font continues where the last one
      // ended and a single Td serves the line.
      r.draw("Tf", {OperandName{segment.run}, size});
      r.draw("Tj", {OperandHex{std::move(segment.bytes)}});
    }
  }
  r.draw("ET");
  r.draw("Q");
}

// Strokes a full rectangle across the content width, not a single line.
void draw_rule(ReportRenderer& r, float bottom, float height) {
  r.draw("q");
  r.draw("G", {0.74f});
  r.draw("w", {0.5f});
  r.draw("re", {kLeft, bottom, kContentWidth, height});
  r.draw("S");
  r.draw("Q");
}

// Each line takes leading units of height with its baseline size below the top: at size 17 and
// leading 21, 4 units remain under the baseline. The page check runs per line, so a text may span
// pages.
float draw_wrapped_text(ReportRenderer& r, std::u32string_view text, TextStyle style, float size, float leading,
                        float space_after) {
  for (const auto& line : wrap_text(text, r.fonts, size, kContentWidth)) {
    if (r.y - leading < kBottom) r.new_page();
    draw_text_line(r, line, style, kLeft, r.y - size, size);
    r.y -= leading;
  }
  if (r.y - space_after < kBottom) r.new_page();
  r.y -= space_after;
  return r.y;
}

// The fractions are relative weights and need not sum to 1: {1, 3} gives a quarter and three
// quarters of the width.
TableColumns table_columns(const std::vector<float>& fractions) {
  float total = 0;
  for (float f : fractions) total += f;
  // Keeps the division defined when the fractions are empty or all zero.
  total = std::max(total, 1.1920929e-7f);
  TableColumns columns;
  float x = kLeft;
  for (float f : fractions) {
    const float w = f / total * kContentWidth;
    columns.widths.push_back(w);
    columns.lefts.push_back(x);
    x += w;
  }
  return columns;
}

// Draws lines [first, end) of each cell at y without checking the page, so the caller must have
// made room. The header's fill comes first because later painting covers it.
void draw_table_row(ReportRenderer& r, const WrappedRow& cells, const TableColumns& columns, bool header,
                    std::size_t first, std::size_t end) {
  const float top = r.y;
  const float height = slice_height(end - first);
  const float bottom = top - height;
  if (header) {
    r.draw("q");
    r.draw("rg", {0.93f, 0.95f, 0.98f});
    r.draw("re", {kLeft, bottom, kContentWidth, height});
    r.draw("f");
    r.draw("Q");
  }
  draw_rule(r, bottom, height);
  for (std::size_t i = 0; i < columns.lefts.size(); ++i) {
    const float x = columns.lefts[i];
    // The first column needs no separator, since the rectangle already drew the left edge.
    if (i >= 1) {
      r.draw("q");
      r.draw("G", {0.82f});
      r.draw("w", {0.5f});
      r.draw("m", {x, bottom});
      r.draw("l", {x, top});
      r.draw("S");
      r.draw("Q");
    }
    // Checked after the separator, so a row with too few cells still shows all its columns.
    if (i >= cells.size()) continue;
    for (std::size_t k = first; k < end && k < cells[i].size(); ++k) {
      const float baseline = top - kCellLine - static_cast<float>(k - first) * kCellLine;
      draw_text_line(r, cells[i][k], header ? TextStyle::F2 : TextStyle::F1, x + 4, baseline, kCellSize);
    }
  }
  r.y = bottom;
}

void layout_table(ReportRenderer& r, const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& rows, const std::vector<float>& fractions) {
  const TableColumns columns = table_columns(fractions);
  // Missing cells become empty text and cells beyond the last column are ignored. The 8 units
  // taken off leave 4 on either side of the text, which starts at x + 4; the minimum of 1 keeps
  // the wrapping width positive in very narrow columns.
  auto wrap_row = [&](const std::vector<std::string>& texts) {
    WrappedRow row(columns.widths.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::u32string text = i < texts.size() ? decode_utf8(texts[i]) : std::u32string();
      row[i] = wrap_text(text, r.fonts, kCellSize, std::max(columns.widths[i] - 8.0f, 1.0f));
    }
    return row;
  };

  if (r.y - 3 < kBottom) r.new_page();
  r.y -= 3;

  WrappedRow header;
  float header_height = 0;
  bool repeat = false;
  if (!headers.empty()) {
    header = wrap_row(headers);
    header_height = slice_height(line_count(header));
    // A header too tall to share a page with this much body is drawn once and not repeated.
    repeat = header_height + 20.5f <= kUsableHeight;
  }
  auto draw_repeated_header = [&] {
    if (repeat) draw_table_row(r, header, columns, true, 0, line_count(header));
  };
  // Draws a row in slices; a slice that does not fit starts a new page (with the repeated header for body
  // rows). At least one line goes on each fresh page, so the loop always ends.
  auto draw_sliced = [&](const WrappedRow& row, bool is_header) {
    const std::size_t n = line_count(row);
    std::size_t start = 0;
    for (;;) {
      // The clamp comes before the cast because converting a negative float to an unsigned integer
      // is undefined. Room for 3.7 lines gives 3.
      auto fit = static_cast<std::size_t>(std::max(std::floor((r.y - kBottom - kCellPadding) / kCellLine), 0.0f));
      if (fit == 0) {
        r.new_page();
        if (!is_header) draw_repeated_header();
        fit = static_cast<std::size_t>(std::max(std::floor((r.y - 56.0f) / kCellLine), 1.0f));
      }
      const std::size_t end = std::min(n, start + fit);
      draw_table_row(r, row, columns, is_header, start, end);
      if (start + fit >= n) break;
      start = end;
    }
  };

  if (!headers.empty()) {
    // Keeps the header from standing at the foot of a page without room for body below it.
    if (repeat && r.y - (header_height + 20.5f) < kBottom) r.new_page();
    draw_sliced(header, true);
  }
  for (const auto& texts : rows) {
    const WrappedRow row = wrap_row(texts);
    const float height = slice_height(line_count(row));
    // A row that would fit whole under the header on a fresh page moves there; a taller one starts
    // here and is sliced.
    if (r.y - kBottom < height && height <= kUsableHeight - header_height) {
      r.new_page();
      draw_repeated_header();
    }
    draw_sliced(row, false);
  }

  if (r.y - 7 < kBottom) r.new_page();
  r.y -= 7;
}

void layout_block(ReportRenderer& r, const ReportBlock& block) {
  if (const auto* h = std::get_if<Heading>(&block)) {
    float size = 11.5f, leading = 15, before = 4;
    if (h->level == 1) size = 17, leading = 21, before = 7;
    else if (h->level == 2) size = 13.5f, leading = 17, before = 5;
    if (r.y - before < kBottom) r.new_page();
    r.y -= before;
    draw_wrapped_text(r, decode_utf8(h->text), TextStyle::F2, size, leading, 4);
  } else if (const auto* p = std::get_if<Paragraph>(&block)) {
    draw_wrapped_text(r, decode_utf8(p->text), TextStyle::F1, 10.5f, 14, 6);
  } else if (const auto* t = std::get_if<Table>(&block)) {
    // The widest row or header sets the column count, so two headers over a three-cell row give
    // three equal columns. The minimum of 1 avoids dividing by zero.
    std::size_t n = std::max<std::size_t>(t->headers.size(), 1);
    for (const auto& row : t->rows) n = std::max(n, row.size());
    layout_table(r, t->headers, t->rows, std::vector<float>(n, 1.0f / static_cast<float>(n)));
  } else if (const auto* kv = std::get_if<KeyValues>(&block)) {
    // Returning early keeps an empty block from adding table spacing.
    if (kv->pairs.empty()) return;
    if (r.y - 2 < kBottom) r.new_page();
    r.y -= 2;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(kv->pairs.size());
    for (const auto& [key, value] : kv->pairs) rows.push_back({key, value});
    // Without headers there is nothing to repeat, so continued pages start directly with a row.
    layout_table(r, {}, rows, {0.32f, 0.68f});
  }
}

void layout_document(ReportRenderer& r, const ReportDocument& document) {
  draw_wrapped_text(r, decode_utf8(document.title), TextStyle::F2, 20, 24, 8);
  for (const auto& block : document.blocks) layout_block(r, block);
}

}  // namespace pdf
