/*
 * Measures one label for the row height, then runs frames of a scroll view in which a row clipper
 * picks the rows to lay out. Each pass hands the current offset to the scroll view and stores the
 * largest offset it reports, which the constructor halves to reach the middle.
 */
#include "support/clipped_rows.hpp"

#include <fmt/format.h>

#include <string_view>

#include "components/label.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ui.hpp"
#include "support/scroll_view.hpp"

namespace zintutest {

using namespace zintu;

ClippedRows::ClippedRows(HeadlessKit& kit, std::size_t count) : kit_(kit), count_(count) {
  load_kit_fonts(kit_.ctx());
  kit_.ctx().shape_log.reset();
  kit_.frame([&](Ui& ui) { row_height_ = label(ui, "Packet 0").rect.height(); });
  // The first frames tell the area the list's height; then it scrolls to the middle.
  for (int i = 0; i < 2; ++i) frame();
  offset_ = max_offset_ / 2.0f;
  for (int i = 0; i < 2; ++i) frame();
}

void ClippedRows::frame() {
  kit_.advance(1.0 / 60.0);
  kit_.frame([this](Ui& ui) { draw(ui); });
}

void ClippedRows::draw(Ui& ui) {
  const ScrollView view = scroll_view(ui, hash_id_str("rows"), available_size(ui), offset_, [&](Ui& content) {
    RowClipper rows(content, count_, row_height_);
    range_ = rows.range();
    for (std::size_t i = rows.first(); i < rows.end(); ++i) {
      char text[32];
      // Rows count from 0 but their texts from 1. format_to_n writes no terminator, so the end of
      // the text comes from written.out.
      const auto written = fmt::format_to_n(text, sizeof text, "Packet {}", i + 1);
      label(content, std::string_view(text, written.out));
    }
  });
  max_offset_ = view.max_offset;
}

}  // namespace zintutest
