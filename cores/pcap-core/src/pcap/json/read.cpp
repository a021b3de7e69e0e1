// The message family of the JSON readers.
#include "pcap/json/read.hpp"

#include <fmt/format.h>

#include "pcap/json/write.hpp"

namespace pcap::json {

// Supplies the "found" half of the messages built by invalid_type and invalid_integer, so its
// wording must fit after "invalid type: " and "invalid value: ".
std::string found_text(const Value& v) {
  switch (v.type) {
    case Type::Null: return "null";
    case Type::Boolean: return v.boolean ? "boolean `true`" : "boolean `false`";
    case Type::Unsigned: return fmt::format("integer `{}`", v.unsigned_value);
    case Type::Negative: return fmt::format("integer `{}`", v.negative_value);
    // The parser keeps the written digits because float_value is rounded; 18446744073709551616 is
    // therefore reported exactly.
    case Type::BigInteger: return fmt::format("integer `{}`", v.text);
    case Type::Float: return fmt::format("floating point `{}`", format_float(v.float_value));
    case Type::String: return "string " + tindral::debug_text(v.text);
    case Type::Array: return "sequence";
    case Type::Object: return "map";
  }
  // Reached only if type holds none of the listed values; leaving out a default lets compilers
  // warn when a new Type is not handled.
  return "value";
}

Error invalid_type(const Value& v, std::string_view expected) {
  return error_at(v.position, fmt::format("invalid type: {}, expected {}", found_text(v), expected));
}

// With 300 read as u8 this gives "invalid value: integer `300`, expected u8".
Error invalid_integer(const Value& v, std::string_view type_name) {
  return error_at(v.position, fmt::format("invalid value: {}, expected {}", found_text(v), type_name));
}

Error invalid_length(Position where, std::size_t length, std::string_view expecting) {
  return error_at(where, fmt::format("invalid length {}, expected {}", length, expecting));
}

Error missing_field(Position where, std::string_view key) {
  return error_at(where, fmt::format("missing field `{}`", key));
}

Error duplicate_field(Position where, std::string_view key) {
  return error_at(where, fmt::format("duplicate field `{}`", key));
}

// Expects a string value: for most other types the parser leaves text empty, and the message would
// name no variant.
Error unknown_variant(const Value& v, std::span<const std::string_view> variants) {
  return unknown_variant(v.position, v.text, variants);
}

Error unknown_variant(Position where, std::string_view name, std::span<const std::string_view> variants) {
  std::string message = fmt::format("unknown variant `{}`, expected ", name);
  if (variants.size() == 2) {
    // A list of one takes the other branch and reads "one of `a`".
    message += fmt::format("`{}` or `{}`", variants[0], variants[1]);
  } else {
    message += "one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (i > 0) message += ", ";
      message += fmt::format("`{}`", variants[i]);
    }
  }
  return error_at(where, message);
}

std::string element_count_text(std::size_t n) {
  return n == 1 ? std::string("1 element") : fmt::format("{} elements", n);
}

Result<std::string> read_string(const Value& v) {
  // The type check must come first, since a BigInteger also fills text and would otherwise pass as
  // a string of digits.
  if (v.type != Type::String) return fail(invalid_type(v, "a string"));
  return v.text;
}

Result<bool> read_bool(const Value& v) {
  if (v.type != Type::Boolean) return fail(invalid_type(v, "a boolean"));
  return v.boolean;
}

Result<double> read_f64(const Value& v) {
  if (!v.is_number()) return fail(invalid_type(v, "f64"));
  // Integers above 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
  return v.number();
}

}  // namespace pcap::json
