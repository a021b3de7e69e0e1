// How far the open of a capture has come, shared by the worker (which writes it while it imports the capture,
// takes the baselines and builds the first snapshot) and the UI (which copies it each frame to draw it beside
// the busy text).
//
// Sections: Record · Shared · Reporter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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
  bool running() const noexcept { return stage != OpenStage::Idle; }
  friend bool operator==(const OpenProgress&, const OpenProgress&) = default;
};

// The part of the import in the whole open's share; the baseline steps share the rest evenly.
inline constexpr double kOpenImportShare = 0.6;

// The share of the open done, 0 to 1: the import's bytes of the file's size, then the steps done. Never goes
// back within one open; 0 when idle.
double open_progress_share(const OpenProgress& progress) noexcept;

// [SECTION] Shared

using SharedOpenProgress = SharedRecord<OpenProgress>;

// [SECTION] Reporter

// The worker's writer of one open's progress: it starts the import stage when made, and puts the record back to
// idle when dropped. Every change that moves the share by a whole percent (and every change of stage) asks for
// a repaint. Safe to call from several threads (the baseline computations each report their own end). With no
// shared record it does nothing.
class OpenProgressReporter {
 public:
  OpenProgressReporter(std::shared_ptr<SharedOpenProgress> shared, std::function<void()> repaint);
  ~OpenProgressReporter();
  OpenProgressReporter(const OpenProgressReporter&) = delete;
  OpenProgressReporter& operator=(const OpenProgressReporter&) = delete;

  void import_reached(std::uint64_t offset, std::uint64_t file_size);
  void baselines_started(std::uint32_t steps);
  void step_done();

 private:
  template <class Change>
  void update(Change change);

  std::shared_ptr<SharedOpenProgress> shared_;
  std::function<void()> repaint_;
  int shown_percent_ = -1;  // under the shared lock
};

}  // namespace tindral
