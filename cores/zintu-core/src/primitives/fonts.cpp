/*
 * Bakes the kit's typefaces into one Dear ImGui atlas and rebuilds it when the language, the
 * catalogs, or the sizes and code points in use change. Lookups and layout only queue what they
 * lack: font_book_font answers at once with the nearest baked size, and font_book_prepare_frame
 * later puts everything queued through a single build. The queues, the per-code-point marks and
 * the budget flag live in FontBook, and after construction they change only through
 * FontBookAccess. load_kit_fonts has to come first, because the other functions that take a
 * context do nothing until it has set the book.
 */
#include "primitives/fonts.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/utf8.hpp"
#include "font_data/font_data.hpp"
#include "i18n/active_language.hpp"
#include "i18n/language.hpp"
#include "i18n/kit_catalog.hpp"
#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// Ranges every atlas holds (inclusive pairs).
constexpr char32_t kBaseRanges[][2] = {
    {0x0020, 0x007E},  // ASCII
    {0x00A0, 0x00FF},  // Latin-1 (× included)
    {0x0100, 0x017F},  // Latin Extended-A
    {0x0400, 0x04FF},  // Cyrillic
    {0x2000, 0x206F},  // General Punctuation (… — – · • ‘ ’ “ ”)
    {0x2190, 0x2193},  // ← ↑ → ↓
    {0x2212, 0x2212},  // −
    {0x23F5, 0x23F5},  // ⏵
    {0x25CF, 0x25CF},  // ●
    {0xFFFD, 0xFFFD},  // what invalid UTF-8 is drawn as
};

// A name that matches none of the three special families gets Inter 400, the proportional data.
font_data::Bytes family_data(std::string_view family) {
  if (family == kButtonFamily) return font_data::inter_500();
  if (family == kEmphasisFamily) return font_data::inter_600();
  if (family == kMonospace) return font_data::dejavu_sans_mono();
  return font_data::inter_400();
}

bool known_family(std::string_view family) {
  return family == kProportional || family == kMonospace || family == kButtonFamily || family == kEmphasisFamily;
}

// The atlas area one glyph at size may take, padding included (a CJK glyph fills its em square).
double glyph_area(float size) {
  // Rounded up before padding: 12.5 gives 13 + 2 = 15, so 225 pixels, the same as size 13.
  const double side = std::ceil(size) + 2.0;
  return side * side;
}

// Texture packing leaves gaps and ImGui rounds the height up to a power of two: estimates stay below this
// share of the budget so that the built texture does not pass it.
constexpr double kPackingShare = 0.6;

// The loop has no increment of its own: next_code_point moves i past what it read.
void for_each_utf8(std::string_view text, auto&& fn) {
  for (std::size_t i = 0; i < text.size();) fn(tindral::text::next_code_point(text, i));
}

}  // namespace

struct FontBookAccess {
  static void mark(FontBook& b, char32_t c) {
    // points_ has 0x10000 entries, so a code point above the BMP is dropped here instead of
    // indexing past the end.
    if (c <= 0xFFFF) b.points_[c] = 1;
  }

