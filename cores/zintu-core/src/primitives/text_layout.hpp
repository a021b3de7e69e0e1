// Text layout: a text in runs of (text, colour) laid out with one font at one size, on one line or wrapped to a
// width, optionally elided with "…"; the result is the TextLayout that the painter draws (TextShape) and that
// widgets measure.
//
// [SECTION] Records
// [SECTION] Layout
// [SECTION] Over the kit's fonts
// [SECTION] The frame's cache
//
// Metrics come from a GlyphSource: Dear ImGui's baked glyphs for painting (no kerning, as ImGui draws), or a
// stub for tests and fuzzing. Invalid UTF-8 (file and interface names come from outside) is laid out as U+FFFD;
// code points above U+FFFF take the fallback glyph (ImWchar is 16-bit here). A NaN, zero or negative size lays
// out nothing; a NaN or negative width elides to nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/style.hpp"

struct ImFont;

namespace zintu {

class KitContext;
struct Painter;

// [SECTION] Records

// A colour no premultiplied colour equals (a channel above alpha): a run laid out in it takes the text shape's
// fallback colour when painted.
inline constexpr Color kPlaceholderColor{64, 254, 0, 128};

struct TextRun {
  std::string_view text;
  Color color = kPlaceholderColor;
};

// A stretch of one run on one line: bytes [begin, end) of TextLayout::text, its pen start relative to the
// layout's top-left, its colour.
struct TextPiece {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  Vec2 offset;
  Color color;
  friend bool operator==(const TextPiece&, const TextPiece&) = default;
};

struct TextLayout {
  std::string text;          // what is drawn: valid UTF-8, "…" where elided, no line feeds
  ImFont* font = nullptr;    // the baked font it paints with; null for a stub layout (measured, never painted)
  float size = 0.0f;         // pixels (a point is a logical pixel)
  std::vector<TextPiece> pieces;
  float width = 0.0f;        // the widest line: its right edge minus its left edge
  float height = 0.0f;       // lines × line height
  float ascent = 0.0f;
  std::optional<Rect> ink;   // the painted glyphs' box relative to the top-left; none when nothing shows
  std::uint32_t lines = 0;
  bool elided = false;
};

// What layout asks of a font at one size.
class GlyphSource {
 public:
  struct Glyph {
    float advance = 0.0f;
    Rect ink;              // relative to the pen at the top of the line
    bool visible = false;  // has ink
  };
  virtual ~GlyphSource() = default;
  virtual float size() const = 0;
  virtual float ascent() const = 0;
  virtual float line_height() const = 0;
  // The glyph of c, or the fallback glyph when the font lacks it.
  virtual Glyph glyph(char32_t c) const = 0;
  virtual ImFont* font() const { return nullptr; }
};

// How to lay out: wrap at wrap_width (infinite: one line; line feeds still break), and elide a single line
// that is wider than elide_width, breaking anywhere.
struct TextWrap {
  float wrap_width = INFINITY;
  std::optional<float> elide_width;
};

// [SECTION] Layout

// Lays out the runs. Wrapping breaks after white space where it can and anywhere in a word longer than the
// width; trailing white space does not count to a line's width. Eliding keeps the longest prefix that fits
// with "…" (in the colour of the last run kept) and stops reading once the width is passed, so a huge text
// costs what fits. Never fails; an unusable size gives an empty layout.
TextLayout layout_text(const GlyphSource& source, std::span<const TextRun> runs, const TextWrap& wrap = {});

// [SECTION] Over the kit's fonts

// The glyphs of the context's font for (family, size): the kit font book's (fonts.hpp) once load_kit_fonts
// ran, else ImGui's default font scaled. Code points the baked font lacks are noted for the next frame.
std::unique_ptr<GlyphSource> context_glyph_source(KitContext& ctx, const FontSelection& font);

// Copies the text and lays it out on one line with the font and colour: the shared handle the widgets measure
// and paint. Its width is its right edge minus its left edge. A text laid out with the same font, colour and
// widths in this frame or the last one is answered from the context's cache: the same handle, no allocation.
std::shared_ptr<const TextLayout> layout_text_galley(KitContext& ctx, std::string_view text,
                                                     const FontSelection& font, Color color);

// The same for several runs, wrapped or elided as asked (cached alike, by every run's text and colour).
std::shared_ptr<const TextLayout> layout_text_runs(KitContext& ctx, std::span<const TextRun> runs,
                                                   const FontSelection& font, const TextWrap& wrap = {});

// Paints the text in the proportional family at size, centred on pos. Nothing without fonts or for an
// unusable size.
void paint_centred_text(const Painter& painter, Vec2 pos, std::string_view text, float size, Color color);

// [SECTION] The frame's cache

// The context's layouts, keyed by the baked font and size, the wrap and elide widths, and every run's text
// and colour. A layout not asked for during a whole frame is dropped at the next frame's start, and all of
// them when the font book was rebuilt or replaced (a layout keeps the fallback glyphs of the atlas it was
// measured with). UI thread only.

// The pass runner's side, at the start of every frame: drops what the last frame did not use.
void text_layout_cache_begin_frame(KitContext& ctx);
// The layouts held now (tests).
std::size_t text_layout_cache_size(const KitContext& ctx);
// Drops every layout (the font book, when it is replaced).
void text_layout_cache_clear(KitContext& ctx);

}  // namespace zintu
