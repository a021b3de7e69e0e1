// Sections: Model · Texts · Readout cell · Scope.
#include "ui/deliver/scope.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/loaded_rows.hpp"
#include "backend/replay_speed.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/common/drawing.hpp"
#include "ui/deliver/draw.hpp"
#include "ui/shell/shell.hpp"

namespace tindral {

// [SECTION] Model

namespace {

// A product that would wrap becomes the largest 64-bit value, so a huge packet total times many
// loops stays huge in scope_fraction instead of turning into a small or zero divisor.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// Pins at the largest value in the same way, so a position added to an already saturated product
// can't wrap round to the start.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// NaN and both infinities count as 0, which keeps them out of the arithmetic and the formatted
// texts.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// NaN needs its own test because std::clamp would hand it back unchanged, and it would then reach
// a cast or lround. Infinities simply land on 0 or 1.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The time within the current loop as a share of the loop's paced length (which exceeds 5 ms).
double loop_share(const ReplayProgress& p) {
  // Call it only after paced_loop has accepted the progress, since it divides by the duration.
  // With 1250 ms elapsed, a pass started at 1000 ms and a duration of 500 ms the share is 0.5; a
  // time before the pass start gives 0, one past its end gives 1.
  return clamp01((finite_or_zero(p.elapsed_ms) - finite_or_zero(p.pass_started_ms)) / p.pass_duration_ms);
}

// Chooses between the two ways of measuring progress: by time when this holds, by packet position
// otherwise. It also guards the divisions by pass_duration_ms in loop_share and playhead_smoothed.
bool paced_loop(const ReplayProgress& p) { return std::isfinite(p.pass_duration_ms) && p.pass_duration_ms > 5.0; }

}  // namespace

// The order of the tests matters: a running replay wins over a summary left from an earlier one,
// and either running flag is enough. A summary alone means complete, even if its replay sent
// nothing.
ScopeState scope_state(bool replay_running, const ReplayProgress& progress,
                       const std::optional<ReplaySummary>& summary) noexcept {
  if (replay_running || progress.running) return ScopeState::TxActive;
  if (progress.packets_sent != 0 || summary) return ScopeState::Complete;
  return ScopeState::Armed;
}

// Progress over all loops together, unlike playhead_target, which covers the current loop. In loop
// 2 of 4, halfway through, the paced branch gives (1 + 0.5) / 4 = 0.375. The packet branch agrees:
// with 10 packets a loop at position 5 it is (10 + 5) / 40.
double scope_fraction(const ReplayProgress& p) noexcept {
  const std::uint64_t loops = std::max<std::uint32_t>(p.loops, 1);
  // current_loop counts from 1, so the finished loops are one fewer. Raising 0 to 1 first keeps
  // the unsigned subtraction from wrapping.
  const std::uint64_t done = std::max<std::uint32_t>(p.current_loop, 1) - 1;
  double fraction = 0;
  if (paced_loop(p)) {
    fraction = (static_cast<double>(done) + loop_share(p)) / static_cast<double>(loops);
  } else {
    const std::uint64_t all = saturating_mul(p.total, loops);
    // With no packets there is nothing to divide by; 0 / 0 would give NaN.
    if (all == 0) return 0.0;
    const std::uint64_t at = saturating_add(saturating_mul(done, p.total), p.position);
    fraction = static_cast<double>(at) / static_cast<double>(all);
  }
  return std::min(clamp01(fraction), 1.0);
}

// Rounds to the nearest whole number, halves upwards: 0.375 reads 38. From 0.995 or so it reads
// 100 although the replay may still be running.
std::uint32_t scope_percent(double fraction) noexcept {
  return static_cast<std::uint32_t>(std::lround(100.0 * clamp01(fraction)));
}

// Where the head belongs in the plot as a share of its width. While transmitting this is the share
// of the current loop, so the head crosses the whole plot once a loop.
float playhead_target(ScopeState state, const ReplayProgress& p) noexcept {
  switch (state) {
    case ScopeState::Armed: return 0.0f;
    case ScopeState::Complete: return 1.0f;
    case ScopeState::TxActive: break;
  }
  if (paced_loop(p)) return static_cast<float>(loop_share(p));
  if (p.total == 0) return 0.0f;
  return static_cast<float>(std::min(static_cast<double>(p.position) / static_cast<double>(p.total), 1.0));
}

// Moves the stored head at the loop's own pace, then closes 28% of the remaining gap to the
// target. From 0.40 with 0.05 s passed in a 1000 ms loop it advances to 0.45; with a target of
// 0.50 it ends at 0.45 + 0.05 × 0.28 = 0.464.
float playhead_smoothed(const std::optional<PlayheadState>& stored, double now, const ReplayProgress& p,
                        float target) noexcept {
  // With no earlier position, or once the loop number changes, the head jumps straight to the
  // target. Easing across a loop change would make it glide backwards through the plot.
  if (!stored || stored->loop != p.current_loop || !std::isfinite(stored->position)) return target;
  double pos = stored->position;
  if (paced_loop(p)) {
    // A step is held to 0 to 0.1 s, so a long pause between frames can't fling the head forward
    // and a clock that went back can't reverse it.
    const double dt = std::isfinite(now - stored->time) ? std::clamp(now - stored->time, 0.0, 0.1) : 0.0;
    // The duration is in milliseconds and dt in seconds. Without a paced loop this advance is left
    // out and only the easing below moves the head.
    pos += dt / (p.pass_duration_ms / 1000.0);
  }
  pos = clamp01(pos);
  return static_cast<float>(clamp01(pos + (target - pos) * 0.28));
}

namespace {

// The second argument counts fractions of 1/resolution s, whatever its name: 250000 at a
// resolution of 1000000 adds 0.25 s. A resolution of 0 is taken as 1 to avoid dividing by zero.
double row_time(std::uint32_t sec, std::uint32_t usec, std::uint32_t resolution) noexcept {
  return static_cast<double>(sec) +
         static_cast<double>(usec) / static_cast<double>(std::max<std::uint32_t>(resolution, 1));
}

}  // namespace

// Uses the same sum as scope_rows_model, so the two agree on a row's time as long as both get the
// same resolution.
double scope_row_time(const PacketRowView& row, std::uint32_t resolution) noexcept {
  return row_time(row.timestamp_sec, row.timestamp_usec, resolution);
}

// Reads each row's time and length alone and a protocol text only for the rows that end up standing for a
// column: 10^5 rows a rebuild stay within a couple of milliseconds.
ScopeRowsModel scope_rows_model(const LoadedRows& rows, std::uint32_t resolution) {
  ScopeRowsModel m;
  m.rows = rows.size();
  // The code below reads the first and the last row, so an empty list has to leave here.
  if (rows.empty()) return m;
  const auto time_of = [&](std::size_t i) {
    const LoadedRows::TimeAndLength r = rows.time_and_length(i);
    return row_time(r.timestamp_sec, r.timestamp_usec, resolution);
  };
  const double first = time_of(0);
  // The span runs from the first to the last row as stored, not from the earliest to the latest.
  // If the last row is older than the first, the span is 0 and the columns are filled by index.
  m.span = std::max(time_of(rows.size() - 1) - first, 0.0);
  // There are never more columns than rows, so a short capture gets fewer, wider columns.
  const std::size_t n = std::min(rows.size(), kScopeBuckets);
  // Each column's standing row (its longest, the later of equals); none for an empty column.
  std::vector<std::size_t> standing(n, rows.size());
  std::vector<std::uint32_t> longest(n, 0);
  // A single row, or a span of 1 ms or less, can't be spread sensibly by time; such rows are
  // spread evenly by their index instead.
  const bool by_time = rows.size() > 1 && m.span > 0.001;
  if (by_time) {
    // u × n with u = (t − first) / span clamped to [0, 0.999999], by products alone.
    const double columns = static_cast<double>(n);
    // Worked out once, outside the loop, to spare a division per row. Four columns over 2 s give 2
    // columns a second, so a row 1.5 s in falls at 3.0, in column 3.
    const double per_second = columns / m.span;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const LoadedRows::TimeAndLength r = rows.time_and_length(row);
      // The peak covers all rows, not just those that end up standing for a column; paint_columns
      // scales the bars by it.
      m.peak = std::max(m.peak, r.length);
      const double t = row_time(r.timestamp_sec, r.timestamp_usec, resolution);
      // The last row would land exactly on the column count, one past the end: 4.0 of 4 columns
      // becomes 3.999996, column 3. Rows older than the first go to column 0.
      const double at = std::clamp((t - first) * per_second, 0.0, 0.999999 * columns);
      const std::size_t i = std::min(static_cast<std::size_t>(at), n - 1);
      if (standing[i] == rows.size() || r.length >= longest[i]) {
        standing[i] = row;
        longest[i] = r.length;
      }
    }
  } else {
    // The loop below looks at no more than n rows, so the peak needs its own pass over all of
    // them.
    for (std::size_t row = 0; row < rows.size(); ++row) m.peak = std::max(m.peak, rows.time_and_length(row).length);
    for (std::size_t i = 0; i < n; ++i) {
      // Picks rows at even steps: 10 rows in 4 columns give rows 0, 2, 5 and 7. Here a column
      // shows the picked row, not the longest of its stretch. With as many columns as rows each
      // row has its own.
      standing[i] = std::min(i * rows.size() / n, rows.size() - 1);
      longest[i] = rows.time_and_length(standing[i]).length;
    }
  }
  m.buckets.assign(n, std::nullopt);
  for (std::size_t i = 0; i < n; ++i) {
    // A column no row fell into stays without a value, and paint_columns leaves a gap there. The
    // protocol text is copied, so the cached model doesn't depend on the rows' storage for it.
    if (standing[i] != rows.size()) m.buckets[i] = ScopeBucket{longest[i], std::string(rows.protocol(standing[i]))};
  }
  return m;
}

