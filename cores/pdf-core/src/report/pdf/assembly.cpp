/*
 * Builds the PDF of a report from its document. build_pdf collects the characters, prepares a font
 * run for them, and lets the renderer lay out the pages directly as stream bytes. It then fills a
 * PdfDocument with fonts, shared resources, pages, catalog and information, and has it pruned,
 * compressed and written. Objects point at each other by Ref, so a target is added before its
 * holder; the page tree is the exception, and gets its number first because each page names it as
 * parent.
 */
#include "report/pdf/assembly.hpp"

#include <fmt/format.h>

#include <set>

#include "report/layout/renderer.hpp"
#include "report/text/utf.hpp"

namespace pdf {

namespace {

constexpr std::size_t kCMapBlock = 100;

Dict cid_system_info(std::string_view ordering) {
  Dict d;
  d.set("Registry", LiteralString{"Adobe"});
  d.set("Ordering", LiteralString{std::string(ordering)});
  d.set("Supplement", Value(0));
  return d;
}

Array reals(std::initializer_list<float> values) {
  Array a;
  for (float v : values) a.items.emplace_back(Real{v});
  return a;
}

}  // namespace

// Both kinds walk the same glyph map and write the same codes, so the codes shown on a page, their
// glyphs and their extracted text stay in step. Codes are printed as four hex digits to match the
// two-byte codespace range.
std::string report_cmap_text(const FontRun& run, CMapKind kind) {
  const bool encoding = kind == CMapKind::Encoding;
  std::string out;
  out += "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n";
  out += fmt::format("/CIDSystemInfo << /Registry (Adobe) /Ordering ({}) /Supplement 0 >> def\n",
                     encoding ? "Identity" : "UCS");
  out += fmt::format("/CMapName /{} def\n", encoding ? "Report-Encoding" : "Report-Unicode");
  out += fmt::format("/CMapType {} def\n", encoding ? 1 : 2);
  out += "/WMode 0 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto it = run.glyphs.begin();
  std::size_t left = run.glyphs.size();
  // The iterator runs on across blocks: 250 entries give blocks of 100, 100 and 50. A run without
  // glyphs gets no block at all, rather than one with a count of 0.
  while (left > 0) {
    const std::size_t count = std::min(left, kCMapBlock);
    out += fmt::format("{} {}\n", count, encoding ? "begincidchar" : "beginbfchar");
    for (std::size_t k = 0; k < count; ++k, ++it) {
      const auto& [c, entry] = *it;
      if (encoding) {
        out += fmt::format("<{:04X}> {}\n", entry.code, entry.glyph);
      } else {
        // A character above U+FFFF takes two units: U+1F600 under code 5 becomes <0005>
        // <D83DDE00>.
        std::u16string units;
        append_utf16(units, c);
        out += fmt::format("<{:04X}> <", entry.code);
        for (char16_t u : units) out += fmt::format("{:04X}", static_cast<unsigned>(u));
        out += ">\n";
      }
    }
    out += encoding ? "endcidchar\n" : "endbfchar\n";
    left -= count;
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

Ref add_font_objects(PdfDocument& document, const FontRun& run) {
  Dict program;
  // Length1 is the size of the font program before compression. It stays right after
  // compress_streams, while the stream's Length is taken from the stored bytes at writing.
  program.set("Length1", Value(run.program.size()));
  // The choice between CFF and TrueType has to agree in four places: this subtype, the FontFile
  // key, the CID font's subtype and CIDToGIDMap.
  if (run.is_cff) program.set("Subtype", name("CIDFontType0C"));
  const Ref program_ref = document.add_stream(std::move(program), std::string(run.program.begin(), run.program.end()));

  Dict descriptor;
  descriptor.set("Type", name("FontDescriptor"));
  descriptor.set("FontName", name(run.base_font));
  descriptor.set("Flags", Value(4));
  descriptor.set("FontBBox", reals({run.bbox[0], run.bbox[1], run.bbox[2], run.bbox[3]}));
  descriptor.set("ItalicAngle", Value(0));
  descriptor.set("Ascent", Real{run.ascent});
  descriptor.set("Descent", Real{run.descent});
  descriptor.set("CapHeight", Real{run.cap_height});
  descriptor.set("StemV", Value(80));
  descriptor.set(run.is_cff ? "FontFile3" : "FontFile2", program_ref);
  const Ref descriptor_ref = document.add(std::move(descriptor));

  // W: each used glyph once, in ascending glyph id order.
  std::map<std::uint16_t, std::int64_t> widths;
  // Characters can share a glyph; emplace then keeps the width met first and ignores the later
  // ones.
  for (const auto& [c, entry] : run.glyphs) widths.emplace(entry.glyph, entry.width);
  Array w;
  // Each glyph gets a one-element list of its own: glyph 5 of width 600 and glyph 7 of width 250
  // give [5 [600] 7 [250]].
  for (const auto& [glyph, width] : widths) {
    w.items.emplace_back(Value(std::int64_t{glyph}));
    Array one;
    one.items.emplace_back(width);
    w.items.emplace_back(std::move(one));
  }
  Dict cid_font;
  cid_font.set("Type", name("Font"));
  cid_font.set("Subtype", name(run.is_cff ? "CIDFontType0" : "CIDFontType2"));
  cid_font.set("BaseFont", name(run.base_font));
  cid_font.set("CIDSystemInfo", cid_system_info("Identity"));
  cid_font.set("FontDescriptor", descriptor_ref);
  cid_font.set("DW", Value(1000));
  cid_font.set("W", std::move(w));
  // The encoding CMap already yields glyph ids as CIDs, so the identity map leads each to the
  // glyph of the same number.
  if (!run.is_cff) cid_font.set("CIDToGIDMap", name("Identity"));
  const Ref cid_ref = document.add(std::move(cid_font));

  Dict encoding;
  encoding.set("Type", name("CMap"));
  // The name and system info repeat what report_cmap_text writes inside the stream; change them
  // together.
  encoding.set("CMapName", name("Report-Encoding"));
  encoding.set("CIDSystemInfo", cid_system_info("Identity"));
  const Ref encoding_ref = document.add_stream(std::move(encoding), report_cmap_text(run, CMapKind::Encoding));
  const Ref unicode_ref = document.add_stream(Dict{}, report_cmap_text(run, CMapKind::ToUnicode));

  Dict type0;
  type0.set("Type", name("Font"));
  type0.set("Subtype", name("Type0"));
  type0.set("BaseFont", name(run.base_font));
  type0.set("Encoding", encoding_ref);
  type0.set("DescendantFonts", Array{{Value(cid_ref)}});
  type0.set("ToUnicode", unicode_ref);
  return document.add(std::move(type0));
}

ReportResult<std::vector<std::uint8_t>> build_pdf(ReportDocument document) {
  const std::vector<char32_t> chars = collect_report_chars(document);
  auto runs = prepare_report_fonts(chars);
  if (!runs) return tindral::unexpected<ReportError>(runs.error());
  // The runs move into the renderer, so the code below reads them from renderer.fonts. In this
  // mode the finished pages are in renderer.contents.
  ReportRenderer renderer(std::move(*runs), ReportRenderer::Keep::ContentStreams);
  layout_document(renderer, document);
  // Layout returns nothing and reports trouble only through these two fields, so both are checked
  // before a page is used. If both are set, broken is the one returned.
  if (renderer.broken) return tindral::unexpected<ReportError>(*renderer.broken);
  if (renderer.unencodable) return tindral::unexpected<ReportError>(*renderer.unencodable);

  PdfDocument pdf;
  const Ref pages_ref = pdf.reserve();
  Dict fonts;
  for (const auto& run : renderer.fonts) fonts.set(run.name, add_font_objects(pdf, run));
  Dict resources;
  resources.set("Font", std::move(fonts));
  const Ref resources_ref = pdf.add(std::move(resources));

  Array kids;
  for (auto& content : renderer.contents) {
    const Ref content_ref = pdf.add_stream(Dict{}, std::move(content));
    Dict page;
    page.set("Type", name("Page"));
    page.set("Parent", pages_ref);
    page.set("MediaBox", Array{{Value(0), Value(0), Real{kPageWidth}, Real{kPageHeight}}});
    page.set("Resources", resources_ref);
    page.set("Contents", content_ref);
    kids.items.emplace_back(pdf.add(std::move(page)));
  }
  Dict pages;
  pages.set("Type", name("Pages"));
  // Counted before the move below, which leaves kids without dependable contents.
  const std::size_t count = kids.items.size();
  pages.set("Kids", std::move(kids));
  pages.set("Count", Value(count));
  pdf.set(pages_ref, std::move(pages));

  Dict catalog;
  catalog.set("Type", name("Catalog"));
  catalog.set("Pages", pages_ref);
  pdf.trailer().set("Root", pdf.add(std::move(catalog)));

  // A fresh document has no information dictionary yet, so it becomes the next object.
  Dict info;
  info.set("Title", text_string(document.title));
  info.set("Creator", LiteralString{"pdf-core"});
  info.set("Producer", LiteralString{"pdf-core report builder"});
  pdf.trailer().set("Info", pdf.add(std::move(info)));

  // Pruning renumbers the objects, so the Refs held above are stale from here on. It comes before
  // compression so that no work goes into streams that are dropped.
  pdf.prune_and_renumber();
  pdf.compress_streams();
  return pdf.write();
}

}  // namespace pdf
