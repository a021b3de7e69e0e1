// The JSON value tree that every JSON record of the system is read from.
//
// nlohmann-json does the lexing and parsing (through its SAX interface); this tree keeps what nlohmann's own
// DOM loses: every object member in text order, repeated keys included (the typed readers refuse a record's own
// keys given twice and skip unknown ones however often they occur), the exact text of integers beyond 64 bits,
// and the line and column of every value for the error messages.
//
// Sections: Positions and errors · Value tree · Parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pcap/result.hpp"

namespace pcap::json {

// [SECTION] Positions and errors

// A place in a JSON text: the 1-based line and the number of bytes of that line read up to and including the
// character where the reader stood (so the last byte of a number or string, or the brace of an object).
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Deepest nesting of arrays and objects a text may have; a deeper text is refused ("recursion limit exceeded"),
// so hostile input cannot exhaust the stack of the readers that walk the tree.
inline constexpr std::size_t kMaxDepth = 128;

// The error of a JSON read: `message` followed by " at line {} column {}", kind InvalidData.
Error error_at(Position where, std::string_view message);

// [SECTION] Value tree

enum class Type : std::uint8_t {
  Null,
  Boolean,
  Unsigned,    // a non-negative integer that fits 64 bits
  Negative,    // a negative integer that fits a signed 64-bit value
  BigInteger,  // an integer text beyond 64 bits (kept as text; `number()` holds its nearest double)
  Float,       // a number with a fraction or an exponent
  String,
  Array,
  Object,
};

struct Member;

// One JSON value. Scalars carry the position of their last character, containers that of their opening
// bracket (`position`) and of their closing one (`close_position`).
class Value {
 public:
  Type type = Type::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double float_value = 0.0;          // Float and BigInteger
  std::string text;                  // String: the unescaped text; BigInteger: the integer as written
  std::vector<Value> items;          // Array
  std::vector<Member> members;       // Object: in text order, repeated keys included
  Position position;
  Position close_position;

  bool is_null() const noexcept { return type == Type::Null; }
  bool is_number() const noexcept {
    return type == Type::Unsigned || type == Type::Negative || type == Type::BigInteger || type == Type::Float;
  }
  // The value as a double (every number; 0 otherwise).
  double number() const noexcept;
};

struct Member {
  std::string key;
  Position key_position;  // the closing quote of the key
  Value value;
};

// [SECTION] Parsing

// Parses a whole JSON text: white space (space, tab, line feed, carriage return) before the value, exactly one
// value, and only white space after it ("trailing characters" otherwise). A byte-order mark is not white space.
// Syntax errors (bad tokens, ill-formed UTF-8, lone surrogates, numbers beyond a double such as 1e999) come
// back with their position; no value at all is "EOF while parsing a value"; nesting deeper than kMaxDepth is
// "recursion limit exceeded". Never throws.
Result<Value> parse_document(std::string_view text);

}  // namespace pcap::json
