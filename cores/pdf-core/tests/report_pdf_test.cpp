// Whole reports through build_pdf, checked by independent tools: qpdf, pdffonts, pdftotext, pdftoppm.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "report/document.hpp"
#include "report_test_support.hpp"

namespace report_pdf_test {

namespace {

using namespace pdf;
using pdftest::as_text;
using pdftest::build_or_fail;
using pdftest::run_process;

const std::string kEmDash = "\xE2\x80\x94", kCjkTitle = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xA0\x87\xE9\xA2\x98",
                  kSquaredA = "\xF0\x9F\x84\xB0", kGrinning = "\xF0\x9F\x98\x80";

// Numbered words joined by single spaces, with none at the ends: words(3, "word") gives "word0
// word1 word2".
std::string words(int n, std::string_view word) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? " " : "") + std::string(word) + std::to_string(i);
  return text;
}

ReportDocument every_block(bool cjk) {
  // The suffix goes into the title, a value, the headings, the paragraphs and the table cells, so
  // the CJK variant needs its second font in each kind of block.
  const std::string extra = cjk ? " " + kCjkTitle : "";
  auto doc = new_report("Review report" + extra);
  push_key_values(doc, {{"Capture", "trace.pcapng"}, {"Packets", "1,204" + extra}, {"Scope", "all"}});
  for (int section = 0; section < 3; ++section) {
    push_heading(doc, "Section " + std::to_string(section) + extra, static_cast<std::uint8_t>(section + 1));
    push_paragraph(doc, words(400, "word") + extra);
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 40; ++r) rows.push_back({std::to_string(r), "10.0.0." + std::to_string(r) + extra, "tcp"});
    push_table(doc, {"No.", "Address", "Protocol"}, rows);
  }
  return doc;
}

ReportDocument tall_row() {
  auto doc = new_report("Tall row");
  std::string cell;
  for (int i = 1; i <= 80; ++i) cell += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  push_table(doc, {"Header", "Other"}, {{cell, "x"}});
  return doc;
}

ReportDocument symbols() {
  auto doc = new_report("Symbols");
  push_paragraph(doc, "squared " + kSquaredA + " and grinning " + kGrinning);
  return doc;
}

// Holds the folder object together with the path and the bytes, so that the folder lives as long
// as a test still runs tools on the file.
struct Written {
  pdftest::TempDir dir;
  std::filesystem::path file;
  std::vector<std::uint8_t> bytes;
};

std::unique_ptr<Written> write(const ReportDocument& doc) {
  auto w = std::make_unique<Written>();
  w->bytes = build_or_fail(doc);
  w->file = w->dir.path() / "report.pdf";
  pdftest::write_file(w->file, w->bytes);
  return w;
}

TEST(ReportPdf, QpdfFindsNoErrors) {
  const std::pair<const char*, ReportDocument> docs[] = {
      {"empty", new_report("")},      {"title only", new_report("Title")},  {"every block, Latin", every_block(false)},
      {"every block, CJK", every_block(true)}, {"80-line row", tall_row()}, {"U+1F130 and U+1F600", symbols()},
  };
  for (const auto& [what, doc] : docs) {
    const auto w = write(doc);
    // qpdf exits with 0 only when it has neither errors nor warnings, so the status alone is
    // stricter than the message looked for below.
    const auto check = run_process({"qpdf", "--check", w->file.string()});
    EXPECT_EQ(check.status, 0) << what << "\n" << check.out << check.err;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << what << check.out;
    const std::string text = as_text(w->bytes);
    EXPECT_EQ(text.rfind("%PDF-1.5\n", 0), 0u) << what;
    EXPECT_EQ(text.substr(text.size() - 6), "%%EOF\n") << what;
  }
}

