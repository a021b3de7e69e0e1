// Report fonts: runs, codes, widths, metrics, tags, and the subset programs read back with FreeType.
//
// Sections: Subsets read back with FreeType.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_OUTLINE_H

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>

#include "report/fonts/font_data.hpp"
#include "report/fonts/report_fonts.hpp"

namespace fonts_test {

namespace {

using namespace pdf;

// Prepares fonts for a text the way the tests need it: the space is added, and the characters are
// passed in ascending order without duplicates. On failure it records a test failure and returns
// no runs, so callers check the run count before they index.
std::vector<FontRun> runs_for(std::u32string text) {
  std::vector<char32_t> chars(text.begin(), text.end());
  chars.push_back(U' ');
  std::sort(chars.begin(), chars.end());
  // std::unique removes only neighbouring duplicates, which is why the sort comes first.
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  auto runs = prepare_report_fonts(chars);
  // The message is evaluated only when the check fails, so error() is not called on a good result.
  EXPECT_TRUE(runs) << display_report_error(runs.error());
  return runs ? std::move(*runs) : std::vector<FontRun>{};
}

// The text is deliberately out of order: b comes before the space and a, yet the codes are 1 for
// the space, 2 for a and 3 for b. The CJK run starts its own count at 1.
TEST(ReportFonts, CodesFollowCodePointOrderWithinEachRun) {
  const auto runs = runs_for(U"b a\u4E2D");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].name, "Latin");
  EXPECT_FALSE(runs[0].is_cff);
  EXPECT_EQ(runs[0].glyphs.at(U' ').code, 1);
  EXPECT_EQ(runs[0].glyphs.at(U'a').code, 2);
  EXPECT_EQ(runs[0].glyphs.at(U'b').code, 3);
  EXPECT_EQ(runs[0].glyphs.at(U' ').glyph, 1);  // glyph ids in order of first addition
  EXPECT_EQ(runs[1].name, "CJK");
  EXPECT_TRUE(runs[1].is_cff);
  EXPECT_EQ(runs[1].glyphs.at(U'\u4E2D').code, 1);
  EXPECT_EQ(runs[1].glyphs.at(U'\u4E2D').glyph, 1);
  // The first six characters are the subset tag, which depends on the characters, so only the rest
  // of the name is compared.
  EXPECT_EQ(runs[1].base_font.substr(6), "+NotoSansCJKsc-Regular");
}

TEST(ReportFonts, AsciiNeedsOnlyTheLatinRun) {
  const auto runs = runs_for(U"Plain ASCII report 123");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].name, "Latin");
}

TEST(ReportFonts, SubsetTagsComeFromTheCharacters) {
  const auto space = runs_for(U"");
  ASSERT_EQ(space.size(), 1u);
  // The tag for a report with only the space is fixed here, so a change to the hash or to its
  // conversion into letters shows up.
  EXPECT_EQ(space[0].base_font, "XRVGYJ+Inter");
  EXPECT_EQ(space[0].glyphs.size(), 1u);
  const char32_t abc[] = {U'a', U'b', U'c'};
  EXPECT_EQ(subset_tag(report_chars_hash(abc)), "TVIMYO");

  const auto before = runs_for(U"a\u4E2D");
  const auto after = runs_for(U"ab\u4E2D");
  // The same characters give the same tag. Adding b changes the Latin tag but not the CJK one, so
  // each tag depends on the characters of its own run.
  EXPECT_EQ(before[0].base_font, runs_for(U"a\u4E2D")[0].base_font);
  EXPECT_NE(before[0].base_font, after[0].base_font);
  EXPECT_EQ(before[1].base_font, after[1].base_font);
}

