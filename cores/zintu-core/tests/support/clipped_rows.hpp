// The screen of the clipped-rows benchmark and of its allocation test: a scroll area over the whole window
// holding `count` label rows of equal height, scrolled to the middle of the list; each pass lays out the rows
// that show (through the row clipper) as labels, each text formatted into a buffer on the stack, as a table
// formats its cells from its rows.
#pragma once

#include <cstddef>

#include "primitives/row_clipper.hpp"
#include "support/headless_kit.hpp"

namespace zintutest {

class ClippedRows {
 public:
  // Loads the kit's fonts into the kit, drops its shape log (a window paints without one) and runs the frames
  // after which the area stands at the middle of the list and every text that shows is laid out.
  ClippedRows(HeadlessKit& kit, std::size_t count);

  // One frame of the screen.
  void frame();
  // The rows the last pass laid out.
  const zintu::RowRange& range() const { return range_; }

 private:
  void draw(zintu::Ui& ui);

  HeadlessKit& kit_;
  std::size_t count_;
  float row_height_ = 0.0f;
  float offset_ = 0.0f;
  float max_offset_ = 0.0f;
  zintu::RowRange range_;
};

}  // namespace zintutest
