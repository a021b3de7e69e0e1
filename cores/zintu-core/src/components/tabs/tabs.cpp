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

// The strip measured: its look's metrics, each tab's label laid out, and the strip's width.
struct StripMeasure {
  Metrics m;
  float icon_size = 0.0f;
  std::vector<MeasuredTab> tabs;
  float natural_sum = 0.0f;  // the tabs' natural widths
  float gaps = 0.0f;
  float width = 0.0f;
};

StripMeasure measure_strip(Ui& ui, const TabsOptions& options, const Theme& theme) {
  const std::span<const TabItem> tabs = options.tabs;
  StripMeasure out;
  out.m = strip_metrics(options.size, options.style == 1, theme.comfortable);
  out.icon_size = out.m.height <= 24.0f ? 13.5f : 15.0f;
  const FontSelection label_font{std::string(kProportional), out.m.font};
  const FontSelection badge_font{std::string(kProportional), 10.5f};
  std::vector<TabInput> inputs;
  inputs.reserve(tabs.size());
  for (const TabItem& tab : tabs) {
    inputs.push_back({tab.badge ? std::optional<std::string_view>(*tab.badge) : std::nullopt, tab.label, tab.icon});
  }
  out.tabs.reserve(tabs.size());
  measure_tabs(inputs, ui, label_font, badge_font, out.icon_size, out.tabs);
  for (const MeasuredTab& t : out.tabs) out.natural_sum += t.width;
  out.gaps = out.m.gap * static_cast<float>(tabs.size() - 1);
  const float natural = out.natural_sum + out.gaps + 2.0f * out.m.pad;
  const float available = sanitize_length(available_size(ui).x);
  out.width = options.fill ? std::max(available, 120.0f) : std::min(natural, std::max(available, 80.0f));
  return out;
}

// Each tab's rectangle in the allocated strip: equal shares when filling, else the natural widths, scaled
// down together when they do not fit.
std::vector<Rect> tab_rects(const StripMeasure& s, const Rect& strip, bool fill) {
  const std::size_t n = s.tabs.size();
  const float inner = std::max(s.width - 2.0f * s.m.pad - s.gaps, 1.0f);
  const float natural = s.natural_sum + s.gaps + 2.0f * s.m.pad;
  const float scale = fill || natural > s.width ? inner / std::max(s.natural_sum, 1.0f) : 1.0f;
  std::vector<Rect> rects(n);
  float x = strip.min.x + s.m.pad;
  for (std::size_t i = 0; i < n; ++i) {
    const float w = fill ? inner / static_cast<float>(n) : s.tabs[i].width * scale;
    rects[i] = Rect{{x, strip.min.y + s.m.pad}, {x + w, strip.min.y + s.m.height - s.m.pad}};
    x += w + s.m.gap;
  }
  return rects;
}

// The tabs sensed: each under strip id / ("tab", i), directly when it is interactive, in a disabled child
// when not; the enabled ones are the keyboard's stops, in order.
struct SensedTabs {
  std::vector<WidgetId> ids;
  std::vector<Response> responses;
  std::vector<WidgetId> stops;
};

SensedTabs sense_tabs(Ui& ui, WidgetId strip_id, std::span<const TabItem> tabs, std::span<const Rect> rects) {
  SensedTabs out;
  out.ids.resize(tabs.size());
  out.responses.resize(tabs.size());
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    out.ids[i] = tab_id(strip_id, i);
    const bool interactive = ui.enabled && tabs[i].enabled;
    out.responses[i] = interactive ? allocate_rect(ui, out.ids[i], rects[i], Sense::click_and_focus())
                                   : tab_item_scope(ui, out.ids[i], rects[i], true);
    if (interactive) out.stops.push_back(out.ids[i]);
  }
  return out;
}

