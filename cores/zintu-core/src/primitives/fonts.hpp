// The kit's fonts: Inter at 400 (the proportional family), 500 ("zintu-button") and 600 ("zintu-emphasis"),
// DejaVu Sans Mono (monospace) and Noto Sans CJK SC ("zintu-cjk") merged into all four as the last fallback,
// all compiled into the program (cores/font-data). FontBook bakes them into the context's Dear ImGui atlas.
//
// [SECTION] Families and text styles
// [SECTION] The font book
// [SECTION] Frames
//
// A point is a logical pixel, so a 12.5-pt text is an ImFont baked at 12.5 px. The book starts with the sizes
// the kit and the application use. A (family, size) it does not hold is drawn scaled from the nearest baked
// size of the family in that frame and baked before the next one. The glyph set is ASCII, Latin-1, Latin
// Extended-A, Cyrillic, General Punctuation, the four arrows, − × ● ⏵ and U+FFFD, every code point of the
// registered catalogs in the active language, and the ten language names of the settings window. A code
// point met in layout that the atlas lacks is added before the next frame. font_book_prepare_frame does all
// additions at once (one rebuild per frame at most) and stays inside the atlas budget of 4096 × 4096: past it,
// additions stop (texts show the fallback glyph, sizes are drawn scaled).
//
// UI thread only; the atlas must not be rebuilt inside a frame (ImGui locks it between NewFrame and Render).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/catalog_format.hpp"
#include "i18n/language.hpp"
#include "primitives/style.hpp"

struct ImFont;
struct ImFontAtlas;

namespace zintu {

class KitContext;
struct Ui;

// [SECTION] Families and text styles

inline constexpr std::string_view kProportional = "proportional";
inline constexpr std::string_view kMonospace = "monospace";
inline constexpr std::string_view kButtonFamily = "zintu-button";
inline constexpr std::string_view kEmphasisFamily = "zintu-emphasis";

// How the Inter data is adjusted for one weight. The kit carries static instances cut at build time (opsz 14),
// so the adjustment names which instance serves a weight.
struct FontVariation {
  float wght = 400.0f;
  float opsz = 14.0f;
  friend bool operator==(const FontVariation&, const FontVariation&) = default;
};
FontVariation font_variation(float weight);

// In one style: the button text style's family becomes "zintu-button" and the heading's "zintu-emphasis",
// sizes kept; a text style the style lacks is left out.
void kit_font_families(KitStyle& style);

// The font for emphasised text at size: the family of the region's override font, else of its heading text
// style, else of its body text style, else proportional.
FontSelection font_family_lookup(const Ui& ui, float size);

// [SECTION] The font book

// A catalog whose texts the glyph set must cover, in a given language.
using GlyphCatalog = Catalog (*)(Language);

struct FontBookOptions {
  std::vector<FontSelection> start_sizes;  // empty: kit_start_sizes()
  int budget_side = 4096;                  // the atlas's largest side, in pixels
  std::vector<GlyphCatalog> catalogs;      // the application's catalogs beside the kit's, in the first build
};

// The (family, size) pairs the book bakes from the start.
std::vector<FontSelection> kit_start_sizes();

class FontBook {
 public:
  explicit FontBook(FontBookOptions options = {});
  ~FontBook();
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  struct Baked {
    std::string family;
    float size = 0.0f;
    ImFont* font = nullptr;
  };

  ImFontAtlas* atlas() const { return atlas_.get(); }
  const std::vector<Baked>& baked() const { return baked_; }
  Language language() const { return language_; }
  std::uint64_t builds() const { return builds_; }
  // True once an addition was refused for the budget.
  bool budget_reached() const { return budget_reached_; }
  // Whether the code point is in the glyph set (baked in every font that has it).
  bool in_glyph_set(char32_t c) const;

 private:
  friend struct FontBookAccess;
  std::unique_ptr<ImFontAtlas> atlas_;
  FontBookOptions options_;
  std::vector<Baked> baked_;
  std::vector<FontSelection> pending_sizes_;
  std::vector<std::uint8_t> points_;  // per BMP code point: 0 absent, 1 in the set, 2 asked for or refused
  std::vector<char32_t> pending_points_;
  std::vector<char32_t> collected_;   // met in layout; kept across language changes
  std::vector<GlyphCatalog> catalogs_;
  std::vector<unsigned short> ranges_;
  Language language_ = Language::none;
  bool cjk_ = false;
  bool dirty_ = true;
  bool budget_reached_ = false;
  std::uint64_t builds_ = 0;
};

// Installs the kit's fonts on the context: a font book for the active language (the kit catalog registered),
// Inter 400 as ImGui's default font at the body size, the button and heading styles retargeted in the dark
// and the light style (kit_font_families), "zintu-cjk" merged as the last fallback (add_cjk_fallback_font),
// the FreeType builder, and the atlas built. Call once at start-up, outside a frame. Cannot fail: the data is
// compiled in.
void load_kit_fonts(KitContext& ctx, FontBookOptions options = {});

// Merges "zintu-cjk" into the proportional, monospace, "zintu-button" and "zintu-emphasis" families as their
// lowest-priority font (from the next build). Nothing before load_kit_fonts.
void add_cjk_fallback_font(KitContext& ctx);

// Adds a catalog whose texts in the active language the glyph set covers (the application registers its own
// beside the kit's), from the next frame.
void add_glyph_catalog(KitContext& ctx, GlyphCatalog catalog);

// The baked font for (family, size), or the nearest baked size of the family, which is then baked before the
// next frame. An unknown family answers the proportional one; null only when nothing is baked.
ImFont* font_book_font(FontBook& book, std::string_view family, float size);

// Notes a code point that layout met and the atlas lacks; added before the next frame (once: a code point no
// kit font has is not asked for again).
void font_book_note_missing(FontBook& book, char32_t c);

// [SECTION] Frames

// Before ImGui's NewFrame: rebuilds the atlas when the language changed, a catalog was added or sizes and code
// points are waiting (all at once, within the budget), reloads the GL font texture when ImGui's OpenGL3
// backend runs, empties the context's cache of laid-out texts, and requests a repaint when texts drawn this
// frame will look different. Returns whether it rebuilt. Nothing before load_kit_fonts.
bool font_book_prepare_frame(KitContext& ctx);

// The book as a stand-alone builder (tests and benchmarks): builds for the language now.
void font_book_build(FontBook& book, Language language);

}  // namespace zintu
