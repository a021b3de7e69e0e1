// The icon primitives' three shapes, handed to the painter: everything goes through painter_add_shape, which
// applies the painter's opacity and the region's fading, records the shape when the shape log is on, and
// drops what is not finite.
#include "primitives/icon_paint.hpp"

#include "primitives/painter.hpp"
#include "primitives/ui.hpp"

namespace zintu {

void icon_add_path(const IconPen& pen, std::vector<Vec2> points, bool closed, Color fill, float stroke_width,
                   Color stroke_color) {
  painter_add_shape(*pen.painter, PathShape{std::move(points), closed, fill, Stroke{stroke_width, stroke_color}});
}

void icon_add_circle(const IconPen& pen, Vec2 centre, float radius, Color fill, float stroke_width,
                     Color stroke_color) {
  painter_add_shape(*pen.painter, CircleShape{centre, radius, fill, Stroke{stroke_width, stroke_color}});
}

void icon_add_rect(const IconPen& pen, const Rect& rect, std::uint8_t radius, Color fill, float stroke_width,
                   Color stroke_color, IconStrokeAt at) {
  RectShape shape;
  shape.rect = rect;
  shape.corner_radius = CornerRadius::same(radius);
  shape.fill = fill;
  shape.stroke = Stroke{stroke_width, stroke_color};
  shape.stroke_kind = at == IconStrokeAt::Inside ? StrokeKind::Inside : StrokeKind::Middle;
  painter_add_shape(*pen.painter, shape);
}

}  // namespace zintu