TEST(ReportPdf, OnePageLatinReportHasTwelveObjectsAndNoObjectStreams) {
  const auto w = write(new_report("One page"));
  const auto xref = run_process({"qpdf", "--show-xref", w->file.string()});
  ASSERT_EQ(xref.status, 0) << xref.err;
  std::vector<std::string> lines;
  std::istringstream in(xref.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 13u) << xref.out;  // objects 1..12 and the cross-reference stream
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines count from object 1, so lines[0] must begin with "1/0: uncompressed". An object kept
    // inside an object stream would be listed as compressed.
    EXPECT_EQ(lines[i].rfind(std::to_string(i + 1) + "/0: uncompressed; offset = ", 0), 0u) << lines[i];
  }
  const std::string text = as_text(w->bytes);
  EXPECT_NE(text.find("1 0 obj\n<</Type /Pages /Kids [10 0 R] /Count 1>>"), std::string::npos);
  // Size is the highest object number plus one: 13 objects, the last being the cross-reference
  // stream, give 14. W makes each entry 1 + 4 + 2 = 7 bytes: type, offset, generation.
  EXPECT_NE(text.find("/Type /XRef /Size 14 /W [1 4 2] /Root 11 0 R /Info 12 0 R"), std::string::npos);
  EXPECT_EQ(text.find("/ObjStm"), std::string::npos);
}

// The dictionary that begins with `first` holds `keys` in this order (a byte scan of the file).
void expect_key_order(const std::string& text, const std::string& first, const std::vector<std::string>& keys) {
  const auto start = text.find(first);
  ASSERT_NE(start, std::string::npos) << first;
  // The end of the object bounds the search; without it a missing key could be found in some later
  // dictionary.
  const auto end = text.find("endobj", start);
  std::size_t at = start;
  for (const auto& key : keys) {
    // The space after the key stops a short key from matching a longer one, so "/W " does not
    // match "/Width". Other keys may stand in between, since only the relative order counts.
    const auto found = text.find("/" + key + " ", at);
    ASSERT_TRUE(found != std::string::npos && found < end) << first << ": " << key << " out of order";
    at = found + 1;
  }
}

TEST(ReportPdf, DictionariesKeepTheirKeyOrder) {
  const auto w = write(every_block(true));
  const std::string text = as_text(w->bytes);
  // Each call looks at the first dictionary in the file with that opening. The document has to
  // contain CJK text, or there would be no CIDFontType0 font to find.
  expect_key_order(text, "<</Type /Font /Subtype /Type0",
                   {"Type", "Subtype", "BaseFont", "Encoding", "DescendantFonts", "ToUnicode"});
  expect_key_order(text, "<</Type /Font /Subtype /CIDFontType2",
                   {"Type", "Subtype", "BaseFont", "CIDSystemInfo", "FontDescriptor", "DW", "W", "CIDToGIDMap"});
  expect_key_order(text, "<</Type /Font /Subtype /CIDFontType0",
                   {"Type", "Subtype", "BaseFont", "CIDSystemInfo", "FontDescriptor", "DW", "W"});
  // FontFile2 holds TrueType data, so the first descriptor must belong to the Latin font. The CFF
  // data of the CJK font goes under FontFile3, which is looked for below.
  expect_key_order(text, "<</Type /FontDescriptor",
                   {"Type", "FontName", "Flags", "FontBBox", "ItalicAngle", "Ascent", "Descent", "CapHeight", "StemV",
                    "FontFile2"});
  // The slash after "/Page " keeps the page tree node, whose type is /Pages, from matching.
  expect_key_order(text, "<</Type /Page /", {"Type", "Parent", "MediaBox", "Resources", "Contents"});
  expect_key_order(text, "<</Type /Catalog", {"Type", "Pages"});
  expect_key_order(text, "<</Title ", {"Title", "Creator", "Producer"});
  EXPECT_NE(text.find("/Registry (Adobe) /Ordering (Identity) /Supplement 0"), std::string::npos);
  EXPECT_NE(text.find("/Subtype /CIDFontType0C"), std::string::npos);
  EXPECT_NE(text.find("/FontFile3 "), std::string::npos);
  EXPECT_NE(text.find("/MediaBox [0 0 595 842]"), std::string::npos);
  // These fractions must arrive digit for digit; a writer that rounded metrics to a few decimals
  // would fail here.
  EXPECT_NE(text.find("/Ascent 968.75 /Descent -241.2109375 /CapHeight 727.5390625"), std::string::npos);
  EXPECT_NE(text.find("/FontBBox [-738.76953125 -322.265625 2583.0078125 1107.91015625]"), std::string::npos);
  EXPECT_NE(text.find("/Creator (pdf-core) /Producer (pdf-core report builder)"), std::string::npos);
  // One resources object for every page.
  std::set<std::string> refs;
  // Cuts out the text from the key up to " R", for example "/Resources 5 0". The set merges equal
  // references, so a size of 1 means that every page names the same object.
  for (auto at = text.find("/Resources "); at != std::string::npos; at = text.find("/Resources ", at + 1))
    refs.insert(text.substr(at, text.find(" R", at) - at));
  EXPECT_EQ(refs.size(), 1u);
}

