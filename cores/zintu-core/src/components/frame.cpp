/*
 * Draws a frame around content whose size is known only after it has run. The content is therefore
 * laid out first, inside the remaining room less margins and stroke, and the same insets are then
 * added back around what it used. Two draw channels let the background be painted afterwards yet
 * end up behind the content. The popup settings convert a style's float measures into the small
 * integers that the frame settings store.
 */
#include "components/frame.hpp"

#include <algorithm>
#include <cmath>

#include "primitives/background_channel.hpp"
#include "primitives/painting.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

namespace {

float frame_stroke_width(const Stroke& s) { return sanitize_length(s.width); }

Rect shrink_by(const Rect& r, const FrameMargin& m, float extra) {
  return {{r.min.x + m.left + extra, r.min.y + m.top + extra}, {r.max.x - m.right - extra, r.max.y - m.bottom - extra}};
}

// Must mirror shrink_by exactly, or the frame would no longer line up with the content start
// computed from it.
Rect grow_by(const Rect& r, const FrameMargin& m, float extra) {
  return {{r.min.x - m.left - extra, r.min.y - m.top - extra}, {r.max.x + m.right + extra, r.max.y + m.bottom + extra}};
}

// Clamping comes before the cast because converting an out-of-range float to an integer is
// undefined. NaN and both infinities become 0, while 300 becomes 255.
std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::isfinite(v) ? std::round(v) : 0.0f, 0.0f, 255.0f));
}

std::int8_t to_signed_byte(float v) {
  return static_cast<std::int8_t>(std::clamp(std::isfinite(v) ? std::round(v) : 0.0f, -128.0f, 127.0f));
}

}  // namespace

Response frame_show(Ui& ui, const FrameSettings& settings, FnRef<void(Ui&)> content, const FrameSense& sense) {
  const float sw = frame_stroke_width(settings.stroke);
  const Rect room = ui_remaining_rect(ui);
  const Rect content_max = shrink_by(shrink_by(room, settings.outer_margin, 0.0f), settings.inner_margin, sw);
  const Vec2 content_start = content_max.min;

  // The background's channel comes first in the draw list; the content draws into the second.
  BackgroundChannel background(ui.painter.draw_list);
  ChildSpec spec;
  // When margins exceed the room, the maximum would fall before the start; this turns it into an
  // empty rectangle at the start.
  spec.max_rect =
      Rect{content_start, {std::max(content_max.max.x, content_start.x), std::max(content_max.max.y, content_start.y)}};
  const std::optional<Rect> used = ui_child_content(ui, std::move(spec), content);
  // Joining the start point keeps the frame's corner in place when centred content begins further
  // right. Without content only margins and stroke remain. For example, with outer margin 4, inner
  // 10, stroke 1 and room from x = 0, content starts at 15; if it ends at 115, the painted part
  // runs from 4 to 126 and the outer from 0 to 130.
  const Rect inner = used ? rect_union(*used, {content_start, content_start}) : Rect{content_start, content_start};
  const Rect painted = grow_by(inner, settings.inner_margin, sw);
  const Rect outer = grow_by(painted, settings.outer_margin, 0.0f);

  const WidgetId id = sense.id ? *sense.id : ui_next_auto_id(ui);
  // The layout advances by the outer size, but the response covers only the painted part, so the
  // outer margin does not react to the pointer.
  layout_advance(ui, layout_next_rect(ui, outer.size()));
  const Response r = allocate_rect(ui, id, painted, sense.sense);
  // Everything painted from here until the merge lands behind the content; the merge also runs
  // when the frame is out of view.
  background.to_background();
  if (r.visible) {
    paint_shadow_rect(ui.painter, painted, settings.corner_radius, settings.shadow);
    RectShape body;
    body.rect = painted;
    body.corner_radius = settings.corner_radius;
    body.fill = settings.fill;
    body.stroke = {sw, settings.stroke.color};
    body.stroke_kind = StrokeKind::Inside;
    if (body.fill.a > 0 || (sw > 0.0f && body.stroke.color.a > 0)) painter_add_shape(ui.painter, body);
  }
  background.merge();
  return r;
}

FrameSettings popup_frame_settings(const KitStyle& style) {
  const KitVisuals& v = style.visuals;
  FrameSettings f;
  f.fill = v.window_fill;
  f.stroke = v.window_stroke;
  f.corner_radius = CornerRadius::same(to_byte(v.menu_corner_radius));
  f.shadow.color = v.popup_shadow.color;
  f.shadow.offset_x = to_signed_byte(v.popup_shadow.offset.x);
  f.shadow.offset_y = to_signed_byte(v.popup_shadow.offset.y);
  f.shadow.blur = to_byte(v.popup_shadow.blur);
  f.shadow.spread = to_byte(v.popup_shadow.spread);
  const Margin& m = style.spacing.menu_margin;
  // The order is left, right, top, bottom.
  f.inner_margin = {to_signed_byte(m.left), to_signed_byte(m.right), to_signed_byte(m.top), to_signed_byte(m.bottom)};
  return f;
}

}  // namespace zintu
