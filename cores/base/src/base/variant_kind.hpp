// The kind tests of a tagged union: whether a type is one of a std::variant's alternatives, and its index
// there. A class derived from the variant (the pattern of the product's action, request and event records)
// names its variant as `Kinds`, and the traits accept it too.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace tindral {

namespace detail {
template <class Variant>
struct variant_kinds_of {
  using type = typename Variant::Kinds;
};
template <class... Ts>
struct variant_kinds_of<std::variant<Ts...>> {
  using type = std::variant<Ts...>;
};

template <class T, class Variant>
struct variant_kind_index;
template <class T, class... Ts>
struct variant_kind_index<T, std::variant<Ts...>> {
  static constexpr std::size_t value = [] {
    std::size_t index = 0;
    static_cast<void>(((std::is_same_v<T, Ts> ? true : (++index, false)) || ...));
    return index;
  }();
  static constexpr std::size_t count = sizeof...(Ts);
};
}  // namespace detail

// True when T is one of the kinds of Variant (a std::variant, or a class with `using Kinds = std::variant<…>`).
template <class T, class Variant>
inline constexpr bool is_variant_kind_v =
    detail::variant_kind_index<T, typename detail::variant_kinds_of<Variant>::type>::value <
    detail::variant_kind_index<T, typename detail::variant_kinds_of<Variant>::type>::count;

// The index of the kind T within Variant; a compile error when T is not one of its kinds.
template <class T, class Variant>
struct variant_kind {
  static constexpr std::size_t value =
      detail::variant_kind_index<T, typename detail::variant_kinds_of<Variant>::type>::value;
  static_assert(is_variant_kind_v<T, Variant>, "not a kind of this variant");
};

// Assignment for those records, as an end of the old value and a construction of the new one. std::variant's own
// assignment handles every pair of (old kind, new kind) in place, which for seventy kinds compiles thousands of
// destructor calls into one function; this needs only the record's move constructor and destructor, each a single
// switch over the kinds. It is as safe as the variant's because every kind moves without throwing (checked), and
// a copy is made before the old value ends.
template <class Record>
Record& assign_by_move(Record& self, Record&& other) noexcept {
  static_assert(std::is_nothrow_move_constructible_v<typename Record::Kinds>,
                "a kind that can throw while moving needs the variant's own assignment");
  if (&self != &other) {
    std::destroy_at(&self);
    std::construct_at(&self, std::move(other));
  }
  return self;
}

template <class Record>
Record& assign_by_copy(Record& self, const Record& other) {
  if (&self != &other) assign_by_move(self, Record(other));
  return self;
}

}  // namespace tindral
