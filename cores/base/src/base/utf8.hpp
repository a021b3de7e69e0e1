// UTF-8 text helpers shared by the whole system (every core stands on base): validation, cuts that never split
// a character, lossy decoding of outside bytes, and trimming of Unicode white space.
//
// Sections: Validation · Cuts · Lossy decoding · Code points · Lower case · White space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tindral::text {

// [SECTION] Validation

// True when `bytes` is well-formed UTF-8 (RFC 3629): shortest forms only, no surrogates (U+D800..U+DFFF), nothing
// above U+10FFFF. The empty text is valid. Never allocates.
bool is_valid_utf8(std::string_view bytes) noexcept;

// Number of Unicode scalar values in a valid UTF-8 text (counts the bytes that are not continuation bytes, so for
// invalid input it is an upper bound of what a lossy decoding would count). Never allocates.
std::size_t scalar_value_count(std::string_view text) noexcept;

// [SECTION] Cuts

// The prefix of `text` that holds its first `count` Unicode scalar values; the whole text when it has no more.
// Never splits a character of a valid text; nothing marks the cut. Returns a view into `text`.
std::string_view cut_after_scalar_values(std::string_view text, std::size_t count) noexcept;

// The first `count` Unicode scalar values of `text` as an owned text (cut_after_scalar_values copied): the one
// character cut of the action summaries, the secrets scan and the privacy inventory examples.
std::string truncate_chars(std::string_view text, std::size_t count);

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a UTF-8 character boundary (the byte
// after it is not a continuation byte). For valid input the prefix is valid UTF-8. Returns a view into `text`.
std::string_view cut_at_utf8_boundary(std::string_view text, std::size_t max_bytes) noexcept;

// [SECTION] Lossy decoding

// `bytes` as valid UTF-8: every well-formed sequence is kept, and every maximal invalid subsequence (the longest
// start of a sequence that could still have become well-formed, or a single byte otherwise; the Unicode
// standard's "maximal subpart" practice) becomes one U+FFFD. Never fails.
std::string decode_utf8_lossy(std::string_view bytes);
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// [SECTION] Code points

// The code point that starts at bytes[i], advancing i past it; a maximal invalid subsequence (as
// decode_utf8_lossy takes it) gives U+FFFD. i must be below bytes.size(). Never allocates.
char32_t next_code_point(std::string_view bytes, std::size_t& i) noexcept;

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// [SECTION] Lower case
//
// The simple Unicode lower-case mapping, one character to one character (so positions counted in characters
// stay the same), as glibc's "C.UTF-8" locale gives it (Ä, Σ, А, Ａ map; ß and İ stay one character). The
// locale object is made once with newlocale and never the process locale, so setlocale elsewhere changes
// nothing. ASCII is mapped without the locale.

// The lower-case form of one code point; the code point itself when it has none. Thread-safe; never allocates.
char32_t lower_code_point(char32_t code_point) noexcept;

// Appends `text` lower-cased character by character to `out` (invalid UTF-8 decoded as U+FFFD by
// next_code_point), so that every comparison of lowered texts is by code point.
void append_lower(std::string& out, std::string_view text);

// `text` lower-cased as a whole (append_lower into a new text).
std::string to_lower(std::string_view text);

// [SECTION] White space

// True for the 25 code points with the Unicode White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_unicode_white_space(char32_t code_point) noexcept;

// `text` without the White_Space characters at both ends. Bytes that are not well-formed UTF-8 are never white
// space, so trimming stops at them. Returns a view into `text`; never allocates.
std::string_view trim_white_space(std::string_view text) noexcept;

// True when `text` is empty after trim_white_space.
bool is_blank(std::string_view text) noexcept;

}  // namespace tindral::text