TEST(ReportFonts, WidthsAndMetrics) {
  const auto runs = runs_for(U"aW\u2014\u4E2D");
  ASSERT_EQ(runs.size(), 2u);
  const auto& latin = runs[0];
  EXPECT_EQ(latin.glyphs.at(U' ').width, 281);
  EXPECT_EQ(latin.glyphs.at(U'a').width, 562);
  EXPECT_EQ(latin.glyphs.at(U'W').width, 985);
  EXPECT_EQ(latin.glyphs.at(U'\u2014').width, 1000);
  // Metrics are in thousandths of an em and keep their fractions, unlike the widths above. With
  // 2048 units per em, an ascent of 1984 units gives 1984 * 1000 / 2048 = 968.75. Such fractions
  // are exact in a float, so plain equality works.
  EXPECT_EQ(latin.ascent, 968.75f);
  EXPECT_EQ(latin.descent, -241.2109375f);
  EXPECT_EQ(latin.cap_height, 727.5390625f);
  EXPECT_EQ(latin.bbox, (std::array<float, 4>{-738.76953125f, -322.265625f, 2583.0078125f, 1107.91015625f}));
  const auto& cjk = runs[1];
  EXPECT_EQ(cjk.glyphs.at(U'\u4E2D').width, 1000);
  EXPECT_EQ(cjk.ascent, 1160);
  EXPECT_EQ(cjk.descent, -288);
  EXPECT_EQ(cjk.cap_height, 733);
  EXPECT_EQ(cjk.bbox, (std::array<float, 4>{-1002, -1048, 2928, 1808}));
}

TEST(ReportFonts, CharacterOfNoFontIsDrawnWithTheLatinQuestionMark) {
  const auto runs = runs_for(U"?\U0001F600\uFFFDx");
  ASSERT_EQ(runs.size(), 1u);
  const auto& latin = runs[0].glyphs;
  // Codes in code point order: space, ?, x, U+FFFD, U+1F600.
  EXPECT_EQ(latin.at(U'x').code, 3);
  // Characters without a glyph still get codes of their own, in code point order, although they
  // share the glyph and width of the question mark.
  EXPECT_EQ(latin.at(U'\uFFFD').code, 4);
  EXPECT_EQ(latin.at(U'\U0001F600').code, 5);
  for (char32_t c : {U'\uFFFD', U'\U0001F600'}) {
    EXPECT_EQ(latin.at(c).glyph, latin.at(U'?').glyph);
    EXPECT_EQ(latin.at(c).width, latin.at(U'?').width);
  }
}

TEST(ReportFonts, MoreThan65535CharactersInOneRunIsUnsupported) {
  std::vector<char32_t> chars{U' '};
  // The space and 65535 private-use characters make 65536. Codes start at 1 and take two bytes, so
  // the last character would need code 65536. Removing one character below brings the run exactly
  // to the limit.
  for (char32_t c = 0xF0000; c < 0xF0000 + 65535; ++c) chars.push_back(c);  // private use: substitutes
  auto too_many = prepare_report_fonts(chars);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(display_report_error(too_many.error()), "unsupported operation: too many distinct report characters");
  chars.pop_back();
  auto at_limit = prepare_report_fonts(chars);
  ASSERT_TRUE(at_limit);
  // The glyph map is ordered by character, so its last entry is the highest code point, which
  // holds the highest code.
  EXPECT_EQ(at_limit->at(0).glyphs.rbegin()->second.code, 65535);
}

TEST(ReportFonts, SegmentsFollowTheRuns) {
  const auto runs = runs_for(U"ab\u4E2D");
  // The final a returns to the Latin run after the CJK character and must open a third segment,
  // because joining it to the first would change the text order.
  auto segments = lookup_report_glyph(runs, U"ab\u4E2Da");
  ASSERT_TRUE(segments);
  ASSERT_EQ(segments->size(), 3u);
  EXPECT_EQ((*segments)[0].run, "Latin");
  // Each code is two bytes, high byte first: a is 2 and b is 3. The explicit length keeps the zero
  // bytes.
  EXPECT_EQ((*segments)[0].bytes, std::string("\0\2\0\3", 4));
  EXPECT_EQ((*segments)[1].run, "CJK");
  EXPECT_EQ((*segments)[1].bytes, std::string("\0\1", 2));
  EXPECT_EQ((*segments)[2].bytes, std::string("\0\2", 2));
  EXPECT_TRUE(lookup_report_glyph(runs, U"")->empty());
}

// [SECTION] Subsets read back with FreeType

