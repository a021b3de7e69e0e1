// Waiting in tests of real windows and outside programs: the one deadline every such wait uses, and a poll.
#pragma once

#include <chrono>
#include <thread>

namespace platformtest {

// The one deadline of every wait of a window test (a window mapped, a frame drawn, a click seen, the window
// manager ready), in seconds: TINDRAL_TEST_WAIT_SECONDS when it holds a positive number, else 60. Generous,
// because a busy two-core machine can take many seconds for a step; a wait ends as soon as its condition
// holds, so the deadline costs time only when the test is failing anyway. Waits that show that something does
// NOT happen keep their own short times.
double wait_seconds();

// Polls `done` every 20 ms until it returns true or `seconds` have passed (by default wait_seconds()); returns
// its last answer.
template <class F>
bool wait_until(F&& done, double seconds = wait_seconds());

}  // namespace platformtest

template <class F>
bool platformtest::wait_until(F&& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
