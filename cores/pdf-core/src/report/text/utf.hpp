// UTF-8 and UTF-16 helpers of the report engine: decoding with replacement, encoding back.
#pragma once

#include <string>
#include <string_view>

namespace pdf {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes UTF-8; every maximal ill-formed subsequence (overlong forms, surrogates, values above U+10FFFF,
// truncated sequences, stray continuation bytes) becomes one U+FFFD. Never fails.
std::u32string decode_utf8(std::string_view text);

// Appends the UTF-8 form of one scalar value (callers pass only valid scalars).
void append_utf8(std::string& out, char32_t c);

// The UTF-8 form of a sequence of scalar values.
std::string encode_utf8(std::u32string_view text);

// Appends the UTF-16 code units of one scalar value (a surrogate pair above U+FFFF).
void append_utf16(std::u16string& out, char32_t c);

}  // namespace pdf
