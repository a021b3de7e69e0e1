// The row clipper: of a list of rows of equal height (a packet table holds a million), only the rows inside the
// region's visible rectangle, and a margin of rows beyond it, are laid out. The cursor moves over the rows it
// skips, so the list keeps its full height in the region and in the scroll area that holds it, and a pass costs
// what a screenful of rows costs, whatever the count.
//
//   RowClipper rows(ui, count, row_height);
//   for (std::size_t i = rows.first(); i < rows.end(); ++i) draw_row(ui, i);  // each row row_height high
//   rows.finish();                                                             // or let it go out of scope
//
// Dear ImGui's ImGuiListClipper is the model: the range comes from the clip rectangle, the cursor is placed on
// the first row, and ImGui's window learns the content height of the whole list (its scroll range). It is not
// used underneath: it steps through several ranges with ImGui's own cursor and clip rectangle rather than the
// region's, counts rows in int and places them in float, which at a million rows is off by whole pixels. Here
// the arithmetic is in double from the region's cursor, and the clipper keeps no state between passes, so a
// discarded pass that runs again gets the same range.
#pragma once

#include <cstddef>

namespace zintu {

struct Ui;

// Rows [first, end) of a list.
struct RowRange {
  std::size_t first = 0;
  std::size_t end = 0;

  bool empty() const { return end <= first; }
  std::size_t size() const { return empty() ? 0 : end - first; }
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

struct RowClipOptions {
  std::size_t margin_before = 1;  // rows laid out above the visible rectangle
  std::size_t margin_after = 1;   // rows laid out below it
  // Where the list's end cuts the range short, the range moves back by the rows cut off (not before row 0), so
  // a table lays out as many rows at the end as in the middle.
  bool keep_length_at_end = false;
};

// The rows of a list of `count` rows that meet the band [top, bottom), measured from the top of the first row,
// rows `pitch` apart (the row height and the gap after it), widened by the options' margins and clamped to the
// list. Empty when the band is empty, the pitch is not positive or anything is not finite. Pure.
RowRange visible_rows(double top, double bottom, double pitch, std::size_t count, const RowClipOptions& options = {});

// One list in a top-down region: from the construction to finish() the caller lays out rows first()..end()-1,
// each taking exactly `row_height` in the region (the region's vertical item spacing goes between rows). A NaN,
// infinite or negative row height counts as 0. UI thread, inside a pass.
class RowClipper {
 public:
  // Reads the range from the region's clip rectangle, with the list starting at the region's cursor, and moves
  // the cursor to the top of the range's first row.
  RowClipper(Ui& ui, std::size_t count, float row_height, const RowClipOptions& options = {});
  // Finishes the list if finish() was not called.
  ~RowClipper();
  RowClipper(const RowClipper&) = delete;
  RowClipper& operator=(const RowClipper&) = delete;

  const RowRange& range() const { return range_; }
  std::size_t first() const { return range_.first; }
  std::size_t end() const { return range_.end; }
  // The distance from one row's top to the next one's.
  double pitch() const { return pitch_; }
  // The top edge of row `index` in the region's coordinates.
  float row_top(std::size_t index) const;

  // Moves the cursor past the list's last row, as if every row had been laid out, and counts the whole list
  // in the region's used rectangle and in the content size of the ImGui window (its scroll range); a list of
  // no rows leaves both as they are. Only the first call acts.
  void finish();

 private:
  Ui* ui_;
  std::size_t count_;
  double start_y_;
  double row_height_;
  double pitch_;
  RowRange range_;
  bool finished_ = false;
};

}  // namespace zintu
