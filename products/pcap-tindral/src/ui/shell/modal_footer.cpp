#include "ui/shell/modal_footer.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "primitives/geometry.hpp"
#include "primitives/response.hpp"
#include "primitives/ui.hpp"

namespace tindral {

namespace {

constexpr float kLeastFooterRowHeight = 24.0f;

}  // namespace

void modal_footer_row(zintu::Ui& ui, zintu::FnRef<void(zintu::Ui&)> content) {
  const float width = zintu::available_size(ui).x;
  const float height = std::max(zintu::sanitize_length(ui.style->spacing.interact_size.y), kLeastFooterRowHeight);
  const zintu::Rect row = zintu::rect_from_min_size(ui.cursor, {width, height});
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  spec.max_rect = row;
  const std::optional<zintu::Rect> used = zintu::ui_child_content(ui, std::move(spec), content);
  // The row's whole width and least height count as used whatever the content took, so the footer is as wide
  // as the modal's content and its buttons sit on one line of at least the interaction height.
  const zintu::Rect taken = used ? zintu::rect_union(row, *used) : row;
  zintu::allocate(ui, {taken.max.x - row.min.x, taken.max.y - row.min.y}, zintu::Sense::hover());
}

}  // namespace tindral
