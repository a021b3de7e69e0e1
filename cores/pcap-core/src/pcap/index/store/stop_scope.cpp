/*
 * Keeps one stop-flag pointer per thread, treated as a stack: each scope saves the pointer it
 * replaces and restores it, so scopes must end in reverse order.
 */
#include "pcap/index/store/stop_scope.hpp"

namespace pcap {

namespace {

thread_local const std::atomic<bool>* t_stop_flag = nullptr;

}  // namespace

StopScope::StopScope(const std::atomic<bool>* flag) noexcept : previous_(t_stop_flag) { t_stop_flag = flag; }

StopScope::~StopScope() { t_stop_flag = previous_; }

const std::atomic<bool>* current_stop_flag() noexcept { return t_stop_flag; }

bool stop_requested() noexcept {
  const std::atomic<bool>* flag = t_stop_flag;
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

}  // namespace pcap
