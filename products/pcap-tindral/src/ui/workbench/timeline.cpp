// Sections: Geometry · Header · Chart · Strip.
#include "ui/workbench/timeline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/panel.hpp"
#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/common/drawing.hpp"
#include "ui/workbench/rail.hpp"
#include "ui/workbench/text_paint.hpp"

namespace tindral {

// [SECTION] Geometry

TimelineGeometry timeline_geometry(const zintu::Rect& chart, std::span<const pcap::TimelineBucket> buckets) {
  // A chart from (0, 0) to (212, 34) gives x0 6, width 200, bottom 30 and range 18.
  TimelineGeometry g;
  g.x0 = chart.min.x + 6.0f;
  g.width = (chart.max.x - 6.0f) - g.x0;
  g.bottom = chart.max.y - 4.0f;
  g.range = g.bottom - (chart.min.y + 12.0f);
  // The defaults for t0, span and largest stay in place, so the divisions by span and largest in
  // the functions below still have a nonzero divisor.
  if (buckets.empty()) return g;
  g.t0 = buckets.front().start_offset;
  const double span = buckets.back().end_offset - g.t0;
  // Buckets that all share one instant, or a span that is not finite, fall back to the minimum,
  // since timeline_window_x divides by it.
  g.span = std::isfinite(span) ? std::max(span, 0.000001) : 0.000001;
  // The running maximum starts from the default of 1, so a timeline of only empty buckets still
  // leaves a usable divisor for timeline_bar.
  for (const pcap::TimelineBucket& b : buckets) g.largest = std::max(g.largest, b.packets);
  return g;
}

zintu::Rect timeline_bar(const TimelineGeometry& g, std::size_t j, std::size_t n, std::uint64_t packets) {
  const float slot = n == 0 ? g.width : g.width / static_cast<float>(n);
  // 50 buckets over 200 px give 4 px slots with 2 px bars and 2 px gaps. At 100 buckets the slot
  // is 2 px and the bars touch; beyond that they overlap rather than vanish.
  const float bar = std::max(slot - 2.0f, 2.0f);
  const float left = g.x0 + static_cast<float>(j) * slot;
  float top = g.bottom - 2.0f;
  if (packets > 0) {
    // With largest 100 and range 18, 50 packets give a 9 px bar, while 10 packets give 1.8 px,
    // raised to 4. The cap at 1 keeps a count above `largest` within the range.
    const double share = std::min(static_cast<double>(packets) / static_cast<double>(g.largest), 1.0);
    top = g.bottom - std::max(static_cast<float>(share) * g.range, 4.0f);
  }
  return {{left, top}, {left + bar, g.bottom}};
}

double timeline_time_at(const TimelineGeometry& g, float x) {
  // With x0 6 and width 200, x 106 lies halfway through the span. Clamping lets a drag that leaves
  // the chart end at the first or last offset instead of outside the data.
  const double f = std::clamp(static_cast<double>(x - g.x0) / std::max(static_cast<double>(g.width), 1.0), 0.0, 1.0);
  return g.t0 + f * g.span;
}

std::optional<std::pair<float, float>> timeline_window_x(const TimelineGeometry& g, double start, double end) {
  // Checked first because std::clamp would pass NaN through to the coordinates.
  if (!std::isfinite(start) || !std::isfinite(end)) return std::nullopt;
  const auto x = [&](double t) {
    // A window partly outside the buckets is cut at the chart's edge; one wholly outside collapses
    // to zero width at that edge.
    const double f = std::clamp((t - g.t0) / g.span, 0.0, 1.0);
    return g.x0 + static_cast<float>(f) * g.width;
  };
  const float a = x(start);
  const float b = x(end);
  // Ordered here, so a brush drawn leftwards still yields a rectangle with its left side first.
  return std::pair{std::min(a, b), std::max(a, b)};
}

std::optional<std::pair<double, double>> brush_window(double anchor, double pointer, double origin) {
  const double lo = std::min(anchor, pointer);
  const double hi = std::max(anchor, pointer);
  // The length is tested on the offsets, before the origin is added, so the rounding of large
  // absolute seconds does not affect it. Anchor 2.5, pointer 1.0 and origin 1000 give the window
  // 1001.0 to 1002.5.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(origin) || !(hi - lo > 0.001)) return std::nullopt;
  return std::pair{origin + lo, origin + hi};
}

// [SECTION] Header

namespace {

constexpr std::array<std::string_view, 5> kLegend{"HTTP", "TCP", "TLS", "UDP", "DNS"};

// A badge with a click area of its own over its rectangle (kit badges sense hover only).
bool clickable_badge(zintu::Ui& ui, std::string_view id, std::string_view text, zintu::Tone tone) {
  // The badge goes first because its response supplies the rectangle for the click area. Each
  // caller passes its own id so the two areas stay distinct.
  const zintu::Response badge = zintu::badge_show(ui, {text, tone});
  const zintu::Response click = zintu::allocate_rect(ui, zintu::hash_id_str(id), badge.rect, zintu::Sense::clicks());
  if (click.hovered) zintu::set_cursor(*ui.ctx, zintu::CursorShape::PointingHand);
  return click.clicked;
}

void timeline_badges(zintu::Ui& ui, const App& app, const zintu::Theme& theme, const zintu::Catalog& catalog,
                     UiActions& actions) {
  // timeline_header lays this region out from right to left, so what is added first ends up
  // rightmost: the clear button at the edge, the span summary closest to the legend.
  zintu::ui_style_mut(ui).spacing.item_spacing.x = 6.0f;
  const pcap::PacketFilter& filter = app.filter;
  // One bound is enough to offer the button, whereas the chart draws the window only when both
  // bounds are set.
  if (filter.timeStartSeconds || filter.timeEndSeconds) {
    zintu::Button clear;
    clear.label = catalog.tr(app_key("timeline.clear_window"));
    clear.variant = zintu::ButtonVariant::Ghost;
    clear.leading_icon = zintu::Icon::Cross;
    if (zintu::button_show(ui, clear).clicked) actions.push_back(actions::SetTimeWindow{std::nullopt});
  }
  const std::size_t rules = enabled_rule_count(app);
  if (rules > 0) {
    zintu::badge_show(ui, {catalog.tr_args(app_key("timeline.rules_badge"), {{"count", fmt::format("{}", rules)}}),
                           zintu::Tone::Accent});
  }
  // The badge and its click area exist only while the summary is present and counts at least one
  // dropped packet; the edited badge below follows the same rule.
  if (app.summary && app.summary->dropped_packets > 0) {
    const std::string text =
        catalog.tr_args(app_key("timeline.dropped_badge"), {{"count", fmt::format("{}", app.summary->dropped_packets)}});
    if (clickable_badge(ui, "pcap-timeline-dropped", text, zintu::Tone::Danger)) {
      actions.push_back(actions::ToggleDroppedOnly{});
    }
  }
  if (app.summary && app.summary->payload_edited_packets > 0) {
    const std::string text = catalog.tr_args(app_key("timeline.edited_badge"),
                                             {{"count", fmt::format("{}", app.summary->payload_edited_packets)}});
    if (clickable_badge(ui, "pcap-timeline-edited", text, zintu::Tone::Accent)) {
      actions.push_back(actions::ToggleEditedOnly{});
    }
  }
  // Dereferenced without a check: render_timeline returns early when there is no overview, and any
  // other caller must ensure the same.
  const pcap::CaptureOverview& overview = *app.overview;
  zintu::LabelOptions summary;
  summary.font = workbench_font(ui, 10.5f, false);
  summary.color = theme.text_muted;
  zintu::label(ui,
               catalog.tr_args(app_key("timeline.span_summary"),
                               {{"pkts", fmt::format("{}", overview.facts.packet_count)},
                                {"dur", fmt::format("{:.2f}", overview.analysis.duration_seconds)}}),
               summary);
}

void timeline_header(zintu::Ui& ui, const App& app, const zintu::Theme& theme, const zintu::Catalog& catalog,
                     UiActions& actions) {
  zintu::ui_style_mut(ui).spacing.item_spacing.x = 8.0f;
  zintu::LabelOptions title;
  title.font = workbench_font(ui, 10.5f, false, true);
  title.color = theme.text_muted;
  zintu::label(ui, catalog.tr(app_key("timeline.title")), title);
  const zintu::FontSelection legend_font = workbench_font(ui, 9.5f, false);
  for (std::string_view name : kLegend) {
    const zintu::Response cell = zintu::allocate(ui, {6.0f, 6.0f}, zintu::Sense::hover());
    // The radius of 2.8 keeps the dot just inside its 6 px cell.
    zintu::painter_add_shape(ui.painter, zintu::CircleShape{cell.rect.center(), 2.8f, tag_color(name, theme.dark), {}});
    zintu::LabelOptions legend;
    legend.font = legend_font;
    legend.color = theme.text_muted;
    zintu::label(ui, name, legend);
  }
  zintu::ChildSpec end;
  end.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
  // Taken after the title and legend have been placed, so the badges are given only the room left
  // over in the row.
  end.max_rect = zintu::ui_remaining_rect(ui);
  zintu::ui_child(ui, std::move(end), [&](zintu::Ui& e) { timeline_badges(e, app, theme, catalog, actions); });
}

// [SECTION] Chart

void chart_grid(zintu::Ui& ui, const zintu::Painter& painter, const zintu::Rect& r, const TimelineGeometry& g,
                const zintu::Theme& theme) {
  const zintu::FontSelection font = workbench_font(ui, 8.8f, true);
  // Five labels at the quarters of the span, but lines only at the inner three, as the outer two
  // would run along the chart's edges. A span of 8 seconds reads 0.00s, 2.00s, 4.00s, 6.00s and
  // 8.00s.
  for (int u = 0; u <= 4; ++u) {
    const float f = static_cast<float>(u) / 4.0f;
    const float x = g.x0 + f * g.width;
    if (u >= 1 && u <= 3) {
      painter_add_shape(painter, zintu::LineSegmentShape{{x, r.min.y + 1.0f}, {x, r.max.y - 1.0f},
                                                         {1.0f, zintu::color_scale(theme.border, 0.45f)}});
    }
    // The first bucket's start is not added, so the labels count from the left end of the chart.
    const double seconds = u == 4 ? g.span : static_cast<double>(f) * g.span;
    TextPlacement place;
    place.centre_vertically = false;
    // The outer labels grow inwards from their positions; centred, they would reach past the inner
    // edges and could be cut by the clip.
    place.horizontal = u == 0 ? TextAnchor::Left : u == 4 ? TextAnchor::Right : TextAnchor::Center;
    place.clip = r;
    paint_text_at(ui, {x, r.min.y + 2.0f}, fmt::format("{:.2f}s", seconds), font,
                  zintu::color_scale(theme.text_muted, 0.85f), place);
  }
}

void timeline_chart(zintu::Ui& ui, const App& app, EditorForm& form, UiActions& actions, const zintu::Theme& theme) {
  // Paints from back to front (background, grid, bars, the filter's window, the live brush) and
  // turns pointer gestures into actions. The app is only read; a brush in progress lives in
  // form.brush_anchor between frames, and a finished one leaves as a SetTimeWindow action.
  const pcap::CaptureAnalysis& analysis = app.overview->analysis;
  const double origin = analysis.start_seconds;
  // In a region narrower than the minimum the chart keeps the minimum width and so asks for more
  // than is available.
  const float width = std::max(zintu::available_size(ui).x, kTimelineChartMinWidth);
  const zintu::Response chart = zintu::allocate_with_id(ui, zintu::hash_id_str("pcap-timeline-chart"),
                                                        {width, kTimelineChartHeight},
                                                        zintu::Sense{true, true, true});
  if (chart.hovered) zintu::set_cursor(*ui.ctx, zintu::CursorShape::Crosshair);
  const zintu::Rect& r = chart.rect;
  zintu::Painter painter = ui.painter;
  // Set on a copy of the painter, so the region's own clip stays as it was for whatever is drawn
  // after the chart.
  painter.clip_rect = zintu::rect_intersection(painter.clip_rect, r);
  paint_rect(painter, r, 6, theme.dark ? zintu::rgb_hex(0x0D1015) : zintu::rgb_hex(0xF6F8FB));
  paint_rect(painter, r, 6, {}, {1.0f, theme.border});
  const std::span<const pcap::TimelineBucket> buckets = analysis.timeline;
  // Without buckets there is no time scale, so the gestures below are skipped along with the
  // painting.
  if (buckets.empty()) return;
  const TimelineGeometry g = timeline_geometry(r, buckets);
  chart_grid(ui, painter, r, g, theme);
  const zintu::Color bar_fill = zintu::color_scale(theme.accent, theme.dark ? 0.85f : 0.78f);
  const zintu::Color stub_fill = zintu::color_scale(theme.border, 0.4f);
  for (std::size_t j = 0; j < buckets.size(); ++j) {
    paint_rect(painter, timeline_bar(g, j, buckets.size(), buckets[j].packets), 2,
               buckets[j].packets > 0 ? bar_fill : stub_fill);
  }
  const pcap::PacketFilter& filter = app.filter;
  if (filter.timeStartSeconds && filter.timeEndSeconds) {
    // The filter holds absolute seconds and the geometry works in offsets: with origin 1000, a
    // start of 1001 is drawn at offset 1.
    if (auto x = timeline_window_x(g, *filter.timeStartSeconds - origin, *filter.timeEndSeconds - origin)) {
      paint_rect(painter, {{x->first, r.min.y + 1.0f}, {x->second, r.max.y - 1.0f}}, 4,
                 zintu::color_scale(theme.accent, 0.22f), {1.0f, theme.accent});
    }
  }
  const std::optional<zintu::Vec2> pointer = ui.ctx->pointer.position;
  // The branches exclude each other and the double click comes first, so a drag that starts or
  // stops in the same frame cannot set a window right after the clear.
  if (chart.double_clicked) {
    form.brush_anchor.reset();
    actions.push_back(actions::SetTimeWindow{std::nullopt});
  } else if (chart.drag_started && pointer) {
    // Kept as a time offset rather than a pixel position, so the anchor stays on the same moment
    // if the chart's width changes during the drag.
    form.brush_anchor = timeline_time_at(g, pointer->x);
  } else if (chart.drag_stopped) {
    // Copied and then reset at once, so the anchor is gone even when the pointer position is
    // missing or the brush is too short to count.
    const std::optional<double> anchor = form.brush_anchor;
    form.brush_anchor.reset();
    if (pointer && anchor) {
      if (auto window = brush_window(*anchor, timeline_time_at(g, pointer->x), origin)) {
        actions.push_back(actions::SetTimeWindow{*window});
      }
    }
  } else if (chart.pressed && pointer && form.brush_anchor) {
    // A preview only, recomputed from the current pointer in each frame; no action is sent until
    // the drag stops. Its fill is fainter than that of the filter's window, which may be visible
    // beneath it.
    if (auto x = timeline_window_x(g, *form.brush_anchor, timeline_time_at(g, pointer->x))) {
      paint_rect(painter, {{x->first, r.min.y + 1.0f}, {x->second, r.max.y - 1.0f}}, 4,
                 zintu::color_scale(theme.accent, 0.18f), {1.0f, theme.accent_strong});
    }
  }
}

}  // namespace

// [SECTION] Strip

void render_timeline(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const App& app = frame.app;
  // The header and the chart both dereference the overview, so this check has to come before
  // either is called.
  if (!app.overview) return;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  const float row_height = ui.style->spacing.interact_size.y;
  // The frame's margins, the header row, the spacing, the chart and the hairline under the frame.
  zintu::PanelSettings strip;
  strip.id = zintu::hash_id_str("pcap-workbench-timeline");
  strip.side = zintu::PanelSide::Top;
  // With a 20 px row this comes to 71 px. The terms repeat the frame's vertical margin, the body's
  // item spacing and the hairline's height set below, so a change to one of those must be made
  // here too.
  strip.size = 6.0f + row_height + 4.0f + kTimelineChartHeight + 6.0f + 1.0f;
  zintu::panel_show(ui, strip, [&](zintu::Ui& s) {
    // No gap between the frame and the hairline, since the panel's size leaves no room for one.
    zintu::ui_style_mut(s).spacing.item_spacing.y = 0.0f;
    zintu::FrameSettings settings;
    settings.fill = theme.surface;
    settings.inner_margin = zintu::FrameMargin::symmetric(12, 6);
    zintu::frame_show(s, settings, [&](zintu::Ui& body) {
      zintu::ui_style_mut(body).spacing.item_spacing.y = 4.0f;
      const zintu::Rect head_room = zintu::ui_remaining_rect(body);
      zintu::ChildSpec head;
      head.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
      // Fixes the header to one row at the top of the body, whatever height remains in the panel.
      head.max_rect = zintu::Rect{head_room.min, {head_room.max.x, head_room.min.y + row_height}};
      zintu::ui_child_content(body, std::move(head),
                              [&](zintu::Ui& h) { timeline_header(h, app, theme, catalog, actions); });
      // Takes up the header row in the body's own layout at its fixed height, so the chart starts
      // beneath it, after the 4 px spacing.
      zintu::allocate(body, {head_room.width(), row_height}, zintu::Sense::hover());
      timeline_chart(body, app, form, actions, theme);
    });
    const zintu::Response hair = zintu::allocate(s, {zintu::available_size(s).x, 1.0f}, zintu::Sense::hover());
    // The half pixel centres the 1 px stroke within the allocated row, rather than along its upper
    // edge where it would straddle two rows.
    const float y = hair.rect.min.y + 0.5f;
    zintu::painter_add_shape(s.painter,
                             zintu::LineSegmentShape{{hair.rect.min.x, y}, {hair.rect.max.x, y}, {1.0f, theme.border}});
  });
}

}  // namespace tindral
