#include "components/tabs/tabs.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "components/activation.hpp"
#include "components/item_scopes.hpp"
#include "components/tabs/segments.hpp"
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

struct Metrics {
  float height = 0.0f;
  float font = 0.0f;
  float pad = 0.0f;  // the tray's padding on every side
  float gap = 0.0f;  // between tabs
};

Metrics strip_metrics(std::uint8_t size, bool contained, bool comfortable) {
  const std::uint8_t s = size >= 1 && size <= 3 ? size : (comfortable ? 2 : 1);
  static constexpr float kContained[3][2] = {{24.0f, 12.0f}, {28.0f, 13.0f}, {34.0f, 13.5f}};
  static constexpr float kUnderline[3][2] = {{30.0f, 13.0f}, {34.0f, 13.0f}, {38.0f, 13.0f}};
  const float* row = contained ? kContained[s - 1] : kUnderline[s - 1];
  return {row[0], row[1], contained ? 2.0f : 0.0f, contained ? 2.0f : 4.0f};
}

Rect inset(const Rect& r, float left, float top, float right, float bottom) {
  return {{r.min.x + left, r.min.y + top}, {r.max.x - right, r.max.y - bottom}};
}

}  // namespace

WidgetId tabs_strip_id(const Ui& ui, WidgetId id) noexcept { return derive_child_id(ui.id, id); }

WidgetId tab_id(WidgetId strip, std::size_t index) noexcept {
  return derive_child_id(strip, id_of_text_and_index("tab", index));
}

