/*
 * Runs one frame of the switch: measure the label, allocate the room, apply a click to the
 * caller's bool, publish the state, then paint. The flip precedes both the publish and the
 * painting, so they read the new value in the frame of the click. The bool itself stays with the
 * caller; the knob's travel and the hover fade come from transitions kept in the context under ids
 * salted from the widget's.
 */
#include "components/checkbox.hpp"

#include <memory>
#include <string>

#include "animation/transition.hpp"
#include "components/activation.hpp"
#include "components/tooltip.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// The track grown by `grow` on each side and stroked outside that edge. The caller passes a radius
// that fits the growth: the track's 9 becomes 10 for a growth of 1 and 12 for a growth of 3, which
// keeps the curves concentric.
RectShape pill_ring(const Rect& track, float grow, std::uint8_t radius, float width, Color colour) {
  RectShape ring;
  ring.rect = {{track.min.x - grow, track.min.y - grow}, {track.max.x + grow, track.max.y + grow}};
  ring.corner_radius = CornerRadius::same(radius);
  ring.stroke = {width, colour};
  ring.stroke_kind = StrokeKind::Outside;
  return ring;
}

}  // namespace

Response checkbox_show(Ui& ui, const Checkbox& cb) {
  const Theme t = theme_for_ui(ui);
  KitContext& ctx = *ui.ctx;
  const bool label_shown = cb.show_label && !cb.label.empty();
  std::shared_ptr<const TextLayout> label;
  if (label_shown) label = layout_text_galley(ctx, cb.label, {std::string(kProportional), 13.0f}, kPlaceholderColor);
  // Track, gap and label: a label 50 wide gives 32 + 8 + 50 = 90. The text is painted at left +
  // 40, so the two places must change together.
  const float width = label ? 32.0f + 8.0f + label->width : 32.0f;
  const float height = t.comfortable ? 28.0f : 24.0f;
  Response r = allocate(ui, {width, height}, Sense::click_and_focus());
  // With a null value a click changes nothing: the response is not marked changed here and the
  // activation keys are not consumed.
  if (r.clicked && cb.value != nullptr) {
    *cb.value = !*cb.value;
    r.changed = true;
    consume_activation_keys(ui, r);
  }
  const bool on = cb.value != nullptr && *cb.value;
  publish_widget_info(ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Checkbox;
    info.enabled = r.enabled;
    info.selected = on;
    info.label = std::string(cb.label);
    return info;
  });
  if (r.visible) {
    // Visuals by state: the knob slides with the value, the hover ring fades in for the pointer alone, and a
    // pressed knob shrinks.
    const WidgetState state = widget_state(r);
    // 0 is off and 1 is on; this one progress drives both the track's colour and the knob's place,
    // so they cannot drift apart.
    const float c =
        transition_value(ctx, salted_id(r.id, "checked"), t.reduce_motion, kSlideTransition, on ? 1.0f : 0.0f);
    const float h = transition_value(ctx, salted_id(r.id, "hover"), t.reduce_motion, kHoverTransition,
                                     widget_lit(state, false) ? 1.0f : 0.0f);
    const Painter& p = ui.painter;
    const float left = r.rect.min.x;
    const float cy = r.rect.center().y;
    const Rect track{{left, cy - 9.0f}, {left + 32.0f, cy + 9.0f}};
    const Color off = color_mix(t.surface, t.border, t.dark ? 0.72f : 0.85f);
    painter_add_shape(
        p, RectShape{track, CornerRadius::same(9), color_mix(off, t.accent, c), {}, StrokeKind::Inside, 0.0f});
    if (h > 0.0f) painter_add_shape(p, pill_ring(track, 1.0f, 10, 1.0f, color_fade_linear(t.accent, 0.35f * h)));
    const float knob_r = state == WidgetState::Active ? 6.0f : 7.0f;
    // The centre keeps 9, half the track's height, from either end. For a track starting at 0 it
    // runs from 9 to 23 and stands at 16 halfway.
    const Vec2 knob{(track.min.x + 9.0f) * (1.0f - c) + (track.max.x - 9.0f) * c, track.center().y};
    painter_add_shape(p, CircleShape{{knob.x, knob.y + 0.5f}, knob_r, black_alpha(30), {}});
    painter_add_shape(p, CircleShape{knob, knob_r, rgb_hex(0xFFFFFF), {}});
    if (label) {
      TextShape text;
      text.pos = {left + 40.0f, cy - label->height * 0.5f};
      text.layout = label;
      text.fallback_color = t.text;
      painter_add_shape(p, std::move(text));
    }
    if (r.has_focus) painter_add_shape(p, pill_ring(track, 3.0f, 12, 1.5f, t.accent));
  }
  // Tests show_label, not label_shown: an empty label with show_label set gets neither text nor
  // tooltip.
  if (!cb.show_label) return kit_tooltip_show(ui, r, cb.label);
  return r;
}

}  // namespace zintu
