// The JSON writer and the float format.
#include "pcap/json/write.hpp"

#include <charconv>
#include <cmath>

#include "pcap/text/utf8.hpp"

namespace pcap::json {

// Zero is split off first because its magnitude would otherwise fall into the exponent branch.
// Both to_chars calls run without a precision, which yields the shortest digits that read back to
// the same double; the rest only adjusts the exponent or adds the missing fraction.
std::string format_float(double value) {
  if (!std::isfinite(value)) return "null";
  // -0.0 compares equal to 0.0, so the sign has to be asked for with signbit.
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
  char buf[64];
  const double magnitude = std::fabs(value);
  if (magnitude < 1e-5 || magnitude >= 1e16) {
    // to_chars writes "1.5e-07"; the exponent loses its leading zeros but keeps its sign.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, end);
    const auto e = text.find('e');
    // Skips the 'e' and the sign. For "1.5e-07" digits starts at index 5, moves past the '0' to 6
    // and stops, since the loop keeps at least one digit; the result is "1.5e-" plus "7".
    std::size_t digits = e + 2;
    while (digits + 1 < text.size() && text[digits] == '0') ++digits;
    return text.substr(0, e + 2) + text.substr(digits);
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string text(buf, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

namespace {

// Copies unescaped stretches in one append instead of byte by byte. Bytes from 0x80 up count as
// plain, so multi-byte characters pass through whole.
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;  // start of the pending run of bytes that need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out += '"';
  if (text::is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, text::decode_utf8_lossy(text));
  }
  out += '"';
}

void Writer::new_line(std::size_t levels) {
  out_ += '\n';
  out_.append(2 * (base_levels_ + levels), ' ');
}

// Separates entries, and must run once before each key or value. A value that follows a key only
// clears the flag, because key() has already counted the entry and written its comma and line
// break.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_ += ',';
  if (pretty_) new_line(counts_.size());
}

void Writer::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
}

// before_value() has to come before the push, so that the comma and indentation are those of the
// parent container.
void Writer::open(char bracket) {
  before_value();
  out_ += bracket;
  counts_.push_back(0);
}

// Needs an open container. The pop comes before new_line() so that the bracket lands on the
// parent's level.
void Writer::close(char bracket) {
  const std::size_t entries = counts_.back();
  counts_.pop_back();
  if (pretty_ && entries > 0) new_line(counts_.size());
  out_ += bracket;
}

void Writer::string(std::string_view text) {
  before_value();
  append_string(out_, text);
}

void Writer::unsigned_integer(std::uint64_t n) {
  before_value();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::float64(double d) {
  before_value();
  out_ += format_float(d);
}

}  // namespace pcap::json
