// Text layout: the layout itself, the glyphs of the kit's fonts, and the frame's cache of laid-out texts.
//
// Sections: Layout · Over the kit's fonts · The frame's cache.
#include "primitives/text_layout.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "base/utf8.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/painter.hpp"
#include "primitives/painter_internal.hpp"
#include "primitives/ui.hpp"

namespace zintu {

// [SECTION] Layout

namespace {

// Runs through the same glyph lookup as ordinary text, so its advance is measured in the font at
// hand before any room is reserved for it.
constexpr char32_t kEllipsis = U'\u2026';

// Used for two decisions that belong together: a line may break after such a character, and its
// advance at the end of a line is left out of the width.
bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\u00A0'; }

// One code point with its glyph already measured, so that wrapping can look back and move a word
// down without asking the font again. The run index leads back to the colour.
struct Item {
  char32_t cp = 0;
  std::uint32_t run = 0;
  GlyphSource::Glyph glyph;
};

// Reads the runs' code points (invalid bytes as U+FFFD, carriage returns dropped) until visit returns false.
template <class Visit>
void for_each_code_point(std::span<const TextRun> runs, Visit&& visit) {
  // next_code_point moves i itself, which is why the inner loop has no step. Dropping the carriage
  // return turns CR LF into a single line feed, and the return leaves both loops, so later runs
  // are not read either.
  for (std::uint32_t r = 0; r < runs.size(); ++r) {
    const std::string_view text = runs[r].text;
    for (std::size_t i = 0; i < text.size();) {
      const char32_t cp = tindral::text::next_code_point(text, i);
      if (cp == U'\r') continue;
      if (!visit(cp, r)) return;
    }
  }
}

// Matches no run index, so the first item of a line always opens a piece.
constexpr std::uint32_t kNoRun = 0xFFFFFFFF;

// Appends finished lines to the layout. Both the elided and the wrapped path end here, so pieces,
// ink and width are computed in one place.
struct Emitter {
  TextLayout& out;
  std::span<const TextRun> runs;
  float line_height;
  std::uint32_t open_run = kNoRun;

