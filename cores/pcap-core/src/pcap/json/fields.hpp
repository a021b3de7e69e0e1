// Field descriptions made from member pointers: one table per record serves its reader and its writer, so the
// two cannot drift apart in keys, order or value rules.
//
//   constexpr auto kFields = std::array{json::field<&Rec::count>("count", json::Presence::Required), ...};
//   json::write_fields(rec, kFields, writer);        // every key, in table order
//   json::read_record(value, Rec{}, kFields, ...);   // the shared reading rules
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "pcap/json/read.hpp"
#include "pcap/json/write.hpp"

namespace pcap::json {

template <class>
struct member_traits;
template <class R, class T>
struct member_traits<T R::*> {
  using record = R;
  using type = T;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Reads a value as T: texts, booleans, doubles, unsigned integers of their width, and optionals of these
// (null for nothing).
template <class T>
Result<T> read_as(const Value& v) {
  if constexpr (is_optional<T>::value) {
    return read_optional(v, [](const Value& x) { return read_as<typename T::value_type>(x); });
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_string(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return read_bool(v);
  } else if constexpr (std::is_same_v<T, double>) {
    return read_f64(v);
  } else {
    static_assert(std::is_unsigned_v<T>, "no JSON reading for this field type");
    return read_unsigned<T>(v);
  }
}

template <class T>
void write_as(Writer& w, const T& value) {
  if constexpr (is_optional<T>::value) {
    if (value) {
      write_as(w, *value);
    } else {
      w.null();
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.boolean(value);
  } else if constexpr (std::is_same_v<T, double>) {
    w.float64(value);
  } else {
    static_assert(std::is_unsigned_v<T>, "no JSON writing for this field type");
    w.unsigned_integer(value);
  }
}

template <auto Member>
Result<void> read_member(const Value& v, typename member_traits<decltype(Member)>::record& out) {
  auto r = read_as<typename member_traits<decltype(Member)>::type>(v);
  if (!r) return fail(std::move(r.error()));
  out.*Member = std::move(*r);
  return {};
}

template <auto Member>
void write_member(const typename member_traits<decltype(Member)>::record& in, Writer& w) {
  write_as(w, in.*Member);
}

template <auto Member>
constexpr FieldSpec<typename member_traits<decltype(Member)>::record> field(std::string_view key,
                                                                            Presence presence) {
  return {key, presence, &read_member<Member>, &write_member<Member>};
}

template <class T>
struct unwrap_optional {
  using type = T;
};
template <class T>
struct unwrap_optional<std::optional<T>> {
  using type = T;
};

// A field whose value is a record of its own, read and written by that record's functions:
//   json::FieldOf<&Rule::filter>::with<deserialize_packet_filter, serialize_packet_filter_pretty>("filter", ...)
// For an optional member, null reads as nothing and nothing is written as null.
template <auto Member>
struct FieldOf {
  using R = typename member_traits<decltype(Member)>::record;
  using M = typename member_traits<decltype(Member)>::type;
  using T = typename unwrap_optional<M>::type;

  template <Result<T> (*Read)(const Value&), void (*Write)(const T&, Writer&)>
  static constexpr FieldSpec<R> with(std::string_view key, Presence presence) {
    return {key, presence, &read_with<Read>, &write_with<Write>};
  }

 private:
  template <Result<T> (*Read)(const Value&)>
  static Result<void> read_with(const Value& v, R& out) {
    if constexpr (is_optional<M>::value) {
      if (v.is_null()) {
        out.*Member = std::nullopt;
        return {};
      }
    }
    auto r = Read(v);
    if (!r) return fail(std::move(r.error()));
    out.*Member = std::move(*r);
    return {};
  }

  template <void (*Write)(const T&, Writer&)>
  static void write_with(const R& in, Writer& w) {
    if constexpr (is_optional<M>::value) {
      if (in.*Member) {
        Write(*(in.*Member), w);
      } else {
        w.null();
      }
    } else {
      Write(in.*Member, w);
    }
  }
};

// Writes every field of the table as key and value, in table order (inside an object the caller opened).
template <class R, std::size_t N>
void write_fields(const R& record, const std::array<FieldSpec<R>, N>& fields, Writer& w) {
  for (const FieldSpec<R>& f : fields) {
    w.key(f.key);
    f.write(record, w);
  }
}

}  // namespace pcap::json
