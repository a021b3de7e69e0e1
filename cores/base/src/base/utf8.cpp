// UTF-8 text helpers. One decoding step (decode_step) serves validation, lossy decoding and trimming, so the
// three agree on what is well-formed.
#include "base/utf8.hpp"

#include <locale.h>
#include <wctype.h>

namespace tindral::text {
namespace {

// The result of decoding at one position. length is at least 1 even for invalid bytes, so a loop
// that adds it moves forward each time; code_point means something only when valid is set.
struct Step {
  char32_t code_point = 0;
  std::size_t length = 1;  // bytes taken: the whole sequence, or the maximal invalid subpart
  bool valid = false;
};

// The ranges of the second byte after each lead byte (the Unicode standard's table of well-formed byte
// sequences); later bytes are always 80..BF.
Step decode_step(const unsigned char* p, std::size_t size) noexcept {
  // Reads the first byte without looking at size, so callers must pass at least one byte.
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1, true};
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value = 0;
  // C0 and C1 are left out because they could only spell values below 0x80, which have a one-byte
  // form.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0F;
    // E0 with a second byte below A0 would spell a value under U+0800 in too many bytes; ED with
    // one above 9F would reach the surrogates from U+D800 on.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07;
    // The same limits for four bytes: F0 needs 90 or more to reach U+10000, and F4 allows at most
    // 8F so that the value ends at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }
  std::size_t taken = 1;
  for (std::size_t i = 0; i < need; ++i) {
    if (taken >= size) return {0, taken, false};
    const unsigned char b = p[taken];
    // The byte that does not fit is not taken, so the next step starts on it: E2 41 gives an
    // invalid step of length 1, and the 41 is then read as 'A'.
    if (b < low || b > high) return {0, taken, false};
    // Each byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (b & 0x3F);
    ++taken;
    // The narrowed range holds for the second byte alone.
    low = 0x80;
    high = 0xBF;
  }
  return {value, taken, true};
}

bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

const unsigned char* bytes_of(std::string_view text) noexcept {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

char32_t next_code_point(std::string_view bytes, std::size_t& i) noexcept {
  const Step step = decode_step(bytes_of(bytes) + i, bytes.size() - i);
  i += step.length;
  return step.valid ? step.code_point : U'\uFFFD';
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  const unsigned char* p = bytes_of(bytes);
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    if (p[i] < 0x80) {  // ASCII runs are the common case
      ++i;
      continue;
    }
    const Step s = decode_step(p + i, n - i);
    if (!s.valid) return false;
    i += s.length;
  }
  return true;
}

std::size_t scalar_value_count(std::string_view text) noexcept {
  std::size_t count = 0;
  for (unsigned char b : text) count += is_continuation(b) ? 0 : 1;
  return count;
}

std::string_view cut_after_scalar_values(std::string_view text, std::size_t count) noexcept {
  const unsigned char* p = bytes_of(text);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(p[i])) continue;
    // The cut falls on the lead byte after the last wanted character, so that character keeps its
    // continuation bytes: for C3 A9 61 and count 1 it falls at index 2.
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::string truncate_chars(std::string_view text, std::size_t count) {
  return std::string(cut_after_scalar_values(text, count));
}

std::string_view cut_at_utf8_boundary(std::string_view text, std::size_t max_bytes) noexcept {
  if (max_bytes >= text.size()) return text;
  // end is below text.size() here, so the byte at end can be read. For 61 E2 82 AC and max_bytes 3
  // it steps back from 3 to 1, leaving just the 61.
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(bytes_of(text)[end])) --end;
  return text.substr(0, end);
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a first guess: one invalid byte becomes three, so out can outgrow it.
  out.reserve(bytes.size());
  const unsigned char* p = bytes_of(bytes);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Step s = decode_step(p + i, bytes.size() - i);
    if (s.valid) {
      out.append(bytes.data() + i, s.length);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += s.length;
  }
  return out;
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  return decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// The locale is looked up once; a system without C.UTF-8 (none of ours) maps ASCII only.
locale_t lower_case_locale() noexcept {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

char32_t lower_code_point(char32_t c) noexcept {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
  const locale_t locale = lower_case_locale();
  if (locale == static_cast<locale_t>(nullptr) || c > 0x10FFFF) return c;
  const wint_t lower = towlower_l(static_cast<wint_t>(c), locale);
  // A result that is no scalar value is dropped for c, so append_lower never hands append_utf8 a
  // surrogate.
  return lower <= 0x10FFFF && !(lower >= 0xD800 && lower <= 0xDFFF) ? static_cast<char32_t>(lower) : c;
}

void append_lower(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {  // the common case, without decoding
      out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte);
      ++i;
      continue;
    }
    // next_code_point moves i past the character; the loop header has no step of its own.
    append_utf8(out, lower_code_point(next_code_point(text, i)));
  }
}

std::string to_lower(std::string_view text) {
  std::string out;
  append_lower(out, text);
  return out;
}

bool is_unicode_white_space(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  if (c == 0x85 || c == 0xA0 || c == 0x1680) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  const unsigned char* p = bytes_of(text);
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    const Step s = decode_step(p + begin, end - begin);
    if (!s.valid || !is_unicode_white_space(s.code_point)) break;
    begin += s.length;
  }
  while (end > begin) {
    // The last character starts at most three continuation bytes back.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && is_continuation(p[start])) --start;
    const Step s = decode_step(p + start, end - start);
    // The character must end exactly at end. For 20 80 the walk back lands on the space, which
    // decodes with length 1 and leaves the stray 80 over, so trimming stops instead of dropping
    // that byte.
    if (!s.valid || start + s.length != end || !is_unicode_white_space(s.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) noexcept { return trim_white_space(text).empty(); }

}  // namespace tindral::text
