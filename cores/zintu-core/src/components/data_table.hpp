// The data table: the immediate-mode pieces a screen builds a table of many rows from, once per frame.
//
//   std::vector<float> widths = data_table_widths(ctx.memory, id, columns, available);
//   data_table_header(ui, id, theme, columns, widths, ...);   // may change `widths` in place
//   for each visible row (the screen clips them, primitives/row_clipper.hpp):
//     data_table_row_background(ui, rect, i, count, ...);
//     data_table_spans(row_left, widths, columns, spans); TableRow row{&ui, spans, 0, rect, colour};
//     data_table_cell_text(row, ...); data_table_cell_badge(row, ...); ...
//   no rows: data_table_body_frame(ui, title, detail, theme, width);
//
// The widths a user dragged live in the column-widths record (table / "col-widths", memory_entries.hpp) for
// the run only; until the first drag they follow the column definitions and the available width every frame.
// Scrolling, row height, row interaction and the choice of visible rows belong to the screen.
//
// Caller contracts are guarded: a widths list or a span list whose length differs from the number of columns
// asserts in debug builds; in release builds the header draws its plate only and the surplus cells draw
// nothing. Nothing is indexed out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "components/button.hpp"
#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

class KitMemory;
struct Ui;
struct Theme;

enum class CellAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct ColumnFixed {
  float width = 0.0f;
};
struct ColumnFlex {
  float weight = 1.0f;
  float min_width = 0.0f;
};
// Fixed (index 0) or flexible (index 1).
using ColumnSizing = std::variant<ColumnFixed, ColumnFlex>;

struct TableColumn {
  std::string_view title;  // borrowed for the call
  ColumnSizing sizing = ColumnFixed{80.0f};
  bool sortable = false;
  CellAlign align = CellAlign::Left;
};

// A sort on one column: the header's input (the current sort) and output (the sort request).
struct SortKey {
  std::size_t column = 0;
  bool descending = false;
  friend bool operator==(const SortKey&, const SortKey&) = default;
};

struct CellSpan {
  float left = 0.0f;
  float right = 0.0f;
  CellAlign align = CellAlign::Left;
};

// The cell cursor of the row being painted.
struct TableRow {
  Ui* ui = nullptr;
  std::span<const CellSpan> spans;
  std::size_t next_column = 0;
  Rect rect;
  Color text_color;
};

// The widths to use this frame, one per column; may rewrite the column-widths record (a change of the
// available width of more than 0.5 goes to the last flexible column of a dragged table).
std::vector<float> data_table_widths(KitMemory& memory, WidgetId table, std::span<const TableColumn> columns,
                                     float available_width);
// The widths from the column definitions alone. NaN, infinite and negative widths, weights and minimums count
// as the Part's floors (24 for widths and minimums, 0 for weights); so does an unusable available width (0).
std::vector<float> data_table_default_widths(std::span<const TableColumn> columns, float available_width);

// The header row across header_width at the region's cursor: titles, click-to-sort, resize handles and the
// double-click reset. Changes `widths` in place (so rows painted later in the pass use the new widths) and
// writes `sort_request` on a click of a sortable title. Returns the header's response.
Response data_table_header(Ui& ui, WidgetId table, const Theme& theme, std::span<const TableColumn> columns,
                           std::span<float> widths, float header_width, float available_width, float header_height,
                           std::optional<SortKey> current_sort, std::optional<SortKey>& sort_request);

// Fills `out` with one span per column from the widths, starting at `left`.
void data_table_spans(float left, std::span<const float> widths, std::span<const TableColumn> columns,
                      std::vector<CellSpan>& out);

// Paints behind the cells of one row: selection (with its accent bar), hover, stripes, the separator and the
// focus ring.
void data_table_row_background(Ui& ui, const Rect& rect, std::size_t row_index, std::size_t row_count, bool selected,
                               bool hovered, bool focused, bool striped, const Theme& theme);

// The next cell as one line of text cut with "…": monospace 12 or proportional 12.5, 8 inside each side.
void data_table_cell(TableRow& row, std::string_view text, bool monospace, Color color);
void data_table_cell_mono(TableRow& row, std::string_view text);
void data_table_cell_text(TableRow& row, std::string_view text);
// The next cell holding a kit badge, laid out by the column's alignment.
void data_table_cell_badge(TableRow& row, std::string_view text, Tone tone);

// The body of a table without rows: a frame holding the empty-table message. Returns the frame's response.
Response data_table_body_frame(Ui& ui, std::string_view title, std::string_view detail, const Theme& theme, float width);
// The empty-table message in a top-down region: icon 91 in 22 × 22, the title at 13 (strong) in `text_color`,
// the detail at 12 in `muted`, 4 apart.
void data_table_empty_message(Ui& ui, Color text_color, Color muted, std::string_view title, std::string_view detail);
// The badge cell's content: the region clipped to `clip`, then the badge.
void data_table_badge_cell_body(Ui& ui, const Rect& clip, std::string_view text, Tone tone);

// Stores a fresh follow state (follow and follow_option = value, the rest zero) under table / "auto-follow".
void data_table_auto_follow(KitMemory& memory, WidgetId table, bool value);

}  // namespace zintu