class FreeType {
 public:
  FreeType() { FT_Init_FreeType(&lib_); }
  ~FreeType() {
    // Faces go before the library, because closing the library also destroys its remaining faces
    // and these handles would then dangle.
    for (auto f : faces_) FT_Done_Face(f);
    FT_Done_FreeType(lib_);
  }
  // FreeType reads from the given memory without copying it, so the data must outlive this object.
  // The returned face belongs to this object, and is null if the font could not be opened.
  FT_Face open(std::span<const std::uint8_t> data) {
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(lib_, data.data(), static_cast<FT_Long>(data.size()), 0, &face), 0);
    if (face) faces_.push_back(face);
    return face;
  }

 private:
  FT_Library lib_ = nullptr;
  std::vector<FT_Face> faces_;
};

// Holds copies, because FreeType reuses the glyph slot on the next load and two outlines have to
// exist at once to be compared.
struct Outline {
  std::vector<long> points;  // x, y pairs
  std::vector<char> tags;
  std::vector<short> contours;
  long advance = 0;
  bool operator==(const Outline&) const = default;
};

Outline outline(FT_Face face, FT_UInt glyph) {
  Outline o;
  // Without scaling or hinting the coordinates stay in whole font units, so outlines from two
  // files can be compared exactly.
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  const FT_Outline& ol = face->glyph->outline;
  for (int i = 0; i < ol.n_points; ++i) {
    o.points.push_back(ol.points[i].x);
    o.points.push_back(ol.points[i].y);
    // Bit 0 tells whether the point lies on the curve; the other bits are left out of the
    // comparison.
    o.tags.push_back(static_cast<char>(ol.tags[i] & 1));
  }
  o.contours.assign(ol.contours, ol.contours + ol.n_contours);
  o.advance = face->glyph->metrics.horiAdvance;
  return o;
}

