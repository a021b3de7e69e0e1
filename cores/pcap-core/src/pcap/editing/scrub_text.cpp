/*
 * Supplies the table of token openings, the case-insensitive comparisons and the text clean-up
 * functions, and both writes and recognises placeholders. The writer and the recogniser take each
 * byte from one helper, placeholder_byte, so they agree for a span of any length. The comparison
 * overloads likewise end in a single byte loop. Apart from the token table, which is built once,
 * nothing here keeps state between calls.
 */
#include "pcap/editing/scrub_text.hpp"

#include <algorithm>

#include "pcap/net/token_prefixes.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// The build stops if one of these texts changes length, since the length decides where a
// placeholder is cut or filler begins.
static_assert(kPlaceholderHost.size() == 16);
static_assert(kPlaceholderUrl.size() == 25);
static_assert(kTlsPlaceholderHost.size() == 20);
static_assert(kEmailPlaceholder.size() == 16);

// The local static is initialised once even when threads race to the first call, and the reference
// stays valid until the program's static objects are destroyed.
const std::array<TokenPrefix, 8>& token_prefix_table() {
  static const std::array<TokenPrefix, 8> table = {
      TokenPrefix{"Bearer ", true},
      TokenPrefix{net::payment_live_secret_key_prefix(), false},
      TokenPrefix{net::payment_live_publishable_key_prefix(), false},
      TokenPrefix{net::payment_test_secret_key_prefix(), false},
      TokenPrefix{net::code_host_personal_token_prefix(), false},
      TokenPrefix{net::code_host_oauth_token_prefix(), false},
      TokenPrefix{net::cloud_access_key_id_prefix(), false},
      TokenPrefix{net::json_web_token_prefix(), false},
  };
  return table;
}

bool payload_eq_ignore_case(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  // Must come first, as the loop indexes `b` by the size of `a`.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
  }
  return true;
}

bool payload_eq_ignore_case(std::span<const std::uint8_t> a, std::string_view b) noexcept {
  return payload_eq_ignore_case(
      a, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

bool secret_eq_ignore_case(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  return payload_eq_ignore_case(a, b);
}

std::string sanitize_dns_label(std::span<const std::uint8_t> bytes) {
  std::string out;
  // U+FFFD takes three bytes in UTF-8, so this covers the worst case. Replacement goes byte by
  // byte: a two-byte character yields two of them.
  out.reserve(bytes.size() * 3);
  for (const std::uint8_t b : bytes) {
    const bool kept =
        (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_';
    if (kept) {
      out += static_cast<char>(b);
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string printable_or_dot(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) out += (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
  return out;
}

std::string strip_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') out += c;
  }
  return out;
}

namespace {

// Byte j of what a placeholder writes over a span: the replacement while it lasts, then the filler.
std::uint8_t placeholder_byte(std::string_view replacement, char filler, std::size_t j) noexcept {
  // With "REDACTED" and X, bytes 0 to 7 come from the text and byte 8 onward is X; a 3-byte span
  // gets "RED".
  return static_cast<std::uint8_t>(j < replacement.size() ? replacement[j] : filler);
}

}  // namespace

std::uint64_t overwrite_with_placeholder(std::span<std::uint8_t> span, std::string_view replacement,
                                         char filler) noexcept {
  std::uint64_t changed = 0;
  for (std::size_t j = 0; j < span.size(); ++j) {
    const std::uint8_t value = placeholder_byte(replacement, filler, j);
    if (span[j] != value) {
      span[j] = value;
      ++changed;
    }
  }
  return changed;
}

bool is_placeholder_of_span(std::string_view value, std::string_view replacement, char filler) noexcept {
  // An empty value would pass the loop without a comparison and count as a placeholder.
  if (value.empty()) return false;
  for (std::size_t j = 0; j < value.size(); ++j) {
    if (static_cast<std::uint8_t>(value[j]) != placeholder_byte(replacement, filler, j)) return false;
  }
  return true;
}

}  // namespace pcap
