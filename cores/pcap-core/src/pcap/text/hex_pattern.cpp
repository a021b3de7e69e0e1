#include "pcap/text/hex_pattern.hpp"

#include <cstddef>
#include <optional>

#include "pcap/text/utf8.hpp"

namespace pcap {
namespace {

int hex_digit(char32_t c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The next character of text at i (advancing i): its code point, or U+FFFD for a byte that does not start a
// well-formed sequence (such a byte can never be a hex digit or a separator).
char32_t next_char(std::string_view text, std::size_t& i) noexcept {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > text.size() || !text::is_valid_utf8(text.substr(i, len))) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += len;
  return cp;
}

bool is_separator(char32_t c) noexcept { return c == ',' || c == '-' || c == ':' || text::is_unicode_white_space(c); }

// The number of bytes of a token (appended to out when given); none when the token is malformed.
std::optional<std::size_t> take_token(const std::vector<char32_t>& token, std::vector<std::uint8_t>* out) {
  std::size_t start = 0;
  if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) start = 2;
  const std::size_t n = token.size() - start;
  if (n < 2 || n % 2 != 0) return std::nullopt;
  for (std::size_t k = start; k < token.size(); k += 2) {
    const int hi = hex_digit(token[k]);
    const int lo = hex_digit(token[k + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    if (out) out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return n / 2;
}

// The grammar once, for both the parser and the validity test (which collects no bytes).
tindral::expected<std::size_t, HexPatternFailure> walk_hex_pattern(std::string_view text,
                                                                   std::vector<std::uint8_t>* out) {
  std::vector<char32_t> token;
  std::size_t bytes = 0;
  auto flush = [&]() -> bool {
    if (token.empty()) return true;
    const auto n = take_token(token, out);
    if (!n) return false;
    bytes += *n;
    token.clear();
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    if (is_separator(c)) {
      if (!flush()) return tindral::unexpected<HexPatternFailure>(HexPatternFailure::Invalid);
    } else {
      token.push_back(c);
    }
  }
  if (!flush()) return tindral::unexpected<HexPatternFailure>(HexPatternFailure::Invalid);
  if (bytes == 0) return tindral::unexpected<HexPatternFailure>(HexPatternFailure::Empty);
  return bytes;
}

}  // namespace

tindral::expected<std::vector<std::uint8_t>, HexPatternFailure> parse_hex_pattern(std::string_view text) {
  std::vector<std::uint8_t> out;
  auto walked = walk_hex_pattern(text, &out);
  if (!walked) return tindral::unexpected<HexPatternFailure>(walked.error());
  return out;
}

bool hex_pattern_is_valid(std::string_view text) {
  auto walked = walk_hex_pattern(text, nullptr);
  return walked.has_value() || walked.error() != HexPatternFailure::Invalid;
}

}  // namespace pcap