// [SECTION] Texts

std::string scope_rate_text(double rate) {
  // 1534 reads "1.5k pkt/s". The unit is chosen before rounding, so 999.6 still reads "1000
  // pkt/s". Negative and non-finite rates show as 0.
  const double r = finite_or_zero(rate);
  if (r >= 1000.0) return fmt::format("{:.1f}k pkt/s", r / 1000.0);
  return fmt::format("{:.0f} pkt/s", std::max(r, 0.0));
}

// Whole bytes up to 1023, then units of 1024 with one decimal: 1536 reads "1.5K".
std::string scope_peak_label(std::uint32_t peak) {
  if (peak <= 1023) return fmt::format("{}B", peak);
  return fmt::format("{:.1f}K", static_cast<double>(peak) / 1024.0);
}

// Labels for the quarter points of the plot. A span of 2 s gives 0.00s, 0.50s, 1.00s, 1.50s and
// 2.00s; a span under 1 ms gives 0% to 100%, as its columns are laid out by index and not by time.
std::array<std::string, 5> scope_axis_labels(double span) {
  std::array<std::string, 5> out;
  const double s = finite_or_zero(span);
  for (std::size_t k = 0; k < 5; ++k) {
    out[k] = s < 0.001 ? fmt::format("{}%", k * 25) : fmt::format("{:.2f}s", static_cast<double>(k) * 0.25 * s);
  }
  return out;
}

namespace {

// Returns a view into the caller's text, so the result must not outlive it; scope_texts copies it
// into a string at once. Text made of white space alone comes back empty.
std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The view refers to the given label unless that is empty, so the label must live until the text
// has been formatted.
std::string_view label_or_pkt(const std::string& label) { return label.empty() ? std::string_view("PKT") : label; }

// The units step by 1024 although they read KB and MB: 1536 bytes with 3 skipped packets give
// "1.50 KB (3 skip)".
std::string payload_text(std::uint64_t bytes, std::uint64_t skipped) {
  const double b = static_cast<double>(bytes);
  if (bytes >= 1048576) return fmt::format("{:.2f} MB ({} skip)", b / 1048576.0, skipped);
  if (bytes >= 1024) return fmt::format("{:.2f} KB ({} skip)", b / 1024.0, skipped);
  return fmt::format("{} B ({} skip)", bytes, skipped);
}

}  // namespace

