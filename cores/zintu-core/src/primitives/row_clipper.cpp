/*
 * Lays out a long list by drawing only its visible rows and accounting for the rest by arithmetic.
 * The RowClipper constructor measures the clip rectangle from the cursor's starting y, gets the
 * range from visible_rows and jumps to its first row. finish computes the list's full extent from
 * that saved start, so the extent does not depend on where the drawn rows left the cursor's y.
 */
#include "primitives/row_clipper.hpp"

#include <algorithm>
#include <cmath>

#include "primitives/imgui_glue.hpp"
#include "primitives/style.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

RowRange visible_rows(double top, double bottom, double pitch, std::size_t count, const RowClipOptions& options) {
  if (count == 0 || !std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(pitch) || !(pitch > 0.0) ||
      !(bottom > top)) {
    return {};
  }
  const double rows = static_cast<double>(count);
  double first = std::max(std::floor(top / pitch) - static_cast<double>(options.margin_before), 0.0);
  double end = std::ceil(bottom / pitch) + static_cast<double>(options.margin_after);
  // Runs before `end` is clamped, since the overrun is what `first` moves back by: with 10 rows,
  // pitch 20, band 150 to 230 and margins of 1, 6 to 13 becomes 3 to 10, still 7 rows.
  if (options.keep_length_at_end && end > rows) first = std::max(first - (end - rows), 0.0);
  end = std::min(end, rows);
  first = std::min(first, rows);
  const auto first_row = static_cast<std::size_t>(first);
  // With the list wholly below the band `end` can be negative; the comparison keeps it from being
  // cast to an unsigned index.
  return {first_row, end > first ? static_cast<std::size_t>(end) : first_row};
}

RowClipper::RowClipper(Ui& ui, std::size_t count, float row_height, const RowClipOptions& options)
    : ui_(&ui), count_(count), start_y_(ui.cursor.y), row_height_(sanitize_length(row_height)) {
  pitch_ = row_height_ + sanitize_length(ui.style->spacing.item_spacing.y);
  const Rect& clip = ui.clip_rect;
  range_ = visible_rows(static_cast<double>(clip.min.y) - start_y_, static_cast<double>(clip.max.y) - start_y_,
                        pitch_, count, options);
  if (!range_.empty()) ui.cursor.y = row_top(range_.first);
}

RowClipper::~RowClipper() { finish(); }

float RowClipper::row_top(std::size_t index) const {
  return static_cast<float>(start_y_ + static_cast<double>(index) * pitch_);
}

void RowClipper::finish() {
  if (finished_) return;
  finished_ = true;
  if (count_ == 0) return;
  Ui& ui = *ui_;
  // The last row ends one gap short of the next row's top.
  const auto bottom = static_cast<float>(start_y_ + static_cast<double>(count_) * pitch_ - (pitch_ - row_height_));
  const Rect list{{ui.cursor.x, static_cast<float>(start_y_)}, {ui.cursor.x, bottom}};
  layout_advance(ui, list);
  // What ImGui's clipper does for the skipped rows: the window's content reaches the end of the list, so a scroll
  // area over it scrolls that far.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, bottom);
}

}  // namespace zintu
