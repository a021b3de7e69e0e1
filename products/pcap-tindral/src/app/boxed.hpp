// Owning holders for a member whose type its owner's header only declares: the value lives on the heap, so that
// the header names the type without including its own header. Every operation that makes, replaces or ends the
// value is a template member, compiled only where it is used, so the owner defines its constructors, moves and
// destructor out of line, where the type is complete.
//
//   Boxed<T>        always holds a value (a moved-from one holds none), reached with * and ->
//   OptionalBox<T>  holds a value or none, with the has_value, emplace and reset of std::optional
#pragma once

#include <memory>
#include <utility>

namespace tindral {

template <class T>
class Boxed {
 public:
  Boxed() : value_(std::make_unique<T>()) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  T& operator*() const noexcept { return *value_; }
  T* operator->() const noexcept { return value_.get(); }

 private:
  std::unique_ptr<T> value_;
};

template <class T>
class OptionalBox {
 public:
  OptionalBox() = default;
  OptionalBox(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(OptionalBox&&) noexcept = default;
  ~OptionalBox() = default;

  bool has_value() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  T& operator*() const noexcept { return *value_; }
  T* operator->() const noexcept { return value_.get(); }

  template <class... Args>
  T& emplace(Args&&... args) {
    value_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *value_;
  }
  void reset() noexcept { value_.reset(); }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace tindral
