// A record that the worker writes and the UI copies every frame (the replay's progress, the open's progress).
// The lock is held only for short writes and copies; no callback runs under it.
#pragma once

#include <mutex>

namespace tindral {

template <class Record>
struct SharedRecord {
  mutable std::mutex mutex;
  Record progress;
  Record copy() const {
    std::lock_guard lock(mutex);
    return progress;
  }
};

}  // namespace tindral
