// How far the open of a capture has come, shared by the worker (which writes it while it imports the capture,
// takes the baselines and builds the first snapshot) and the UI (which copies it each frame to draw it beside
// the busy text).
//
// The open is four phases one after the other, each with the share of the open's time it took when measured:
// the import's walk of the file, which reports its bytes; then the rest of the import (the index's own indexes
// and the commit), the baseline results and the first snapshot, which report only their ends. So that the bar
// never stands still through a phase that reports nothing, the reporter moves it on by time in such a phase, at
// the speed the walk showed, and towards the phase's end without reaching it; each end then sets its share.
//
// Sections: Record · Shares · Shared · Reporter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "backend/shared_record.hpp"

namespace tindral {

// [SECTION] Record

enum class OpenStage : std::uint8_t { Idle, Importing, Baselines };

struct OpenProgress {
  OpenStage stage = OpenStage::Idle;
  std::uint64_t bytes_done = 0;   // the import's offset in the capture file
  std::uint64_t file_bytes = 0;   // the capture file's size; 0 while unknown
  std::uint32_t steps_done = 0;   // baseline steps finished (the first snapshot is the last step)
  std::uint32_t steps_total = 0;
  double share = 0;               // the part of the open the bar shows, 0 to 1; never goes back within an open
  bool running() const noexcept { return stage != OpenStage::Idle; }
  friend bool operator==(const OpenProgress&, const OpenProgress&) = default;
};

// The share of the open done, 0 to 1: the record's share, 0 when idle.
double open_progress_share(const OpenProgress& progress) noexcept;

// [SECTION] Shares

// Where each phase ends, as a part of the open's time. Measured with BM_open_session_100k and BM_open_session_1M
// on two cores: the walk ended at 0.27 to 0.41 of the open at 100,000 packets and at 0.24 to 0.30 at 1,000,000,
// the import at 0.69 to 0.77 and 0.73 to 0.75, the baseline results at 0.99 and 1.00 (the snapshot took about
// 0.01 and 0.001). The walk's share is a little under the walks' mean: the bar then crosses the rest of the import
// a little slower than the time does, and ends it with a small jump rather than standing still before it.
inline constexpr double kOpenWalkShare = 0.28;
inline constexpr double kOpenImportShare = 0.74;
inline constexpr double kOpenResultsShare = 0.99;

// The share a phase that reports nothing shows `seconds` after its last real move from `from`, heading for `to`
// at `rate` (share per second): straight on for two thirds of the way, then ever slower, so that it never
// reaches `to` before the phase's end sets it and keeps moving when the phase takes longer than the rate says.
// `from` when the rate is not positive. Pure.
double creeping_share(double from, double to, double rate, double seconds) noexcept;

// [SECTION] Shared

using SharedOpenProgress = SharedRecord<OpenProgress>;

// [SECTION] Reporter

// How often the reporter's own thread moves the bar through a phase that reports nothing.
inline constexpr std::chrono::milliseconds kOpenProgressTick{50};

// The worker's writer of one open's progress: it starts the import stage when made, and puts the record back to
// idle when dropped. Every change that moves the share by a whole percent (and every change of stage) asks for
// a repaint. Safe to call from several threads (the baseline computations each report their own end). With no
// shared record it does nothing. With a tick interval above 0 a thread of its own calls tick() that often until
// the reporter is dropped; the clock is the reporter's time (steady_clock by default, a test's own otherwise).
class OpenProgressReporter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  OpenProgressReporter(std::shared_ptr<SharedOpenProgress> shared, std::function<void()> repaint,
                       std::chrono::milliseconds tick_every = kOpenProgressTick, Clock clock = {});
  ~OpenProgressReporter();
  OpenProgressReporter(const OpenProgressReporter&) = delete;
  OpenProgressReporter& operator=(const OpenProgressReporter&) = delete;

  // The walk's offset in a file of `file_size` bytes (an earlier offset keeps the share).
  void import_reached(std::uint64_t offset, std::uint64_t file_size);
  // The import has ended; `steps` more come, the first snapshot the last of them.
  void baselines_started(std::uint32_t steps);
  void step_done();
  // Moves the bar on by time in a phase that reports nothing.
  void tick();

 private:
  template <class Change>
  void update(Change change);

  std::shared_ptr<SharedOpenProgress> shared_;
  std::function<void()> repaint_;
  Clock clock_;
  // Under the shared lock:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point moved_at_;  // the last real move, where the creeping starts
  double moved_to_ = 0;                             // the share that move set
  double rate_ = 0;                                 // share per second, as the walk showed it
  int shown_percent_ = -1;

  std::mutex tick_mutex_;
  std::condition_variable_any tick_wake_;
  std::jthread ticker_;  // last: stopped and joined first
};

}  // namespace tindral
