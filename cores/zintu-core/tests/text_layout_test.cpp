// Text layout over a fixed-advance font: runs and their pieces, wrapping, elision with "…" (huge texts, widths
// that leave no room), invalid UTF-8 and unusable sizes; and the tab and key-cap measuring loops.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "support/fixed_glyphs.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace text_layout_test {

namespace {

using namespace zintu;
using zintutest::kNan;
using zintutest::FixedGlyphs;

TextLayout lay(std::string_view text, TextWrap wrap = {}, float size = 10.0f) {
  const TextRun run{text, Color{1, 2, 3, 255}};
  return layout_text(FixedGlyphs(size), std::span(&run, 1), wrap);
}

// The text of each line, as the pieces give it.
std::vector<std::string> lines_of(const TextLayout& t) {
  std::vector<std::string> out;
  float y = -1.0f;
  for (const TextPiece& p : t.pieces) {
    if (p.offset.y != y) out.emplace_back();
    y = p.offset.y;
    out.back() += t.text.substr(p.begin, p.end - p.begin);
  }
  return out;
}

TEST(TextLayout, RunsBecomePiecesWithTheirColoursAndTheInkBox) {
  const Color red{255, 0, 0, 255};
  const TextRun runs[] = {{"ab", red}, {"cd"}, {"", red}, {"e", red}};
  const TextLayout t = layout_text(FixedGlyphs(10), runs);
  EXPECT_EQ(t.text, "abcde");
  ASSERT_EQ(t.pieces.size(), 3u);
  EXPECT_EQ(t.pieces[1].color, kPlaceholderColor);
  EXPECT_EQ(t.pieces[1].offset.x, 10.0f);
  EXPECT_EQ(t.pieces[2].offset.x, 20.0f);
  EXPECT_FLOAT_EQ(t.width, 25.0f);
  EXPECT_FLOAT_EQ(t.height, 10.0f);
  EXPECT_FLOAT_EQ(t.ascent, 8.0f);
  ASSERT_TRUE(t.ink.has_value());
  EXPECT_FLOAT_EQ(t.ink->min.x, 0.5f);
  EXPECT_FLOAT_EQ(t.ink->max.x, 24.5f);
  EXPECT_FALSE(t.elided);
  // Trailing white space has no ink and no width; a text of spaces has no ink box.
  EXPECT_FLOAT_EQ(lay("ab  ").width, 10.0f);
  EXPECT_FALSE(lay("   ").ink.has_value());
}

TEST(TextLayout, WrapsAtWhiteSpaceAndBreaksLongWords) {
  const struct {
    const char* text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"aaa bbb ccc", 30, {"aaa ", "bbb ", "ccc"}},
      {"aaa bbb ccc", 1000, {"aaa bbb ccc"}},
      {"abcdefghij", 20, {"abcd", "efgh", "ij"}},
      {"ab\ncd", 1000, {"ab", "cd"}},
      {"ab\r\ncd", 1000, {"ab", "cd"}},
      {"中文中文", 20, {"中文", "中文"}},
      {" 中中", 15, {" ", "中", "中"}},  // the space gives way, and the first 中 still leaves no room
      {"aaaa", 0, {"a", "a", "a", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TextLayout t = lay(c.text, {c.width, std::nullopt});
    EXPECT_EQ(lines_of(t), c.lines);
    EXPECT_EQ(t.lines, c.lines.size());
    EXPECT_FLOAT_EQ(t.height, 10.0f * static_cast<float>(c.lines.size()));
    if (c.width > 0) {
      EXPECT_LE(t.width, c.width);
    }
  }
}

TEST(TextLayout, ElidesWithAnEllipsisAnywhere) {
  const struct {
    const char* text;
    float width;
    const char* want;
    bool elided;
  } cases[] = {
      {"abcdef", 30, "abcdef", false},          // exactly fits
      {"abcdefg", 30, "abcde…", true},          // 25 + 5
      {"中文字符", 25, "中文…", true},
      {"abc", 4, "", true},                     // not even the ellipsis fits
      {"abc", kNan, "", true},
      {"abc", -3, "", true},
      {"", kNan, "", false},
      {"ab\ncd", 100, "ab cd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TextLayout t = lay(c.text, {INFINITY, c.width});
    EXPECT_EQ(t.text, c.want);
    EXPECT_EQ(t.elided, c.elided);
    EXPECT_EQ(t.lines, 1u);
    if (c.width >= 0) {
      EXPECT_LE(t.width, c.width + 0.5f);
    }
  }
  // The ellipsis takes the colour of the last run kept.
  const Color blue{0, 0, 255, 255};
  const TextRun runs[] = {{"ab"}, {"cdefgh", blue}};
  const TextLayout t = layout_text(FixedGlyphs(10), runs, {INFINITY, 22.0f});
  EXPECT_EQ(t.text, "abc…");
  EXPECT_EQ(t.pieces.back().color, blue);
}

TEST(TextLayout, AHugeTextElidesInBoundedTimeAndBadBytesBecomeReplacementCharacters) {
  const std::string huge(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const TextLayout t = lay(huge, {INFINITY, 150.0f});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(t.text, std::string(29, 'x') + "…");
  EXPECT_EQ(lay("a\xff" "b\xe2\x82").text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  for (float size : {kNan, 0.0f, -4.0f}) {
    const TextLayout bad = lay("abc", {}, size);
    EXPECT_TRUE(bad.pieces.empty());
    EXPECT_EQ(bad.width, 0.0f);
    EXPECT_EQ(bad.lines, 0u);
  }
}

TEST(Measuring, TabWidthsAndKeyCapWidths) {
  zintutest::HeadlessKit kit;
  std::vector<MeasuredTab> tabs;
  std::vector<float> caps;
  kit.frame([&](Ui& ui) {
    const TabInput input[] = {{std::nullopt, "", 230}, {std::nullopt, "Overview", 230}, {"12", "Rules", 7}};
    measure_tabs(input, ui, {"proportional", 13.0f}, {"proportional", 11.0f}, 14.0f, tabs);
    const std::string_view names[] = {"", "K", "Ctrl"};
    layout_key_cap_texts(names, {"proportional", 11.0f}, Color{}, kit.ctx(), caps);
  });
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].width, 52.0f);
  EXPECT_FALSE(tabs[0].badge);
  EXPECT_FLOAT_EQ(tabs[1].width, std::max(tabs[1].label->width + 20.0f, 52.0f));
  ASSERT_TRUE(tabs[2].badge);
  EXPECT_FLOAT_EQ(tabs[2].width, 14.0f + 5.0f + tabs[2].label->width + tabs[2].badge->width + 18.0f + 20.0f);
  ASSERT_EQ(caps.size(), 3u);
  EXPECT_EQ(caps[0], 20.0f);
  EXPECT_GE(caps[2], 20.0f);
}

}  // namespace

}  // namespace text_layout_test
