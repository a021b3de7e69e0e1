// The timeline strip above the inspector while a capture is open: the header (title, protocol legend, and at
// the right "Clear Window", the rules, dropped and edited badges and the span summary) over a 34 px density
// chart of the overview's buckets. Dragging across the chart brushes a time window that becomes the filter's
// (the packet table then lists only its packets); a double click clears it. The pointer is a crosshair over
// the chart.
//
//   gesture                          action
//   a drag across the chart          SetTimeWindow (absolute start and end seconds), when longer than 1 ms
//   a double click, "Clear Window"   SetTimeWindow (none)
//   the dropped / edited badge       ToggleDroppedOnly / ToggleEditedOnly
//
// The buckets count seconds from the analysis' origin (CaptureAnalysis::start_seconds); the filter's window is
// in absolute effective seconds. The chart works in offsets and converts at its edges.
//
// Ids, for tests: the chart hash_id_str("pcap-timeline-chart"); the badges' click areas
// ("pcap-timeline-dropped") and ("pcap-timeline-edited").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "app/frame.hpp"
#include "primitives/geometry.hpp"

namespace pcap {
struct TimelineBucket;
}  // namespace pcap

namespace tindral {

inline constexpr float kTimelineChartHeight = 34.0f;
inline constexpr float kTimelineChartMinWidth = 180.0f;

// The chart's geometry in a rectangle over the buckets (at least one): t0 the first bucket's start, span the
// last's end minus t0 (at least 1 µs), x0 and W the inner left edge and width (6 px in), yb the bars' bottom
// (4 px up), H the bars' range (to 12 px below the top), C the largest count (at least 1). Pure.
struct TimelineGeometry {
  double t0 = 0.0;
  double span = 0.000001;
  float x0 = 0.0f;
  float width = 0.0f;
  float bottom = 0.0f;
  float range = 0.0f;
  std::uint64_t largest = 1;
};
TimelineGeometry timeline_geometry(const zintu::Rect& chart, std::span<const pcap::TimelineBucket> buckets);

// Bucket j's bar: slot W / n, width max(slot - 2, 2); a bucket with packets at least 4 px tall and scaled to
// the largest, an empty one a 2 px stub. Pure.
zintu::Rect timeline_bar(const TimelineGeometry& g, std::size_t j, std::size_t n, std::uint64_t packets);

// The offset under x: t0 + clamp((x - x0) / max(W, 1), 0, 1) × span. Pure.
double timeline_time_at(const TimelineGeometry& g, float x);

// The x extent of a window given in offsets (fractions clamped to [0, 1]); none when a bound is not finite.
std::optional<std::pair<float, float>> timeline_window_x(const TimelineGeometry& g, double start, double end);

// A brush from the anchor to the pointer's offset, made absolute with the origin; none when it is 1 ms or
// shorter or not finite.
std::optional<std::pair<double, double>> brush_window(double anchor, double pointer, double origin);

// The strip, every frame while a capture is open; nothing without an overview.
void render_timeline(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
