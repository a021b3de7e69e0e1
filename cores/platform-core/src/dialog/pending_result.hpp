// A pending result: the value of work that runs elsewhere (a file dialog on its helper thread), polled by the
// UI thread once per frame. The poll hands over a waker, which the producer calls when the value arrives so
// the UI schedules the frame that picks it up. The value is given exactly once; dropping the pending result
// abandons it (the producer's later completion goes nowhere).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

using Waker = std::function<void()>;

template <class T>
class PendingResult;

// The producer's side: completes the result once, from any thread.
template <class T>
class PendingCompleter {
 public:
  // Stores the value and calls the last waker (outside the lock). A second completion is ignored.
  void complete(T value) const {
    Waker waker;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->value || state_->completed) return;
      state_->value = std::move(value);
      state_->completed = true;
      waker = state_->waker;
    }
    if (waker) waker();
  }
  // True once the consumer dropped its pending result: the work may give up.
  bool abandoned() const { return state_.use_count() == 1; }

 private:
  friend class PendingResult<T>;
  struct State {
    std::mutex mutex;
    std::optional<T> value;
    bool completed = false;
    Waker waker;
  };
  explicit PendingCompleter(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

// The consumer's side. Move-only.
template <class T>
class PendingResult {
 public:
  using Poll = std::function<std::optional<T>(const Waker&)>;

  // A result and the completer that fills it.
  static std::pair<PendingResult, PendingCompleter<T>> make() {
    auto state = std::make_shared<typename PendingCompleter<T>::State>();
    PendingResult result([state](const Waker& waker) -> std::optional<T> {
      std::lock_guard lock(state->mutex);
      if (!state->value) {
        state->waker = waker;
        return std::nullopt;
      }
      std::optional<T> out = std::move(state->value);
      state->value.reset();
      return out;
    });
    return {std::move(result), PendingCompleter<T>(std::move(state))};
  }

  // A result that is ready at once.
  static PendingResult ready(T value) {
    auto [result, completer] = make();
    completer.complete(std::move(value));
    return std::move(result);
  }

  PendingResult(PendingResult&&) noexcept = default;
  PendingResult& operator=(PendingResult&&) noexcept = default;
  PendingResult(const PendingResult&) = delete;
  PendingResult& operator=(const PendingResult&) = delete;

  // Nothing while the work runs (the waker is kept and called on completion); then the value, once.
  // Polling again after the value was given is a programming error and stops the program.
  std::optional<T> poll(const Waker& waker) {
    if (delivered_) {
      std::fputs("PendingResult polled after it delivered its value\n", stderr);
      std::abort();
    }
    std::optional<T> value = poll_(waker);
    if (value) delivered_ = true;
    return value;
  }

  bool delivered() const noexcept { return delivered_; }

  // A pending result of another type whose value is f of this one's.
  template <class F>
  auto map(F f) && -> PendingResult<decltype(f(std::declval<T>()))> {
    using U = decltype(f(std::declval<T>()));
    return PendingResult<U>([inner = std::move(poll_), f = std::move(f)](const Waker& waker) -> std::optional<U> {
      std::optional<T> value = inner(waker);
      if (!value) return std::nullopt;
      return f(std::move(*value));
    });
  }

  explicit PendingResult(Poll poll) : poll_(std::move(poll)) {}

 private:
  Poll poll_;
  bool delivered_ = false;
};

}  // namespace platform
