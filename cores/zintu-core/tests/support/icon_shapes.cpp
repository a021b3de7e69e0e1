// Reads an icon's shapes back. Until the kit's painter and its shape log are in the library, this file also
// provides the three hand-over functions of icon_paint.hpp, recording what the primitives hand over.
#include "support/icon_shapes.hpp"

#include "primitives/icon_paint.hpp"

namespace zintu {
namespace {

std::vector<zintutest::IconShape>* g_log = nullptr;

void record(zintutest::IconShape shape) {
  if (g_log != nullptr) g_log->push_back(std::move(shape));
}

}  // namespace

void icon_add_path(const IconPen&, std::vector<Vec2> points, bool closed, Color fill, float stroke_width,
                   Color stroke_color) {
  zintutest::IconShape s;
  s.kind = zintutest::IconShapeKind::Path;
  s.points = std::move(points);
  s.closed = closed;
  s.fill = fill;
  s.stroke_width = stroke_width;
  s.stroke_color = stroke_color;
  record(std::move(s));
}

void icon_add_circle(const IconPen&, Vec2 centre, float radius, Color fill, float stroke_width, Color stroke_color) {
  zintutest::IconShape s;
  s.kind = zintutest::IconShapeKind::Circle;
  s.centre = centre;
  s.radius = radius;
  s.fill = fill;
  s.stroke_width = stroke_width;
  s.stroke_color = stroke_color;
  record(std::move(s));
}

void icon_add_rect(const IconPen&, const Rect& rect, std::uint8_t radius, Color fill, float stroke_width,
                   Color stroke_color, IconStrokeAt at) {
  zintutest::IconShape s;
  s.kind = zintutest::IconShapeKind::Rect;
  s.rect = rect;
  s.corner = radius;
  s.stroke_inside = at == IconStrokeAt::Inside;
  s.fill = fill;
  s.stroke_width = stroke_width;
  s.stroke_color = stroke_color;
  record(std::move(s));
}

}  // namespace zintu

namespace zintutest {

std::vector<IconShape> icon_shapes(std::uint8_t id, const zintu::Rect& rect, zintu::Color colour) {
  std::vector<IconShape> out;
  zintu::g_log = &out;
  alignas(16) static unsigned char no_painter[64];
  zintu::paint_icon(id, *reinterpret_cast<zintu::Painter*>(no_painter), rect, colour);
  zintu::g_log = nullptr;
  return out;
}

std::vector<IconShape> icon_shapes_of_range(zintu::FnRef<void(const zintu::IconPen&)> draw) {
  std::vector<IconShape> out;
  zintu::g_log = &out;
  zintu::IconPen pen;
  pen.stroke_width = zintu::kIconStroke;
  pen.stroke_color = {200, 210, 220, 255};
  pen.color = pen.stroke_color;
  draw(pen);
  zintu::g_log = nullptr;
  return out;
}

}  // namespace zintutest
