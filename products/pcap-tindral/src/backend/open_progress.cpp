#include "backend/open_progress.hpp"

#include <algorithm>
#include <cmath>

namespace tindral {

// [SECTION] Record

double open_progress_share(const OpenProgress& progress) noexcept {
  switch (progress.stage) {
    case OpenStage::Idle:
      return 0.0;
    case OpenStage::Importing: {
      if (progress.file_bytes == 0) return 0.0;
      const double read = std::min(1.0, static_cast<double>(progress.bytes_done) /
                                            static_cast<double>(progress.file_bytes));
      return read * kOpenImportShare;
    }
    case OpenStage::Baselines: {
      if (progress.steps_total == 0) return kOpenImportShare;
      const double done = std::min(1.0, static_cast<double>(progress.steps_done) /
                                            static_cast<double>(progress.steps_total));
      return kOpenImportShare + done * (1.0 - kOpenImportShare);
    }
  }
  return 0.0;
}

// [SECTION] Reporter

OpenProgressReporter::OpenProgressReporter(std::shared_ptr<SharedOpenProgress> shared,
                                           std::function<void()> repaint)
    : shared_(std::move(shared)), repaint_(std::move(repaint)) {
  update([](OpenProgress& p) { p = OpenProgress{.stage = OpenStage::Importing}; });
}

OpenProgressReporter::~OpenProgressReporter() {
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

template <class Change>
void OpenProgressReporter::update(Change change) {
  if (!shared_) return;
  bool moved = false;
  {
    std::lock_guard lock(shared_->mutex);
    const OpenStage before = shared_->progress.stage;
    change(shared_->progress);
    const int percent = static_cast<int>(std::floor(open_progress_share(shared_->progress) * 100.0));
    moved = percent != shown_percent_ || before != shared_->progress.stage;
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
