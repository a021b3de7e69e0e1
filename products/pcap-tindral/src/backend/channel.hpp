// A bounded multi-producer channel between the UI thread and the worker.
//
// The UI never blocks: it sends with try_send (which tells a full queue from a vanished receiver) and drains
// with try_recv. The worker blocks in recv and send. When every sender is gone, recv still hands out what is
// queued before it reports the end; when the receiver is gone, every send fails at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tindral {

enum class SendStatus { Sent, Full, Disconnected };

namespace detail {
template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  std::size_t capacity;
  std::size_t senders = 1;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;

// Creates a channel that holds at most `capacity` values (at least 1).
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity);

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& o) : state_(o.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender& operator=(const Sender& o) {
    if (this != &o) {
      Sender copy(o);
      swap(copy);
    }
    return *this;
  }
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender&& o) noexcept {
    if (this != &o) {
      release();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  ~Sender() { release(); }

  // Blocks while the channel is full. Returns false (and drops the value) when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->writable.wait(lock, [&] { return !state_->receiver_alive || state_->queue.size() < state_->capacity; });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->readable.notify_one();
    return true;
  }

  // Never blocks. On Full or Disconnected the value is handed back through `value` untouched.
  SendStatus try_send(T& value) {
    if (!state_) return SendStatus::Disconnected;
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) return SendStatus::Disconnected;
    if (state_->queue.size() >= state_->capacity) return SendStatus::Full;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->readable.notify_one();
    return SendStatus::Sent;
  }

  // Drops this sender now (the receiver sees the end once every sender is gone).
  void close() { release(); }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  void swap(Sender& o) noexcept { std::swap(state_, o.state_); }
  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->readable.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& o) noexcept : state_(std::move(o.state_)) {}
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      release();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  ~Receiver() { release(); }

  // Blocks until a value arrives. Returns nullopt once the queue is empty and every sender is gone.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop(lock);
  }

  // Never blocks: a queued value, or nullopt when none is queued (disconnected() tells the end apart).
  std::optional<T> try_recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    return pop(lock);
  }

  // True when every sender is gone and nothing is queued.
  bool disconnected() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->queue.empty();
  }

  void close() { release(); }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->writable.notify_one();
    return value;
  }
  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->queue.clear();
    }
    state_->writable.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity == 0 ? 1 : capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace tindral
