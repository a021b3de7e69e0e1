#include "ui/sanitize/rows.hpp"

#include <cmath>
#include <utility>

#include "primitives/style.hpp"
#include "primitives/ui.hpp"

namespace tindral {

void sanitize_row(zintu::Ui& ui, float height, float spacing, zintu::FnRef<void(zintu::Ui&)> content, float width) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  const float w = width >= 0.0f && std::isfinite(width) ? width : zintu::available_size(ui).x;
  spec.max_rect = zintu::rect_from_min_size(ui.cursor, {w, height});
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& row) {
    zintu::ui_style_mut(row).spacing.item_spacing.x = spacing;
    content(row);
  });
}

void sanitize_row_end(zintu::Ui& row, float spacing, zintu::FnRef<void(zintu::Ui&)> content) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
  spec.max_rect = zintu::Rect{{row.cursor.x, row.max_rect.min.y}, row.max_rect.max};
  zintu::ui_child(row, std::move(spec), [&](zintu::Ui& end) {
    zintu::ui_style_mut(end).spacing.item_spacing.x = spacing;
    content(end);
  });
}

}  // namespace tindral
