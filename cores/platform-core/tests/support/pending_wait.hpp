// Waiting for a pending result in a test as the frame loop does: poll once, then again each time the waker
// fires. Shared by the dialog tests of the platform core and of the product.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "dialog/pending_result.hpp"

namespace platformtest {

// The result once it has come; a waker that does not fire within 10 s fails the current test (the poll that
// follows it may still find the result).
template <class T>
T wait_for_result(platform::PendingResult<T>& pending) {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  for (;;) {
    auto value = pending.poll([&] {
      std::lock_guard lock(m);
      woken = true;
      cv.notify_one();
    });
    if (value) return std::move(*value);
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return woken; }));
    woken = false;
  }
}

}  // namespace platformtest
