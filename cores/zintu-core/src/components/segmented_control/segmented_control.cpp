/*
 * Divides a track among the segments, turns keys and clicks into the caller's selection and paints
 * the result in one pass. Keys are handled before the segment loop, so every segment is drawn with
 * the selection they chose. A click is handled inside the loop, so segments drawn before the
 * clicked one show the old selection until the next pass. Key changes are kept in a local flag and
 * click changes in the segments' responses; both end up in the returned response.
 */
#include "components/segmented_control/segmented_control.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "animation/transition.hpp"
#include "components/item_scopes.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// Sizes for one button size. The pill's radius is 2 less than the track's, matching the 2 px inset
// between them, so the corners run parallel.
struct SegmentMetrics {
  float height = 0.0f;
  float font = 0.0f;
  std::uint8_t track_radius = 0;
  std::uint8_t pill_radius = 0;
};

SegmentMetrics segment_metrics(const Theme& theme, ButtonSize size) {
  ButtonSize s = size;
  // Any value other than the three fixed sizes, Auto included, is settled by the theme's density.
  // The switch's default therefore stands for Medium.
  if (s != ButtonSize::Small && s != ButtonSize::Medium && s != ButtonSize::Large) {
    s = theme.comfortable ? ButtonSize::Medium : ButtonSize::Small;
  }
  switch (s) {
    case ButtonSize::Small: return {24.0f, 12.0f, 6, 4};
    case ButtonSize::Large: return {34.0f, 12.5f, 7, 5};
    default: return {28.0f, 12.5f, 6, 4};
  }
}

}  // namespace

WidgetId segmented_control_id(const Ui& ui, WidgetId id) noexcept { return derive_child_id(ui.id, id); }

