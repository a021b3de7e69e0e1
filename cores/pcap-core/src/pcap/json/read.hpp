// Typed reading over the JSON value tree: the reading rules every record of the system shares, and the one
// family of error messages they produce.
//
// Rules: keys match exactly; a key the record does not know is skipped with its value; a record's own key given
// twice is refused ("duplicate field `{}`"); the first missing required key in field order is named
// ("missing field `{}`"); null only where a value is optional; integers fit their width and carry no fraction
// or exponent; every record is also read from an array of its field values by position.
//
// A whole-text read parses the text (parse_document) and reads the record from the root; a nested read (a rule
// inside a recipe, a filter inside a rule) reads the record from the value where it stands in the tree. Either
// way the first refusal ends the read and no partial record is returned.
//
// Sections: Error texts · Scalars · Records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "pcap/json/value.hpp"

namespace pcap::json {

class Writer;

// [SECTION] Error texts

// How a value is named in "invalid type" errors: "null", "boolean `true`", "integer `5`", "floating point
// `1.5`", "string \"x\"", "sequence", "map".
std::string found_text(const Value& v);

// "invalid type: {found}, expected {expected}" at the value.
Error invalid_type(const Value& v, std::string_view expected);
// "invalid value: integer `{}`, expected {type}" at the value (an integer outside the field's width).
Error invalid_integer(const Value& v, std::string_view type_name);
// "invalid length {n}, expected {expecting}".
Error invalid_length(Position where, std::size_t length, std::string_view expecting);
// "missing field `{}`" and "duplicate field `{}`".
Error missing_field(Position where, std::string_view key);
Error duplicate_field(Position where, std::string_view key);
// "unknown variant `{}`, expected one of `a`, `b`, ..." ("expected `a` or `b`" for two).
Error unknown_variant(const Value& v, std::span<const std::string_view> variants);
Error unknown_variant(Position where, std::string_view name, std::span<const std::string_view> variants);

// "{n} elements" or "1 element".
std::string element_count_text(std::size_t n);

// [SECTION] Scalars

Result<std::string> read_string(const Value& v);
Result<bool> read_bool(const Value& v);
// Any JSON number, integers (also those beyond 64 bits) included.
Result<double> read_f64(const Value& v);

template <class T>
constexpr std::string_view unsigned_type_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else return "u64";
}

// A JSON integer without fraction or exponent within T's range; a negative or larger integer (an integer text
// beyond 64 bits included) fails as an invalid value naming T, every other value as an invalid type.
template <class T>
Result<T> read_unsigned(const Value& v) {
  static_assert(std::is_unsigned_v<T>);
  constexpr std::string_view name = unsigned_type_name<T>();
  switch (v.type) {
    case Type::Unsigned:
      if (v.unsigned_value <= std::numeric_limits<T>::max()) return static_cast<T>(v.unsigned_value);
      return fail(invalid_integer(v, name));
    case Type::Negative:
    case Type::BigInteger: return fail(invalid_integer(v, name));
    default: return fail(invalid_type(v, name));
  }
}

// null as nothing, else what `read` gives.
template <class F>
auto read_optional(const Value& v, F&& read) -> Result<std::optional<typename decltype(read(v))::value_type>> {
  using T = typename decltype(read(v))::value_type;
  if (v.is_null()) return std::optional<T>();
  auto r = read(v);
  if (!r) return fail(std::move(r.error()));
  return std::optional<T>(std::move(*r));
}

// [SECTION] Records

enum class Presence : std::uint8_t {
  Required,   // object form: missing fails; array form: the element must be there
  Optional,   // object form: missing gives nothing; array form: the element must be there (null for nothing)
  Defaulted,  // may be left out in both forms (array form: only at the end), keeping the record's default
};

// One field of a record: its key, what reading does when it is missing, and how it is read (and, for records
// written generically, written; see fields.hpp).
template <class R>
struct FieldSpec {
  std::string_view key;
  Presence presence;
  Result<void> (*read)(const Value& v, R& out);
  void (*write)(const R& in, Writer& w) = nullptr;
};

// Elements an array form must hold at least: up to the last field that is not Defaulted.
template <class R, std::size_t N>
constexpr std::size_t array_minimum(const std::array<FieldSpec<R>, N>& fields) {
  std::size_t minimum = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].presence != Presence::Defaulted) minimum = i + 1;
  }
  return minimum;
}

// Reads the members of an object into `out` (which holds the defaults): a key of `fields` fills its field, a
// key met twice fails, `skip_key` (if not empty) and unknown keys are passed over; then the first missing
// Required field in field order fails at the closing brace.
template <class R, std::size_t N>
Result<void> read_members(const Value& object, R& out, const std::array<FieldSpec<R>, N>& fields,
                          std::string_view skip_key = {}) {
  std::array<bool, N> seen{};
  for (const Member& m : object.members) {
    if (!skip_key.empty() && m.key == skip_key) continue;
    std::size_t i = 0;
    while (i < N && fields[i].key != m.key) ++i;
    if (i == N) continue;
    if (seen[i]) return fail(duplicate_field(m.key_position, m.key));
    seen[i] = true;
    if (auto r = fields[i].read(m.value, out); !r) return r;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i] && fields[i].presence == Presence::Required) {
      return fail(missing_field(object.close_position, fields[i].key));
    }
  }
  return {};
}

// Reads field values by position. Fewer than the minimum fail with `too_few`, more than N with `too_many`
// (both as invalid lengths at `close`).
template <class R, std::size_t N>
Result<void> read_positional(std::span<const Value> items, Position close, R& out,
                             const std::array<FieldSpec<R>, N>& fields, std::string_view too_few,
                             std::string_view too_many) {
  if (items.size() < array_minimum(fields)) return fail(invalid_length(close, items.size(), too_few));
  if (items.size() > N) return fail(invalid_length(close, items.size(), too_many));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto r = fields[i].read(items[i], out); !r) return r;
  }
  return {};
}

// A record from an object or an array: `name` is the expected text of a wrong type ("struct PcapEditRule"),
// `expecting` that of a wrong array length ("struct PcapEditRule with 7 elements"). `out` holds the defaults.
template <class R, std::size_t N>
Result<R> read_record(const Value& v, R out, const std::array<FieldSpec<R>, N>& fields, std::string_view name,
                      std::string_view expecting) {
  Result<void> r;
  if (v.type == Type::Object) {
    r = read_members(v, out, fields);
  } else if (v.type == Type::Array) {
    r = read_positional(std::span<const Value>(v.items), v.close_position, out, fields, expecting, expecting);
  } else {
    return fail(invalid_type(v, name));
  }
  if (!r) return fail(std::move(r.error()));
  return out;
}

// A JSON array of records, all or nothing: the first element that fails fails the whole list.
template <class F>
auto read_list(const Value& v, F&& read_one) -> Result<std::vector<typename decltype(read_one(v))::value_type>> {
  using T = typename decltype(read_one(v))::value_type;
  if (v.type != Type::Array) return fail(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.items.size());
  for (const Value& item : v.items) {
    auto r = read_one(item);
    if (!r) return fail(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// Parses a whole text and reads one record from it with `read_one`.
template <class F>
auto read_document(std::string_view text, F&& read_one) -> decltype(read_one(std::declval<const Value&>())) {
  auto doc = parse_document(text);
  if (!doc) return fail(std::move(doc.error()));
  return read_one(*doc);
}

}  // namespace pcap::json