  // Lays the items out from x = 0 and opens a new piece whenever the run changes. An empty span
  // adds no piece but still counts as a line, which is how blank lines get their height.
  void line(std::span<const Item> items, std::uint32_t index) {
    const float y = static_cast<float>(index) * line_height;
    float x = 0.0f;
    float width = 0.0f;
    // Forgets the run of the line before: a run that goes on across a break needs a second piece,
    // because a piece has only one offset.
    open_run = kNoRun;
    for (const Item& it : items) {
      if (open_run != it.run) {
        out.pieces.push_back({static_cast<std::uint32_t>(out.text.size()), 0, {x, y}, runs[it.run].color});
        open_run = it.run;
      }
      tindral::text::append_utf8(out.text, it.cp);
      // The end moves with each appended code point, in bytes rather than characters: "a…" ends 4
      // bytes after its begin.
      out.pieces.back().end = static_cast<std::uint32_t>(out.text.size());
      if (it.glyph.visible) {
        const Rect ink{{x + it.glyph.ink.min.x, y + it.glyph.ink.min.y}, {x + it.glyph.ink.max.x, y + it.glyph.ink.max.y}};
        // The first visible glyph sets the box instead of being joined to an empty one, which
        // would pull the origin into the union.
        out.ink = out.ink ? rect_union(*out.ink, ink) : ink;
      }
      x += it.glyph.advance;
      // The width follows the pen only past characters that are not spaces. With advances of 10,
      // "a b " gives 30: the inner space counts once b follows it, the last one does not.
      if (!is_space(it.cp)) width = x;
    }
    out.width = std::max(out.width, width);
    out.lines = index + 1;
  }
};

}  // namespace

TextLayout layout_text(const GlyphSource& source, std::span<const TextRun> runs, const TextWrap& wrap) {
  TextLayout out;
  const float size = source.size();
  // Must come before any other metric is read: a source without a font reports size 0, and its
  // ascent and line height would go through a null pointer. The negated comparison is there for
  // zero and negative sizes.
  if (!std::isfinite(size) || !(size > 0.0f)) return out;
  out.font = source.font();
  out.size = size;
  out.ascent = source.ascent();
  const float line_height = source.line_height();
  Emitter emit{out, runs, line_height};
  std::vector<Item> items;

  if (wrap.elide_width) {
    const float limit = *wrap.elide_width;
    const GlyphSource::Glyph ellipsis = source.glyph(kEllipsis);
    bool overflow = false;
    // Trails items.size(): the loop keeps everything that fits alone, and this remembers how far
    // to cut back if the text turns out too long.
    std::size_t fit = 0;  // items that fit together with the ellipsis
    float pen = 0.0f;
    // Written as a negation so that NaN lands here too. The first code point already means
    // overflow, while a text without one stays unelided.
    if (!(limit >= 0.0f)) {
      for_each_code_point(runs, [&](char32_t, std::uint32_t) { return !(overflow = true); });
    } else {
      for_each_code_point(runs, [&](char32_t cp, std::uint32_t run) {
        // An elided text has one line only, so a line feed becomes a space before its glyph is
        // measured.
        if (cp == U'\n') cp = U' ';
        const GlyphSource::Glyph g = source.glyph(cp);
        // The assignment yields true and its negation false, which stops the reading. With
        // advances of 10 and a limit of 50, five glyphs fit and the sixth ends the loop.
        if (pen + g.advance > limit) return !(overflow = true);
        items.push_back({cp, run, g});
        pen += g.advance;
        // Continuing that example with an ellipsis of 10, fit stops at 4. Five glyphs alone stay
        // whole; six become four and the ellipsis, again 50 wide.
        if (pen + ellipsis.advance <= limit) fit = items.size();
        return true;
      });
    }
    if (overflow) {
      out.elided = true;
      items.resize(std::min(fit, items.size()));
      // An ellipsis wider than the limit is left out as well, so the result may be an empty line
      // that is still marked as elided.
      if (limit >= 0.0f && ellipsis.advance <= limit) {
        // With nothing kept the ellipsis takes the first run's colour. Run 0 exists, since
        // overflow needs at least one code point.
        const std::uint32_t run = items.empty() ? 0 : items.back().run;
        items.push_back({kEllipsis, run, ellipsis});
      }
    }
    emit.line(items, 0);
    out.lines = 1;
    out.height = line_height;
    return out;
  }

  for_each_code_point(runs, [&](char32_t cp, std::uint32_t run) {
    // Line feeds stay in the list as break marks with an empty glyph; the font is not asked for
    // them, and they never reach the emitter.
    items.push_back({cp, run, cp == U'\n' ? GlyphSource::Glyph{} : source.glyph(cp)});
    return true;
  });
  // With an infinite or NaN width the comparisons below are false, so only line feeds break.
  const float width_limit = wrap.wrap_width;
  std::uint32_t line = 0;
  std::size_t start = 0;
  // An index just after a space. Zero works as "none" because a break is used only when it lies
  // beyond start.
  std::size_t last_break = 0;  // 0: none on this line yet
  float pen = 0.0f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].cp == U'\n') {
      // The line feed itself is left out of the span. A text ending in one leaves start at the end
      // of the items, and the last emit then adds an empty line.
      emit.line(std::span(items).subspan(start, i - start), line++);
      start = i + 1;
      last_break = 0;
      pen = 0.0f;
      continue;
    }
    const float advance = items[i].glyph.advance;
    // Spaces never cause a break but hang over the edge. The test i > start guarantees progress: a
    // glyph wider than the limit still gets placed when it is first on its line.
    if (pen + advance > width_limit && i > start && !is_space(items[i].cp)) {
      // With advances of 10 and a limit of 40, the second b of "aa bb" would reach 50. The break
      // after the space is 3, so "aa " is emitted and the line goes on from the first b; without a
      // space the cut falls before the glyph itself.
      const std::size_t cut = last_break > start ? last_break : i;
      emit.line(std::span(items).subspan(start, cut - start), line++);
      start = cut;
      last_break = 0;
      pen = 0.0f;
      // Items from the cut up to i have moved to the new line, so the pen has to include them
      // before the current glyph is added.
      for (std::size_t k = start; k < i; ++k) pen += items[k].glyph.advance;
      // What moved down with the word may still leave no room for this glyph (a narrow space gave way to a
      // wide glyph): then the glyph starts a line of its own.
      if (pen + advance > width_limit && i > start) {
        // For example a limit of 10, a space of 2 and two glyphs of 6: the break after the space
        // leaves 6 + 6 = 12, so the second glyph moves on once more.
        emit.line(std::span(items).subspan(start, i - start), line++);
        start = i;
        pen = 0.0f;
      }
    }
    pen += advance;
    if (is_space(items[i].cp)) last_break = i + 1;
  }
  // Runs for every text, even an empty one, so the result has at least one line and the height of
  // one.
  emit.line(std::span(items).subspan(start), line++);
  out.height = static_cast<float>(out.lines) * line_height;
  return out;
}

