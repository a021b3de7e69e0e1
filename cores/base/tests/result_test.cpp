/*
 * Checks the quoted form that debug_text gives a string, and that a Result holds either a value or
 * an error with its text and kind.
 */
#include <gtest/gtest.h>

#include "base/result.hpp"

namespace result_test {

namespace {

TEST(DebugText, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The case with a zero byte passes its length, 5, because a string made from the plain literal
  // would stop after nul and lose the x.
  const Case cases[] = {
      {"truncated capture header", "\"truncated capture header\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"caf\xc3\xa9 \xff", "\"caf\xc3\xa9 \xff\""},  // other bytes pass unchanged, valid or not
  };
  for (const auto& c : cases) EXPECT_EQ(tindral::debug_text(c.in), c.out) << c.in;
}

TEST(Result, CarriesValueOrError) {
  tindral::Result<int> ok = 7;
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 7);
  tindral::Result<int> bad = tindral::fail("nope", tindral::ErrorKind::NotFound);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "nope");
  EXPECT_EQ(bad.error().kind, tindral::ErrorKind::NotFound);
  tindral::Result<void> done{};
  EXPECT_TRUE(done);
}

}  // namespace

}  // namespace result_test
