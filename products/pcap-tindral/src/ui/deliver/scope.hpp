// The replay transmit scope at the top of the Deliver page: one painted 218 px panel that shows what a replay
// will send, is sending or has sent (a header with the state, a plot of the loaded rows with a playhead, a
// readout row with two cells, the rate sparkline and a stream lane, and a footer of figures).
//
// Its model is pure and kept apart from the painting: the state, the progress fraction and percent, the
// playhead's target and smoothing, the plot's buckets and every text. The painting reads the model. The scope
// keeps two per-widget records: the smoothed playhead (PlayheadState, only while transmitting) and the plot's
// derived data (peak, span and buckets), rebuilt only when the loaded rows change. Pushes no action.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/frame.hpp"
#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {
struct Painter;
struct Ui;
}  // namespace zintu

namespace tindral {

class LoadedRows;
struct PacketRowView;

enum class ScopeState : std::uint8_t { Armed, TxActive, Complete };

// The smoothed playhead between frames: the input time of the frame that stored it, the loop it was in, and
// the position (0..1).
struct PlayheadState {
  double time = 0;
  std::uint32_t loop = 0;
  float position = 0;
  friend bool operator==(const PlayheadState&, const PlayheadState&) = default;
};

// The loaded row that stands for one plot column.
struct ScopeBucket {
  std::uint32_t length = 0;
  std::string protocol;
  friend bool operator==(const ScopeBucket&, const ScopeBucket&) = default;
};

// What the plot derives from the loaded rows.
struct ScopeRowsModel {
  std::size_t rows = 0;
  std::uint32_t peak = 0;  // the largest row length
  double span = 0;         // seconds from the first row to the last, at least 0
  std::vector<std::optional<ScopeBucket>> buckets;  // min(rows, 96), some possibly empty
  friend bool operator==(const ScopeRowsModel&, const ScopeRowsModel&) = default;
};

inline constexpr std::size_t kScopeBuckets = 96;
inline constexpr float kScopeHeight = 218.0f;

// [SECTION] Model (pure)

ScopeState scope_state(bool replay_running, const ReplayProgress& progress,
                       const std::optional<ReplaySummary>& summary) noexcept;
// The progress through all loops, 0..1: by time when a loop lasts more than 5 ms, else by packet positions
// (products saturate).
double scope_fraction(const ReplayProgress& progress) noexcept;
std::uint32_t scope_percent(double fraction) noexcept;
// Where the playhead heads in this state, 0..1.
float playhead_target(ScopeState state, const ReplayProgress& progress) noexcept;
// One smoothing step while transmitting: from the stored record of the same loop (advanced by the time since,
// at most 0.1 s), 28 % of the way to the target; the target itself without a record or after a loop change.
float playhead_smoothed(const std::optional<PlayheadState>& stored, double now, const ReplayProgress& progress,
                        float target) noexcept;
// A row's time in seconds: its seconds plus its fraction over the resolution (at least 1).
double scope_row_time(const PacketRowView& row, std::uint32_t resolution) noexcept;
// The peak, span and buckets of the loaded rows, in one pass over them, read through the store's row views.
ScopeRowsModel scope_rows_model(const LoadedRows& rows, std::uint32_t resolution);

// The texts, each as the scope paints it.
std::string scope_rate_text(double rate);
std::string scope_peak_label(std::uint32_t peak);
std::array<std::string, 5> scope_axis_labels(double span);

// Everything the scope shows that is not the plot, read from App and the draft.
struct ScopeInputs {
  bool replay_running = false;
  const ReplayProgress& progress;
  const std::optional<ReplaySummary>& summary;
  std::uint64_t capture_packets = 0;
  const ReplayOptions& options;
};

struct ScopeTexts {
  ScopeState state = ScopeState::Armed;
  std::string status;          // the header's right-hand text
  std::string playhead_tag;    // empty when Armed
  std::string buffer_value;    // the left readout cell
  std::string target_label;    // "UDP TARGET" or "TCP TARGET"
  std::string target_value;    // the trimmed target
  std::array<std::string, 4> footer;
};
ScopeTexts scope_texts(const ScopeInputs& in);

// What the scope keeps of the rows in per-widget memory under scope_rows_memory_id(), with the capture view
// (generation) and the rows' revision it was made for; rebuilt only when either changes.
struct ScopeRowsMemory {
  std::uint64_t generation = 0;
  std::uint64_t revision = 0;
  std::uint32_t resolution = 0;
  ScopeRowsModel model;
  friend bool operator==(const ScopeRowsMemory&, const ScopeRowsMemory&) = default;
};
zintu::WidgetId scope_rows_memory_id() noexcept;

// [SECTION] Painting

// One readout cell: fill, accent outline, side bar with its dot, the lit dot, the label and the value.
void paint_scope_cell(const zintu::Painter& painter, const zintu::Rect& rect, zintu::Color fill, zintu::Color accent,
                      std::string_view label, std::string_view value, zintu::Color value_color,
                      zintu::Color label_color, bool bar_on_right, bool lit);

// Draws the scope at the region's cursor: the whole available width (at least 320) by 218.
void render_replay_scope(zintu::Ui& ui, const App& app, const EditorForm& form);

}  // namespace tindral