// [SECTION] Over the kit's fonts

namespace {

// Scales the metrics of a baked font to the requested size. It holds raw pointers to font and
// book, so it must not outlive them.
class ImFontGlyphs final : public GlyphSource {
 public:
  ImFontGlyphs(ImFont* font, float size, FontBook* book)
      : font_(font), size_(size), scale_(font != nullptr && font->FontSize > 0 ? size / font->FontSize : 0.0f),
        book_(book) {}
  // Size 0 for a missing font makes layout_text return before it calls the methods below, which
  // use the font unchecked.
  float size() const override { return font_ != nullptr ? size_ : 0.0f; }
  float ascent() const override { return font_->Ascent * scale_; }
  float line_height() const override { return font_->FontSize * scale_; }
  ImFont* font() const override { return font_; }
  Glyph glyph(char32_t c) const override {
    // ImGui draws what does not fit its 16-bit ImWchar as the replacement character.
    const ImWchar w = static_cast<ImWchar>(c > 0xFFFF ? 0xFFFD : c);
    const ImFontGlyph* g = font_->FindGlyphNoFallback(w);
    if (g == nullptr) {
      // The miss is noted before the fallback is fetched, so the book learns of it although the
      // text gets a glyph now. Control characters below 0x20 are not reported.
      if (book_ != nullptr && w >= 0x20) font_book_note_missing(*book_, w);
      g = font_->FindGlyph(w);
      if (g == nullptr) return {};
    }
    return {g->AdvanceX * scale_, {{g->X0 * scale_, g->Y0 * scale_}, {g->X1 * scale_, g->Y1 * scale_}}, g->Visible != 0};
  }

 private:
  ImFont* font_;
  float size_;
  float scale_;
  FontBook* book_;
};

// Picks the book's font if there is a book, else ImGui's first font, else none. The last case is
// not an error: it leads to an empty layout.
ImFontGlyphs glyphs_of(KitContext& ctx, const FontSelection& font) {
  FontBook* book = ctx.font_book.get();
  ImFont* f = nullptr;
  if (book != nullptr) {
    f = font_book_font(*book, font.family, font.size);
  } else if (ctx.imgui != nullptr && ctx.imgui->IO.Fonts->Fonts.Size > 0) {
    f = ctx.imgui->IO.Fonts->Fonts[0];
  }
  return ImFontGlyphs(f, font.size, book);
}

// Declared ahead because its body needs the cache types further down, while the functions here
// already call it.
std::shared_ptr<const TextLayout> cached_layout(KitContext& ctx, const ImFontGlyphs& glyphs, float size,
                                                std::span<const TextRun> runs, const TextWrap& wrap);

}  // namespace

std::unique_ptr<GlyphSource> context_glyph_source(KitContext& ctx, const FontSelection& font) {
  return std::make_unique<ImFontGlyphs>(glyphs_of(ctx, font));
}

std::shared_ptr<const TextLayout> layout_text_runs(KitContext& ctx, std::span<const TextRun> runs,
                                                   const FontSelection& font, const TextWrap& wrap) {
  return cached_layout(ctx, glyphs_of(ctx, font), font.size, runs, wrap);
}

std::shared_ptr<const TextLayout> layout_text_galley(KitContext& ctx, std::string_view text,
                                                     const FontSelection& font, Color color) {
  // The run may live on the stack, since layout and cache entry both copy the text and keep no
  // view of it.
  const TextRun run{text, color};
  return layout_text_runs(ctx, std::span(&run, 1), font);
}