// Derives the state once and builds the texts from it. The renderer takes its state from the
// result, so colours, playhead and wording of one frame agree.
ScopeTexts scope_texts(const ScopeInputs& in) {
  const ReplayProgress& p = in.progress;
  ScopeTexts t;
  t.state = scope_state(in.replay_running, p, in.summary);
  const std::string speed = format_replay_speed(in.options.unpaced, in.options.speed);
  const std::uint32_t percent = scope_percent(scope_fraction(p));
  const bool tcp = in.options.mode == ReplayMode::Tcp;
  t.target_value = std::string(trimmed(in.options.target));
  t.target_label = tcp ? "TCP TARGET" : "UDP TARGET";
  switch (t.state) {
    case ScopeState::TxActive:
      // The loop numbers are raised to at least 1, so progress that hasn't reached its first loop
      // reads "LOOP 1/1" rather than "LOOP 0/0". The percentage covers all loops.
      t.status = fmt::format("LOOP {}/{}  \u00b7  #{} {} ({} B)  \u00b7  {}%  \u00b7  {}",
                             std::max<std::uint32_t>(p.current_loop, 1), std::max<std::uint32_t>(p.loops, 1),
                             p.current_packet, label_or_pkt(p.label), p.last_bytes, percent,
                             scope_rate_text(p.packet_rate));
      t.playhead_tag = fmt::format("TX #{} \u00b7 {} \u00b7 {} B", p.current_packet, label_or_pkt(p.label), p.last_bytes);
      // Position and total count within the current loop; the first footer figure counts the
      // packets sent over all loops.
      t.buffer_value = fmt::format("TX #{} / {}", p.position, p.total);
      break;
    case ScopeState::Complete: {
      // The live count comes first and the summary fills in only when it is 0, as when the
      // progress was reset but the summary kept. The elapsed time below falls back separately by
      // the same rule.
      const std::uint64_t sent = p.packets_sent != 0 ? p.packets_sent : (in.summary ? in.summary->packets_sent : 0);
      const double elapsed = finite_or_zero(p.elapsed_ms) > 0 ? p.elapsed_ms
                             : in.summary                     ? finite_or_zero(in.summary->elapsed_ms)
                                                              : 0.0;
      t.status = fmt::format("100%  \u00b7  {} TX  \u00b7  {:.1f} ms  \u00b7  {}", sent, elapsed, speed);
      // Takes the larger of the two counts, where the status above prefers the live one.
      const std::uint64_t tag_sent = in.summary ? std::max(p.packets_sent, in.summary->packets_sent) : p.packets_sent;
      t.playhead_tag = fmt::format("TX COMPLETE \u00b7 {} PKTS", tag_sent);
      t.buffer_value = fmt::format("{} pkts", in.capture_packets);
      break;
    }
    case ScopeState::Armed:
      // No playhead tag is set in this state, because the renderer draws no playhead while armed.
      t.status = fmt::format("{} FRAMES  \u00b7  {}  \u00b7  {}\u00d7 LOOP", in.capture_packets, speed, in.options.loops);
      t.buffer_value = fmt::format("{} pkts", in.capture_packets);
      break;
  }
  // The footer's figures: the live progress while transmitting or once it sent anything, else the summary.
  std::uint64_t sent = 0;
  std::uint64_t skipped = 0;
  std::uint64_t bytes = 0;
  double elapsed = 0;
  double rate = 0;
  double kib = 0;
  // An active replay uses the live figures even before its first packet, so it starts from zeros
  // instead of showing the previous run's summary.
  if (t.state == ScopeState::TxActive || p.packets_sent != 0) {
    sent = p.packets_sent;
    skipped = p.packets_skipped;
    bytes = p.bytes_sent;
    elapsed = finite_or_zero(p.elapsed_ms);
    rate = finite_or_zero(p.packet_rate);
    kib = finite_or_zero(p.kib_rate);
  } else if (in.summary) {
    sent = in.summary->packets_sent;
    skipped = in.summary->packets_skipped;
    bytes = in.summary->bytes_sent;
    // The summary branch sets no rates; they stay 0 here and are worked out from the totals below.
    elapsed = finite_or_zero(in.summary->elapsed_ms);
  }
  const double seconds = elapsed / 1000.0;
  // A missing rate becomes the average over the run: 50 packets in 2000 ms give 25 pkt/s. At 0.05
  // ms or less the result is 0, which avoids a division by zero and absurdly high figures.
  if (rate <= 0) rate = elapsed > 0.05 ? static_cast<double>(sent) / seconds : 0.0;
  // The same average for the data rate, in units of 1024 bytes: 4096 bytes in 2000 ms give 2.0.
  if (kib <= 0) kib = elapsed > 0.05 ? static_cast<double>(bytes) / 1024.0 / seconds : 0.0;
  t.footer[0] = t.state == ScopeState::TxActive ? fmt::format("{} / {} ({}%)", sent, in.capture_packets, percent)
                                                : fmt::format("{} / {}", sent, in.capture_packets);
  t.footer[1] = fmt::format("{} \u00b7 {:.1f} KB/s", scope_rate_text(rate), std::max(finite_or_zero(kib), 0.0));
  t.footer[2] = payload_text(bytes, skipped);
  t.footer[3] = fmt::format("{} {} \u00b7 {}", tcp ? "TCP" : "UDP", t.target_value, speed);
  return t;
}

// [SECTION] Readout cell

namespace d = deliver_draw;

// Draws one end cell of the transmit lane. bar_on_right puts the accent bar and the connector dot
// on the side facing the lane: true for the left cell, false for the right one.
void paint_scope_cell(const zintu::Painter& painter, const zintu::Rect& rect, zintu::Color fill, zintu::Color accent,
                      std::string_view label, std::string_view value, zintu::Color value_color,
                      zintu::Color label_color, bool bar_on_right, bool lit) {
  paint_rect(painter, rect, 7, fill);
  paint_rect(painter, rect, 7, {}, {1.0f, zintu::color_scale(accent, 0.75f)});
  const float bx = bar_on_right ? rect.max.x - 3.0f : rect.min.x + 1.0f;
  paint_rect(painter, {{bx, rect.min.y + 5.0f}, {bx + 2.0f, rect.max.y - 5.0f}}, 1, zintu::color_scale(accent, 0.85f));
  // The dot is centred on the cell's edge, so half of it lies outside. It must go through the
  // unclipped painter or that half would be cut off.
  d::circle(painter, {bar_on_right ? rect.max.x : rect.min.x, rect.center().y}, 3.0f, accent);
  // Label and value are clipped 4 px inside the frame, so a long target is cut there instead of
  // running over the border or into the lane.
  const zintu::Painter inner =
      d::clipped(painter, {{rect.min.x + 4.0f, rect.min.y + 4.0f}, {rect.max.x - 4.0f, rect.max.y - 4.0f}});
  d::circle(inner, {rect.min.x + 11.0f, rect.min.y + 11.5f}, 2.2f, lit ? accent : zintu::color_scale(label_color, 0.55f));
  d::paint_text_at(inner, {rect.min.x + 18.0f, rect.min.y + 11.5f}, d::Anchor::LeftCenter, label, d::mono(8.5f),
                   label_color);
  d::paint_text_at(inner, {rect.min.x + 10.0f, rect.max.y - 11.5f}, d::Anchor::LeftCenter, value, d::mono(10.5f),
                   value_color);
}

