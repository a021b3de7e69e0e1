// JSON writing for every record of the system: one writer with two layouts, compact (no white space) and
// pretty (two-space step), that write the same keys in the same order with the same values.
//
// nlohmann's dump is not used: it throws on ill-formed UTF-8 and formats floats in its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcap::json {

// The JSON number text of a double: the shortest form that reads back to the same value, with ".0" when whole;
// exponent form ("1e+16", "1.5e-7") when a non-zero magnitude is below 1e-5 or from 1e16 up; "0.0" and "-0.0"
// for zeros; "null" when not finite.
std::string format_float(double value);

// Appends `text` as a JSON string: quotation mark and backslash escaped, \b \f \n \r \t, other characters below
// U+0020 as \u00xx (lower-case hex), everything else as its UTF-8 bytes. Bytes that are not well-formed UTF-8
// (records never hold them when they come from JSON) go out as U+FFFD so the output is always valid JSON.
void append_string(std::string& out, std::string_view text);

enum class Layout : std::uint8_t { Compact, Pretty };

// Writes values into a text buffer. Pretty layout: every entry on a line of its own one step (two spaces)
// deeper than the line that opens its container, ": " after keys, a comma after all but the last entry, the
// closing bracket back on the opening line's level; empty containers stay "{}" and "[]" on their key's line;
// nested containers open on their key's line. Never fails; the caller keeps the nesting balanced.
class Writer {
 public:
  explicit Writer(std::string& out, Layout layout = Layout::Compact, std::size_t indent_levels = 0)
      : out_(out), pretty_(layout == Layout::Pretty), base_levels_(indent_levels) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void string(std::string_view text);
  void unsigned_integer(std::uint64_t n);
  void boolean(bool b);
  void null();
  void float64(double d);

  void optional_string(const std::optional<std::string>& s) { s ? string(*s) : null(); }
  template <class U>
  void optional_unsigned(const std::optional<U>& n) {
    n ? unsigned_integer(*n) : null();
  }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void new_line(std::size_t levels);

  std::string& out_;
  bool pretty_;
  std::size_t base_levels_;
  std::vector<std::size_t> counts_;  // entries written in each open container
  bool after_key_ = false;
};

}  // namespace pcap::json
