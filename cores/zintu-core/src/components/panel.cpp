/*
 * Cuts a strip from one edge of a region's remaining room, draws it and leaves the region smaller.
 * panel_show settles the size first, lets a drag on the handle change it in the same pass, and
 * only then allocates the panel, fills it, runs the content and draws the separator on top.
 * take_from_region comes last, so panels claim room in the order of their calls, and a central
 * panel, which leaves none, belongs at the end. The size of a resizable panel is kept between
 * passes in the context's memory.
 */
#include "components/panel.hpp"

#include <algorithm>

#include "primitives/context.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kHandleWidth = 6.0f;

bool horizontal_strip(PanelSide side) { return side == PanelSide::Top || side == PanelSide::Bottom; }

// The panel's rectangle of `size` along its side of the room.
Rect panel_rect(const Rect& room, PanelSide side, float size) {
  switch (side) {
    case PanelSide::Top: return {room.min, {room.max.x, room.min.y + size}};
    case PanelSide::Bottom: return {{room.min.x, room.max.y - size}, room.max};
    case PanelSide::Left: return {room.min, {room.min.x + size, room.max.y}};
    case PanelSide::Right: return {{room.max.x - size, room.min.y}, room.max};
    case PanelSide::Central: return room;
  }
  return room;
}

// The handle along the inner edge, and the size change a pointer movement makes.
Rect handle_rect(const Rect& r, PanelSide side) {
  // Half of the handle lies on each side of the edge: a left panel ending at x = 200 is grabbed
  // from 197 to 203.
  const float h = kHandleWidth * 0.5f;
  switch (side) {
    case PanelSide::Top: return {{r.min.x, r.max.y - h}, {r.max.x, r.max.y + h}};
    case PanelSide::Bottom: return {{r.min.x, r.min.y - h}, {r.max.x, r.min.y + h}};
    case PanelSide::Left: return {{r.max.x - h, r.min.y}, {r.max.x + h, r.max.y}};
    case PanelSide::Right: return {{r.min.x - h, r.min.y}, {r.min.x + h, r.max.y}};
    case PanelSide::Central: return {};
  }
  return {};
}

// A positive result means a larger panel. Bottom and right panels grow against their axis, so
// dragging a bottom panel's edge up by 10 (delta.y = -10) adds 10.
float size_change(PanelSide side, Vec2 delta) {
  switch (side) {
    case PanelSide::Top: return delta.y;
    case PanelSide::Bottom: return -delta.y;
    case PanelSide::Left: return delta.x;
    case PanelSide::Right: return -delta.x;
    case PanelSide::Central: return 0.0f;
  }
  return 0.0f;
}

void separator_line(const Painter& painter, const Rect& r, PanelSide side, const Stroke& stroke) {
  // Moving the line inwards by half its width keeps the whole stroke inside the panel: a width of
  // 2 at a top panel's edge y = 40 is centred on 39 and covers 38 to 40.
  const float half = sanitize_length(stroke.width) * 0.5f;
  LineSegmentShape line;
  line.stroke = stroke;
  switch (side) {
    case PanelSide::Top: line.from = {r.min.x, r.max.y - half}; line.to = {r.max.x, r.max.y - half}; break;
    case PanelSide::Bottom: line.from = {r.min.x, r.min.y + half}; line.to = {r.max.x, r.min.y + half}; break;
    case PanelSide::Left: line.from = {r.max.x - half, r.min.y}; line.to = {r.max.x - half, r.max.y}; break;
    case PanelSide::Right: line.from = {r.min.x + half, r.min.y}; line.to = {r.min.x + half, r.max.y}; break;
    case PanelSide::Central: return;
  }
  painter_add_shape(painter, line);
}

// The region's room once the panel is taken out of it.
void take_from_region(Ui& ui, const Rect& panel, PanelSide side) {
  // Each moved edge stops at the opposite one, so a panel that fills the room leaves a size of
  // zero, not a negative one.
  Rect& m = ui.max_rect;
  switch (side) {
    case PanelSide::Top: m.min.y = std::min(panel.max.y, m.max.y); break;
    case PanelSide::Bottom: m.max.y = std::max(panel.min.y, m.min.y); break;
    case PanelSide::Left: m.min.x = std::min(panel.max.x, m.max.x); break;
    case PanelSide::Right: m.max.x = std::max(panel.min.x, m.min.x); break;
    case PanelSide::Central: m.min = m.max; break;
  }
  // The cursor may now lie under the panel, so it is brought into the room that is left. The inner
  // std::max keeps the upper bound from falling below the lower one, which std::clamp requires.
  ui.cursor.x = std::clamp(ui.cursor.x, m.min.x, std::max(m.min.x, m.max.x));
  ui.cursor.y = std::clamp(ui.cursor.y, m.min.y, std::max(m.min.y, m.max.y));
  if (ui.layout.dir == LayoutDir::RightToLeft) ui.cursor.x = std::min(ui.cursor.x, m.max.x);
}

}  // namespace