// [SECTION] Scope

namespace {

// Hands the row model to the caller's slot, from the memory if it still fits and rebuilt
// otherwise. The returned reference points into slot, so slot must outlive its use, and the caller
// has to write slot back after painting for the next frame to find it.
const ScopeRowsModel& scope_rows_cached(zintu::KitContext& ctx, zintu::WidgetId id, const App& app,
                                        std::uint32_t resolution, ScopeRowsMemory& slot) {
  const std::uint64_t revision = app.page.rows.rows_revision();
  std::optional<ScopeRowsMemory> kept = ctx.memory.take<ScopeRowsMemory>(id);
  // All three keys must match. The resolution is one of them because it changes the row times, and
  // with them the columns, without any change to the rows.
  if (kept && kept->generation == app.generation && kept->revision == revision && kept->resolution == resolution) {
    slot = std::move(*kept);
  } else {
    slot = ScopeRowsMemory{app.generation, revision, resolution, scope_rows_model(app.page.rows, resolution)};
  }
  return slot.model;
}

zintu::Color live_color(bool dark) { return zintu::rgb_hex(dark ? 0x22D3EE : 0x0284C7); }

// The measures the paint functions share, so that grid, columns, playhead and axis line up on the
// same plot.
struct ScopeGeometry {
  zintu::Rect r;
  // cy is the header's middle line; pl, pr, pt and pb are the plot's left, right, top and bottom,
  // pw and ph its width and height; hc is the middle line of the transmit lane.
  float cy, pl, pr, pt, pb, pw, ph, hc;
};

ScopeGeometry scope_geometry(const zintu::Rect& r) {
  // The height of 81 is the distance between the two offsets 34 and 115 and has to change with
  // them. The two zeros are placeholders for pw and hc, filled in below.
  ScopeGeometry g{r, r.min.y + 14.0f, r.min.x + 14.0f, r.max.x - 14.0f, r.min.y + 34.0f, r.min.y + 115.0f, 0, 81.0f, 0};
  g.pw = g.pr - g.pl;
  // Halfway between the space under the axis labels and the top of the footer: for a rect from 0
  // to 240 that is (132 + 203) / 2 = 167.5.
  g.hc = ((r.min.y + 132.0f) + (r.max.y - 37.0f)) * 0.5f;
  return g;
}

// Takes the points by value, so a caller that is done with them can move them in and one that
// still needs them passes a copy.
void polyline(const zintu::Painter& p, std::vector<zintu::Vec2> points, float width, zintu::Color color) {
  zintu::painter_add_shape(p, zintu::PathShape{std::move(points), false, zintu::kTransparent, {width, color}});
}

// The corners must follow the outline in order, or the shape would cross itself. Areas under a
// curve are built from such strips, one between each two neighbouring points, which keeps every
// piece convex however jagged the curve is.
void quad(const zintu::Painter& p, zintu::Vec2 a, zintu::Vec2 b, zintu::Vec2 c, zintu::Vec2 e, zintu::Color fill) {
  zintu::painter_add_shape(p, zintu::PathShape{{a, b, c, e}, true, fill, {}});
}

void paint_header(const zintu::Painter& p, const ScopeGeometry& g, const zintu::Theme& th, ScopeState state,
                  zintu::Color state_color, const ScopeTexts& texts, const zintu::Catalog& cat, double now) {
  const zintu::Rect& r = g.r;
  const zintu::Color live = live_color(th.dark);
  paint_rect(p, {r.min, {r.max.x, r.min.y + 28.0f}}, zintu::CornerRadius{10, 10, 0, 0},
             th.dark ? d::rgba(255, 255, 255, 5) : d::rgba(15, 23, 42, 5));
  d::line(p, {r.min.x, r.min.y + 28.0f}, {r.max.x, r.min.y + 28.0f}, 1.0f, zintu::color_scale(th.border, 0.65f));
  const zintu::Vec2 dot{r.min.x + 14.0f, g.cy};
  if (state == ScopeState::TxActive) {
    // s swings between 0 and 1 about every 1.26 s. The ring grows from 4.5 to 7.5 px as its
    // strength falls from 0.55 to 0.22, so it fades while it spreads.
    const float s = 0.5f + 0.5f * static_cast<float>(std::sin(5.0 * now));
    d::circle(p, dot, 4.5f + 3.0f * s, zintu::kTransparent, 1.0f,
              zintu::color_scale(live, 0.55f * (1.0f - 0.6f * s)));
  } else {
    d::circle(p, dot, 5.2f, zintu::kTransparent, 1.0f, zintu::color_scale(state_color, 0.32f));
  }
  d::circle(p, dot, 3.0f, state_color);
  // The title's drawn width depends on the language, so the state pill is placed from the returned
  // rect.
  const zintu::Rect title = d::paint_text_at(p, {r.min.x + 26.0f, g.cy}, d::Anchor::LeftCenter,
                                             cat.tr(app_key("replay.scope_title")), d::prop(11.0f), th.text);
  const std::string_view state_key = state == ScopeState::TxActive   ? app_key("replay.scope_tx_active")
                                     : state == ScopeState::Complete ? app_key("replay.scope_done")
                                                                     : app_key("replay.scope_armed");
  const std::string_view state_label = cat.tr(state_key);
  const float pill_x = title.max.x + 8.0f;
  // The label is measured before it is drawn, because the pill behind it needs the width and must
  // be painted first.
  const float label_w = d::text_layout(*p.ctx, state_label, d::mono(9.5f), state_color)->width;
  const zintu::Rect pill{{pill_x, g.cy - 8.5f}, {pill_x + label_w + 12.0f, g.cy + 8.5f}};
  paint_rect(p, pill, 9, zintu::color_scale(state_color, 0.14f));
  paint_rect(p, pill, 9, {}, {0.8f, zintu::color_scale(state_color, 0.45f)});
  d::paint_text_at(p, {pill_x + 6.0f, g.cy}, d::Anchor::LeftCenter, state_label, d::mono(9.5f), state_color);
  // The protocol legend appears only on a wide scope; on a narrower one its space is left to the
  // status text, which is anchored at the right.
  if (r.width() >= 760.0f) {
    float x = pill.max.x + 14.0f;
    for (std::string_view name : {"HTTP", "TCP", "TLS", "UDP", "DNS"}) {
      paint_rect(p, {{x + 3.0f - 2.75f, g.cy - 2.75f}, {x + 3.0f + 2.75f, g.cy + 2.75f}}, 1, tag_color(name, th.dark));
      const zintu::Rect box =
          d::paint_text_at(p, {x + 9.0f, g.cy}, d::Anchor::LeftCenter, name, d::mono(9.5f), th.text_muted);
      // The name starts 9 px after x, so adding 18 to its width leaves 9 px before the next
      // swatch: a 24 px name moves x by 42.
      x += box.width() + 18.0f;
    }
  }
  d::paint_text_at(p, {r.max.x - 12.0f, g.cy}, d::Anchor::RightCenter, texts.status, d::mono(10.5f),
                   state == ScopeState::TxActive ? live : th.text_muted);
}

void paint_grid(const zintu::Painter& p, const ScopeGeometry& g, const zintu::Theme& th) {
  const zintu::Color grid = th.dark ? d::rgba(148, 163, 184, 18) : d::rgba(15, 23, 42, 16);
  const zintu::Color strong = th.dark ? d::rgba(148, 163, 184, 42) : d::rgba(15, 23, 42, 34);
  paint_rect(p, {{g.pl, g.pt}, {g.pr, g.pb}}, 4, th.dark ? d::rgba(6, 10, 17, 180) : d::rgba(255, 255, 255, 160));
  for (float f : {0.25f, 0.75f}) d::line(p, {g.pl, g.pt + g.ph * f}, {g.pr, g.pt + g.ph * f}, 1.0f, grid);
  const float mid = g.pt + g.ph * 0.5f;
  // Dashes of 4 px with gaps of 4 px; the last one is cut at the plot's right edge.
  for (float x = g.pl; x < g.pr; x += 8.0f) {
    d::line(p, {x, mid}, {std::min(x + 4.0f, g.pr), mid}, 1.0f, zintu::color_scale(strong, 0.55f));
  }
  // Nine ticks mark the eighths, both ends included. Only the seven inner ones also get a
  // full-height line, and the middle one is stronger.
  for (int i = 0; i <= 8; ++i) {
    const float x = g.pl + static_cast<float>(i) * g.pw / 8.0f;
    if (i >= 1 && i <= 7) d::line(p, {x, g.pt}, {x, g.pb}, 1.0f, i == 4 ? zintu::color_scale(grid, 1.45f) : grid);
    d::line(p, {x, g.pb - 4.0f}, {x, g.pb}, 1.0f, strong);
  }
  for (int i = 1; i <= 31; ++i) {
    // Each fourth of the 32 divisions falls on an eighth, which already has its longer tick.
    if (i % 4 == 0) continue;
    const float x = g.pl + static_cast<float>(i) * g.pw / 32.0f;
    d::line(p, {x, g.pb - 2.0f}, {x, g.pb}, 1.0f, zintu::color_scale(strong, 0.55f));
  }
  d::line(p, {g.pl, g.pb}, {g.pr, g.pb}, 1.0f, zintu::color_scale(live_color(th.dark), th.dark ? 0.28f : 0.22f));
}

void paint_axis(const zintu::Painter& p, const ScopeGeometry& g, const zintu::Theme& th, const ScopeRowsModel& m) {
  const zintu::Color muted = zintu::color_scale(th.text_muted, 0.82f);
  // Without rows, or when all lengths are 0, there is no meaningful peak to label.
  if (m.rows > 0 && m.peak != 0) {
    d::paint_text_at(p, {g.pl + 4.0f, g.pt + 3.0f}, d::Anchor::LeftTop, scope_peak_label(m.peak), d::mono(8.5f),
                     zintu::color_scale(th.text_muted, 0.75f));
  }
  const std::array<std::string, 5> labels = scope_axis_labels(m.span);
  const float bottom = g.r.min.y + 127.0f;
  for (std::size_t k = 0; k < 5; ++k) {
    const float x = g.pl + static_cast<float>(k) * 0.25f * g.pw;
    // The outer labels are aligned inwards so they don't stick out past the plot; the three
    // between are centred on their quarter points.
    const d::Anchor a = k == 0 ? d::Anchor::LeftBottom : k == 4 ? d::Anchor::RightBottom : d::Anchor::CenterBottom;
    d::paint_text_at(p, {x, bottom}, a, labels[k], d::mono(8.5f), muted);
  }
}

// Paints from back to front: the glow behind the head, the bars, the outlines over them and last
// the marker on the current column. Columns the head has passed count as sent and take their full
// protocol colour.
void paint_columns(const zintu::Painter& p, const ScopeGeometry& g, const zintu::Theme& th, ScopeState state,
                   const ScopeRowsModel& m, float head_x) {
  const zintu::Color live = live_color(th.dark);
  if (m.rows == 0) {
    d::paint_text_at(p, {(g.pl + g.pr) * 0.5f, (g.pt + g.pb) * 0.5f}, d::Anchor::Center, "NO CAPTURE FRAMES LOADED",
                     d::mono(10.5f), th.text_muted);
    return;
  }
  const std::size_t n = m.buckets.size();
  // The division is sound because a model with rows has at least one column, and the empty model
  // has returned above.
  const float bw = g.pw / static_cast<float>(n);
  // Leaves 2 px between bars within limits: a 10 px column gets an 8 px bar, a 3 px column the
  // minimum of 2.5.
  const float bar = std::clamp(bw - 2.0f, 2.5f, 9.0f);
  // Heights are logarithmic so short packets stay visible beside long ones: with a peak of 1500, a
  // 60-byte packet reaches 4.11 / 7.31 = 0.56 of the plot. The floor of 64 stops captures of tiny
  // packets from looking full height.
  const double scale = std::log1p(static_cast<double>(std::max<std::uint32_t>(m.peak, 64)));
  const bool active = state == ScopeState::TxActive;
  if (active && head_x > g.pl + 2.0f) {
    const float w = std::min(head_x - g.pl, 104.0f);
    for (int i = 0; i < 16; ++i) {
      const float x0 = head_x - w + static_cast<float>(i) * w / 16.0f;
      // The strength rises with the square of the strip number, from 1/256 to the full value at
      // the head, so the glow fades out behind it. The strips overlap by half a pixel to hide the
      // seams.
      const float f = static_cast<float>((i + 1) * (i + 1)) / 256.0f * (th.dark ? 0.19f : 0.12f);
      paint_rect(p, {{x0, g.pt}, {x0 + w / 16.0f + 0.5f, g.pb}}, 0, zintu::color_scale(live, f));
    }
  }
  std::vector<zintu::Vec2> tops;
  std::vector<zintu::Vec2> sent_tops;
  std::optional<std::size_t> current;
  float best = INFINITY;
  const zintu::Color rib = th.dark ? d::rgba(9, 13, 20, 110) : d::rgba(255, 255, 255, 115);
  for (std::size_t i = 0; i < n; ++i) {
    if (!m.buckets[i]) continue;
    const ScopeBucket& b = *m.buckets[i];
    const float cx = g.pl + (static_cast<float>(i) + 0.5f) * bw;
    const float share = static_cast<float>(std::log1p(static_cast<double>(b.length)) / scale);
    // The lower limit keeps even an empty packet's bar about 13 px high; the upper one leaves
    // nearly 10 px above the tallest bar for its cap.
    const float h = std::clamp(share, 0.16f, 0.88f) * g.ph;
    const float top = g.pb - h;
    const bool sent = state == ScopeState::Complete || (active && cx <= head_x);
    // Finds the column nearest to the head, looking up to half a column ahead. The marker can
    // therefore sit on a column just before that column counts as sent.
    if (active && cx <= head_x + bw * 0.5f && std::fabs(head_x - cx) < best) {
      best = std::fabs(head_x - cx);
      current = i;
    }
    const zintu::Color proto = tag_color(b.protocol, th.dark);
    const zintu::Color fill = sent ? proto : zintu::color_scale(proto, active ? 0.24f : 0.52f);
    paint_rect(p, {{cx - bar * 0.5f, top}, {cx + bar * 0.5f, g.pb - 1.0f}}, zintu::CornerRadius{1, 1, 0, 0}, fill);
    // Bars of 16 px or less stay plain, as the cross lines would fill them.
    if (sent && h > 16.0f) {
      for (float y = g.pb - 7.0f; y > top + 4.0f; y -= 6.0f) {
        d::line(p, {cx - bar * 0.5f, y}, {cx + bar * 0.5f, y}, 1.0f, rib);
      }
    }
    if (sent) {
      const float cap = std::max(top - 3.0f, g.pt + 2.0f);
      d::line(p, {cx - bar * 0.5f, cap}, {cx + bar * 0.5f, cap}, 1.5f, proto);
      sent_tops.push_back({cx, top});
    }
    tops.push_back({cx, top});
  }
  if (tops.size() >= 2) {
    // Passes a copy of the points. The outline joins neighbouring filled columns straight across
    // any empty ones between them.
    polyline(p, tops, 1.0f, zintu::color_scale(th.text_muted, th.dark ? 0.26f : 0.22f));
  }
  if (sent_tops.size() >= 2) {
    const zintu::Color a = state == ScopeState::Complete ? th.success : live;
    const zintu::Color area = zintu::color_scale(a, th.dark ? 0.08f : 0.06f);
    for (std::size_t i = 1; i < sent_tops.size(); ++i) {
      quad(p, sent_tops[i - 1], sent_tops[i], {sent_tops[i].x, g.pb - 1.0f}, {sent_tops[i - 1].x, g.pb - 1.0f}, area);
    }
    polyline(p, sent_tops, 1.3f, zintu::color_scale(a, 0.85f));
  }
  // Drawn after the outlines so they don't cover the marker. The height must be worked out as in
  // the loop above, or the marker would float off its bar.
  if (active && current) {
    const float cx = g.pl + (static_cast<float>(*current) + 0.5f) * bw;
    const ScopeBucket& b = *m.buckets[*current];
    const float share = static_cast<float>(std::log1p(static_cast<double>(b.length)) / scale);
    const float top = g.pb - std::clamp(share, 0.16f, 0.88f) * g.ph;
    d::circle(p, {cx, top}, 2.5f, tag_color(b.protocol, th.dark));
    d::circle(p, {cx, top}, 4.5f, zintu::kTransparent, 1.0f, zintu::color_scale(live, 0.75f));
  }
}

void paint_playhead(const zintu::Painter& p, const ScopeGeometry& g, const zintu::Theme& th, ScopeState state,
                    float head_x, const std::string& tag) {
  const zintu::Color c = state == ScopeState::Complete ? th.success : live_color(th.dark);
  const float x = std::clamp(head_x, g.pl + 2.0f, g.pr - 2.0f);
  d::line(p, {x, g.pt}, {x, g.pb}, 1.5f, c);
  zintu::painter_add_shape(p, zintu::PathShape{{{x - 4.0f, g.pt}, {x + 4.0f, g.pt}, {x, g.pt + 5.0f}}, true, c, {}});
  zintu::painter_add_shape(p,
                           zintu::PathShape{{{x - 3.5f, g.pb}, {x + 3.5f, g.pb}, {x, g.pb - 4.5f}}, true, c, {}});
  const zintu::Color white = zintu::rgb_hex(0xFFFFFF);
  const float tw = d::text_layout(*p.ctx, tag, d::mono(9.5f), white)->width + 12.0f;
  float left = x + 8.0f;
  // The tag flips to the left of the line when it would leave the plot. With the right edge at
  // 1000, a 120 px tag and x at 900 it would end at 1028, so it starts at 772 instead. It is also
  // kept from crossing the left edge.
  if (left + tw > g.pr) left = std::max(x - 8.0f - tw, g.pl + 2.0f);
  const zintu::Rect box{{left, g.pt + 3.0f}, {left + tw, g.pt + 20.0f}};
  paint_rect(p, box, 4, th.dark ? d::rgba(10, 18, 30, 238) : d::rgba(15, 23, 42, 228));
  paint_rect(p, box, 4, {}, {1.0f, c});
  d::paint_text_at(p, {left + 6.0f, box.center().y}, d::Anchor::LeftCenter, tag, d::mono(9.5f), white);
}

// Lays the strip out from both ends: the cells take a share of the width up to a fixed limit and
// the lane gets what is left. The rate curve goes beneath the lane and the cells are painted last.
void paint_readout(const zintu::Painter& p, const ScopeGeometry& g, const zintu::Theme& th, ScopeState state,
                   zintu::Color state_color, const ReplayProgress& progress, const ScopeTexts& texts,
                   const ReplayOptions& options, float v, double now) {
  const zintu::Rect& r = g.r;
  const zintu::Color live = live_color(th.dark);
  const zintu::Rect left{{g.pl, g.hc - 19.0f}, {g.pl + std::min(0.24f * g.pw, 142.0f), g.hc + 19.0f}};
  const zintu::Rect right{{g.pr - std::min(0.28f * g.pw, 170.0f), g.hc - 19.0f}, {g.pr, g.hc + 19.0f}};
  const float x0 = left.max.x + 10.0f;
  // The lane is at least 40 px wide, so lw stays positive even where the cells nearly meet.
  const float x1 = std::max(right.min.x - 10.0f, x0 + 40.0f);
  const float lw = x1 - x0;
  const std::vector<float>& samples = progress.rate_history;
  // One sample makes no curve, and spreading it over samples.size() - 1 would divide by zero.
  if (samples.size() >= 2) {
    // Starting at 1 avoids a division by zero when all samples are 0. Non-finite samples are left
    // out here and drawn as 0 below.
    float peak = 1.0f;
    for (float s : samples) {
      if (std::isfinite(s)) peak = std::max(peak, s);
    }
    const float base = r.max.y - 39.0f;
    const float height = 0.78f * (base - (r.min.y + 134.0f));
    std::vector<zintu::Vec2> pts;
    pts.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const float s = std::isfinite(samples[i]) ? samples[i] : 0.0f;
      const float x = x0 + static_cast<float>(i) / static_cast<float>(samples.size() - 1) * lw;
      // The curve is scaled to the highest sample in the history, so it shows the shape of the
      // rate and not its absolute size. The minimum of 0.05 lifts it clear of its base.
      pts.push_back({x, base - std::clamp(s / peak, 0.05f, 1.0f) * height});
    }
    const zintu::Color k = state_color;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      quad(p, pts[i - 1], pts[i], {pts[i].x, base}, {pts[i - 1].x, base}, zintu::color_scale(k, th.dark ? 0.14f : 0.09f));
    }
    polyline(p, std::move(pts), 1.4f, zintu::color_scale(k, 0.82f));
  }
  d::line(p, {x0, g.hc - 6.0f}, {x1, g.hc - 6.0f}, 1.0f, zintu::color_scale(th.border, 0.45f));
  d::line(p, {x0, g.hc + 6.0f}, {x1, g.hc + 6.0f}, 1.0f, zintu::color_scale(th.border, 0.45f));
  d::line(p, {x0, g.hc}, {x1, g.hc}, 2.0f, zintu::color_scale(th.border, 0.85f));
  // v is the playhead's own value, so this line fills in step with the head and starts again with
  // each loop.
  if (v > 0) d::line(p, {x0, g.hc}, {x0 + v * lw, g.hc}, 2.0f, state_color);
  if (state != ScopeState::TxActive) {
    const zintu::Color chev = state == ScopeState::Complete ? zintu::color_scale(th.success, 0.75f)
                                                            : zintu::color_scale(th.text_muted, 0.45f);
    for (float f : {0.2f, 0.35f, 0.5f, 0.65f, 0.8f}) {
      const float x = x0 + lw * f;
      d::line(p, {x - 3.5f, g.hc - 3.0f}, {x + 1.5f, g.hc}, 1.3f, chev);
      d::line(p, {x - 3.5f, g.hc + 3.0f}, {x + 1.5f, g.hc}, 1.3f, chev);
    }
  } else {
    // Blocks enter and leave at the lane's ends with their trails; the clip cuts them there
    // instead of letting them run into the cells.
    const zintu::Painter lane = d::clipped(p, {{x0, g.hc - 8.0f}, {x1, g.hc + 8.0f}});
    // NaN would pass through std::clamp, so it is taken as normal speed first.
    const double speed = std::isnan(options.speed) ? 1.0 : std::clamp(options.speed, 0.1, 100.0);
    // Passes through the lane per second, growing with the logarithm of the speed: 0.6 at 1×, 0.98
    // at 10× and 1.36 at 100×. At 0.1× the result of 0.22 is raised to 0.38 so the blocks still
    // visibly move. Unpaced replays get a fixed 2.4.
    const double a =
        options.unpaced ? 2.4 : std::clamp(0.6 + 0.38 * std::max(std::log10(speed), -1.0), 0.38, 1.9);
    const std::array<std::string_view, 6> names{"HTTP", "TCP", "UDP", "TLS", "DNS", "HTTP"};
    for (std::size_t k = 0; k < names.size(); ++k) {
      // The blocks start a sixth of the lane apart and share one speed, so their spacing holds.
      // std::fmod keeps the sign of its input, hence the correction for a negative phase below.
      const double phase = std::fmod(static_cast<double>(k) / 6.0 + now * a, 1.0);
      const float x = x0 + static_cast<float>(phase < 0 ? phase + 1.0 : phase) * lw;
      const zintu::Color c = tag_color(names[k], th.dark);
      paint_rect(lane, {{x - 5.0f, g.hc - 2.5f}, {x + 5.0f, g.hc + 2.5f}}, 1, c);
      for (int j = 1; j <= 3; ++j) {
        // Three smaller blocks trail 7.5, 15 and 22.5 px behind, at strengths 0.47, 0.29 and 0.11.
        const float tx = x - 7.5f * static_cast<float>(j);
        paint_rect(lane, {{tx - 2.5f, g.hc - 1.5f}, {tx + 2.5f, g.hc + 1.5f}}, 1,
                   zintu::color_scale(c, 0.65f - 0.18f * static_cast<float>(j)));
      }
    }
  }
  paint_scope_cell(p, left, th.dark ? th.surface : zintu::rgb_hex(0xFFFFFF), th.accent, "CAPTURE BUFFER",
                   texts.buffer_value, th.text, th.text_muted, true, state == ScopeState::TxActive);
  const zintu::Color target_accent = state == ScopeState::TxActive   ? live
                                     : state == ScopeState::Complete ? th.success
                                                                     : th.border;
  // While armed the accent is the border colour, so the label takes the muted text colour instead.
  const zintu::Color target_label = state == ScopeState::Armed ? th.text_muted : target_accent;
  paint_scope_cell(p, right, th.dark ? th.surface : zintu::rgb_hex(0xFFFFFF), target_accent, texts.target_label,
                   texts.target_value, th.text, target_label, false, state != ScopeState::Armed);
}