// Finds each character in the full font through its character map and in the subset through the
// glyph id the run assigned, then compares both outlines. The characters must exist in the full
// font, since a missing one would load glyph 0 there.
void expect_same_glyphs(std::span<const std::uint8_t> full_font, const FontRun& run) {
  FreeType ft;
  FT_Face full = ft.open(full_font);
  FT_Face subset = ft.open(run.program);
  ASSERT_TRUE(full && subset);
  for (const auto& [c, entry] : run.glyphs) {
    const Outline expected = outline(full, FT_Get_Char_Index(full, c));
    // Only the space may be blank. Otherwise two empty outlines would compare equal and hide a
    // lost glyph.
    EXPECT_FALSE(expected.points.empty() && c != U' ') << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(outline(subset, entry.glyph), expected) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

TEST(ReportFontSubsets, LatinGlyphsKeepTheirOutlinesAfterReordering) {
  const auto runs = runs_for(U"\u00E9\u00FC\u00C5\u00C7aeuACzZ09\u2014\U0001F130");
  ASSERT_EQ(runs.size(), 1u);
  expect_same_glyphs(inter_font_data(), runs[0]);
  // The subset has more glyphs than characters: the components of é, ü, Å, Ç follow under later ids.
  FreeType ft;
  FT_Face subset = ft.open(runs[0].program);
  // The extra one is .notdef, which has no entry in the map.
  EXPECT_GT(subset->num_glyphs, static_cast<FT_Long>(runs[0].glyphs.size() + 1));
  // HarfBuzz reads the rewritten file too, with the same glyph count and no variation tables left.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(runs[0].program.data()),
                                   static_cast<unsigned>(runs[0].program.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  EXPECT_EQ(hb_face_get_glyph_count(face), static_cast<unsigned>(subset->num_glyphs));
  EXPECT_EQ(hb_ot_var_get_axis_count(face), 0u);
  hb_blob_t* gvar = hb_face_reference_table(face, HB_TAG('g', 'v', 'a', 'r'));
  // HarfBuzz returns an empty blob for a table the font does not have, so length 0 means gvar is
  // gone. The reference still has to be released.
  EXPECT_EQ(hb_blob_get_length(gvar), 0u);
  hb_blob_destroy(gvar);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

TEST(ReportFontSubsets, CjkGlyphsKeepTheirOutlinesUnderIdentityCids) {
  const auto runs = runs_for(U"\u4E2D\u6587\u6807\u9898\u3002\uFF0C\u5B57");
  ASSERT_EQ(runs.size(), 2u);
  expect_same_glyphs(noto_cjk_font_data(), runs[1]);
}

// CIDCount from the Top DICT (operator 12 34) of a CFF with a one-byte offSize Name INDEX of one name.
long cid_count(std::span<const std::uint8_t> cff) {
  auto u16 = [&](std::size_t at) { return std::size_t{cff[at]} << 8 | cff[at + 1]; };
  // Returns the position after an INDEX and, on request, the bounds of its first item. Offsets
  // count from the byte before the data: with one item and one-byte offsets at position 4, the
  // data starts at 9, base is 8, and offset 1 leads to 9. The INDEX must not be empty, as an empty
  // one has no offsets.
  auto skip_index = [&](std::size_t at, std::size_t* first, std::size_t* last) {
    const std::size_t count = u16(at), off_size = cff[at + 2];
    auto off = [&](std::size_t i) {
      std::size_t v = 0;
      for (std::size_t k = 0; k < off_size; ++k) v = v << 8 | cff[at + 3 + i * off_size + k];
      return v;
    };
    const std::size_t base = at + 3 + (count + 1) * off_size - 1;
    if (first) *first = base + off(0);
    if (last) *last = base + off(1);
    return base + off(count);
  };
  std::size_t top_begin = 0, top_end = 0;
  // Byte 2 of the file is the header size, where the Name INDEX starts. The inner call skips that
  // INDEX and the outer one reads the Top DICT INDEX behind it.
  skip_index(skip_index(cff[2], nullptr, nullptr), &top_begin, &top_end);
  std::vector<long> operands;
  for (std::size_t i = top_begin; i < top_end;) {
    const int b = cff[i];
    // In a DICT the operands come before their operator, so the count is the last number
    // collected. This test must precede the next one, which would treat 12 34 like any other
    // operator and clear the operands.
    if (b == 12 && cff[i + 1] == 34) return operands.empty() ? -1 : operands.back();
    // Small integers take one byte, so 5 is stored as 144 (144 - 139). Larger ones take two: 250
    // 124 is 3 * 256 + 124 + 108 = 1000.
    if (b <= 21) { operands.clear(); i += b == 12 ? 2 : 1; }
    else if (b == 28) { operands.push_back(static_cast<std::int16_t>(u16(i + 1))); i += 3; }
    else if (b == 29) { operands.push_back(static_cast<std::int32_t>(u16(i + 1) << 16 | u16(i + 3))); i += 5; }
    else if (b == 30) { ++i; while ((cff[i] & 0x0F) != 0x0F && (cff[i] >> 4) != 0x0F) ++i; ++i; operands.push_back(0); }
    else if (b <= 246) { operands.push_back(b - 139); ++i; }
    else if (b <= 250) { operands.push_back((b - 247) * 256 + cff[i + 1] + 108); i += 2; }
    else { operands.push_back(-(b - 251) * 256 - cff[i + 1] - 108); i += 2; }
  }
  // No glyph count is negative, so a missing operator fails the caller's comparison.
  return -1;
}

TEST(ReportFontSubsets, CjkProgramIsCidKeyedWithAnIdentityCharset) {
  const auto runs = runs_for(U"\u4E2D\u6587\u6807\u9898");
  ASSERT_EQ(runs.size(), 2u);
  const auto& program = runs[1].program;
  FreeType ft;
  FT_Face face = ft.open(program);
  ASSERT_TRUE(face);
  const char* registry = nullptr;
  const char* ordering = nullptr;
  FT_Int supplement = -1;
  // FreeType reports an error here for a font that is not CID-keyed, so success proves the kind of
  // font as well as supplying the names.
  ASSERT_EQ(FT_Get_CID_Registry_Ordering_Supplement(face, &registry, &ordering, &supplement), 0);
  EXPECT_STREQ(registry, "Adobe");
  EXPECT_STREQ(ordering, "Identity");
  EXPECT_EQ(supplement, 0);
  EXPECT_EQ(face->num_glyphs, 5);  // .notdef and the four characters
  for (FT_UInt g = 0; g < static_cast<FT_UInt>(face->num_glyphs); ++g) {
    FT_UInt cid = 0;
    ASSERT_EQ(FT_Get_CID_From_Glyph_Index(face, g, &cid), 0);
    // The glyph id doubles as the CID, so codes can select glyphs without a separate mapping in
    // the font.
    EXPECT_EQ(cid, g);
  }
  EXPECT_EQ(cid_count(program), face->num_glyphs);
}

}  // namespace

}  // namespace fonts_test
