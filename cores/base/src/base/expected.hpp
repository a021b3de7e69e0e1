// Result plumbing that compiles on every toolchain of the build.
//
// g++ 12 ships std::expected; clang 14 (the fuzz build) does not, although it uses the same libstdc++.
// Where the standard one is missing, a small stand-in with the same names and the subset of the interface
// that our code uses takes its place. Code writes tindral::expected / tindral::unexpected (or the Result
// alias of result.hpp) and never std::expected directly, and uses only: construction from a value or an
// unexpected, has_value(), operator bool, value(), error(), operator* and operator->, value_or().
#pragma once

#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
namespace tindral {
using std::expected;
using std::unexpected;
}  // namespace tindral
#else
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace tindral {

template <class E>
class unexpected {
 public:
  constexpr explicit unexpected(E e) : error_(std::move(e)) {}
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }

 private:
  E error_;
};

template <class E>
unexpected(E) -> unexpected<E>;

template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  constexpr expected() requires std::is_default_constructible_v<T> : has_(true) { new (&value_) T(); }
  template <class U = T>
    requires(!std::is_same_v<std::remove_cvref_t<U>, expected> &&
             !std::is_same_v<std::remove_cvref_t<U>, unexpected<E>> && std::is_constructible_v<T, U &&>)
  constexpr expected(U&& v) : has_(true) {
    new (&value_) T(std::forward<U>(v));
  }
  template <class G>
  constexpr expected(const unexpected<G>& u) : has_(false) {
    new (&error_) E(u.error());
  }
  template <class G>
  constexpr expected(unexpected<G>&& u) : has_(false) {
    new (&error_) E(std::move(u).error());
  }
  expected(const expected& o) : has_(o.has_) {
    if (has_) new (&value_) T(o.value_); else new (&error_) E(o.error_);
  }
  expected(expected&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : has_(o.has_) {
    if (has_) new (&value_) T(std::move(o.value_)); else new (&error_) E(std::move(o.error_));
  }
  expected& operator=(const expected& o) {
    if (this != &o) { destroy(); has_ = o.has_; if (has_) new (&value_) T(o.value_); else new (&error_) E(o.error_); }
    return *this;
  }
  expected& operator=(expected&& o) noexcept {
    if (this != &o) {
      destroy(); has_ = o.has_;
      if (has_) new (&value_) T(std::move(o.value_)); else new (&error_) E(std::move(o.error_));
    }
    return *this;
  }
  ~expected() { destroy(); }

  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  constexpr T& value() & { check(); return value_; }
  constexpr const T& value() const& { check(); return value_; }
  constexpr T&& value() && { check(); return std::move(value_); }
  constexpr T& operator*() & { return value_; }
  constexpr const T& operator*() const& { return value_; }
  constexpr T&& operator*() && { return std::move(value_); }
  constexpr T* operator->() { return &value_; }
  constexpr const T* operator->() const { return &value_; }
  constexpr E& error() & { return error_; }
  constexpr const E& error() const& { return error_; }
  constexpr E&& error() && { return std::move(error_); }
  template <class U>
  constexpr T value_or(U&& fallback) const& { return has_ ? value_ : static_cast<T>(std::forward<U>(fallback)); }

 private:
  void check() const { if (!has_) std::abort(); }
  void destroy() { if (has_) value_.~T(); else error_.~E(); }
  bool has_;
  union { T value_; E error_; };
};

template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;
  constexpr expected() : has_(true), error_() {}
  template <class G>
  constexpr expected(const unexpected<G>& u) : has_(false), error_(u.error()) {}
  template <class G>
  constexpr expected(unexpected<G>&& u) : has_(false), error_(std::move(u).error()) {}
  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  constexpr void value() const { if (!has_) std::abort(); }
  constexpr const E& error() const& { return error_; }
  constexpr E& error() & { return error_; }
  constexpr E&& error() && { return std::move(error_); }

 private:
  bool has_;
  E error_;
};

}  // namespace tindral
#endif