TEST(ReportPdf, InfoTitleIsLiteralForAsciiAndHexOtherwise) {
  EXPECT_NE(as_text(write(new_report(""))->bytes).find("<</Title () /Creator"), std::string::npos);
  EXPECT_NE(as_text(write(new_report("Plain"))->bytes).find("<</Title (Plain) /Creator"), std::string::npos);
  // One character outside ASCII turns the whole title to UTF-16, letters included: FEFF, then 0041
  // for A, 2014 for the dash and 0042 for B.
  EXPECT_NE(as_text(write(new_report("A" + kEmDash + "B"))->bytes).find("<</Title <FEFF004120140042> /Creator"),
            std::string::npos);
}

struct FontLine {
  std::string name, type, flags;  // flags: "emb sub uni", e.g. "yes yes yes"
};

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// pdffonts prints fixed columns: name (37), type (18), encoding (17), then emb, sub, uni, object, generation.
std::vector<FontLine> pdffonts(const std::filesystem::path& file) {
  // The status is checked with EXPECT because the ASSERT macros return without a value, which a
  // function returning a vector cannot do.
  const auto r = run_process({"pdffonts", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<FontLine> fonts;
  std::istringstream in(r.out);
  std::string line;
  // The first two lines are the column titles and the dashes under them.
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.size() < 84) continue;
    // The flags begin at 37 + 18 + 17 = 72, and three words of three letters with two spaces
    // between them take 11 characters. The length check above keeps these cuts inside the line.
    fonts.push_back(FontLine{trimmed(line.substr(0, 37)), trimmed(line.substr(37, 18)), line.substr(72, 11)});
  }
  return fonts;
}

TEST(ReportPdf, PdffontsSeesEmbeddedUnicodeSubsets) {
  // The temporary that write returns lives until the end of the full expression, so its folder is
  // still there while pdffonts reads the file.
  const auto empty = pdffonts(write(new_report(""))->file);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].name, "XRVGYJ+Inter");
  EXPECT_EQ(empty[0].type, "CID TrueType");
  EXPECT_EQ(empty[0].flags, "yes yes yes");

  const auto ascii = pdffonts(write(every_block(false))->file);
  ASSERT_EQ(ascii.size(), 1u);
  // A subset font's name starts with a tag of six letters and a plus sign. The tag depends on the
  // text, so the test cuts it off and compares the rest.
  EXPECT_EQ(ascii[0].name.substr(6), "+Inter");

  const auto both = pdffonts(write(every_block(true))->file);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].flags, "yes yes yes");
  // 6 + 22 = 28 characters fit in the 37 columns, so the name is not cut short in the output.
  EXPECT_EQ(both[1].name.size(), 6 + std::string("+NotoSansCJKsc-Regular").size());
  EXPECT_EQ(both[1].name.substr(6), "+NotoSansCJKsc-Regular");
  EXPECT_EQ(both[1].type, "CID Type 0C");
  EXPECT_EQ(both[1].flags, "yes yes yes");
}

