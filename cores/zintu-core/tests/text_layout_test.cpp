// Text layout over a fixed-advance font: runs and their pieces, wrapping, elision with "…" (huge texts, widths
// that leave no room), invalid UTF-8 and unusable sizes; the tab and key-cap measuring loops; and the context's
// cache of laid-out texts over the kit's fonts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "primitives/fonts.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "support/fixed_glyphs.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace text_layout_test {

namespace {

using namespace zintu;
using zintutest::kNan;
using zintutest::FixedGlyphs;

// Runs the whole text as one run, at size 10 unless told otherwise. FixedGlyphs then advances 5
// for a Latin letter, a space or "…" and 10 for a Chinese character, and every expected width
// below is counted in those units. The run lives only until the return, so the layout must hold
// its own text.
TextLayout lay(std::string_view text, TextWrap wrap = {}, float size = 10.0f) {
  const TextRun run{text, Color{1, 2, 3, 255}};
  return layout_text(FixedGlyphs(size), std::span(&run, 1), wrap);
}

// The text of each line, as the pieces give it.
std::vector<std::string> lines_of(const TextLayout& t) {
  std::vector<std::string> out;
  // Must differ from the first piece's offset, or out.back() would be reached with no line opened.
  float y = -1.0f;
  for (const TextPiece& p : t.pieces) {
    // Pieces of one line share their y, so a new y opens a new line. A line without a piece would
    // leave no entry here, so the helper suits only texts whose lines each have one.
    if (p.offset.y != y) out.emplace_back();
    y = p.offset.y;
    out.back() += t.text.substr(p.begin, p.end - p.begin);
  }
  return out;
}

TEST(TextLayout, RunsBecomePiecesWithTheirColoursAndTheInkBox) {
  const Color red{255, 0, 0, 255};
  // Four runs give three pieces, as the empty one leaves none. "cd" names no colour and keeps the
  // placeholder. With 5 per letter the pieces start at 0, 10 and 20, and the whole is 25 wide.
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
  // The ink is inset half a unit from the advances: 0 to 25 becomes 0.5 to 24.5.
  EXPECT_FLOAT_EQ(t.ink->min.x, 0.5f);
  EXPECT_FLOAT_EQ(t.ink->max.x, 24.5f);
  EXPECT_FALSE(t.elided);
  // Trailing white space has no ink and no width; a text of spaces has no ink box.
  EXPECT_FLOAT_EQ(lay("ab  ").width, 10.0f);
  EXPECT_FALSE(lay("   ").ink.has_value());
}

TEST(TextLayout, WrapsAtWhiteSpaceAndBreaksLongWords) {
  // At width 30, "aaa " takes 20 and "bbb" would bring it to 35, so the line breaks after the
  // space, which stays in its piece but not in the width. In " 中中" at 15, the space and the first
  // 中 fit exactly; the second overflows, so the break falls back to the space, and 中中 at 20 must
  // then be split too. Width 0 still places one letter on each line, so the layout always moves
  // on.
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
    // The first value is the width to wrap at, the second the width to elide at, absent here.
    const TextLayout t = lay(c.text, {c.width, std::nullopt});
    EXPECT_EQ(lines_of(t), c.lines);
    EXPECT_EQ(t.lines, c.lines.size());
    EXPECT_FLOAT_EQ(t.height, 10.0f * static_cast<float>(c.lines.size()));
    // At width 0 the one letter forced onto each line is 5 wide, so the bound cannot hold there.
    if (c.width > 0) {
      EXPECT_LE(t.width, c.width);
    }
  }
}

TEST(TextLayout, ElidesWithAnEllipsisAnywhere) {
  // An elided text keeps what fits beside the ellipsis: 中文字符 needs 40, and 25 less 5 leaves room
  // for two characters. NaN and negative widths count as no room at all and give an empty but
  // elided text, while a text that was empty to begin with is not elided even at NaN. A line break
  // turns into a space, since elision keeps to one line.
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
    // NaN fails this comparison as -3 does, so both skip a bound that would mean nothing for them.
    if (c.width >= 0) {
      EXPECT_LE(t.width, c.width + 0.5f);
    }
  }
  // The ellipsis takes the colour of the last run kept.
  const Color blue{0, 0, 255, 255};
  // The runs need 40. Of 22, the ellipsis takes 5 and the remaining 17 hold three letters; the
  // third is the "c" of the blue run, so the ellipsis belongs to that run.
  const TextRun runs[] = {{"ab"}, {"cdefgh", blue}};
  const TextLayout t = layout_text(FixedGlyphs(10), runs, {INFINITY, 22.0f});
  EXPECT_EQ(t.text, "abc…");
  EXPECT_EQ(t.pieces.back().color, blue);
}

