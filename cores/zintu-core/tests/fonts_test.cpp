// The kit's fonts in a context: the families of the text styles, the three weights, the glyph set of each
// language, the merged CJK glyphs, code points collected from layout, and the atlas budget.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "base/utf8.hpp"
#include "i18n/active_language.hpp"
#include "i18n/kit_catalog.hpp"
#include "primitives/fonts.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace fonts_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) out.push_back(tindral::text::next_code_point(text, i));
  return out;
}

bool has_glyph(ImFont* font, char32_t c) { return font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr; }

// One size per family keeps the atlas small where the test is about glyphs.
FontBookOptions small_book(int budget_side = 4096) {
  return {{{"proportional", 12.5f}, {"monospace", 12.0f}, {"zintu-button", 13.0f}, {"zintu-emphasis", 13.0f}},
          budget_side, {}};
}

TEST(KitFonts, TextStylesResolveToThreeWeightsAndFamilyLookupFallsBackToBody) {
  HeadlessKit kit;
  load_kit_fonts(kit.ctx(), small_book());
  FontBook& book = *kit.ctx().font_book;
  const TextOptions& text = current_style(kit.ctx())->text;
  const auto family = [&](TextStyle s) { return text.text_styles[static_cast<std::size_t>(s)]->family; };
  EXPECT_EQ(family(TextStyle::Button), "zintu-button");
  EXPECT_EQ(family(TextStyle::Heading), "zintu-emphasis");
  EXPECT_EQ(family(TextStyle::Body), "proportional");
  EXPECT_EQ(family(TextStyle::Monospace), "monospace");
  ImFont* body = font_book_font(book, family(TextStyle::Body), 12.5f);
  ImFont* button = font_book_font(book, family(TextStyle::Button), 13.0f);
  ImFont* heading = font_book_font(book, family(TextStyle::Heading), 13.0f);
  ASSERT_NE(body, nullptr);
  EXPECT_NE(body, button);
  EXPECT_NE(button, heading);
  EXPECT_NE(body, heading);
  // Heavier weights draw wider: at 64 px the advance of "n" grows with the weight.
  FontBook large({{{"proportional", 64.0f}, {"zintu-button", 64.0f}, {"zintu-emphasis", 64.0f}}, 4096, {}});
  font_book_build(large, Language::en);
  float advance[3];
  for (int i = 0; i < 3; ++i) advance[i] = large.baked()[i].font->FindGlyph('n')->AdvanceX;
  EXPECT_LT(advance[0], advance[1]);
  EXPECT_LT(advance[1], advance[2]);
  EXPECT_EQ(font_variation(500.0f), (FontVariation{500.0f, 14.0f}));

  kit.frame([&](Ui& ui) {
    EXPECT_EQ(font_family_lookup(ui, 15.0f), (FontSelection{"zintu-emphasis", 15.0f}));
    KitStyle& own = ui_style_mut(ui);
    own.text.text_styles[static_cast<std::size_t>(TextStyle::Heading)].reset();
    EXPECT_EQ(font_family_lookup(ui, 15.0f), (FontSelection{"proportional", 15.0f}));
    own.text.override_font = FontSelection{"monospace", 9.0f};
    EXPECT_EQ(font_family_lookup(ui, 15.0f), (FontSelection{"monospace", 15.0f}));
  });
}

