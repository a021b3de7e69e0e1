/*
 * Shows one text as a label that is both shortened to its rectangle and clipped to it.
 */
#include "components/status_pieces.hpp"

#include <algorithm>

#include "components/label.hpp"
#include "primitives/ui.hpp"

namespace zintu {

Response status_bar_trailing_label(Ui& ui, const Rect& rect, std::string_view text, const FontSelection& font,
                                   Color color) {
  ui.clip_rect = rect_intersection(ui.clip_rect, rect);
  // The painter carries its own clip rectangle, so narrowing only the region's would not limit it.
  ui.painter.clip_rect = ui.clip_rect;
  LabelOptions options;
  options.font = font;
  options.color = color;
  options.elide_width = std::min(available_size(ui).x, sanitize_length(rect.width()));
  return label(ui, text, options);
}

}  // namespace zintu
