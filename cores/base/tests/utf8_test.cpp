#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace utf8_test {

namespace {

using namespace tindral::text;

std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

const char32_t kWhiteSpace[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

TEST(Utf8WhiteSpace, EachOfThe25CodePointsIsTrimmedAtBothEndsAndKeptInside) {
  static_assert(std::size(kWhiteSpace) == 25);
  for (char32_t cp : kWhiteSpace) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    const std::string ws = utf8(cp);
    EXPECT_TRUE(is_unicode_white_space(cp));
    EXPECT_EQ(trim_white_space(ws + "a" + ws + "b" + ws + ws), "a" + ws + "b");
    EXPECT_TRUE(is_blank(ws + ws));
    EXPECT_FALSE(is_blank(ws + "x"));
  }
}

TEST(Utf8WhiteSpace, NeighboursOfWhiteSpaceAreNotWhiteSpace) {
  // Zero-width space, word joiner, BOM, Mongolian vowel separator and the ranges' neighbours are not White_Space.
  for (char32_t cp : {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x9F, 0xA1, 0x180E, 0x1FFF, 0x200B, 0x2027, 0x202A,
                      0x202E, 0x2060, 0x2FFF, 0x3001, 0xFEFF}) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    EXPECT_FALSE(is_unicode_white_space(cp));
    EXPECT_EQ(trim_white_space(utf8(cp)), utf8(cp));
  }
  EXPECT_TRUE(is_blank(""));
  // A lone continuation byte or a cut sequence is never white space: trimming stops at it.
  EXPECT_EQ(trim_white_space(" \x80 "), "\x80");
  EXPECT_EQ(trim_white_space(" \xE3\x80"), "\xE3\x80");
  EXPECT_EQ(trim_white_space("\x80\x80\x80\x80 "), "\x80\x80\x80\x80");
}

TEST(Utf8Validation, TableOfWellFormedAndIllFormedTexts) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},          // U+20AC
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xED\x9F\xBF", true},          // U+D7FF
      {"\xEE\x80\x80", true},          // U+E000
      {"\xC0\x80", false},             // overlong NUL
      {"\xC1\xBF", false},             // overlong
      {"\xE0\x9F\xBF", false},         // overlong three-byte
      {"\xF0\x8F\xBF\xBF", false},     // overlong four-byte
      {"\xED\xA0\x80", false},         // surrogate U+D800
      {"\xED\xBF\xBF", false},         // surrogate U+DFFF
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\x80", false},
      {"a\xC3", false},                // cut at the end
      {"\xE2\x82", false},
      {"\xE2\x82x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_utf8(c.text), c.valid);
  }
}

TEST(Utf8Lossy, OneReplacementPerMaximalInvalidSubsequence) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"ok \xC3\xA9", "ok \xC3\xA9"},
      {"\x80", r},
      {"\x80\x80", r + r},                         // each stray continuation byte alone
      {"\xE2\x82", r},                             // one cut sequence, one replacement
      {"\xE2\x82x", r + "x"},
      {"\xF0\x9F\x98", r},                         // three bytes of a four-byte sequence
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", r + "\xF0\x9F\x98\x80"},
      {"\xC0\x80", r + r},                         // C0 can start nothing, 80 stands alone
      {"\xED\xA0\x80", r + r + r},                 // a surrogate: ED then two stray bytes
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xE0\x80\x80", r + r + r},
      {"\xFF\xFE" "a", r + r + "a"},
      {"a\xF1\x80\x80\xE1\x80\xC2" "b", "a" + r + r + r + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string got = decode_utf8_lossy(c.in);
    EXPECT_EQ(got, c.out);
    EXPECT_TRUE(is_valid_utf8(got));
    // Stepping through the code points and encoding them again gives the same text.
    std::string stepped;
    for (std::size_t i = 0; i < c.in.size();) append_utf8(stepped, next_code_point(c.in, i));
    EXPECT_EQ(stepped, c.out);
  }
  const std::vector<std::uint8_t> raw = {'h', 0xC3, 0xA9, 0xFF};
  EXPECT_EQ(decode_utf8_lossy(std::span<const std::uint8_t>(raw)), "h\xC3\xA9" + r);
}

TEST(Utf8Cuts, ScalarValueCutsNeverSplitACharacter) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  EXPECT_EQ(scalar_value_count(text), 5u);
  EXPECT_EQ(cut_after_scalar_values(text, 0), "");
  EXPECT_EQ(cut_after_scalar_values(text, 1), "a");
  EXPECT_EQ(cut_after_scalar_values(text, 2), "a\xC3\xA9");
  EXPECT_EQ(cut_after_scalar_values(text, 3), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(cut_after_scalar_values(text, 4), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(cut_after_scalar_values(text, 5), text);
  EXPECT_EQ(cut_after_scalar_values(text, 99), text);

  const std::vector<std::pair<std::size_t, std::string>> byte_cuts = {
      {0, ""},
      {1, "a"},
      {2, "a"},  // inside é
      {3, "a\xC3\xA9"},
      {4, "a\xC3\xA9"},
      {5, "a\xC3\xA9"},
      {6, "a\xC3\xA9\xE2\x82\xAC"},
      {9, "a\xC3\xA9\xE2\x82\xAC"},
      {10, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {11, text},
      {1000, text},
  };
  for (const auto& [limit, expected] : byte_cuts) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(cut_at_utf8_boundary(text, limit), expected);
  }
}

TEST(Utf8LowerCase, SimpleMappingOneCharacterForOne) {
  const struct {
    char32_t from;
    char32_t to;
  } cases[] = {
      {U'A', U'a'}, {U'z', U'z'}, {U'0', U'0'}, {U'-', U'-'},
      {U'\u00C4', U'\u00E4'},  // Ä
      {U'\u03A3', U'\u03C3'},  // Σ
      {U'\u0410', U'\u0430'},  // А (Cyrillic)
      {U'\uFF21', U'\uFF41'},  // Ａ (full width)
      {U'\u00DF', U'\u00DF'},  // ß is lower case already
      {U'\u4E2D', U'\u4E2D'},  // CJK has no case
      {U'\uFFFD', U'\uFFFD'},
      {0x110000, 0x110000},     // not a code point: left alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.from));
    EXPECT_EQ(lower_code_point(c.from), c.to);
  }
  // İ lowers to a single character too, so a position counted in characters keeps its place.
  EXPECT_EQ(scalar_value_count(to_lower(utf8(0x130))), 1u);
}

TEST(Utf8LowerCase, WholeTextsAreLoweredByCodePointAndInvalidBytesBecomeReplacements) {
  EXPECT_EQ(to_lower("\xC3\x84RGER \xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"),
            "\xC3\xA4rger \xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1");  // ÄRGER ΣΟΦΙΑ
  EXPECT_EQ(to_lower("Open\xFF\xC3"), "open\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(to_lower(""), "");
  std::string out = "x";
  append_lower(out, "AB");
  EXPECT_EQ(out, "xab");
}

}  // namespace

}  // namespace utf8_test