TEST(KitFonts, EveryCatalogCodePointOfEachCjkLanguageIsInItsAtlas) {
  for (Language language : {Language::zh_CN, Language::zh_Hant, Language::ja, Language::ko}) {
    SCOPED_TRACE(std::string(language_code(language)));
    FontBook book(small_book());
    font_book_build(book, language);
    const Catalog catalog = kit_catalog(language);
    std::size_t checked = 0;
    for (const FontBook::Baked& f : book.baked()) {
      for (const CatalogEntry& e : catalog.base) {
        for (char32_t c : code_points(catalog.tr(e.key))) {
          if (c == U'\n') continue;
          ASSERT_TRUE(has_glyph(f.font, c)) << f.family << " lacks U+" << std::hex << static_cast<std::uint32_t>(c);
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 100u);
    EXPECT_LE(book.atlas()->TexWidth, 4096);
    EXPECT_LE(book.atlas()->TexHeight, 4096);
  }
}

TEST(KitFonts, LanguageNamesAndMergedCjkGlyphsAreAlwaysThere) {
  FontBook book(small_book());
  font_book_build(book, Language::en);
  ImFont* mono = font_book_font(book, "monospace", 12.0f);
  ImFont* body = font_book_font(book, "proportional", 12.5f);
  // "한국어" and "Русский" are in an English atlas; a CJK character in monospace comes from the merged face.
  for (char32_t c : code_points("한국어Русский简体中文繁體日本語")) {
    EXPECT_TRUE(has_glyph(body, c)) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_TRUE(has_glyph(mono, c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  for (char32_t c : code_points("…—–·•‘’“”↑↓←→−×●")) {
    EXPECT_TRUE(has_glyph(body, c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  // Neither Inter nor the CJK face has U+FFFD: invalid bytes draw as ImGui's fallback "?" in proportional text
  // and as U+FFFD in monospace text (DejaVu has it).
  EXPECT_TRUE(has_glyph(mono, 0xFFFD));
  EXPECT_FALSE(has_glyph(body, U'鑫'));
}

TEST(KitFonts, CodePointsMetInLayoutAreAddedBeforeTheNextFrame) {
  HeadlessKit kit;
  load_kit_fonts(kit.ctx(), small_book());
  FontBook& book = *kit.ctx().font_book;
  const std::uint64_t builds = book.builds();
  kit.frame([&](Ui& ui) { layout_text_galley(*ui.ctx, "鑫鑫.pcap", {"proportional", 12.5f}, Color{}); });
  EXPECT_FALSE(book.in_glyph_set(U'鑫'));
  kit.frame([](Ui&) {});  // the harness prepares the fonts before each frame, as the window shell does
  EXPECT_EQ(book.builds(), builds + 1);
  EXPECT_TRUE(book.in_glyph_set(U'鑫'));
  EXPECT_TRUE(has_glyph(font_book_font(book, "proportional", 12.5f), U'鑫'));
  // A size the book lacks is drawn scaled now and baked before the next frame.
  kit.frame([&](Ui& ui) {
    EXPECT_EQ(context_glyph_source(*ui.ctx, {"proportional", 21.0f})->font(),
              font_book_font(book, "proportional", 12.5f));
  });
  kit.frame([](Ui&) {});
  EXPECT_EQ(book.builds(), builds + 2);
  EXPECT_EQ(font_book_font(book, "proportional", 21.0f)->FontSize, 21.0f);
  kit.frame([](Ui&) {});
  EXPECT_EQ(book.builds(), builds + 2);

  // The language changes: the glyph set follows before the next frame.
  set_language(kit.ctx(), Language::ja);
  kit.frame([](Ui&) {});
  EXPECT_EQ(book.language(), Language::ja);
  EXPECT_EQ(book.builds(), builds + 3);
}

// A second catalog, as the application registers its own: one key whose Japanese text is a rare character.
constexpr CatalogEntry kExtraBase[] = {{"extra.key", "Extra"}};
constexpr CatalogEntry kExtraJa[] = {{"extra.key", "鑫"}};
constexpr CatalogTranslation kExtraTranslations[] = {{kExtraJa, Language::ja}};
Catalog extra_catalog(Language language) { return make_catalog(kExtraBase, kExtraTranslations, language); }

TEST(KitFonts, RegisteredCatalogsJoinTheGlyphSetOfTheActiveLanguage) {
  HeadlessKit kit;
  load_kit_fonts(kit.ctx(), small_book());
  FontBook& book = *kit.ctx().font_book;
  add_glyph_catalog(kit.ctx(), &extra_catalog);
  kit.frame([](Ui&) {});
  EXPECT_FALSE(book.in_glyph_set(U'鑫'));  // English: the extra catalog says "Extra"
  set_language(kit.ctx(), Language::ja);
  kit.frame([](Ui&) {});
  EXPECT_TRUE(book.in_glyph_set(U'鑫'));
  EXPECT_TRUE(has_glyph(font_book_font(book, "zintu-button", 13.0f), U'鑫'));
}

TEST(KitFonts, CatalogsGivenAtLoadAreInTheFirstBuildWithNoRebuildAtTheFirstFrame) {
  HeadlessKit kit;
  set_language(kit.ctx(), Language::ja);
  FontBookOptions options = small_book();
  options.catalogs.push_back(&extra_catalog);
  load_kit_fonts(kit.ctx(), std::move(options));
  FontBook& book = *kit.ctx().font_book;
  EXPECT_TRUE(book.in_glyph_set(U'鑫'));
  const std::uint64_t builds = book.builds();
  kit.frame([](Ui&) {});
  EXPECT_EQ(book.builds(), builds);
}

TEST(KitFonts, FiftyThousandCjkCharactersStayInsideTheBudgetWithOneRebuildPerFrame) {
  HeadlessKit kit;
  load_kit_fonts(kit.ctx(), small_book(1024));
  FontBook& book = *kit.ctx().font_book;
  std::string text;
  for (const auto& [first, count] : {std::pair<char32_t, char32_t>{0x4E00, 20'000}, {0xAC00, 11'172}, {0x3400, 6'582},
                                     {0x5DD0, 12'300}}) {
    for (char32_t c = first; c < first + count; ++c) tindral::text::append_utf8(text, c);
  }
  const std::uint64_t builds = book.builds();
  for (int frame = 0; frame < 3; ++frame) {
    kit.frame([&](Ui& ui) { layout_text_galley(*ui.ctx, text, {"proportional", 12.5f}, Color{}); });
    EXPECT_LE(book.builds(), builds + frame + 1);
    EXPECT_LE(book.atlas()->TexWidth, 1024);
    EXPECT_LE(book.atlas()->TexHeight, 1024);
  }
  EXPECT_TRUE(book.budget_reached());
  EXPECT_EQ(book.builds(), builds + 1);
}

}  // namespace

}  // namespace fonts_test