void paint_centred_text(const Painter& painter, Vec2 pos, std::string_view text, float size, Color color) {
  if (painter.ctx == nullptr || !std::isfinite(pos.x) || !std::isfinite(pos.y)) return;
  auto layout = layout_text_galley(*painter.ctx, text, FontSelection{"proportional", size}, color);
  // No pieces covers an empty text, a missing font and an unusable size alike.
  if (layout->pieces.empty()) return;
  TextShape shape;
  // Read from the layout before the handle is moved away below. A text 40 by 20 centred on (100,
  // 100) starts at (80, 90).
  shape.pos = {pos.x - layout->width * 0.5f, pos.y - layout->height * 0.5f};
  shape.layout = std::move(layout);
  shape.fallback_color = color;
  painter_add_shape(painter, std::move(shape));
}

void lower_text(ImDrawList* dl, const TextShape& shape, float alpha) {
  const TextLayout* layout = shape.layout.get();
  if (layout == nullptr || layout->font == nullptr || !std::isfinite(shape.pos.x) || !std::isfinite(shape.pos.y)) {
    return;
  }
  for (const TextPiece& piece : layout->pieces) {
    Color color;
    // The override wins, then the fallback for placeholder pieces; alpha scales only a piece's own
    // colour. The placeholder is recognised by exact equality, so the comparison has to come
    // before any scaling.
    if (shape.override_color) {
      color = *shape.override_color;
    } else if (piece.color == kPlaceholderColor) {
      color = shape.fallback_color;
    } else {
      color = alpha >= 1.0f ? piece.color : color_scale(piece.color, alpha);
    }
    if (color.a == 0 || piece.begin == piece.end) continue;
    const ImVec2 at(shape.pos.x + piece.offset.x, shape.pos.y + piece.offset.y);
    dl->AddText(layout->font, layout->size, at, to_imgui(color), layout->text.data() + piece.begin,
                layout->text.data() + piece.end);
  }
}

// [SECTION] The frame's cache

// The cached layouts of one context, by key hash; a different text with the same hash replaces the entry.
class TextLayoutCache {
 public:
  struct Run {
    std::uint32_t length = 0;
    Color color;
  };
  struct Entry {
    ImFont* font = nullptr;
    // Bitwise comparison is needed since a NaN is unequal to itself as a float and would miss the
    // cache on each request.
    std::uint32_t size = 0;  // the bits of the floats, so that a NaN width finds itself again
    std::uint32_t wrap = 0;
    std::uint32_t elide = 0;
    bool elides = false;
    std::string text;  // the runs' texts end to end
    std::vector<Run> runs;
    std::shared_ptr<const TextLayout> layout;
    std::uint64_t frame = 0;  // the frame that used it last
  };

  const FontBook* book = nullptr;  // the book and its build count the layouts were measured with
  std::uint64_t builds = 0;
  std::uint64_t frame = 0;
  std::unordered_map<std::uint64_t, Entry> entries;
};

namespace {

// What one request asks for; it is compared with an entry in place, so a hit copies nothing.
struct TextCacheKey {
  ImFont* font;
  std::uint32_t size;
  std::uint32_t wrap;
  std::uint32_t elide;
  bool elides;
  std::span<const TextRun> runs;

