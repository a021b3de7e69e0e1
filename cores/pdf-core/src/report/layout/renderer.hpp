// A4 layout of a report document: wrapping, text lines, frames, tables, page breaks. Every page comes out as
// its ordered list of content operations. All arithmetic is 32-bit floating point.
//
// Sections: Geometry · Renderer · Measuring and wrapping · Drawing · Tables · Document
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/document.hpp"
#include "report/fonts/report_fonts.hpp"
#include "report/pdf/content.hpp"

namespace pdf {

// [SECTION] Geometry

inline constexpr float kPageWidth = 595, kPageHeight = 842;
inline constexpr float kLeft = 48, kContentWidth = 499;
inline constexpr float kTop = 794, kBottom = 48, kUsableHeight = kTop - kBottom;
inline constexpr float kCellSize = 8.5f, kCellLine = 12.5f, kCellPadding = 8;

enum class TextStyle { F1, F2 };  // F2 only switches to fill-and-stroke rendering

// [SECTION] Renderer

struct ReportRenderer {
  // What drawing keeps of each page: its list of operations (which the layout tests read), or only its
  // content-stream bytes (what build_pdf needs): each operation is then encoded as it is drawn, so that no
  // page holds thousands of operations at once.
  enum class Keep { Operations, ContentStreams };

  std::vector<std::vector<ContentOp>> pages;  // never empty; drawing appends to the last page (Keep::Operations)
  std::vector<FontRun> fonts;
  float y = kTop;
  // The first broken invariant met while drawing (a character of no run); build_pdf reports it.
  std::optional<ReportError> broken;
  // With Keep::ContentStreams: each page's stream bytes (as encode_content gives them), and the error of the
  // first operation that could not be encoded, after which nothing more is encoded.
  std::vector<std::string> contents;
  std::optional<ReportError> unencodable;

  explicit ReportRenderer(std::vector<FontRun> runs, Keep keep = Keep::Operations);
  // Appends an empty page and puts the cursor at its top.
  void new_page();
  // Appends one operation to the last page.
  void draw(std::string_view op, std::initializer_list<Operand> operands = {});

 private:
  Keep keep_;
};

// [SECTION] Measuring and wrapping

// Sum of width(c) × size / 1000 over the text, each term and the sum in float.
float measure_text_width(const std::vector<FontRun>& fonts, std::u32string_view text, float size);

// Greedy wrap: every line feed ends a line, pieces end after a space, a piece that does not fit starts a new
// line, a word wider than max_width breaks between characters; trailing spaces are trimmed from each line.
std::vector<std::u32string> wrap_text(std::u32string_view text, const std::vector<FontRun>& fonts, float size,
                                      float max_width);

// [SECTION] Drawing

// q rg RG w BT Tr Td (Tf Tj per segment) ET Q on the last page.
void draw_text_line(ReportRenderer& r, std::u32string_view line, TextStyle style, float x, float baseline, float size);
// A gray half-point frame across the content width.
void draw_rule(ReportRenderer& r, float bottom, float height);
// Wraps to the content width and draws line by line with page breaks; returns the new cursor.
float draw_wrapped_text(ReportRenderer& r, std::u32string_view text, TextStyle style, float size, float leading,
                        float space_after);

// [SECTION] Tables

struct TableColumns {
  std::vector<float> widths;
  std::vector<float> lefts;  // x of each column's left edge
};
using WrappedRow = std::vector<std::vector<std::u32string>>;  // per column, its lines

// Widths from fractions: fraction / max(sum, 2^-23) × 499.
TableColumns table_columns(const std::vector<float>& fractions);

// Lays out a whole table (header row possibly empty) with page breaks, header repeats and row slicing.
void layout_table(ReportRenderer& r, const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& rows, const std::vector<float>& fractions);

// Draws lines first..end-1 of a wrapped row: header fill, frame, grid lines and cell texts; y becomes the
// slice's bottom.
void draw_table_row(ReportRenderer& r, const WrappedRow& cells, const TableColumns& columns, bool header,
                    std::size_t first, std::size_t end);

// [SECTION] Document

// One block at the cursor, with its space before and after.
void layout_block(ReportRenderer& r, const ReportBlock& block);
// The title, then every block in order.
void layout_document(ReportRenderer& r, const ReportDocument& document);

}  // namespace pdf
