/*
 * Two row helpers that each open a child region: one centres its items across a given height, the
 * other fills what is left from the right end.
 */
#include "ui/common/layout.hpp"

#include <algorithm>
#include <utility>

#include "primitives/style.hpp"
#include "primitives/ui.hpp"

namespace tindral {

void centred_row(zintu::Ui& ui, float height, float spacing, zintu::FnRef<void(zintu::Ui&)> content) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  const float h = height > 0.0f ? height : ui.style->spacing.interact_size.y;
  // The width is held at 0 or more, so a cursor already past the right edge yields an empty row
  // rather than an inverted rectangle.
  spec.max_rect = zintu::rect_from_min_size(ui.cursor, {std::max(zintu::available_size(ui).x, 0.0f), h});
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& row) {
    zintu::ui_style_mut(row).spacing.item_spacing.x = spacing;
    content(row);
  });
}

void right_to_left_rest(zintu::Ui& row, zintu::FnRef<void(zintu::Ui&)> content) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
  spec.max_rect = zintu::Rect{{row.cursor.x, row.max_rect.min.y}, row.max_rect.max};
  zintu::ui_child(row, std::move(spec), content);
}

}  // namespace tindral
