// FnRef<R(Args...)>: a non-owning reference to a callable, for content callbacks and lazy information that
// run before the call that received them returns. It never allocates (a std::function would for most lambdas
// that capture a few references). The referenced callable must outlive the call.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace zintu {

template <class Signature>
class FnRef;

template <class R, class... Args>
class FnRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FnRef> && !std::is_function_v<std::remove_reference_t<F>> &&
             std::is_invocable_r_v<R, F&, Args...>)
  FnRef(F&& f) noexcept  // NOLINT: implicit on purpose, callers pass lambdas
      : call_([](Target t, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(t.object))(std::forward<Args>(args)...);
        }) {
    target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
  }

  // A plain function, such as a screen passed by name.
  FnRef(R (*function)(Args...)) noexcept  // NOLINT: implicit on purpose
      : call_([](Target t, Args... args) -> R { return t.function(std::forward<Args>(args)...); }) {
    target_.function = function;
  }

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  union Target {
    void* object;
    R (*function)(Args...);
  };
  Target target_;
  R (*call_)(Target, Args...);
};

}  // namespace zintu