// The behaviour: a click or keyboard activation focuses and selects its tab (and takes Space and Enter from
// later widgets); with a tab focused, the arrows, Home and End move the focus and the selection over the
// stops. Returns whether the selection changed.
bool tabs_behavior(Ui& ui, const SensedTabs& sensed, std::size_t& selected) {
  KitContext& ctx = *ui.ctx;
  bool changed = false;
  for (std::size_t i = 0; i < sensed.responses.size(); ++i) {
    if (!sensed.responses[i].clicked) continue;
    focus_request(ctx, sensed.ids[i]);
    if (i != selected) {
      selected = i;
      changed = true;
    }
    consume_activation_keys(ui, sensed.responses[i]);
  }
  const std::vector<WidgetId>& stops = sensed.stops;
  const std::optional<WidgetId> focused = focused_id(ctx);
  if (!focused || std::find(stops.begin(), stops.end(), *focused) == stops.end()) return changed;
  const KeyStep<WidgetId> step = tab_key_step(ctx, stops, *focused);
  if (!step.handled) return changed;
  const auto stop = static_cast<std::size_t>(std::find(stops.begin(), stops.end(), step.value) - stops.begin());
  tab_focus_at(ctx, stops, stop);
  const auto index =
      static_cast<std::size_t>(std::find(sensed.ids.begin(), sensed.ids.end(), step.value) - sensed.ids.begin());
  if (index != selected) {
    selected = index;
    changed = true;
  }
  request_repaint(ctx);
  return changed;
}

void paint_strip(const Painter& painter, const Theme& theme, const Rect& strip, bool contained) {
  if (contained) {
    painter_add_shape(painter, RectShape{strip, CornerRadius::same(6), theme.surface, {1.0f, theme.border}});
  } else {
    const float y = strip.max.y - 0.5f;
    painter_add_shape(painter, LineSegmentShape{{strip.min.x, y}, {strip.max.x, y}, {1.0f, theme.border}});
  }
}

// One tab in its state, clipped to its rectangle: the selected one raised (contained) or underlined, a lit one
// tinted, the rest bare; then its icon, label, badge and focus ring.
struct TabPaint {
  const TabItem* item = nullptr;
  const MeasuredTab* measured = nullptr;
  Rect rect;
  WidgetState state = WidgetState::Inactive;
  bool selected = false;
  bool focused = false;
};

void paint_tab(Ui& ui, const Theme& theme, const StripMeasure& s, const Rect& strip, bool contained,
               const TabPaint& tab) {
  const Rect& rect = tab.rect;
  Painter painter = ui.painter;
  painter.clip_rect = rect_intersection(ui.painter.clip_rect, rect);
  if (!tab.item->enabled && ui.enabled) painter.opacity *= 0.45f;

  const bool lit = !tab.selected && widget_lit(tab.state, false);
  const Color label_color =
      tab.selected ? theme.text : (lit ? color_mix(theme.text_muted, theme.text, 0.72f) : theme.text_muted);
  if (tab.selected) {
    if (contained) {
      painter_add_shape(painter, RectShape{rect, CornerRadius::same(4), theme.surface_raised, {1.0f, theme.border}});
    } else {
      const Rect bar{{rect.min.x + 6.0f, strip.max.y - 2.0f}, {rect.max.x - 6.0f, strip.max.y}};
      painter_add_shape(painter, RectShape{bar, CornerRadius::same(1), theme.accent, {}});
    }
  } else if (lit) {
    if (contained) {
      painter_add_shape(painter, RectShape{rect, CornerRadius::same(4), color_scale(theme.accent_soft, 0.45f), {}});
    } else {
      painter_add_shape(
          painter,
          RectShape{inset(rect, 2.0f, 3.0f, 2.0f, 4.0f), CornerRadius::same(6), color_scale(theme.accent_soft, 0.55f), {}});
    }
  }

  const MeasuredTab& t = *tab.measured;
  const bool has_icon = tab.item->icon != kNoIcon;
  const float icon_size = s.icon_size;
  const float icon_part = has_icon ? icon_size + 5.0f : 0.0f;
  const float bubble_w = t.badge ? std::max(t.badge->width + 10.0f, 18.0f) : 0.0f;
  const float content = icon_part + t.label->width + (t.badge ? bubble_w + 6.0f : 0.0f);
  const float left = std::max(rect.center().x - content * 0.5f, rect.min.x + 8.0f);
  const float cy = rect.center().y;
  if (has_icon) {
    paint_icon(tab.item->icon, painter, Rect{{left, cy - icon_size * 0.5f}, {left + icon_size, cy + icon_size * 0.5f}},
               tab.selected ? theme.accent_strong : label_color);
  }
  const float label_x = left + icon_part;
  paint_segment_label(painter, t.label, label_color, {label_x, cy - t.label->height * 0.5f});
  if (t.badge) {
    const float bx = label_x + t.label->width + 6.0f;
    const Rect bubble{{bx, cy - 8.0f}, {bx + bubble_w, cy + 8.0f}};
    if (bubble.max.x <= rect.max.x - 4.0f) {
      painter_add_shape(
          painter, RectShape{bubble, CornerRadius::same(8), tab.selected ? theme.accent_soft : theme.background, {}});
      const Vec2 c = bubble.center();
      paint_segment_label(painter, t.badge, tab.selected ? theme.accent_strong : theme.text_muted,
                          {c.x - t.badge->width * 0.5f, c.y - t.badge->height * 0.5f});
    }
  }
  if (tab.focused) {
    painter_add_shape(
        painter,
        RectShape{inset(rect, 1.0f, 1.0f, 1.0f, 1.0f), CornerRadius::same(5), kTransparent, {1.5f, theme.accent}});
  }
}

}  // namespace

