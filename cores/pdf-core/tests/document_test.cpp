// The document builders: cleaning, level clamping, copying, and the error messages.
#include <gtest/gtest.h>

#include "report/document.hpp"
#include "report/text/utf.hpp"

namespace document_test {

namespace {

using namespace pdf;

// A carriage return disappears, a line feed stays, and each other control character becomes one
// space. The C2 9F case shows that code points count, not bytes: two bytes turn into a single
// space, while C2 A0, the next code point, stays.
TEST(SanitizeReportText, CleansControlCharactersAndKeepsTheRest) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"first\r\n\tsecond", "first\n second"},
      {"a\x07z", "a z"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                      // U+00E9 stays
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                    // CJK stays
      {"no\xC2\xA0" "break", "no\xC2\xA0" "break"},        // U+00A0 stays
      {"x\xC2\x9Fy", "x y"},                               // U+009F becomes a space
      {"x\x7Fy", "x y"},
      {"line\nfeed", "line\nfeed"},
      {"\r\r", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_report_text(c.in), c.out) << c.in;
}

// The sanitized text is decoded before it is compared, so the test holds whether the sanitizer
// replaces the bad bytes itself or leaves them to decode_utf8.
TEST(SanitizeReportText, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"a\xFF" "b", U"a\uFFFDb"},
      {"\xC3", U"\uFFFD"},                        // truncated at the end
      {"\xE4\xB8z", U"\uFFFDz"},                  // truncated before an ASCII byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong: two ill-formed bytes
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // a UTF-8 encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\x80", U"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8(sanitize_report_text(c.in)), c.out) << c.in;
}

TEST(ReportBuilders, ClampHeadingLevels) {
  auto doc = new_report("t");
  // Pairs of given and expected level: 0 rises to 1 and anything above 6 falls to 6. 255 is the
  // largest value the type holds.
  const std::pair<std::uint8_t, std::uint8_t> levels[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                                          {5, 5}, {6, 6}, {7, 6}, {9, 6}, {255, 6}};
  for (auto [given, _] : levels) push_heading(doc, "h", given);
  // The loop below indexes the blocks by position, so a wrong count has to stop the test here.
  ASSERT_EQ(doc.blocks.size(), std::size(levels));
  // The given level is printed as an int because a uint8_t would appear as a character.
  for (std::size_t i = 0; i < std::size(levels); ++i)
    EXPECT_EQ(std::get<Heading>(doc.blocks[i]).level, levels[i].second) << int(levels[i].first);
}

TEST(ReportBuilders, CleanAndCopyEveryText) {
  auto doc = new_report("Word\r\n\tWord2");
  EXPECT_EQ(doc.title, "Word\n Word2");
  EXPECT_TRUE(doc.blocks.empty());
  {
    // Rows of one, three and two cells must keep their lengths, with no padding. The literal is
    // split after \x07 because a following c would be read as another hex digit.
    std::vector<std::vector<std::string>> rows = {{"a"}, {"b\x07" "c", "d", "e"}, {"f", "g"}};
    push_table(doc, {}, rows);
    rows.clear();  // the document keeps its own copy
  }
  push_key_values(doc, {{"k\t1", "v\r1"}, {"k2", "v2"}});
  push_paragraph(doc, "p\x01");
  // std::get throws when the block is of another kind, so these lookups also check that blocks
  // keep the order in which they were pushed.
  const auto& table = std::get<Table>(doc.blocks[0]);
  EXPECT_TRUE(table.headers.empty());
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].size(), 1u);
  EXPECT_EQ(table.rows[1], (std::vector<std::string>{"b c", "d", "e"}));
  EXPECT_EQ(table.rows[2].size(), 2u);
  const auto& kv = std::get<KeyValues>(doc.blocks[1]);
  EXPECT_EQ(kv.pairs, (std::vector<std::pair<std::string, std::string>>{{"k 1", "v1"}, {"k2", "v2"}}));
  EXPECT_EQ(std::get<Paragraph>(doc.blocks[2]).text, "p ");
}

TEST(DisplayReportError, GivesEachVariantsMessage) {
  EXPECT_EQ(display_report_error({BackendError{"x"}}), "PDF backend error: x");
  EXPECT_EQ(display_report_error({IoError{"disk"}}), "I/O error: disk");
  EXPECT_EQ(display_report_error({MissingStructureError{"subset CFF program"}}),
            "required PDF structure is missing: subset CFF program");
  EXPECT_EQ(display_report_error({UnsupportedError{"too many distinct report characters"}}),
            "unsupported operation: too many distinct report characters");
  // The code point is printed in upper-case hex with at least four digits: E9 is padded to 00E9,
  // while 1F600 keeps its five.
  EXPECT_EQ(display_report_error({MissingGlyphError{U'\U0001F600'}}), "report font does not contain U+1F600");
  EXPECT_EQ(display_report_error({MissingGlyphError{U'\u00E9'}}), "report font does not contain U+00E9");
}

}  // namespace

}  // namespace document_test
