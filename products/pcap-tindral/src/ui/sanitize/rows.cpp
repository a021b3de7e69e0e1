/*
 * Opens child regions with a set layout and hands each to the caller's callback, which draws the
 * items. The heading row is built on the plain row, and a callback running inside a row can open
 * the end part for whatever width is left. Spacing is written to the child's style, not to that of
 * the region passed in.
 */
#include "ui/sanitize/rows.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "components/button.hpp"
#include "components/label.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ids.hpp"
#include "primitives/style.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace tindral {

void sanitize_row(zintu::Ui& ui, float height, float spacing, zintu::FnRef<void(zintu::Ui&)> content, float width) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  // A negative, infinite or NaN `width` falls back to the whole available width; 0 is kept as a
  // real width.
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
  // Starts at the row's current cursor, so the items on the left have to be placed before this
  // call.
  spec.max_rect = zintu::Rect{{row.cursor.x, row.max_rect.min.y}, row.max_rect.max};
  zintu::ui_child(row, std::move(spec), [&](zintu::Ui& end) {
    zintu::ui_style_mut(end).spacing.item_spacing.x = spacing;
    content(end);
  });
}

void sanitize_region(zintu::Ui& ui, std::string_view id, bool disabled, zintu::FnRef<void(zintu::Ui&)> content) {
  zintu::ChildSpec spec;
  spec.id = zintu::hash_id_str(id);
  spec.disabled = disabled;
  zintu::ui_child(ui, std::move(spec), content);
}

void sanitize_heading_row(zintu::Ui& ui, std::string_view text, zintu::FnRef<void(zintu::Ui&)> content) {
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const float height = zintu::button_metrics(theme, zintu::ButtonSize::Auto).height;
  sanitize_row(ui, height, ui.style->spacing.item_spacing.x, [&](zintu::Ui& row) {
    zintu::LabelOptions heading;
    heading.font = zintu::FontSelection{std::string(zintu::kEmphasisFamily), 11.5f};
    heading.color = theme.text;
    zintu::label(row, text, heading);
    // Runs after the label, so the cursor is already past the heading text.
    content(row);
  });
}

}  // namespace tindral