  static void build_glyph_set(FontBook& b, Language language) {
    // Marks of 2 are wiped as well, so a point asked for under the old language can be queued
    // again unless the budget flag is set.
    std::fill(b.points_.begin(), b.points_.end(), std::uint8_t{0});
    for (const auto& r : kBaseRanges) {
      for (char32_t c = r[0]; c <= r[1]; ++c) mark(b, c);
    }
    // The languages' own names, which a language list shows whatever the active language.
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
      for_each_utf8(language_name(language_at(i)), [&](char32_t c) { mark(b, c); });
    }
    for (GlyphCatalog source : b.catalogs_) {
      const Catalog catalog = source(language);
      for (const CatalogEntry& e : catalog.base) {
        if (e.value) for_each_utf8(*e.value, [&](char32_t c) { mark(b, c); });
        for_each_utf8(catalog.tr(e.key), [&](char32_t c) { mark(b, c); });
      }
    }
    // Points met in earlier layouts rejoin without a budget check; build counts their weight
    // afterwards through point_weights.
    for (char32_t c : b.collected_) mark(b, c);
    b.language_ = language;
  }

  static double size_area(const FontBook& b) {
    double area = 0.0;
    for (const FontBook::Baked& f : b.baked_) area += glyph_area(f.size);
    return area;
  }

  // The glyph set's share of an em square per font: a wide glyph (CJK and beyond) fills it, the others about
  // half of it.
  static double point_weight(char32_t c) { return c >= 0x2E80 ? 1.0 : 0.55; }
  // Counts only marks of 1, in em squares per font: the 95 ASCII glyphs come to 95 × 0.55 = 52.25.
  // Multiplied by size_area this estimates the pixels of the whole atlas.
  static double point_weights(const FontBook& b) {
    double sum = 0.0;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      if (b.points_[c] == 1) sum += point_weight(c);
    }
    return sum;
  }

  static void request_size(FontBook& b, FontSelection sel) {
    // The same missing size may be looked up many times before the next build, so repeats are
    // dropped here.
    if (std::find(b.pending_sizes_.begin(), b.pending_sizes_.end(), sel) != b.pending_sizes_.end()) return;
    b.pending_sizes_.push_back(std::move(sel));
  }

  static void request_point(FontBook& b, char32_t c) {
    // Any mark but 0 ends the request: 1 is already in the set, 2 is queued or was turned down.
    // This is what makes a point asked for only once.
    if (c > 0xFFFF || b.points_[c] != 0 || b.budget_reached_) return;
    b.points_[c] = 2;
    b.pending_points_.push_back(c);
  }

  // Registers the program's read-only bytes without a copy. ImGui 1.86 copies data it does not own (16 MB per
  // CJK registration), so the atlas is handed them as its own and the ownership is taken back at once: it never
  // frees them.
  static ImFont* add_face(ImFontAtlas& atlas, font_data::Bytes data, ImFontConfig cfg, float size,
                          const ImWchar* ranges) {
    cfg.FontDataOwnedByAtlas = true;
    ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()),
                                              size, &cfg, ranges);
    // back() is the entry the call above has just appended, so nothing may be added to the atlas
    // between the two.
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
  }

  static void add_font(FontBook& b, const FontSelection& sel) {
    ImFontAtlas& atlas = *b.atlas_;
    ImFontConfig cfg;
    std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.1f", sel.family.c_str(), static_cast<double>(sel.size));
    ImFont* font = add_face(atlas, family_data(sel.family), cfg, sel.size, b.ranges_.data());
    // ImGui merges into the font added last, so this must directly follow the main face. Where
    // both faces have a glyph, the first one added wins, which makes the CJK face a fallback.
    if (b.cjk_) {
      ImFontConfig cjk;
      cjk.MergeMode = true;
      std::snprintf(cjk.Name, sizeof cjk.Name, "zintu-cjk %.1f", static_cast<double>(sel.size));
      add_face(atlas, font_data::noto_cjk_sc(), cjk, sel.size, b.ranges_.data());
    }
    b.baked_.push_back({sel.family, sel.size, font});
  }

  static void build(FontBook& b, Language language) {
    // The glyph set has to be current before the estimates below, since they weigh every marked
    // point.
    if (language != b.language_) build_glyph_set(b, language);
    // With a side of 4096 this is about 10.07 million pixels. The sizes of kit_start_sizes add up
    // to 3911 pixels per em square of glyphs, which leaves room for a point weight of about 2573.
    const double budget = static_cast<double>(b.options_.budget_side) * b.options_.budget_side * kPackingShare;
    double points = point_weights(b);
    double sizes = size_area(b);
    std::vector<FontSelection> added;
    for (const FontSelection& sel : b.pending_sizes_) {
      const double more = glyph_area(sel.size);
      // Skipping instead of stopping lets a smaller size later in the queue still fit. The refused
      // size leaves the queue too, and the flag keeps font_book_font from asking again.
      if ((sizes + more) * points > budget) {
        b.budget_reached_ = true;
        continue;
      }
      sizes += more;
      added.push_back(sel);
    }
    b.pending_sizes_.clear();
    for (char32_t c : b.pending_points_) {
      // The new language's texts may have brought this point into the set since it was queued.
      if (b.points_[c] == 1) continue;
      // A new point is paid for in every font at once, so its weight is multiplied by the area of
      // all sizes, including those accepted just above.
      if (sizes * (points + point_weight(c)) > budget) {
        b.points_[c] = 2;
        b.budget_reached_ = true;
        continue;
      }
      b.points_[c] = 1;
      b.collected_.push_back(c);
      points += point_weight(c);
    }
    b.pending_points_.clear();

    ImFontGlyphRangesBuilder builder;
    // Starts at 1 because ImGui ends a range list with 0.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
      if (b.points_[c] == 1) builder.AddChar(static_cast<ImWchar>(c));
    }
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    // ImGui keeps the pointer to the ranges, not a copy, so they must live in the book and be
    // filled before add_font hands them out.
    b.ranges_.assign(ranges.begin(), ranges.end());
    // Only new sizes are added; fonts baked earlier stay in the atlas, and baked_ goes on pointing
    // to them.
    for (const FontSelection& sel : added) add_font(b, sel);
    ImFontAtlas& atlas = *b.atlas_;
    // The assign above may have moved the buffer, so the entries of earlier builds are pointed at
    // it again; otherwise they would read freed memory.
    for (ImFontConfig& cfg : atlas.ConfigData) cfg.GlyphRanges = b.ranges_.data();
    atlas.ClearTexData();
    atlas.Build();
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);  // ImGui's backends and headless frames read this form
    b.dirty_ = false;
    ++b.builds_;
  }

  static bool waiting(const FontBook& b, Language language) {
    return b.dirty_ || language != b.language_ || !b.pending_sizes_.empty() || !b.pending_points_.empty();
  }

  static void add_catalog(FontBook& b, GlyphCatalog catalog) {
    if (std::find(b.catalogs_.begin(), b.catalogs_.end(), catalog) != b.catalogs_.end()) return;
    b.catalogs_.push_back(catalog);
    // No active language equals none, so the next build sees a change even if the language stayed
    // the same.
    b.language_ = Language::none;  // the glyph set is gathered again
    b.dirty_ = true;
  }

  static void set_cjk(FontBook& b) {
    // Open only before the first build: add_font merges the CJK face while adding a font, so fonts
    // baked earlier would go without it.
    if (b.builds_ == 0) b.cjk_ = true;
  }
};

