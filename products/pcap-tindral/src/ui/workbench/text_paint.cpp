/*
 * Lays out a text as a single run, shifts its position from the anchor by the measured size, and
 * adds the shape to a painter. Measuring and painting both return 0 when the region has no
 * context.
 */
#include "ui/workbench/text_paint.hpp"

#include <string>

#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"

namespace tindral {

zintu::FontSelection workbench_font(const zintu::Ui& ui, float size, bool monospace, bool strong) {
  // The emphasis family wins over `monospace`, which is ignored here.
  if (strong) return zintu::font_family_lookup(ui, size);
  return {std::string(monospace ? zintu::kMonospace : zintu::kProportional), size};
}

float paint_text_at(zintu::Ui& ui, zintu::Vec2 anchor, std::string_view text, const zintu::FontSelection& font,
                    zintu::Color color, const TextPlacement& placement) {
  if (ui.ctx == nullptr) return 0.0f;
  const zintu::TextRun run{text, color};
  zintu::TextWrap wrap;
  wrap.elide_width = placement.elide_width;
  std::shared_ptr<const zintu::TextLayout> layout = zintu::layout_text_runs(*ui.ctx, {&run, 1}, font, wrap);
  zintu::Vec2 pos = anchor;
  // A 40 px wide text anchored at x 100 starts at 80 when centred and at 60 when right-aligned.
  if (placement.horizontal == TextAnchor::Center) pos.x -= layout->width * 0.5f;
  if (placement.horizontal == TextAnchor::Right) pos.x -= layout->width;
  if (placement.centre_vertically) pos.y -= layout->height * 0.5f;
  // Read before the layout pointer is moved into the shape, after which it is null.
  const float width = layout->width;
  // A copy, so the narrower clip applies to this text alone.
  zintu::Painter painter = ui.painter;
  if (placement.clip) painter.clip_rect = zintu::rect_intersection(painter.clip_rect, *placement.clip);
  zintu::TextShape shape;
  shape.pos = pos;
  shape.layout = std::move(layout);
  shape.fallback_color = color;
  zintu::painter_add_shape(painter, std::move(shape));
  return width;
}

float text_width(zintu::Ui& ui, std::string_view text, const zintu::FontSelection& font) {
  if (ui.ctx == nullptr) return 0.0f;
  return zintu::layout_text_galley(*ui.ctx, text, font, {})->width;
}

}  // namespace tindral
