#include "primitives/text_layout.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/painter.hpp"
#include "primitives/painter_internal.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr char32_t kEllipsis = U'\u2026';

bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\u00A0'; }

// The next code point of a valid UTF-8 text.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  if (c < 0xE0) {
    const char32_t cp = (static_cast<char32_t>(c & 0x1F) << 6) | (b(i + 1) & 0x3F);
    i += 2;
    return cp;
  }
  if (c < 0xF0) {
    const char32_t cp =
        (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    i += 3;
    return cp;
  }
  const char32_t cp = (static_cast<char32_t>(c & 0x07) << 18) | (static_cast<char32_t>(b(i + 1) & 0x3F) << 12) |
                      (static_cast<char32_t>(b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
  i += 4;
  return cp;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

struct Item {
  char32_t cp = 0;
  std::uint32_t run = 0;
  GlyphSource::Glyph glyph;
};

// Reads the runs' code points (invalid bytes as U+FFFD, carriage returns dropped) until visit returns false.
template <class Visit>
void for_each_code_point(std::span<const TextRun> runs, Visit&& visit) {
  std::string repaired;
  for (std::uint32_t r = 0; r < runs.size(); ++r) {
    std::string_view text = runs[r].text;
    if (!tindral::text::is_valid_utf8(text)) {
      repaired = tindral::text::decode_utf8_lossy(text);
      text = repaired;
    }
    for (std::size_t i = 0; i < text.size();) {
      const char32_t cp = next_code_point(text, i);
      if (cp == U'\r') continue;
      if (!visit(cp, r)) return;
    }
  }
}

struct Emitter {
  TextLayout& out;
  std::span<const TextRun> runs;
  float line_height;
  std::optional<std::uint32_t> open_run;

  void line(std::span<const Item> items, std::uint32_t index) {
    const float y = static_cast<float>(index) * line_height;
    float x = 0.0f;
    float width = 0.0f;
    open_run.reset();
    for (const Item& it : items) {
      if (!open_run || *open_run != it.run) {
        out.pieces.push_back({static_cast<std::uint32_t>(out.text.size()), 0, {x, y}, runs[it.run].color});
        open_run = it.run;
      }
      append_utf8(out.text, it.cp);
      out.pieces.back().end = static_cast<std::uint32_t>(out.text.size());
      if (it.glyph.visible) {
        const Rect ink{{x + it.glyph.ink.min.x, y + it.glyph.ink.min.y}, {x + it.glyph.ink.max.x, y + it.glyph.ink.max.y}};
        out.ink = out.ink ? rect_union(*out.ink, ink) : ink;
      }
      x += it.glyph.advance;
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
  if (!std::isfinite(size) || !(size > 0.0f)) return out;
  out.font = source.font();
  out.size = size;
  out.ascent = source.ascent();
  const float line_height = source.line_height();
  Emitter emit{out, runs, line_height, std::nullopt};
  std::vector<Item> items;

  if (wrap.elide_width) {
    const float limit = *wrap.elide_width;
    const GlyphSource::Glyph ellipsis = source.glyph(kEllipsis);
    bool overflow = false;
    std::size_t fit = 0;  // items that fit together with the ellipsis
    float pen = 0.0f;
    if (!(limit >= 0.0f)) {
      for_each_code_point(runs, [&](char32_t, std::uint32_t) { return !(overflow = true); });
    } else {
      for_each_code_point(runs, [&](char32_t cp, std::uint32_t run) {
        if (cp == U'\n') cp = U' ';
        const GlyphSource::Glyph g = source.glyph(cp);
        if (pen + g.advance > limit) return !(overflow = true);
        items.push_back({cp, run, g});
        pen += g.advance;
        if (pen + ellipsis.advance <= limit) fit = items.size();
        return true;
      });
    }
    if (overflow) {
      out.elided = true;
      items.resize(std::min(fit, items.size()));
      if (limit >= 0.0f && ellipsis.advance <= limit) {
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
    items.push_back({cp, run, cp == U'\n' ? GlyphSource::Glyph{} : source.glyph(cp)});
    return true;
  });
  const float width_limit = wrap.wrap_width;
  std::uint32_t line = 0;
  std::size_t start = 0;
  std::size_t last_break = 0;  // 0: none on this line yet
  float pen = 0.0f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].cp == U'\n') {
      emit.line(std::span(items).subspan(start, i - start), line++);
      start = i + 1;
      last_break = 0;
      pen = 0.0f;
      continue;
    }
    const float advance = items[i].glyph.advance;
    if (pen + advance > width_limit && i > start && !is_space(items[i].cp)) {
      const std::size_t cut = last_break > start ? last_break : i;
      emit.line(std::span(items).subspan(start, cut - start), line++);
      start = cut;
      last_break = 0;
      pen = 0.0f;
      for (std::size_t k = start; k < i; ++k) pen += items[k].glyph.advance;
    }
    pen += advance;
    if (is_space(items[i].cp)) last_break = i + 1;
  }
  emit.line(std::span(items).subspan(start), line++);
  out.height = static_cast<float>(out.lines) * line_height;
  return out;
}

// [SECTION] Over the kit's fonts

namespace {

class ImFontGlyphs final : public GlyphSource {
 public:
  ImFontGlyphs(ImFont* font, float size, FontBook* book)
      : font_(font), size_(size), scale_(font != nullptr && font->FontSize > 0 ? size / font->FontSize : 0.0f),
        book_(book) {}
  float size() const override { return font_ != nullptr ? size_ : 0.0f; }
  float ascent() const override { return font_->Ascent * scale_; }
  float line_height() const override { return font_->FontSize * scale_; }
  ImFont* font() const override { return font_; }
  Glyph glyph(char32_t c) const override {
    // ImGui draws what does not fit its 16-bit ImWchar as the replacement character.
    const ImWchar w = static_cast<ImWchar>(c > 0xFFFF ? 0xFFFD : c);
    const ImFontGlyph* g = font_->FindGlyphNoFallback(w);
    if (g == nullptr) {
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

}  // namespace

std::unique_ptr<GlyphSource> context_glyph_source(KitContext& ctx, const FontSelection& font) {
  FontBook* book = ctx.font_book.get();
  ImFont* f = nullptr;
  if (book != nullptr) {
    f = font_book_font(*book, font.family, font.size);
  } else if (ctx.imgui != nullptr && ctx.imgui->IO.Fonts->Fonts.Size > 0) {
    f = ctx.imgui->IO.Fonts->Fonts[0];
  }
  return std::make_unique<ImFontGlyphs>(f, font.size, book);
}

std::shared_ptr<const TextLayout> layout_text_runs(KitContext& ctx, std::span<const TextRun> runs,
                                                   const FontSelection& font, const TextWrap& wrap) {
  const std::unique_ptr<GlyphSource> source = context_glyph_source(ctx, font);
  return std::make_shared<const TextLayout>(layout_text(*source, runs, wrap));
}

std::shared_ptr<const TextLayout> layout_text_galley(KitContext& ctx, std::string_view text,
                                                     const FontSelection& font, Color color) {
  const TextRun run{text, color};
  return layout_text_runs(ctx, std::span(&run, 1), font);
}

void paint_centred_text(const Painter& painter, Vec2 pos, std::string_view text, float size, Color color) {
  if (painter.ctx == nullptr || !std::isfinite(pos.x) || !std::isfinite(pos.y)) return;
  auto layout = layout_text_galley(*painter.ctx, text, FontSelection{"proportional", size}, color);
  if (layout->pieces.empty()) return;
  TextShape shape;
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

}  // namespace zintu
