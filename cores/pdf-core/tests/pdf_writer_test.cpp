// The PDF object model and writer, and the report's CMaps and text strings.
//
// Sections: CMaps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "report/pdf/assembly.hpp"
#include "report/pdf/content.hpp"
#include "report/pdf/objects.hpp"

namespace pdf_writer_test {

namespace {

using namespace pdf;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each expected string is the shortest decimal that reads back as the same float. 0.02f * 20 lands
// just below 0.4f, so it needs eight digits where 0.4f needs one. Negative zero loses its sign,
// and 1e-7f is spelled out because PDF numbers have no exponent form.
TEST(PdfWriter, RealsAreShortestRoundTripInFixedForm) {
  const std::pair<float, const char*> cases[] = {
      {0.4f, "0.4"}, {0.02f * 20, "0.39999998"}, {595, "595"}, {-0.0f, "0"},
      {783.5f, "783.5"}, {1e-7f, "0.0000001"}, {0.93f, "0.93"}, {159.68f, "159.68"},
  };
  for (auto [value, text] : cases) {
    std::string out;
    ASSERT_TRUE(write_real(out, value));
    EXPECT_EQ(out, text);
  }
  // Font metrics go in as doubles and keep every digit.
  for (double metric : {-738.76953125, -241.2109375, 1107.91015625}) {
    std::string out;
    ASSERT_TRUE(write_real(out, metric));
    EXPECT_EQ(std::stod(out), metric);
  }
  std::string out;
  // This value is a whole number of 1/256ths (738 and 197/256), so a float holds it exactly and
  // widening it to double adds no stray digits.
  ASSERT_TRUE(write_real(out, static_cast<double>(-738.76953125f)));
  EXPECT_EQ(out, "-738.76953125");
  out.clear();
  // PDF has no notation for NaN or infinity, so the writer has to return an error; the infinity
  // below checks that encode_content passes such a failure on.
  auto nan = write_real(out, std::nanf(""));
  ASSERT_FALSE(nan);
  EXPECT_EQ(display_report_error(nan.error()), "PDF backend error: cannot encode a non-finite number");
  auto content = encode_content({ContentOp{"w", {std::numeric_limits<float>::infinity()}}});
  EXPECT_FALSE(content);
}

TEST(PdfWriter, ContentOperationsAreOperandsThenOperator) {
  auto content = encode_content({ContentOp{"q", {}},
                                 ContentOp{"rg", {std::int64_t{0}, std::int64_t{0}, std::int64_t{0}}},
                                 ContentOp{"Tf", {OperandName{"Latin"}, 20.0f}},
                                 ContentOp{"Tj", {OperandHex{std::string("\0\1\xAB", 3)}}}});
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, "q\n0 0 0 rg\n/Latin 20 Tf\n<0001AB> Tj\n");
}

TEST(PdfWriter, ValuesAndDictionariesKeepInsertionOrder) {
  Dict d;
  d.set("Zeta", Value(1));
  d.set("Alpha", LiteralString{"a(b)\\c\n"});
  d.set("Zeta", Value(2));  // replaced in place
  d.set("N", name("A B#/"));
  d.set("Arr", Array{{Value(true), Value(), Value(Ref{7}), Value(Real{0.5f})}});
  std::string out;
  ASSERT_TRUE(write_value(out, Value(std::move(d))));
  // Zeta stays first although it was set again later. In a literal string the brackets and the
  // backslash get a backslash, and the newline becomes octal 012. In a name, space, # and / become
  // #20, #23 and #2F.
  EXPECT_EQ(out, "<</Zeta 2 /Alpha (a\\(b\\)\\\\c\\012) /N /A#20B#23#2F /Arr [true null 7 0 R 0.5]>>");
}

TEST(PdfWriter, TextStringsAreLiteralForAsciiElseUtf16WithBom) {
  std::string out;
  ASSERT_TRUE(write_value(out, text_string("Plain (title)")));
  EXPECT_EQ(out, "(Plain \\(title\\))");
  out.clear();
  ASSERT_TRUE(write_value(out, text_string("a\xE2\x80\x94\xF0\x9F\x84\xB0")));  // a, em dash, U+1F130
  // FEFF is the byte order mark, then 0061 and 2014. U+1F130 needs a surrogate pair: minus 0x10000
  // it is 0xF130, whose upper ten bits 0x3C give D83C and whose lower ten bits 0x130 give DD30.
  EXPECT_EQ(out, "<FEFF00612014D83CDD30>");
  out.clear();
  // An empty string counts as ASCII, so it is an empty literal and not a lone byte order mark.
  ASSERT_TRUE(write_value(out, text_string("")));
  EXPECT_EQ(out, "()");
}

TEST(PdfWriter, PrunesUnreachableObjectsAndRenumbersInOrder) {
  PdfDocument doc;
  const Ref a = doc.add(Value(1));
  doc.add(Value(2));  // unreachable
  Dict c;
  c.set("A", a);
  const Ref c_ref = doc.add(Value(std::move(c)));
  doc.trailer().set("Root", c_ref);
  // Only a and c can be reached from the trailer. Dropping the second object moves c from third
  // place to number 2, and the reference to it in Root must follow, while a stays number 1.
  doc.prune_and_renumber();
  EXPECT_EQ(doc.object_count(), 2u);
  auto bytes = doc.write();
  ASSERT_TRUE(bytes);
  const std::string text = text_of(*bytes);
  EXPECT_NE(text.find("2 0 obj\n<</A 1 0 R>>"), std::string::npos) << text;
  EXPECT_NE(text.find("/Root 2 0 R"), std::string::npos);
  // rfind with position 0 can match only at the very start, so this is a starts-with test.
  EXPECT_EQ(text.rfind("%PDF-1.5\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 6), "%%EOF\n");
}

TEST(PdfWriter, CompressesOnlyWhenItSavesMoreThan19Bytes) {
  PdfDocument doc;
  Array kids;
  // 200 equal bytes shrink far enough to earn the Filter entry. The five bytes of "BT ET" could
  // never save that much, so that stream stays plain with Length 5.
  kids.items.emplace_back(doc.add_stream(Dict{}, std::string(200, 'a')));
  kids.items.emplace_back(doc.add_stream(Dict{}, "BT ET"));
  Dict root;
  root.set("K", std::move(kids));
  doc.trailer().set("Root", doc.add(Value(std::move(root))));
  doc.compress_streams();
  auto bytes = doc.write();
  ASSERT_TRUE(bytes);
  const std::string text = text_of(*bytes);
  EXPECT_NE(text.find("1 0 obj\n<</Filter /FlateDecode /Length "), std::string::npos) << text;
  EXPECT_NE(text.find("2 0 obj\n<</Length 5>>\nstream\nBT ET\nendstream"), std::string::npos) << text;
}

// [SECTION] CMaps

FontRun run_with(std::vector<char32_t> chars) {
  FontRun run;
  std::uint16_t code = 0;
  for (char32_t c : chars) {
    // Codes start at 1. The third field is the code plus 10, so a CMap that mixed up the two
    // numbers would show at once: the first character has code 1 and glyph 11.
    ++code;
    run.glyphs.emplace(c, GlyphEntry{500, code, static_cast<std::uint16_t>(code + 10)});
  }
  return run;
}

TEST(ReportCMaps, TextIsExact) {
  // The second character lies beyond U+FFFF. The Encoding map sends its code 0002 to glyph 12,
  // while the ToUnicode map has to spell it as the surrogate pair D83CDD30.
  const FontRun run = run_with({U' ', U'\U0001F130'});
  EXPECT_EQ(report_cmap_text(run, CMapKind::Encoding),
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
            "/CMapName /Report-Encoding def\n/CMapType 1 def\n/WMode 0 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            "2 begincidchar\n<0001> 11\n<0002> 12\nendcidchar\n"
            "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
  EXPECT_EQ(report_cmap_text(run, CMapKind::ToUnicode),
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Report-Unicode def\n/CMapType 2 def\n/WMode 0 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            "2 beginbfchar\n<0001> <0020>\n<0002> <D83CDD30>\nendbfchar\n"
            "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ReportCMaps, BlocksHoldAtMostOneHundredEntries) {
  std::vector<char32_t> chars;
  // Exactly 100 characters, U+0100 to U+0163, fill one block; a second, empty block would be an
  // error here.
  for (char32_t c = 0x100; c < 0x100 + 100; ++c) chars.push_back(c);
  const std::string hundred = report_cmap_text(run_with(chars), CMapKind::ToUnicode);
  EXPECT_EQ(count(hundred, "beginbfchar"), 1u);
  EXPECT_EQ(count(hundred, "100 beginbfchar\n"), 1u);
  chars.push_back(0x200);
  const std::string more = report_cmap_text(run_with(chars), CMapKind::Encoding);
  EXPECT_EQ(count(more, "begincidchar"), 2u);
  EXPECT_EQ(count(more, "100 begincidchar\n"), 1u);
  // The 101st character has code 101, written 0065 in hex, and glyph 111. The leading newline
  // makes sure the count is exactly 1 and not the last digit of a larger number.
  EXPECT_EQ(count(more, "\n1 begincidchar\n<0065> 111\nendcidchar\n"), 1u);
}

}  // namespace

}  // namespace pdf_writer_test