Response tabs_show(Ui& ui, const TabsOptions& options) {
  KitContext& ctx = *ui.ctx;
  const WidgetId strip_id = tabs_strip_id(ui, options.id);
  const std::span<const TabItem> tabs = options.tabs;
  const std::size_t n = tabs.size();
  if (n == 0) return allocate_with_id(ui, strip_id, {0.0f, 0.0f}, Sense::hover());

  const Theme theme = theme_for_ui(ui);
  std::size_t selected = std::min(options.selected, n - 1);
  const bool contained = options.style == 1;
  const Metrics m = strip_metrics(options.size, contained, theme.comfortable);
  const float icon_size = m.height <= 24.0f ? 13.5f : 15.0f;
  const FontSelection label_font{std::string(kProportional), m.font};
  const FontSelection badge_font{std::string(kProportional), 10.5f};

  std::vector<TabInput> inputs;
  inputs.reserve(n);
  for (const TabItem& tab : tabs) {
    inputs.push_back({tab.badge ? std::optional<std::string_view>(*tab.badge) : std::nullopt, tab.label, tab.icon});
  }
  std::vector<MeasuredTab> measured;
  measured.reserve(n);
  measure_tabs(inputs, ui, label_font, badge_font, icon_size, measured);

  float natural_sum = 0.0f;
  for (const MeasuredTab& t : measured) natural_sum += t.width;
  const float gaps = m.gap * static_cast<float>(n - 1);
  const float natural = natural_sum + gaps + 2.0f * m.pad;
  const float available = sanitize_length(available_size(ui).x);
  const float strip_width = options.fill ? std::max(available, 120.0f) : std::min(natural, std::max(available, 80.0f));
  const Response strip_response = allocate_with_id(ui, strip_id, {strip_width, m.height}, Sense::hover());
  const Rect strip = strip_response.rect;

  if (strip_response.visible) {
    if (contained) {
      painter_add_shape(ui.painter, RectShape{strip, CornerRadius::same(6), theme.surface, {1.0f, theme.border}});
    } else {
      const float y = strip.max.y - 0.5f;
      painter_add_shape(ui.painter, LineSegmentShape{{strip.min.x, y}, {strip.max.x, y}, {1.0f, theme.border}});
    }
  }

  const float inner = std::max(strip_width - 2.0f * m.pad - gaps, 1.0f);
  const float scale = options.fill || natural > strip_width ? inner / std::max(natural_sum, 1.0f) : 1.0f;

  // Sense every tab first, then act on clicks and keys, then paint: the selection a click or key makes is
  // drawn in the same frame.
  std::vector<Rect> rects(n);
  std::vector<Response> responses(n);
  std::vector<WidgetId> ids(n);
  std::vector<WidgetId> stops;  // the enabled tabs, in order
  bool changed = false;
  float x = strip.min.x + m.pad;
  for (std::size_t i = 0; i < n; ++i) {
    const float w = options.fill ? inner / static_cast<float>(n) : measured[i].width * scale;
    rects[i] = Rect{{x, strip.min.y + m.pad}, {x + w, strip.min.y + m.height - m.pad}};
    x += w + m.gap;
    ids[i] = tab_id(strip_id, i);
    const bool interactive = ui.enabled && tabs[i].enabled;
    responses[i] = interactive ? allocate_rect(ui, ids[i], rects[i], Sense::click_and_focus())
                               : tab_item_scope(ui, ids[i], rects[i], true);
    if (interactive) stops.push_back(ids[i]);
    publish_widget_info(ctx, responses[i], [&] {
      WidgetInfo info;
      info.kind = WidgetKind::SelectableLabel;
      info.enabled = interactive;
      info.label = tabs[i].label;
      info.selected = i == selected;
      return info;
    });
    if (responses[i].clicked) {
      focus_request(ctx, ids[i]);
      if (i != selected) {
        selected = i;
        changed = true;
      }
      consume_activation_keys(ui, responses[i]);
    }
  }
  Response all = responses[0];
  for (std::size_t i = 1; i < n; ++i) merge_response(all, responses[i]);
  all.id = strip_id;
  all.visible = strip_response.visible;

  const std::optional<WidgetId> focused = focused_id(ctx);
  if (focused && std::find(stops.begin(), stops.end(), *focused) != stops.end()) {
    const KeyStep<WidgetId> step = tab_key_step(ctx, stops, *focused);
    if (step.handled) {
      const auto stop = static_cast<std::size_t>(std::find(stops.begin(), stops.end(), step.value) - stops.begin());
      tab_focus_at(ctx, stops, stop);
      const auto index = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), step.value) - ids.begin());
      if (index != selected) {
        selected = index;
        changed = true;
      }
      request_repaint(ctx);
    }
  }
  if (changed) options.selected = selected;

  for (std::size_t i = 0; i < n; ++i) {
    const Rect& rect = rects[i];
    if (!responses[i].visible) continue;
    const bool interactive = ui.enabled && tabs[i].enabled;
    const bool is_selected = i == selected;
    Painter painter = ui.painter;
    painter.clip_rect = rect_intersection(ui.painter.clip_rect, rect);
    if (!tabs[i].enabled && ui.enabled) painter.opacity *= 0.45f;

    const bool hovered = responses[i].hovered && interactive && !is_selected;
    Color label_color = theme.text_muted;
    if (is_selected) {
      label_color = theme.text;
      if (contained) {
        painter_add_shape(painter, RectShape{rect, CornerRadius::same(4), theme.surface_raised, {1.0f, theme.border}});
      } else {
        const Rect bar{{rect.min.x + 6.0f, strip.max.y - 2.0f}, {rect.max.x - 6.0f, strip.max.y}};
        painter_add_shape(painter, RectShape{bar, CornerRadius::same(1), theme.accent, {}});
      }
    } else if (hovered) {
      label_color = color_mix(theme.text_muted, theme.text, 0.72f);
      if (contained) {
        painter_add_shape(painter, RectShape{rect, CornerRadius::same(4), color_scale(theme.accent_soft, 0.45f), {}});
      } else {
        painter_add_shape(
            painter,
            RectShape{
                inset(rect, 2.0f, 3.0f, 2.0f, 4.0f), CornerRadius::same(6), color_scale(theme.accent_soft, 0.55f), {}});
      }
    }

    const MeasuredTab& t = measured[i];
    const bool has_icon = tabs[i].icon != kNoIcon;
    const float icon_part = has_icon ? icon_size + 5.0f : 0.0f;
    const float bubble_w = t.badge ? std::max(t.badge->width + 10.0f, 18.0f) : 0.0f;
    const float content = icon_part + t.label->width + (t.badge ? bubble_w + 6.0f : 0.0f);
    const float left = std::max(rect.center().x - content * 0.5f, rect.min.x + 8.0f);
    const float cy = rect.center().y;
    if (has_icon) {
      paint_icon(tabs[i].icon, painter, Rect{{left, cy - icon_size * 0.5f}, {left + icon_size, cy + icon_size * 0.5f}},
                 is_selected ? theme.accent_strong : label_color);
    }
    const float label_x = left + icon_part;
    paint_segment_label(painter, t.label, label_color, {label_x, cy - t.label->height * 0.5f});
    if (t.badge) {
      const float bx = label_x + t.label->width + 6.0f;
      const Rect bubble{{bx, cy - 8.0f}, {bx + bubble_w, cy + 8.0f}};
      if (bubble.max.x <= rect.max.x - 4.0f) {
        painter_add_shape(
            painter, RectShape{bubble, CornerRadius::same(8), is_selected ? theme.accent_soft : theme.background, {}});
        const Vec2 c = bubble.center();
        paint_segment_label(painter, t.badge, is_selected ? theme.accent_strong : theme.text_muted,
                            {c.x - t.badge->width * 0.5f, c.y - t.badge->height * 0.5f});
      }
    }
    if (focus_is(ctx, ids[i])) {
      painter_add_shape(
          painter,
          RectShape{inset(rect, 1.0f, 1.0f, 1.0f, 1.0f), CornerRadius::same(5), kTransparent, {1.5f, theme.accent}});
    }
  }
  all.changed = changed;
  return all;
}

}  // namespace zintu