WidgetId tabs_strip_id(const Ui& ui, WidgetId id) noexcept { return derive_child_id(ui.id, id); }

WidgetId tab_id(WidgetId strip, std::size_t index) noexcept {
  return derive_child_id(strip, id_of_text_and_index("tab", index));
}

Response tabs_show(Ui& ui, const TabsOptions& options) {
  // Id.
  KitContext& ctx = *ui.ctx;
  const WidgetId strip_id = tabs_strip_id(ui, options.id);
  const std::span<const TabItem> tabs = options.tabs;
  const std::size_t n = tabs.size();
  if (n == 0) return allocate_with_id(ui, strip_id, {0.0f, 0.0f}, Sense::hover());

  // Measure.
  const Theme theme = theme_for_ui(ui);
  const bool contained = options.style == 1;
  const StripMeasure measure = measure_strip(ui, options, theme);

  // Allocate: the strip (hover only), then every tab in its rectangle, before any acts, so that the selection a
  // click or key makes is drawn in the same frame.
  const Response strip_response = allocate_with_id(ui, strip_id, {measure.width, measure.m.height}, Sense::hover());
  const Rect strip = strip_response.rect;
  const std::vector<Rect> rects = tab_rects(measure, strip, options.fill);
  const SensedTabs sensed = sense_tabs(ui, strip_id, tabs, rects);

  // Behaviour.
  std::size_t selected = std::min(options.selected, n - 1);
  const bool changed = tabs_behavior(ui, sensed, selected);
  if (changed) options.selected = selected;

  // Visuals by state; a tab out of view paints nothing.
  if (strip_response.visible) paint_strip(ui.painter, theme, strip, contained);
  for (std::size_t i = 0; i < n; ++i) {
    const Response& r = sensed.responses[i];
    if (!r.visible) continue;
    paint_tab(ui, theme, measure, strip, contained,
              {&tabs[i], &measure.tabs[i], rects[i], widget_state(r), i == selected, focus_is(ctx, sensed.ids[i])});
  }

  // Accessibility: each tab a selectable label, with the selection as it stands after this frame's input.
  for (std::size_t i = 0; i < n; ++i) {
    publish_widget_info(ctx, sensed.responses[i], [&] {
      WidgetInfo info;
      info.kind = WidgetKind::SelectableLabel;
      info.enabled = ui.enabled && tabs[i].enabled;
      info.label = tabs[i].label;
      info.selected = i == selected;
      return info;
    });
  }

  // Response: the tabs' responses joined, under the strip's id.
  Response all = sensed.responses[0];
  for (std::size_t i = 1; i < n; ++i) merge_response(all, sensed.responses[i]);
  all.id = strip_id;
  all.visible = strip_response.visible;
  all.changed = changed;
  return all;
}

}  // namespace zintu