Response segmented_control_show(Ui& ui, const SegmentedControl& control, std::size_t& selected,
                                std::span<const Segment> segments) {
  KitContext& ctx = *ui.ctx;
  const Theme theme = theme_for_ui(ui);
  const SegmentMetrics m = segment_metrics(theme, control.size);
  const WidgetId cid = segmented_control_id(ui, control.id);
  const std::size_t n = segments.size();

  // 2, 3. Natural widths and the control's width.
  const std::vector<float> naturals = segment_galleys_collect(ctx, segments, m.font);
  const float natural_sum = std::accumulate(naturals.begin(), naturals.end(), 0.0f);
  const float available = available_size(ui).x;
  // The 4 px are the inset on both sides. Naturals of 60 and 40 ask for 104, and the inner 100
  // gives each segment its natural width; with only 54 available the inner 50 is split into 30 and
  // 20.
  float wanted = control.width.value_or(natural_sum + 4.0f);
  if (std::isnan(wanted)) wanted = available;
  // The floor of 4 leaves an inner width of exactly 0 between the two insets, never a negative
  // one.
  const float width = std::max(std::min(sanitize_length(wanted), available), 4.0f);
  Response all = allocate_with_id(ui, cid, {width, m.height}, Sense::hover());
  const Rect box = all.rect;

  // 4, 5. The enabled positions and the keys.
  const std::vector<std::size_t> stops = segment_rects_collect(segments, ui);
  bool changed = false;
  if (const std::optional<WidgetId> focused = focused_id(ctx)) {
    for (std::size_t k = 0; k < stops.size(); ++k) {
      if (segment_item_id(cid, stops[k]) != *focused) continue;
      const KeyStep<std::size_t> step = segmented_key_step(ctx, k, stops.size());
      if (step.handled && step.value < stops.size()) {
        const std::size_t next = stops[step.value];
        // A key that lands on the selected segment still moves the focus there but reports no
        // change.
        if (next != selected) {
          selected = next;
          changed = true;
        }
        segment_focus(ctx, cid, next);
        request_repaint(ctx);
      }
      break;
    }
  }

  // 6. The track.
  if (all.visible) {
    const Color track = theme.dark ? color_mix(theme.background, theme.surface, 0.48f) : theme.surface;
    painter_add_shape(ui.painter, RectShape{box, CornerRadius::same(m.track_radius), track, {}});
  }

  // 7, 8. The segments.
  const Rect inner{{box.min.x + 2.0f, box.min.y + 2.0f}, {box.max.x - 2.0f, std::max(box.max.y - 2.0f, box.min.y + 2.0f)}};
  const float inner_w = std::max(inner.width(), 0.0f);
  const FontSelection font{std::string(kProportional), m.font};
  float x = inner.min.x;
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& seg = segments[i];
    // The test avoids dividing by zero when no segment has a natural width; all of them then get
    // width 0.
    const float w = natural_sum > 0.0f ? naturals[i] / natural_sum * inner_w : 0.0f;
    const Rect rect{{x, inner.min.y}, {x + w, inner.max.y}};
    x += w;
    const WidgetId sid = segment_item_id(cid, i);
    const bool interactive = ui.enabled && seg.enabled;
    Response r = interactive ? allocate_rect(ui, sid, rect, Sense::click_and_focus())
                             : disabled_segment_scope(ui, rect, sid, true);
    if (interactive && r.clicked) {
      // A mouse click without focus_on_click drops the focus if this segment holds it. Activation
      // by key takes the other branch, so keyboard users keep their place.
      if (!r.activated_by_key && !control.focus_on_click) {
        if (focus_is(ctx, sid)) focus_drop(ctx);
      } else if (!focus_is(ctx, sid)) {
        focus_request(ctx, sid);
      }
      if (i != selected) {
        selected = i;
        r.changed = true;
      }
      // Space and Enter are used up here so that nothing later in the pass acts on the same press.
      if (focus_is(ctx, sid)) consume_space_and_enter(ctx);
    }
    publish_widget_info(ctx, r, [&] { return labelled_info(WidgetKind::RadioButton, interactive, seg.label, i == selected); });

    // Each segment has its own progress, so during a move the old pill fades out while the new one
    // fades in.
    const float t = transition_value(ctx, salted_id(sid, "selection"), theme.reduce_motion, kSlideTransition,
                                     i == selected ? 1.0f : 0.0f);
    if (r.visible) {
      Painter p = ui.painter;
      p.clip_rect = rect_intersection(ui.painter.clip_rect, box);
      // Dims a segment disabled on its own; in a disabled region this factor is left out. It acts
      // on the copied painter, so the next segment starts undimmed.
      if (!seg.enabled && ui.enabled) p.opacity *= 0.45f;
      if (t > 0.0f) {
        Painter pill = p;
        pill.opacity *= t;
        const Shadow shadow{theme.dark ? black_alpha(64) : black_alpha(13), 0, 1,
                            static_cast<std::uint8_t>(theme.dark ? 4 : 3), 0};
        paint_shadow_rect(pill, rect, CornerRadius::same(m.pill_radius), shadow);
        const Color fill = theme.dark ? color_mix(theme.surface_raised, theme.hover, 0.65f) : theme.surface_raised;
        painter_add_shape(pill, RectShape{rect, CornerRadius::same(m.pill_radius), fill, {}});
      }
      const bool has_icon = seg.icon != kNoIcon;
      // A Small control has rows of 24 - 4 = 20 px and gets the 13.5 icon; Medium has 24 px and
      // gets 15. The 6 added below is the gap to the label.
      const float s = rect.height() > 21.0f ? 15.0f : 13.5f;
      const float icon_area = has_icon ? s + 6.0f : 0.0f;
      // Keeps 4 px free on each side: a segment 80 wide with a 15 px icon leaves 80 - 21 - 8 = 51
      // for the label.
      const FittedLabel label = segment_label_fit(ctx, seg.label, font, std::max(w - icon_area - 8.0f, 0.0f));
      const Color colour = i == selected || !seg.enabled ? theme.text : theme.text_muted;
      const float group = icon_area + label.layout->width;
      const float left = rect.center().x - group * 0.5f;
      const float cy = rect.center().y;
      if (has_icon) paint_icon(seg.icon, p, Rect{{left, cy - s * 0.5f}, {left + s, cy + s * 0.5f}}, colour);
      paint_segment_label(p, label.layout, colour, {left + icon_area, cy - label.layout->height * 0.5f});
      if (focus_is(ctx, sid)) {
        // The inset is half the 1.5 stroke, so the ring's outer edge meets the segment's edge.
        const Rect ring{{rect.min.x + 0.75f, rect.min.y + 0.75f}, {rect.max.x - 0.75f, rect.max.y - 0.75f}};
        painter_add_shape(p, RectShape{ring, CornerRadius::same(5), kTransparent, {1.5f, theme.accent}, StrokeKind::Middle});
      }
    }
    merge_response(all, r);
  }
  // Set after the merges, so the result carries the control's own id and covers the whole box. The
  // key change is OR-ed in to keep a change a segment reported.
  all.id = cid;
  all.rect = rect_union(all.rect, box);
  all.changed |= changed;
  return all;
}

}  // namespace zintu
