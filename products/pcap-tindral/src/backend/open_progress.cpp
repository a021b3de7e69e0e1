#include "backend/open_progress.hpp"

#include <algorithm>
#include <cmath>

namespace tindral {

namespace {

using Time = std::chrono::steady_clock::time_point;

double seconds_between(Time from, Time to) { return std::chrono::duration<double>(to - from).count(); }

// What the real reports alone show, and where the current phase ends.
struct Span {
  double reached = 0;
  double end = 0;
};

Span reported_span(const OpenProgress& p) {
  switch (p.stage) {
    case OpenStage::Idle:
      return {0.0, 0.0};
    case OpenStage::Importing: {
      const double walked = p.file_bytes == 0 ? 0.0
                                              : std::min(1.0, static_cast<double>(p.bytes_done) /
                                                                  static_cast<double>(p.file_bytes));
      return {walked * kOpenWalkShare, kOpenImportShare};
    }
    case OpenStage::Baselines: {
      // The results end one step before the last, the first snapshot.
      if (p.steps_total == 0 || p.steps_done >= p.steps_total) return {1.0, 1.0};
      if (p.steps_done + 1 >= p.steps_total) return {kOpenResultsShare, 1.0};
      return {kOpenImportShare, kOpenResultsShare};
    }
  }
  return {0.0, 0.0};
}

}  // namespace

// [SECTION] Record

double open_progress_share(const OpenProgress& progress) noexcept {
  if (!progress.running() || !std::isfinite(progress.share)) return 0.0;
  return std::clamp(progress.share, 0.0, 1.0);
}

// [SECTION] Shares

double creeping_share(double from, double to, double rate, double seconds) noexcept {
  if (!(rate > 0.0) || !(seconds > 0.0) || !(to > from)) return from;
  const double gap = to - from;
  const double straight = gap * 2.0 / 3.0;
  const double travelled = rate * seconds;
  if (travelled <= straight) return from + travelled;
  // The last third: the same speed at first, falling off exponentially.
  const double rest = gap - straight;
  return from + straight + rest * (1.0 - std::exp(-(travelled - straight) / rest));
}

// [SECTION] Reporter

OpenProgressReporter::OpenProgressReporter(std::shared_ptr<SharedOpenProgress> shared,
                                           std::function<void()> repaint, std::chrono::milliseconds tick_every,
                                           Clock clock)
    : shared_(std::move(shared)),
      repaint_(std::move(repaint)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {
  start_ = moved_at_ = clock_();
  update([](OpenProgress& p) { p = OpenProgress{.stage = OpenStage::Importing}; });
  if (!shared_ || tick_every.count() <= 0) return;
  ticker_ = std::jthread([this, tick_every](std::stop_token stop) {
    std::unique_lock lock(tick_mutex_);
    for (;;) {
      // Only the stop wakes it early.
      tick_wake_.wait_for(lock, stop, tick_every, [] { return false; });
      if (stop.stop_requested()) return;
      lock.unlock();
      tick();
      lock.lock();
    }
  });
}

OpenProgressReporter::~OpenProgressReporter() {
  if (ticker_.joinable()) {
    ticker_.request_stop();
    ticker_.join();
  }
  update([](OpenProgress& p) { p = OpenProgress{}; });
}

void OpenProgressReporter::import_reached(std::uint64_t offset, std::uint64_t file_size) {
  update([&](OpenProgress& p) {
    if (p.stage != OpenStage::Importing) return;
    p.bytes_done = std::max(p.bytes_done, offset);
    p.file_bytes = file_size;
  });
}

void OpenProgressReporter::baselines_started(std::uint32_t steps) {
  update([&](OpenProgress& p) {
    p.stage = OpenStage::Baselines;
    p.steps_done = 0;
    p.steps_total = steps;
  });
}

void OpenProgressReporter::step_done() {
  update([](OpenProgress& p) {
    if (p.stage == OpenStage::Baselines && p.steps_done < p.steps_total) ++p.steps_done;
  });
}

void OpenProgressReporter::tick() {
  update([](OpenProgress&) {});
}

template <class Change>
void OpenProgressReporter::update(Change change) {
  if (!shared_) return;
  bool moved = false;
  {
    std::lock_guard lock(shared_->mutex);
    OpenProgress& p = shared_->progress;
    const OpenStage before = p.stage;
    change(p);
    const Time now = clock_();
    const Span span = reported_span(p);
    if (span.reached > moved_to_ || p.stage != before) {
      // A real move: the creeping starts again from here. The walk's moves set its speed.
      moved_at_ = now;
      moved_to_ = std::max(span.reached, p.share);
      if (p.stage == OpenStage::Importing && span.reached > 0.0) {
        const double elapsed = seconds_between(start_, now);
        if (elapsed > 0.0) rate_ = span.reached / elapsed;
      }
    }
    if (p.running()) {
      const double creeping = creeping_share(moved_to_, span.end, rate_, seconds_between(moved_at_, now));
      p.share = std::clamp(std::max({p.share, span.reached, creeping}), 0.0, 1.0);
    } else {
      moved_to_ = 0.0;
    }
    const int percent = static_cast<int>(std::floor(open_progress_share(p) * 100.0));
    moved = percent != shown_percent_ || before != p.stage;
    shown_percent_ = percent;
  }
  if (moved && repaint_) {
    try {
      repaint_();
    } catch (...) {
      // A repaint that fails only delays the next picture.
    }
  }
}

}  // namespace tindral
