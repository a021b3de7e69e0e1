/*
 * Computes a fixed palette from the mode and the accent, then paints the overlay from back to
 * front with it. Every shape goes to the painter as soon as it is built, so the order of the calls
 * decides what covers what: backdrop, wash, outline, box shadow, box, text. The message is laid
 * out before its box because the box takes its size from the measured text. Nothing is kept
 * between calls.
 */
#include "components/drop_overlay.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "primitives/fonts.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// Only the accent's red, green and blue count; its own alpha is replaced by the given one.
Color overlay_accent_at(Color accent, std::uint8_t alpha) { return color_from_straight(accent.r, accent.g, accent.b, alpha); }

bool overlay_finite_rect(const Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

}  // namespace

DropOverlayColors drop_overlay_colors(bool dark, Color accent) {
  // The initialisers are positional and must follow the field order of DropOverlayColors; most
  // fields are a Color, so two swapped entries would still compile.
  if (dark) {
    return {color_from_straight(11, 13, 18, 172), overlay_accent_at(accent, 28),   overlay_accent_at(accent, 8),
            overlay_accent_at(accent, 110),               rgb_hex(0xECF0F8),        Shadow{black_alpha(168), 0, 18, 44, 0},
            color_from_straight(28, 32, 42, 242), overlay_accent_at(accent, 125)};
  }
  return {color_from_straight(242, 245, 250, 188), overlay_accent_at(accent, 20),   overlay_accent_at(accent, 6),
          overlay_accent_at(accent, 130),                  rgb_hex(0x181C24),        Shadow{black_alpha(36), 0, 14, 36, 0},
          color_from_straight(255, 255, 255, 248), overlay_accent_at(accent, 145)};
}

void paint_drop_overlay(const Painter& painter, const Rect& rect, CornerRadius corner_radius, bool dark, Color accent,
                        std::string_view message) {
  // Finiteness is tested separately because a rectangle with an edge at infinity can still have a
  // positive size.
  if (!overlay_finite_rect(rect) || !rect.is_positive()) return;
  const DropOverlayColors c = drop_overlay_colors(dark, accent);
  RectShape backdrop;
  backdrop.rect = rect;
  backdrop.corner_radius = corner_radius;
  backdrop.fill = c.backdrop;
  painter_add_shape(painter, backdrop);
  rounded_path(painter, rect, corner_radius, {c.wash_top, c.wash_bottom});
  RectShape outline;
  outline.rect = rect;
  outline.corner_radius = corner_radius;
  outline.stroke = {1.0f, c.outline};
  outline.stroke_kind = StrokeKind::Inside;
  painter_add_shape(painter, outline);
  // Text layout needs the context, so a painter without one still gets the backdrop, wash and
  // outline but no box.
  if (message.empty() || painter.ctx == nullptr) return;

  std::shared_ptr<const TextLayout> text =
      layout_text_galley(*painter.ctx, message, {std::string(kProportional), 15.0f}, c.text);
  const Vec2 centre = rect.center();
  // The padding counts both sides: a text of 200 × 18 gives a box of 240 × 40.
  const Vec2 size{text->width + 40.0f, text->height + 22.0f};
  const Rect box{{centre.x - size.x * 0.5f, centre.y - size.y * 0.5f}, {centre.x + size.x * 0.5f, centre.y + size.y * 0.5f}};
  const CornerRadius round = CornerRadius::same(12);
  paint_shadow_rect(painter, box, round, c.box_shadow);
  RectShape plate;
  plate.rect = box;
  plate.corner_radius = round;
  plate.fill = c.box_fill;
  plate.stroke = {1.0f, c.box_border};
  plate.stroke_kind = StrokeKind::Inside;
  painter_add_shape(painter, plate);
  TextShape shape;
  shape.pos = {centre.x - text->width * 0.5f, centre.y - text->height * 0.5f};
  shape.fallback_color = c.text;
  // The layout is moved out last, since the position above still reads its width and height.
  shape.layout = std::move(text);
  painter_add_shape(painter, std::move(shape));
}

}  // namespace zintu