// [SECTION] Families and text styles

FontVariation font_variation(float weight) { return {weight, 14.0f}; }

void kit_font_families(KitStyle& style) {
  auto& styles = style.text.text_styles;
  if (auto& button = styles[static_cast<std::size_t>(TextStyle::Button)]) button->family = kButtonFamily;
  if (auto& heading = styles[static_cast<std::size_t>(TextStyle::Heading)]) heading->family = kEmphasisFamily;
}

FontSelection font_family_lookup(const Ui& ui, float size) {
  const TextOptions& text = ui.style->text;
  // Only the family is taken from the style; the size is always the caller's.
  if (text.override_font) return {text.override_font->family, size};
  if (const auto& heading = text.text_styles[static_cast<std::size_t>(TextStyle::Heading)]) {
    return {heading->family, size};
  }
  if (const auto& body = text.text_styles[static_cast<std::size_t>(TextStyle::Body)]) return {body->family, size};
  return {std::string(kProportional), size};
}

// [SECTION] The font book

std::vector<FontSelection> kit_start_sizes() {
  std::vector<FontSelection> out;
  auto add = [&](std::string_view family, std::initializer_list<float> sizes) {
    for (float s : sizes) out.push_back({std::string(family), s});
  };
  add(kProportional, {9.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 14.5f});
  add(kEmphasisFamily, {12.0f, 13.0f, 15.5f, 16.5f, 18.0f});
  add(kButtonFamily, {12.5f, 13.0f});
  add(kMonospace, {11.0f, 12.0f});
  return out;
}

FontBook::FontBook(FontBookOptions options)
    : atlas_(std::make_unique<ImFontAtlas>()), options_(std::move(options)), points_(0x10000, 0) {
  if (options_.start_sizes.empty()) options_.start_sizes = kit_start_sizes();
  // The start sizes are queued like any later request, so the first build holds them to the same
  // budget. Nothing is baked until then.
  pending_sizes_ = options_.start_sizes;
  catalogs_.push_back(static_cast<Catalog (*)(Language)>(&kit_catalog));
  atlas_->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  // Zero lets ImGui choose the texture width from the glyph area.
  atlas_->TexDesiredWidth = 0;
}

// Defined here because the header only declares ImFontAtlas, and the unique_ptr needs the full
// type to delete it.
FontBook::~FontBook() = default;

bool FontBook::in_glyph_set(char32_t c) const { return c <= 0xFFFF && points_[c] == 1; }

void font_book_build(FontBook& book, Language language) {
  // Must precede build, as only the first build can still take the CJK face.
  FontBookAccess::set_cjk(book);
  FontBookAccess::build(book, language);
}

