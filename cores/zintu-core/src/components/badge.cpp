/*
 * Draws a tinted text plate and a thin vertical divider, both slots that sense only hover. For the
 * plate, the text is laid out first because its size decides the allocation; the response then
 * gives the place to paint, and one tone colour serves both fill and text. Painting is skipped
 * when the slot is not visible.
 */
#include "components/badge.hpp"

#include <memory>
#include <string>

#include "primitives/a11y.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

Color badge_color(const Theme& t, Tone tone) {
  switch (tone) {
    case Tone::Accent: return t.accent_strong;
    case Tone::Success: return t.success;
    case Tone::Warning: return t.warning;
    case Tone::Danger: return t.danger;
    case Tone::Neutral:
    case Tone::None: return t.text_muted;
  }
  return t.text_muted;
}

Response badge_show(Ui& ui, const Badge& badge) {
  const Theme t = theme_for_ui(ui);
  const Color colour = badge_color(t, badge.tone);
  // The placeholder colour keeps the tone out of the layout; fallback_color supplies it at
  // painting.
  std::shared_ptr<const TextLayout> text =
      layout_text_galley(*ui.ctx, badge.text, {std::string(kProportional), 11.0f}, kPlaceholderColor);
  const Response r = allocate(ui, {text->width + 14.0f, text->height + 6.0f}, Sense::hover());
  if (r.visible) {
    RectShape plate;
    plate.rect = r.rect;
    plate.corner_radius = CornerRadius::same(6);
    plate.fill = color_from_straight(colour.r, colour.g, colour.b, 20);
    painter_add_shape(ui.painter, plate);
    TextShape shape;
    const Vec2 c = r.rect.center();
    shape.pos = {c.x - text->width * 0.5f, c.y - text->height * 0.5f};
    // Moved only after the last reads of its width and height, since the move leaves the pointer
    // null.
    shape.layout = std::move(text);
    shape.fallback_color = colour;
    painter_add_shape(ui.painter, std::move(shape));
  }
  // Outside the visibility check, so an unseen badge still reports its text.
  publish_widget_info(*ui.ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Label;
    info.enabled = r.enabled;
    info.label = std::string(badge.text);
    return info;
  });
  return r;
}

Response toolbar_separator(Ui& ui) {
  const Response r = allocate(ui, {13.0f, 18.0f}, Sense::hover());
  if (r.visible) {
    const Theme t = theme_for_ui(ui);
    const float x = r.rect.center().x;
    painter_add_shape(ui.painter, LineSegmentShape{{x, r.rect.min.y + 1.0f}, {x, r.rect.max.y - 1.0f}, {1.0f, t.border}});
  }
  return r;
}

}  // namespace zintu
