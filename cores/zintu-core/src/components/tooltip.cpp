#include "components/tooltip.hpp"

#include <algorithm>
#include <cmath>

#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/layer_area.hpp"
#include "primitives/context.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// Tooltips wrap at this width, and sit this far right of and below the pointer.
constexpr float kTooltipWrap = 360.0f;
constexpr Vec2 kTooltipOffset{12.0f, 18.0f};

WidgetId tooltip_timer_id(WidgetId widget) { return salted_id(widget, "zintu-tooltip"); }

// Whether the widget has been hovered (by `hovered`) for the style's delay; keeps its timer and asks for the
// repaint at the deadline while it has not.
bool tooltip_due(Ui& ui, const Response& r, bool hovered) {
  KitContext& ctx = *ui.ctx;
  const WidgetId timer = tooltip_timer_id(r.id);
  if (!hovered) {
    ctx.memory.remove<TooltipTimer>(timer);
    return false;
  }
  const std::uint64_t pass = ctx.pass.number;
  const double now = ctx.input_time;
  const double since = ctx.memory.update<TooltipTimer>(timer, [&](TooltipTimer& t) {
    // Hovered in the previous frame (whose passes end at most max_passes passes ago) or earlier in this one.
    const bool continued = t.seen_pass != 0 && pass >= t.seen_pass && pass - t.seen_pass <= ctx.pass.max_passes;
    if (!continued || now < t.since) t.since = now;
    t.seen_pass = pass;
    return t.since;
  });
  const double delay = std::isfinite(ui.style->tooltip_delay) ? std::max(0.0f, ui.style->tooltip_delay) : 0.0;
  const double elapsed = now - since;
  if (elapsed >= delay) return true;
  request_repaint_after(ctx, delay - elapsed);
  return false;
}

void show_tooltip_layer(Ui& ui, WidgetId widget, FnRef<void(Ui&)> content) {
  KitContext& ctx = *ui.ctx;
  const WidgetId layer = tooltip_layer_id(widget);
  const Vec2 display = ctx.display_size;
  Vec2 pos = ctx.pointer.position.value_or(Vec2{0, 0}) + kTooltipOffset;
  if (const std::optional<Rect> last = layer_last_rect(ctx, layer)) {
    // Kept inside the window, by the size it had in the last pass.
    pos.x = std::max(0.0f, std::min(pos.x, display.x - last->width()));
    pos.y = std::max(0.0f, std::min(pos.y, display.y - last->height()));
  }
  LayerSettings settings;
  settings.id = layer;
  settings.order = LayerOrder::Tooltip;
  settings.interactable = false;
  settings.pos = pos;
  const FrameSettings frame = popup_frame_settings(*ui.style);
  layer_area_show(ui, settings, [&](Ui& area) {
    frame_show(area, frame, content);
  });
}

void show_tooltip_layer(Ui& ui, WidgetId widget, std::string_view text) {
  show_tooltip_layer(ui, widget, [&](Ui& inside) {
    LabelOptions options;
    options.wrap_width = kTooltipWrap;
    label(inside, text, options);
  });
}

bool enabled_hover_rule(const Response& r) { return r.hovered && r.enabled && !r.pressed; }

}  // namespace

WidgetId tooltip_layer_id(WidgetId widget) noexcept { return salted_id(widget, "zintu-tooltip-layer"); }

Response kit_tooltip_show(Ui& ui, const Response& response, std::string_view text) {
  if (tooltip_due(ui, response, enabled_hover_rule(response) && !text.empty())) {
    show_tooltip_layer(ui, response.id, text);
  }
  return response;
}

void kit_tooltip_show_window_control(Ui& ui, const Response& response, std::string_view text) {
  if (tooltip_due(ui, response, response.hovered && !text.empty())) show_tooltip_layer(ui, response.id, text);
}

Response kit_tooltip_show_ui(Ui& ui, const Response& response, FnRef<void(Ui&)> content) {
  if (tooltip_due(ui, response, enabled_hover_rule(response))) show_tooltip_layer(ui, response.id, content);
  return response;
}

Response kit_tooltip_show_status(Ui& ui, const Response& response, std::string_view text) {
  return kit_tooltip_show(ui, response, text);
}

}  // namespace zintu