TEST(ReportPdf, PdftotextGivesBackEveryLine) {
  auto doc = new_report("ASCII title");
  const std::string lines[] = {"caf\xC3\xA9 cr\xC3\xA8me", "dash " + kEmDash + " here", kCjkTitle,
                               "squared " + kSquaredA, "grinning " + kGrinning};
  for (const auto& line : lines) push_paragraph(doc, line);
  // The literal is split because a hex escape takes every hex digit that follows: the b of "break"
  // would otherwise be read as part of \xA0.
  push_paragraph(doc, "no\xC2\xA0" "break");
  const auto w = write(doc);
  // The final "-" sends the text to standard output. A line is found below only if its paragraph
  // was not wrapped, so the sample lines are kept short.
  const auto r = run_process({"pdftotext", "-enc", "UTF-8", w->file.string(), "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ASCII title"), std::string::npos);
  for (const auto& line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // pdftotext may give the no-break space back as a plain one.
  EXPECT_TRUE(r.out.find("no\xC2\xA0" "break") != std::string::npos || r.out.find("no break") != std::string::npos);
}

TEST(ReportPdf, PdftoppmRendersCjkAndLatinGlyphs) {
  auto doc = new_report(kCjkTitle + kCjkTitle);  // baseline 774, 20 pt: rows 53..73 at 72 dpi
  push_paragraph(doc, "Latin only line");   // baseline 751.5, 10.5 pt: rows 83..96
  const auto w = write(doc);
  const auto pages = pdftest::render_pages(w->file);
  ASSERT_EQ(pages.size(), 1u);
  const auto& page = pages[0];
  EXPECT_EQ(page.width, 595);
  // At 72 dpi one point is one pixel. This band lies well below both lines of text and must be
  // quite white, which shows that the dark pixels counted next come from glyphs.
  const std::size_t blank = page.dark_pixels(400, 420);
  // PDF measures y from the bottom and the image from the top, hence 842 minus the baseline. The
  // band runs from 17 rows above the baseline to 3 below it: rows 51 up to 71 for the title, and
  // 81 up to 93 for the Latin line.
  const std::size_t cjk = page.dark_pixels(842 - 774 - 17, 842 - 774 + 3);
  const std::size_t latin = page.dark_pixels(842 - 752 - 9, 842 - 752 + 3);
  EXPECT_EQ(blank, 0u);
  EXPECT_GT(cjk, 400u) << "the CJK line renders nothing";
  EXPECT_GT(latin, 100u) << "the Latin line renders nothing";
}

TEST(ReportPdf, EveryPageRendersAndTheTrailingEmptyPageIsWritten) {
  // 36 one-line paragraphs after the title end with the cursor exactly at the limit: the space after the
  // last one starts an empty page.
  auto doc = new_report("Pages");
  for (int i = 0; i < 36; ++i) push_paragraph(doc, "Paragraph " + std::to_string(i));
  const auto w = write(doc);
  const auto npages = run_process({"qpdf", "--show-npages", w->file.string()});
  EXPECT_EQ(npages.out, "2\n");
  const auto pages = pdftest::render_pages(w->file);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_GT(pages[0].dark_pixels(0, 842), 0u);
  // The second page must exist and yet have no dark pixel, so a page that is merely blank is still
  // written.
  EXPECT_EQ(pages[1].dark_pixels(0, 842), 0u);

  const auto many = write(every_block(true));
  const auto n = run_process({"qpdf", "--show-npages", many->file.string()});
  // Two separate tools must agree on the number of pages, so a page that fails to render shows up
  // as a difference.
  EXPECT_EQ(pdftest::render_pages(many->file).size(), static_cast<std::size_t>(std::stoi(n.out)));
}

TEST(ReportPdf, SameDocumentGivesTheSameBytes) {
  // Two separate builds must match byte for byte, which leaves no room in the output for a clock
  // time or a random identifier.
  EXPECT_EQ(build_or_fail(every_block(true)), build_or_fail(every_block(true)));
  // Adding a character changes only its run's tag.
  auto one = new_report("abc " + kCjkTitle);
  auto two = new_report("abcd " + kCjkTitle);
  const auto f1 = pdffonts(write(one)->file), f2 = pdffonts(write(two)->file);
  ASSERT_EQ(f1.size(), 2u);
  ASSERT_EQ(f2.size(), 2u);
  // The extra letter d enlarges only the Latin subset, so the first tag changes. The CJK
  // characters are the same in both titles, so the second font keeps its full name, tag included.
  EXPECT_NE(f1[0].name, f2[0].name);
  EXPECT_EQ(f1[1].name, f2[1].name);
}

TEST(ReportPdf, LargeInputsBuildInAsManyPagesAsNeeded) {
  auto doc = new_report("Large");
  push_paragraph(doc, std::string(20000, 'x'));  // one word, broken between characters
  // The words w0 to w139999 take 868,890 characters, and the spaces between them bring the
  // paragraph to 1,008,889 bytes.
  push_paragraph(doc, words(140000, "w"));        // about a megabyte
  std::vector<std::vector<std::string>> rows(10000, {"cell", "10.0.0.1", "value"});
  push_table(doc, {"A", "B", "C"}, rows);
  const auto w = write(doc);
  const auto check = run_process({"qpdf", "--check", w->file.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  const auto n = run_process({"qpdf", "--show-npages", w->file.string()});
  // A lower bound only, so small changes in layout do not break the test; qpdf above judges
  // whether the file is well formed.
  EXPECT_GT(std::stoi(n.out), 200);
}

}  // namespace

}  // namespace report_pdf_test
