/*
 * Converts text between UTF-8, UTF-32 and UTF-16. Decoding walks the bytes once and replaces
 * ill-formed input, so its result holds only scalar values, which is what the two encoders expect.
 * The encoders append to the caller's string, so one buffer can collect many characters.
 */
#include "report/text/utf.hpp"

#include "base/utf8.hpp"

namespace pdf {

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int length = 0;
    char32_t c = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte (Unicode table 3-7)
    if (b >= 0xC2 && b <= 0xDF) { length = 2; c = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) {
      length = 3; c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4; c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out.push_back(kReplacementCharacter);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < length; ++k, ++j) {
      const unsigned char lower = k == 1 ? lo : 0x80, upper = k == 1 ? hi : 0xBF;
      // ED A0 80 shows the restart: A0 is above the limit 9F, so ED alone gives one U+FFFD, then
      // A0 and 80 are read again as lead bytes and give one each.
      if (j >= n || s[j] < lower || s[j] > upper) { ok = false; break; }
      c = (c << 6) | (s[j] & 0x3F);
    }
    out.push_back(ok ? c : kReplacementCharacter);
    i = j;  // an ill-formed sequence ends before the byte that broke it
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) { tindral::text::append_utf8(out, c); }

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600, whose top bits 0x3D and low bits 0x200 give D83D DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace pdf