PanelLimits panel_limits(float min_size, float max_size) {
  PanelLimits l;
  // An infinite minimum becomes 0 too. The result has max >= min, as panel_clamp_size needs: 200
  // and 100 give 200 to 200.
  l.min = std::isfinite(min_size) && min_size > 0.0f ? min_size : 0.0f;
  l.max = std::isnan(max_size) ? l.min : std::max(max_size, l.min);
  return l;
}

float panel_clamp_size(float size, const PanelLimits& limits) {
  // std::clamp would pass a NaN through, since its comparisons with one are false.
  if (std::isnan(size)) return limits.min;
  return std::clamp(size, limits.min, limits.max);
}

PanelResult panel_show(Ui& ui, const PanelSettings& settings, FnRef<void(Ui&)> content) {
  KitContext& ctx = *ui.ctx;
  const Rect room = ui_remaining_rect(ui);
  const bool horizontal = horizontal_strip(settings.side);
  const float extent = sanitize_length(horizontal ? room.height() : room.width());
  const PanelLimits limits = panel_limits(settings.min_size, settings.max_size);
  const bool resizable = settings.resizable && settings.side != PanelSide::Central;
  const WidgetId size_id = panel_size_id(settings.id);

  float size = settings.size;
  if (resizable) {
    if (const std::optional<PanelSize> stored = ctx.memory.read<PanelSize>(size_id)) size = stored->size;
  }
  // The room wins over the minimum: a minimum of 200 in a room of 150 gives 150.
  size = std::min(panel_clamp_size(size, limits), extent);
  if (!std::isfinite(size)) size = extent;
  Rect rect = panel_rect(room, settings.side, size);

  if (resizable) {
    const Response handle = allocate_rect(ui, salted_id(settings.id, "resize"), handle_rect(rect, settings.side),
                                          Sense::drags());
    if (handle.hovered || handle.pressed) {
      set_cursor(ctx, horizontal ? CursorShape::ResizeVertical : CursorShape::ResizeHorizontal);
    }
    const float change = size_change(settings.side, handle.drag_delta);
    if (handle.pressed && change != 0.0f && std::isfinite(change)) {
      // The change is added to the size shown, not to the stored one: a stored 300 squeezed to 150
      // by the room becomes 140 when dragged 10 smaller. Without a drag the stored 300 stays and
      // returns once there is room.
      size = std::min(panel_clamp_size(size + change, limits), extent);
      ctx.memory.write_persisted(size_id, PanelSize{size});
      rect = panel_rect(room, settings.side, size);
    }
  }

  PanelResult out;
  out.rect = rect;
  out.size = settings.side == PanelSide::Central ? 0.0f : size;
  out.response = allocate_rect(ui, settings.id, rect, Sense::hover());
  if (out.response.visible && settings.fill.a > 0) {
    RectShape fill;
    fill.rect = rect;
    fill.corner_radius = settings.corner_radius;
    fill.fill = settings.fill;
    painter_add_shape(ui.painter, fill);
  }
  const FrameMargin& m = settings.inner_margin;
  // Margins wider than the panel give an empty inner rectangle, not an inverted one: a width of 20
  // with margins 16 and 8 runs from 16 to 16.
  const Rect inner{{rect.min.x + m.left, rect.min.y + m.top},
                   {std::max(rect.max.x - m.right, rect.min.x + m.left), std::max(rect.max.y - m.bottom, rect.min.y + m.top)}};
  ChildSpec spec;
  spec.id = settings.id;
  spec.max_rect = inner;
  // The clip is the whole panel, so content that overflows the inner rectangle can still show over
  // the margins.
  spec.clip_rect = rect;
  ui_child_content(ui, std::move(spec), content);
  if (out.response.visible && settings.separator) separator_line(ui.painter, rect, settings.side, *settings.separator);
  take_from_region(ui, rect, settings.side);
  return out;
}

PanelResult bottom_panel_show(Ui& ui, WidgetId id, float height, FnRef<void(Ui&)> content) {
  PanelSettings s;
  s.id = id;
  s.side = PanelSide::Bottom;
  // The default limits, 0 to infinity, leave the height as given unless the room is smaller; a NaN
  // or negative height becomes 0.
  s.size = height;
  return panel_show(ui, s, content);
}

}  // namespace zintu
