/*
 * Reserves a 1 px strip and strokes a line through its middle: a strip from y 10 to 11 gets its
 * line at 10.5.
 */
#include "components/separator.hpp"

#include "primitives/painter.hpp"
#include "primitives/ui.hpp"

namespace zintu {

Response horizontal_separator(Ui& ui, float width, Color color) {
  const Response strip = allocate(ui, {width, 1.0f}, Sense::hover());
  if (strip.visible) {
    const float y = strip.rect.center().y;
    painter_add_shape(ui.painter, LineSegmentShape{{strip.rect.min.x, y}, {strip.rect.max.x, y}, {1.0f, color}});
  }
  return strip;
}

}  // namespace zintu
