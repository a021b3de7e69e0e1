// The PDF object model and writer of the report engine.
//
// Dictionaries keep their keys in insertion order (the report's key order is part of its format), objects
// are numbered in creation order, and the writer emits PDF 1.5 with a cross-reference stream and no object
// streams. Deterministic: no dates, no /ID, the same objects give the same bytes.
//
// Sections: Values · Document (PdfDocument) · Text strings
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report/document.hpp"

namespace pdf {

// [SECTION] Values

struct Null {};
struct Name { std::string value; };            // without the slash
struct LiteralString { std::string bytes; };   // written as ( … ) with escapes
struct HexString { std::string bytes; };       // written as < … > in upper-case hex
struct Ref { std::uint32_t number = 0; };      // generation 0
struct Real { double value = 0; };             // shortest fixed form that reads back to the same double

struct Value;
struct Array {
  std::vector<Value> items;
};
struct Dict {
  std::vector<std::string> keys;
  std::vector<Value> values;
  // Replaces the value in place when the key exists, else appends the key at the end.
  void set(std::string_view key, Value value);
  // The value under the key, or null.
  const Value* get(std::string_view key) const;
};

struct Value {
  std::variant<Null, bool, std::int64_t, Real, Name, LiteralString, HexString, Ref, Array, Dict> v;
  Value() = default;
  Value(bool b) : v(b) {}
  Value(int i) : v(std::int64_t{i}) {}
  Value(std::int64_t i) : v(i) {}
  Value(std::uint32_t i) : v(std::int64_t{i}) {}
  Value(std::size_t i) : v(static_cast<std::int64_t>(i)) {}
  Value(Real r) : v(r) {}
  Value(Name n) : v(std::move(n)) {}
  Value(LiteralString s) : v(std::move(s)) {}
  Value(HexString s) : v(std::move(s)) {}
  Value(Ref r) : v(r) {}
  Value(Array a) : v(std::move(a)) {}
  Value(Dict d) : v(std::move(d)) {}
};

// A name value from its text (without the slash).
inline Name name(std::string_view n) { return Name{std::string(n)}; }

// Appends the PDF form of a value. Fails (Backend) only for a real that is not finite.
ReportResult<bool> write_value(std::string& out, const Value& value);

// Appends the PDF form of an integer, of a name (with its slash; a byte that a name cannot hold as it is
// becomes #XX), and of a hex string (< … > in upper-case hex).
void write_int(std::string& out, std::int64_t value);
void write_name(std::string& out, std::string_view name);
void write_hex(std::string& out, std::string_view bytes);

// Appends a real in the shortest fixed form that reads back to the same value ("-0" as "0"): a float (the
// layout's 32-bit arithmetic) as a float, with no more digits than a float needs; a double as a double, so metrics
// such as -738.76953125 keep every digit. Fails (Backend) for NaN and infinities.
ReportResult<bool> write_real(std::string& out, float value);
ReportResult<bool> write_real(std::string& out, double value);

// [SECTION] Document

class PdfDocument {
 public:
  // Reserves the next object number; the object is null until `set`.
  Ref reserve();
  // Adds an object (not a stream) and returns its number.
  Ref add(Value value);
  // Adds a stream object: its dictionary (without Length, which the writer adds) and its data.
  Ref add_stream(Dict dict, std::string data);
  // Puts a value under a reserved or existing number.
  void set(Ref ref, Value value);
  Dict& trailer() { return trailer_; }
  std::size_t object_count() const { return objects_.size(); }

  // Drops every object that the trailer cannot reach and numbers the rest 1..n in their current order.
  void prune_and_renumber();
  // Flate-compresses (zlib, best level) every stream without a Filter, keeping the result only when it is
  // more than 19 bytes shorter; a compressed stream gets Filter /FlateDecode.
  void compress_streams();
  // The whole file: "%PDF-1.5", a binary comment line, the objects, a cross-reference stream (W [1 4 2])
  // whose trailer entries are the document's trailer, "startxref" and "%%EOF". Fails (Io) when the output
  // cannot be allocated or exceeds the 4 GiB that the cross-reference offsets can address, (Backend) for
  // a value the writer cannot encode.
  ReportResult<std::vector<std::uint8_t>> write() const;

 private:
  struct Object {
    Value value;
    bool is_stream = false;
    std::string data;
  };
  std::vector<Object> objects_;
  Dict trailer_;
};

// [SECTION] Text strings

// A PDF text string: a literal string for ASCII-only text, otherwise FE FF and UTF-16BE as a hex string.
// The text is valid UTF-8 (every document text is).
Value text_string(std::string_view utf8);

}  // namespace pdf
