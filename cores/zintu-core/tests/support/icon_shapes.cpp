// Reads an icon's shapes back from the painted-shape log of a headless frame.
#include "support/icon_shapes.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "primitives/painter.hpp"
#include "support/headless_kit.hpp"

namespace zintutest {
namespace {

HeadlessKit& kit() {
  // Every call draws its frame on this same kit, so the result must be copied out of the log
  // before the next frame.
  static HeadlessKit* const kit = new HeadlessKit();  // one per process, kept to its end
  return *kit;
}

// Copies one logged shape into a plain record. Fields of the other kinds keep their defaults, so a
// reader looks at kind first. A shape of an unexpected type fails the running test and still gives
// a default record, which keeps the positions in the list.
IconShape from_log(const zintu::Shape& shape) {
  IconShape out;
  if (const auto* p = std::get_if<zintu::PathShape>(&shape)) {
    out.kind = IconShapeKind::Path;
    out.points = p->points;
    out.closed = p->closed;
    out.fill = p->fill;
    out.stroke_width = p->stroke.width;
    out.stroke_color = p->stroke.color;
  } else if (const auto* c = std::get_if<zintu::CircleShape>(&shape)) {
    out.kind = IconShapeKind::Circle;
    out.centre = c->center;
    out.radius = c->radius;
    out.fill = c->fill;
    out.stroke_width = c->stroke.width;
    out.stroke_color = c->stroke.color;
  } else if (const auto* r = std::get_if<zintu::RectShape>(&shape)) {
    out.kind = IconShapeKind::Rect;
    out.rect = r->rect;
    out.corner = r->corner_radius.nw;
    EXPECT_EQ(r->corner_radius, zintu::CornerRadius::same(r->corner_radius.nw)) << "an icon box's corners differ";
    // The record has one flag for the stroke's place, inside or centred, so an outside stroke
    // could not be expressed and fails the test.
    EXPECT_NE(r->stroke_kind, zintu::StrokeKind::Outside);
    EXPECT_EQ(r->blur, 0.0f);
    out.stroke_inside = r->stroke_kind == zintu::StrokeKind::Inside;
    out.fill = r->fill;
    out.stroke_width = r->stroke.width;
    out.stroke_color = r->stroke.color;
  } else {
    ADD_FAILURE() << "an icon painted a shape that is no path, circle or rectangle";
  }
  return out;
}

std::vector<IconShape> logged() {
  std::vector<IconShape> out;
  for (const zintu::Shape& s : kit().shapes()) out.push_back(from_log(s));
  return out;
}

}  // namespace

// The icon goes straight to the frame's painter at the given rectangle, with no widget or layout
// in between.
std::vector<IconShape> icon_shapes(zintu::Icon id, const zintu::Rect& rect, zintu::Color colour) {
  kit().frame([&](zintu::Ui& ui) { zintu::paint_icon(id, ui.painter, rect, colour); });
  return logged();
}

std::vector<IconShape> icon_shapes_of_range(zintu::FnRef<void(const zintu::IconPen&)> draw) {
  kit().frame([&](zintu::Ui& ui) {
    zintu::IconPen pen;
    // Points into the running frame, so draw must not keep the pen after it returns.
    pen.painter = &ui.painter;
    pen.stroke_width = zintu::kIconStroke;
    pen.stroke_color = {200, 210, 220, 255};
    pen.color = pen.stroke_color;
    draw(pen);
  });
  return logged();
}

}  // namespace zintutest