// Pairs the label keys with texts.footer by index, so the order of the keys must follow the order
// in which scope_texts fills the footer.
void paint_footer(const zintu::Painter& p, const ScopeGeometry& g, const zintu::Theme& th, ScopeState state,
                  const ScopeTexts& texts, const zintu::Catalog& cat) {
  const zintu::Rect& r = g.r;
  paint_rect(p, {{r.min.x, r.max.y - 31.0f}, r.max}, zintu::CornerRadius{0, 0, 10, 10},
             th.dark ? d::rgba(255, 255, 255, 4) : d::rgba(15, 23, 42, 5));
  d::line(p, {r.min.x, r.max.y - 31.0f}, {r.max.x, r.max.y - 31.0f}, 1.0f, zintu::color_scale(th.border, 0.65f));
  const float q = r.width() / 4.0f;
  for (int i = 1; i <= 3; ++i) {
    const float x = r.min.x + static_cast<float>(i) * q;
    d::line(p, {x, r.max.y - 25.0f}, {x, r.max.y - 6.0f}, 1.0f, zintu::color_scale(th.border, 0.55f));
  }
  const std::array<std::string_view, 4> keys{app_key("replay.hud_tx"), app_key("replay.hud_rate"),
                                              app_key("replay.hud_bytes"), app_key("replay.hud_link")};
  for (std::size_t i = 0; i < 4; ++i) {
    const float x0 = r.min.x + static_cast<float>(i) * q;
    // Each column has its own clip, so a long target or payload text is cut at the column's end
    // and can't run into its neighbour.
    const zintu::Painter col = d::clipped(p, {{x0 + 10.0f, r.max.y - 31.0f}, {x0 + q - 8.0f, r.max.y}});
    const float cy = r.max.y - 15.5f;
    const zintu::Rect label = d::paint_text_at(col, {x0 + 12.0f, cy}, d::Anchor::LeftCenter, cat.tr(keys[i]),
                                               d::mono(9.5f), th.text_muted);
    const zintu::Color value = i == 0 ? (state == ScopeState::TxActive ? live_color(th.dark) : th.text)
                               : i == 3 ? th.accent_strong
                                        : th.text;
    // Placed after the drawn label, whose width varies with the language.
    d::paint_text_at(col, {label.max.x + 8.0f, cy}, d::Anchor::LeftCenter, texts.footer[i], d::mono(10.5f), value);
  }
}

}  // namespace