  // A multiply-xorshift mix over the fields and the texts, eight bytes at a time.
  std::uint64_t hash() const {
    std::uint64_t h = 0x243F6A8885A308D3ull;
    // Lengths are mixed in ahead of the bytes, so "ab" + "c" and "a" + "bc" feed the hash
    // differently.
    const auto mix = [&h](std::uint64_t v) {
      h = (h ^ v) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    };
    mix(reinterpret_cast<std::uintptr_t>(font));
    mix((std::uint64_t{size} << 32) | wrap);
    mix((std::uint64_t{elide} << 1) | (elides ? 1u : 0u));
    for (const TextRun& run : runs) {
      mix((std::uint64_t{run.text.size()} << 32) | std::bit_cast<std::uint32_t>(run.color));
      const char* p = run.text.data();
      std::size_t left = run.text.size();
      for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        // memcpy because the text may start at any address. The rest of fewer than eight bytes
        // goes into a zeroed word, where the length mixed before tells padding from real zero
        // bytes.
        std::memcpy(&word, p, 8);
        mix(word);
      }
      if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, left);
        mix(word);
      }
    }
    return h;
  }

  // The hash only finds the candidate; this comparison decides. Equal run counts are checked
  // first, since the loop indexes both lists together.
  bool matches(const TextLayoutCache::Entry& e) const {
    if (e.font != font || e.size != size || e.wrap != wrap || e.elides != elides || e.runs.size() != runs.size()) {
      return false;
    }
    if (elides && e.elide != elide) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::string_view text = runs[i].text;
      if (e.runs[i].length != text.size() || !(e.runs[i].color == runs[i].color)) return false;
      // Each earlier length has matched by now, so at cannot pass the end of the stored text,
      // where substr would throw.
      if (std::string_view(e.text).substr(at, text.size()) != text) return false;
      at += text.size();
    }
    return true;
  }

  // Overwrites all the key fields, for a new entry as for one taken over after a hash collision.
  // Layout and frame are left to the caller.
  void fill(TextLayoutCache::Entry& e) const {
    e.font = font;
    e.size = size;
    e.wrap = wrap;
    e.elide = elide;
    e.elides = elides;
    e.text.clear();
    e.runs.clear();
    for (const TextRun& run : runs) {
      e.text.append(run.text);
      e.runs.push_back({static_cast<std::uint32_t>(run.text.size()), run.color});
    }
  }
};

// The context's cache, emptied first when the font book is another or was rebuilt since it was filled.
TextLayoutCache& text_cache_of(KitContext& ctx) {
  if (!ctx.text_cache) ctx.text_cache = std::make_shared<TextLayoutCache>();
  TextLayoutCache& cache = *ctx.text_cache;
  const FontBook* book = ctx.font_book.get();
  // The build count matters as well as the pointer: a rebuilt book may keep its address while its
  // glyph metrics change.
  const std::uint64_t builds = book != nullptr ? book->builds() : 0;
  if (cache.book != book || cache.builds != builds) {
    cache.entries.clear();
    cache.book = book;
    cache.builds = builds;
  }
  return cache;
}

std::shared_ptr<const TextLayout> cached_layout(KitContext& ctx, const ImFontGlyphs& glyphs, float size,
                                                std::span<const TextRun> runs, const TextWrap& wrap) {
  TextLayoutCache& cache = text_cache_of(ctx);
  const TextCacheKey key{glyphs.font(),
                         std::bit_cast<std::uint32_t>(size),
                         std::bit_cast<std::uint32_t>(wrap.wrap_width),
                         wrap.elide_width ? std::bit_cast<std::uint32_t>(*wrap.elide_width) : 0u,
                         wrap.elide_width.has_value(),
                         runs};
  const std::uint64_t hash = key.hash();
  auto it = cache.entries.find(hash);
  if (it != cache.entries.end() && key.matches(it->second)) {
    // Marking the use here keeps the entry alive through the next frame's sweep.
    it->second.frame = cache.frame;
    return it->second.layout;
  }
  auto layout = std::make_shared<const TextLayout>(layout_text(glyphs, runs, wrap));
  // On a collision the existing entry is reused, so two texts with one hash take turns in it.
  // Handles given out earlier keep the old layout alive.
  TextLayoutCache::Entry& entry = it != cache.entries.end() ? it->second : cache.entries[hash];
  key.fill(entry);
  entry.layout = layout;
  entry.frame = cache.frame;
  return layout;
}

}  // namespace

void text_layout_cache_begin_frame(KitContext& ctx) {
  if (!ctx.text_cache) return;
  TextLayoutCache& cache = *ctx.text_cache;
  ++cache.frame;
  // An entry used in frame 5 survives the start of 6 (6 < 6 is false) and goes at the start of 7.
  // Adding on the left avoids the wrap that frame - 1 would have at zero.
  std::erase_if(cache.entries, [&](const auto& item) { return item.second.frame + 1 < cache.frame; });
}

std::size_t text_layout_cache_size(const KitContext& ctx) {
  return ctx.text_cache ? ctx.text_cache->entries.size() : 0;
}

void text_layout_cache_clear(KitContext& ctx) {
  // Only the entries go; the frame count, book and build count stay. Layouts still held elsewhere
  // live on through their shared handles.
  if (ctx.text_cache) ctx.text_cache->entries.clear();
}

}  // namespace zintu