TEST(TextLayout, AHugeTextElidesInBoundedTimeAndBadBytesBecomeReplacementCharacters) {
  // A million letters at 5 each, of which 150 less the ellipsis leaves 145, or 29 letters. The
  // time limit guards against work that grows badly with the part cut off.
  const std::string huge(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const TextLayout t = lay(huge, {INFINITY, 150.0f});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(t.text, std::string(29, 'x') + "…");
  // The literal is split because "b" is a hex digit and would be read into the escape before it.
  // The last two bytes begin a three-byte sequence that never ends; together they give one
  // replacement character, not two.
  EXPECT_EQ(lay("a\xff" "b\xe2\x82").text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // An unusable size gives no lines at all, unlike an empty text at a good size, which still
  // counts as one line.
  for (float size : {kNan, 0.0f, -4.0f}) {
    const TextLayout bad = lay("abc", {}, size);
    EXPECT_TRUE(bad.pieces.empty());
    EXPECT_EQ(bad.width, 0.0f);
    EXPECT_EQ(bad.lines, 0u);
  }
}

TEST(Measuring, TabWidthsAndKeyCapWidths) {
  zintutest::HeadlessKit kit;
  // Filled inside the frame, where a Ui exists, and checked after it: a failing ASSERT inside the
  // lambda would leave only the lambda, not the test.
  std::vector<MeasuredTab> tabs;
  std::vector<float> caps;
  kit.frame([&](Ui& ui) {
    // The three tabs are an empty label, a label alone, and a label with both a badge and an icon.
    const TabInput input[] = {{std::nullopt, "", kNoIcon}, {std::nullopt, "Overview", kNoIcon}, {"12", "Rules", Icon::DoubleChevronRight}};
    measure_tabs(input, ui, {"proportional", 13.0f}, {"proportional", 11.0f}, 14.0f, tabs);
    const std::string_view names[] = {"", "K", "Ctrl"};
    layout_key_cap_texts(names, {"proportional", 11.0f}, Color{}, kit.ctx(), caps);
  });
  ASSERT_EQ(tabs.size(), 3u);
  // An empty label still gets the minimum width of 52.
  EXPECT_EQ(tabs[0].width, 52.0f);
  EXPECT_FALSE(tabs[0].badge);
  EXPECT_FLOAT_EQ(tabs[1].width, std::max(tabs[1].label->width + 20.0f, 52.0f));
  ASSERT_TRUE(tabs[2].badge);
  // The fixed parts alone come to 57, already over the minimum of 52, so unlike the tab before it
  // this sum needs no max.
  EXPECT_FLOAT_EQ(tabs[2].width, 14.0f + 5.0f + tabs[2].label->width + tabs[2].badge->width + 18.0f + 20.0f);
  ASSERT_EQ(caps.size(), 3u);
  EXPECT_EQ(caps[0], 20.0f);
  EXPECT_GE(caps[2], 20.0f);
}

// One size per family, enough for the cache's keys.
FontBookOptions cache_book() {
  return {{{"proportional", 12.5f}, {"proportional", 13.0f}, {"monospace", 12.0f}}, 4096, {}};
}

TEST(TextLayoutCache, OneLayoutPerRequestAndEveryPartOfTheRequestCounts) {
  zintutest::HeadlessKit kit;
  load_kit_fonts(kit.ctx(), cache_book());
  const Color white{255, 255, 255, 255};
  const FontSelection body{"proportional", 12.5f};
  // Both helpers return the shared handle itself, so comparing two results asks whether they are
  // the same object, not whether they look alike.
  const auto galley = [&](std::string_view text, const FontSelection& font, Color color) {
    return layout_text_galley(kit.ctx(), text, font, color);
  };
  const auto runs = [&](std::initializer_list<TextRun> list, TextWrap wrap) {
    // The list's array lives until the end of the calling expression, so the span stays valid for
    // the whole layout call.
    return layout_text_runs(kit.ctx(), std::span(list.begin(), list.size()), body, wrap);
  };
  kit.frame([&](Ui&) {
    // Everything is requested within one frame, so no entry can be dropped for lack of use between
    // two requests.
    const auto base = galley("eth0 capture", body, white);
    EXPECT_EQ(galley("eth0 capture", body, white), base) << "the same request shares the layout";
    EXPECT_EQ(runs({{"eth0 capture", white}}, {}), base) << "a single run is the galley";
    struct Case {
      const char* name;
      // Holding the handle keeps each layout alive, so its address cannot be used again for a
      // later one and make two different layouts compare equal.
      std::shared_ptr<const TextLayout> layout;
    };
    // Each entry changes one part of the request. The two split texts join to the same string in
    // the same colour, so only the place of the run boundary tells them apart.
    const Case others[] = {
        {"another text", galley("eth1 capture", body, white)},
        {"a prefix of it", galley("eth0", body, white)},
        {"another colour", galley("eth0 capture", body, Color{0, 0, 0, 255})},
        {"another size", galley("eth0 capture", {"proportional", 13.0f}, white)},
        {"another family", galley("eth0 capture", {"monospace", 12.5f}, white)},
        {"elided", runs({{"eth0 capture", white}}, {INFINITY, 40.0f})},
        {"elided wider", runs({{"eth0 capture", white}}, {INFINITY, 60.0f})},
        {"wrapped", runs({{"eth0 capture", white}}, {40.0f, std::nullopt})},
        {"split into runs", runs({{"eth0 ", white}, {"capture", white}}, {})},
        {"split elsewhere", runs({{"eth0", white}, {" capture", white}}, {})},
    };
    for (const Case& c : others) {
      EXPECT_NE(c.layout, base) << c.name;
      // Compares each entry with all the others, since two requests could differ from the base and
      // still share a key between them.
      for (const Case& d : others) {
        if (&c != &d) {
          EXPECT_NE(c.layout, d.layout) << c.name << " / " << d.name;
        }
      }
    }
    EXPECT_EQ(base->text, "eth0 capture");
    // Index 5 is the "elided" entry; inserting a case before it shifts this.
    EXPECT_TRUE(others[5].layout->elided);
  });
}

TEST(TextLayoutCache, AFrameWithoutUseDropsALayoutAndARebuildDropsThemAll) {
  zintutest::HeadlessKit kit;
  load_kit_fonts(kit.ctx(), cache_book());
  const FontSelection body{"proportional", 12.5f};
  // These handles outlive the frames and keep their layouts alive even after the cache lets go, so
  // a later layout cannot turn up at the same address.
  std::shared_ptr<const TextLayout> kept;
  std::shared_ptr<const TextLayout> missing_glyph;
  kit.frame([&](Ui& ui) {
    kept = layout_text_galley(*ui.ctx, "kept", body, Color{});
    layout_text_galley(*ui.ctx, "used once", body, Color{});
  });
  kit.frame([&](Ui& ui) { EXPECT_EQ(layout_text_galley(*ui.ctx, "kept", body, Color{}), kept); });
  // Unused entries go when a frame begins, not when it ends. "used once" was last asked for in the
  // first frame, so it is still here after the second and gone at the start of the third.
  EXPECT_EQ(text_layout_cache_size(kit.ctx()), 2u) << "the second frame still holds the first frame's layouts";
  kit.frame([&](Ui& ui) {
    EXPECT_EQ(text_layout_cache_size(*ui.ctx), 1u) << "a layout the last frame did not use is gone";
    EXPECT_EQ(layout_text_galley(*ui.ctx, "kept", body, Color{}), kept);
    // A glyph the atlas lacks: laid out with the fallback glyph now, baked before the next frame.
    missing_glyph = layout_text_galley(*ui.ctx, "鑫", body, Color{});
  });
  // Read between frames: the missing glyph has been asked for, but the rebuild waits for the next
  // frame to begin, hence exactly one more inside it.
  const std::uint64_t builds = kit.ctx().font_book->builds();
  kit.frame([&](Ui& ui) {
    EXPECT_EQ(ui.ctx->font_book->builds(), builds + 1);
    EXPECT_NE(layout_text_galley(*ui.ctx, "kept", body, Color{}), kept) << "laid out anew after the rebuild";
    const auto baked = layout_text_galley(*ui.ctx, "鑫", body, Color{});
    EXPECT_NE(baked, missing_glyph);
    EXPECT_GT(baked->width, missing_glyph->width) << "the CJK glyph is an em wide, the fallback narrower";
  });
}

}  // namespace

}  // namespace text_layout_test