// Hashed from a fixed string without the ui's id, unlike the playhead's id, so the cached rows
// have the same id wherever the scope is drawn.
zintu::WidgetId scope_rows_memory_id() noexcept { return zintu::hash_id_str("pcap-replay-scope-rows"); }

// Draws one frame: it reserves the space, builds the texts and the state, moves the playhead,
// fetches the row model and paints from the background up. What lasts between frames is the
// smoothed head position and the row model, both kept in the context's memory.
void render_replay_scope(zintu::Ui& ui, const App& app, const EditorForm& form) {
  zintu::KitContext& ctx = *ui.ctx;
  const float w = std::max(zintu::available_size(ui).x, 320.0f);
  const zintu::Response res = zintu::allocate(ui, {w, kScopeHeight}, zintu::Sense::hover());
  // The space is already reserved, so the layout doesn't depend on visibility. An unseen scope
  // does no further work and leaves its stored head and row model as they are.
  if (!res.visible) return;
  const zintu::Theme th = zintu::theme_for_ui(ui);
  const zintu::Catalog cat = app_catalog(app.ctx ? app.ctx->current_language() : zintu::Language{});
  const ReplayProgress& progress = app.replay_progress;
  const std::uint64_t packets = app.capture_info ? app.capture_info->facts.packet_count : 0;
  const std::uint32_t resolution = app.capture_info ? app.capture_info->facts.timestamp_resolution : 1000000;
  const ScopeTexts texts = scope_texts({app.replay_running, progress, app.replay_summary, packets, form.replay});
  const ScopeState state = texts.state;
  const double now = ctx.input_time;

  const zintu::WidgetId head_id = zintu::salted_id(ui.id, "pcap-replay-playhead-smooth");
  const float target = playhead_target(state, progress);
  float v = target;
  if (state == ScopeState::TxActive) {
    v = playhead_smoothed(ctx.memory.read<PlayheadState>(head_id), now, progress, target);
    // Stores the smoothed value, not the target, since the next frame continues from where the
    // head was drawn. The loop number lets that frame notice a new loop.
    ctx.memory.write(head_id, PlayheadState{now, progress.current_loop, v});
  } else {
    // Forgets the head once nothing is transmitted, so the next replay starts at its own target
    // rather than easing from an old position.
    ctx.memory.remove<PlayheadState>(head_id);
  }
  // Declared here because model refers into it until the painting is done.
  ScopeRowsMemory slot;
  const zintu::WidgetId rows_id = scope_rows_memory_id();
  const ScopeRowsModel& model = scope_rows_cached(ctx, rows_id, app, std::max<std::uint32_t>(resolution, 1), slot);

  const ScopeGeometry g = scope_geometry(res.rect);
  const zintu::Painter p = d::clipped(ui.painter, res.rect);
  const zintu::Color live = live_color(th.dark);
  const zintu::Color state_color = state == ScopeState::TxActive   ? live
                                   : state == ScopeState::Complete ? th.success
                                                                   : th.accent;
  paint_rect(p, res.rect, 10, zintu::rgb_hex(th.dark ? 0x090D14 : 0xF2F6FB));
  const zintu::Color frame = state == ScopeState::TxActive   ? zintu::color_mix(th.border, live, 0.55f)
                             : state == ScopeState::Complete ? zintu::color_mix(th.border, th.success, 0.42f)
                                                             : th.border;
  paint_rect(p, res.rect, 10, {}, {1.0f, frame});
  paint_header(p, g, th, state, state_color, texts, cat, now);
  paint_grid(p, g, th);
  paint_axis(p, g, th, model);
  // Uses the smoothed value, so bars, glow and playhead change at the same place.
  const float head_x = g.pl + g.pw * v;
  paint_columns(p, g, th, state, model, head_x);
  if (model.rows > 0 && state != ScopeState::Armed) paint_playhead(p, g, th, state, head_x, texts.playhead_tag);
  paint_readout(p, g, th, state, state_color, progress, texts, form.replay, v, now);
  paint_footer(p, g, th, state, texts, cat);
  // Must stay after the last use of model: the move empties the slot it refers to. Without this
  // write the rows would be read again on the next frame.
  ctx.memory.write(rows_id, std::move(slot));
}

}  // namespace tindral
