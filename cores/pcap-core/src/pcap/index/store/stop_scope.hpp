// Stopping long index work from outside: a program that is closing raises one flag, and every import, scan and
// query its thread runs ends at its next batch, rolls back what it had not committed and fails.
//
// The flag is made current for a thread by a StopScope. While it is current, every index connection the thread
// opens looks at it every few thousand SQLite steps (a statement then ends as interrupted), and the import looks
// at it between its batches of rows. Threads that a scoped thread starts for its own computations take the flag
// over with a StopScope of their own (current_stop_flag()). Without a scope nothing is ever stopped.
#pragma once

#include <atomic>
#include <string_view>

namespace pcap {

// The failure text of work that ended because the flag was raised.
inline constexpr std::string_view kStoppedText = "stopped: the program is closing";

// Makes `flag` the calling thread's stop flag until the scope ends (the previous one then comes back). The flag
// must outlive every index connection opened inside the scope. A null flag makes no flag current.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>* flag) noexcept;
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// The calling thread's stop flag; null outside every scope.
const std::atomic<bool>* current_stop_flag() noexcept;

// True when the calling thread's stop flag is raised.
bool stop_requested() noexcept;

}  // namespace pcap