ImFont* font_book_font(FontBook& book, std::string_view family, float size) {
  if (!known_family(family)) family = kProportional;
  ImFont* nearest = nullptr;
  float best = INFINITY;
  for (const FontBook::Baked& f : book.baked()) {
    if (f.family != family) continue;
    const float d = std::fabs(f.size - size);
    // The strict comparison keeps the earlier entry on a tie: with the start sizes, proportional
    // 12.25 gets 12, not 12.5.
    if (d < best) {
      best = d;
      nearest = f.font;
    }
  }
  // Anything within 0.01 counts as baked. Emphasis at 14 is drawn from 13 for now, and 14 is
  // queued for the next build.
  if (best > 0.01f && std::isfinite(size) && size > 0.0f && size <= 256.0f && !book.budget_reached()) {
    FontBookAccess::request_size(book, {std::string(family), size});
  }
  // Recurses once at most, since the second call asks for the proportional family; that call may
  // queue the size there too.
  if (nearest == nullptr && family != kProportional) return font_book_font(book, kProportional, size);
  return nearest;
}

void font_book_note_missing(FontBook& book, char32_t c) { FontBookAccess::request_point(book, c); }

void load_kit_fonts(KitContext& ctx, FontBookOptions options) {
  // Taken out before options is moved into the book, so that they can be registered one by one
  // below.
  const std::vector<GlyphCatalog> catalogs = std::move(options.catalogs);
  auto book = std::make_shared<FontBook>(std::move(options));
  // Set before the calls below, because add_glyph_catalog and add_cjk_fallback_font do nothing
  // without a book.
  ctx.font_book = book;
  // Registered before the first build, so the application's own texts have their glyphs from the first frame.
  for (GlyphCatalog catalog : catalogs) add_glyph_catalog(ctx, catalog);
  text_layout_cache_clear(ctx);  // the layouts point into the book they were measured with
  for (std::shared_ptr<const KitStyle>* slot : {&ctx.styles.dark, &ctx.styles.light}) {
    // The styles are shared and const, so a changed copy replaces each one; whoever still holds
    // the old style sees no change.
    auto copy = std::make_shared<KitStyle>(**slot);
    kit_font_families(*copy);
    *slot = std::move(copy);
  }
  add_cjk_fallback_font(ctx);
  FontBookAccess::build(*book, current_language(ctx));
  ImGuiContext& g = *ctx.imgui;
  // The context's own atlas is freed before the pointer is replaced. Clearing the flag keeps ImGui
  // from deleting the book's atlas, which the book owns.
  if (g.FontAtlasOwnedByContext) {
    IM_DELETE(g.IO.Fonts);
    g.FontAtlasOwnedByContext = false;
  }
  g.IO.Fonts = book->atlas();
  const auto& body = current_style(ctx)->text.text_styles[static_cast<std::size_t>(TextStyle::Body)];
  // Needs the finished build, since the lookup only sees baked fonts. If the body size is not
  // among them, the nearest becomes the default and the exact size is queued.
  g.IO.FontDefault = font_book_font(*book, kProportional, body ? body->size : 12.5f);
  sync_imgui_style(ctx);
}

void add_cjk_fallback_font(KitContext& ctx) {
  if (ctx.font_book) FontBookAccess::set_cjk(*ctx.font_book);
}

void add_glyph_catalog(KitContext& ctx, GlyphCatalog catalog) {
  if (ctx.font_book && catalog != nullptr) FontBookAccess::add_catalog(*ctx.font_book, catalog);
}

// [SECTION] Frames

bool font_book_prepare_frame(KitContext& ctx) {
  if (!ctx.font_book) return false;
  FontBook& book = *ctx.font_book;
  const Language language = current_language(ctx);
  // The usual frame ends here, with the atlas and the cached layouts untouched.
  if (!FontBookAccess::waiting(book, language)) return false;
  FontBookAccess::build(book, language);
  // Cached layouts keep the fallback glyphs and the metrics of the atlas before; texts are laid out anew.
  text_layout_cache_clear(ctx);
  // GetIO and the backend calls below work on ImGui's current context, so this book's context has
  // to be the current one.
  ScopedImGuiContext scope(ctx.imgui);
  const char* renderer = ImGui::GetIO().BackendRendererName;
  if (renderer != nullptr && std::strcmp(renderer, "imgui_impl_opengl3") == 0) {
    // The GL texture still holds the old atlas; without the reload, the new glyph coordinates
    // would be read from the old image.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  request_repaint(ctx);
  return true;
}

}  // namespace zintu
