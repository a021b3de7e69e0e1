// The texts the payload scrubbers write and the small text functions that the scrubbers, find and replace,
// the search, the privacy inventory and the secrets scan share.
//
// Sections: Placeholders · Token prefixes · Comparisons · Text functions.
//
// The placeholders use the top-level domain ".invalid" (RFC 2606), reserved for names that can never resolve,
// and the documentation range 198.51.100.0/24 (RFC 5737), so no scrubbed capture points at a real party.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pcap/text/utf8.hpp"

namespace pcap {

// [SECTION] Placeholders

inline constexpr std::string_view kPlaceholderHost = "redacted.invalid";          // 16 characters
inline constexpr std::string_view kPlaceholderUrl = "https://redacted.invalid/";  // 25: scheme, host, "/"
inline constexpr std::string_view kTlsPlaceholderHost = "sni-redacted.invalid";   // 20 characters
inline constexpr std::string_view kEmailPlaceholder = "redact@x.invalid";         // 16 characters
inline constexpr std::string_view kPlaceholderAddress = "198.51.100.1";
inline constexpr std::string_view kRedactedText = "REDACTED";
inline constexpr std::string_view kRedactedCookie = "redacted=0";
// What follows a placeholder that is shorter than the span it covers: x after header values, host names,
// e-mail addresses and DNS labels, X after redacted tokens.
inline constexpr char kPlaceholderFiller = 'x';
inline constexpr char kTokenFiller = 'X';

// [SECTION] Token prefixes

// One row of the token prefix table: the prefix (matched under ASCII case folding) and whether the redacted
// token starts after it ("Bearer ") or at it (the vendor prefixes and the JSON Web Token opening).
struct TokenPrefix {
  std::string prefix;
  bool token_after_prefix = false;
};

// The eight rows in table order: "Bearer ", the payment provider's live secret, live publishable and test
// secret key prefixes, the code host's personal and OAuth token prefixes, the cloud access-key-id prefix and
// the JSON Web Token opening. Built once, on first use; never fails.
const std::array<TokenPrefix, 8>& token_prefix_table();

// [SECTION] Comparisons

// ASCII A to Z folded to a to z; every other byte is itself.
constexpr std::uint8_t ascii_fold(std::uint8_t b) noexcept {
  return (b >= 'A' && b <= 'Z') ? static_cast<std::uint8_t>(b - 'A' + 'a') : b;
}

// Two byte strings of equal length equal under ASCII case folding (false for unequal lengths). Never allocates.
bool payload_eq_ignore_case(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;
bool payload_eq_ignore_case(std::span<const std::uint8_t> a, std::string_view b) noexcept;
// The same, for the secrets scan.
bool secret_eq_ignore_case(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;

// [SECTION] Text functions

// ASCII letters, digits, "-" and "_" kept; every other byte becomes U+FFFD.
std::string sanitize_dns_label(std::span<const std::uint8_t> bytes);
// Bytes 32 to 126 kept; every other byte becomes ".".
std::string printable_or_dot(std::span<const std::uint8_t> bytes);
// The first n Unicode scalar values of a text: the text helpers' one cut, named here with the other shared texts.
using text::truncate_chars;
// The text without tab, line feed, form feed, carriage return and blank; a vertical tab stays.
std::string strip_whitespace(std::string_view text);

// Overwrites `span` with `replacement` from its start and `filler` after it (a longer replacement is cut) and
// returns the number of bytes whose value changed. Keeps the span's length.
std::uint64_t overwrite_with_placeholder(std::span<std::uint8_t> span, std::string_view replacement,
                                         char filler) noexcept;

// True when `value` (not empty) is exactly what overwrite_with_placeholder writes over a span of its length:
// the replacement cut to that length, or the whole replacement followed by filler. This is how the secrets scan
// tells a scrubbed value of any length from a real one; a real value that happens to read the same (a Host
// "red", a TLS name "sni") is then taken as scrubbed too.
bool is_placeholder_of_span(std::string_view value, std::string_view replacement, char filler) noexcept;

}  // namespace pcap
