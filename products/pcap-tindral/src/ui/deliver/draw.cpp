/*
 * Turns texts, lines and circles into shapes on a painter, and opens the child regions from which
 * the Deliver page builds its rows. The painting helpers keep no state: position, font and colour
 * come in with each call. The region helpers run the caller's content inside a child, so the
 * spacing they set belongs to that child. A row is normally opened first, filled from the left,
 * and its remainder then handed to the right-aligned helper.
 */
#include "ui/deliver/draw.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"

namespace tindral::deliver_draw {

zintu::FontSelection mono(float size) { return {std::string(zintu::kMonospace), size}; }
zintu::FontSelection prop(float size) { return {std::string(zintu::kProportional), size}; }
zintu::FontSelection strong(float size) { return {std::string(zintu::kEmphasisFamily), size}; }

zintu::Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return zintu::color_from_straight(r, g, b, a);
}

std::shared_ptr<const zintu::TextLayout> text_layout(zintu::KitContext& ctx, std::string_view text,
                                                     const zintu::FontSelection& font, zintu::Color color) {
  return zintu::layout_text_galley(ctx, text, font, color);
}

zintu::Rect paint_text_at(const zintu::Painter& painter, zintu::Vec2 at, Anchor anchor, std::string_view text,
                          const zintu::FontSelection& font, zintu::Color color) {
  // With no context the text cannot be measured, so nothing is painted and the caller gets an
  // empty box at the anchor point.
  if (painter.ctx == nullptr) return {at, at};
  auto layout = zintu::layout_text_galley(*painter.ctx, text, font, color);
  // The size is read here because the layout is moved into the shape further down.
  const float w = layout->width;
  const float h = layout->height;
  zintu::Vec2 pos = at;
  // Finds the top left corner from the anchor. For a text of 40 by 10 at (100, 50), Center gives
  // (80, 45) and RightBottom gives (60, 40).
  switch (anchor) {
    case Anchor::LeftTop: break;
    case Anchor::LeftCenter: pos.y -= h * 0.5f; break;
    case Anchor::LeftBottom: pos.y -= h; break;
    case Anchor::CenterBottom: pos = {at.x - w * 0.5f, at.y - h}; break;
    case Anchor::RightBottom: pos = {at.x - w, at.y - h}; break;
    case Anchor::RightCenter: pos = {at.x - w, at.y - h * 0.5f}; break;
    case Anchor::Center: pos = {at.x - w * 0.5f, at.y - h * 0.5f}; break;
  }
  const zintu::Rect box = zintu::rect_from_min_size(pos, {w, h});
  zintu::painter_add_shape(painter, zintu::TextShape{pos, std::move(layout), color, std::nullopt});
  return box;
}

void line(const zintu::Painter& painter, zintu::Vec2 from, zintu::Vec2 to, float width, zintu::Color color) {
  zintu::painter_add_shape(painter, zintu::LineSegmentShape{from, to, {width, color}});
}

void circle(const zintu::Painter& painter, zintu::Vec2 centre, float radius, zintu::Color fill, float stroke_width,
            zintu::Color stroke) {
  zintu::painter_add_shape(painter, zintu::CircleShape{centre, radius, fill, {stroke_width, stroke}});
}

// Works on a copy and intersects with the clip already set, so nested calls can only narrow the
// visible area and the caller's painter keeps its own.
zintu::Painter clipped(const zintu::Painter& painter, const zintu::Rect& clip) {
  zintu::Painter out = painter;
  out.clip_rect = zintu::rect_intersection(painter.clip_rect, clip);
  return out;
}

void centred_row(zintu::Ui& ui, float height, float spacing, zintu::FnRef<void(zintu::Ui&)> content) {
  const float h = height > 0 ? height : ui.style->spacing.interact_size.y;
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  spec.max_rect = zintu::rect_from_min_size(ui.cursor, {zintu::available_size(ui).x, h});
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& row) {
    // Set on the child's style, so the parent's spacing stays as it was.
    zintu::ui_style_mut(row).spacing.item_spacing.x = spacing;
    content(row);
  });
}

void right_rest(zintu::Ui& row, float spacing, zintu::FnRef<void(zintu::Ui&)> content) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
  // Starts at the row's cursor, so the left items must be placed first. It spans the row's full
  // height, which puts both groups on the same centre line.
  spec.max_rect = zintu::Rect{{row.cursor.x, row.max_rect.min.y}, row.max_rect.max};
  zintu::ui_child(row, std::move(spec), [&](zintu::Ui& rest) {
    zintu::ui_style_mut(rest).spacing.item_spacing.x = spacing;
    content(rest);
  });
}

// Since the parent plays no part in the id, two regions open in one pass must not share one;
// repeated controls, such as the speed chips, need an index in theirs.
void named_region(zintu::Ui& ui, zintu::WidgetId id, zintu::FnRef<void(zintu::Ui&)> content) {
  zintu::ChildSpec spec;
  spec.id = id;
  zintu::ui_child(ui, std::move(spec), content);
}

}  // namespace tindral::deliver_draw
