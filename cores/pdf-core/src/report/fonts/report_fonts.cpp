#include "report/fonts/report_fonts.hpp"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "report/fonts/font_data.hpp"
#include "report/fonts/subset.hpp"
#include "report/text/utf.hpp"

namespace pdf {

namespace {

constexpr std::size_t kMaxCodes = 65535;

// One parsed report font: HarfBuzz face and font over the program's read-only data (nothing is copied).
// Immutable once made, so one object serves every build on any thread.
class ParsedFont {
 public:
  explicit ParsedFont(std::span<const std::uint8_t> data)
      : blob_(hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr)),
        face_(hb_face_create(blob_, 0)),
        font_(hb_font_create(face_)),
        subset_face_(make_subset_face(face_)) {
    hb_face_make_immutable(face_);
    hb_font_make_immutable(font_);
  }
  ~ParsedFont() {
    hb_face_destroy(subset_face_);
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
  }
  ParsedFont(const ParsedFont&) = delete;
  ParsedFont& operator=(const ParsedFont&) = delete;

  bool valid() const { return hb_face_get_glyph_count(face_) > 0 && table("head").size() >= 54; }
  // The subset font program for these glyphs in this order (subset_report_font). The fuzzing build keeps the
  // last subsets it made: the same glyph order always gives the same program, so a hit changes no output, and
  // fuzz inputs come back to a few character sets again and again (every malformed byte sequence becomes
  // U+FFFD, which only the CJK font has). The slots are fixed and overwritten in turn, so that once they are
  // all in use a miss frees as many blocks as it allocates: libFuzzer runs every input that allocates more
  // than it frees a second time, looking for a leak, and gives up looking after a thousand such inputs: many
  // more slots would take it there while they fill.
  ReportResult<std::vector<std::uint8_t>> subset(const std::vector<std::uint32_t>& order, bool is_cff) const {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    const std::lock_guard lock(cache_mutex_);
    for (const auto& slot : cache_)
      if (slot.filled && slot.order == order) return slot.program;
    auto program = subset_report_font(subset_face_, order, is_cff);
    if (program) {
      CacheSlot& slot = cache_[cache_next_];
      cache_next_ = (cache_next_ + 1) % cache_.size();
      slot.order = order;
      slot.program = *program;
      slot.filled = true;
    }
    return program;
#else
    return subset_report_font(subset_face_, order, is_cff);
#endif
  }
  hb_font_t* font() const { return font_; }
  float scale() const { return 1000.0f / static_cast<float>(hb_face_get_upem(face_)); }
  bool glyph(char32_t c, hb_codepoint_t& g) const { return hb_font_get_nominal_glyph(font_, c, &g); }
  hb_position_t advance(hb_codepoint_t g) const { return hb_font_get_glyph_h_advance(font_, g); }
  bool is_cff() const { return !table("CFF ").empty(); }

  // A table's bytes; empty when the font has none. The view lives as long as the font data (program data).
  std::span<const std::uint8_t> table(const char tag[5]) const {
    hb_blob_t* t = hb_face_reference_table(face_, hb_tag_from_string(tag, 4));
    unsigned length = 0;
    const char* data = hb_blob_get_data(t, &length);
    std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(data), data ? length : 0);
    hb_blob_destroy(t);  // the table blob is a sub-blob of read-only program data, which outlives it
    return view;
  }

 private:
  static hb_face_t* make_subset_face(hb_face_t* face) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    return hb_subset_preprocess(face);
#else
    return hb_face_reference(face);
#endif
  }

  hb_blob_t* blob_;
  hb_face_t* face_;
  hb_font_t* font_;
  // The face that subsetting reads: the font itself, or in the fuzzing build the same font with HarfBuzz's
  // subsetting tables worked out in advance. That gives the same subsets, the Latin ones in a third of the
  // time and the CJK ones in a seventeenth, for a fifth of a second (Latin) and some seconds and some hundred
  // megabytes (CJK) once: worth it for the many builds of a fuzzing process, not for the few reports of a
  // session. The fuzz target builds its first report before any input, so that the preparation is not timed
  // as part of one.
  hb_face_t* subset_face_;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  struct CacheSlot {
    bool filled = false;
    std::vector<std::uint32_t> order;
    std::vector<std::uint8_t> program;
  };
  mutable std::mutex cache_mutex_;
  mutable std::array<CacheSlot, 64> cache_;
  mutable std::size_t cache_next_ = 0;
#endif
};

// The two report fonts, parsed once per process.
const ParsedFont& latin_font() {
  static const ParsedFont font(inter_font_data());
  return font;
}
const ParsedFont& cjk_font() {
  static const ParsedFont font(noto_cjk_font_data());
  return font;
}

std::int16_t s16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int16_t>(d[at] << 8 | d[at + 1]);
}

// The glyph remapper: glyph 0 keeps 0; every other glyph gets the next id the first time it is added.
class GlyphRemapper {
 public:
  GlyphRemapper() : order_{0} { ids_.emplace(0, 0); }
  std::uint16_t add(std::uint32_t glyph) {
    auto [it, inserted] = ids_.emplace(glyph, static_cast<std::uint16_t>(order_.size()));
    if (inserted) order_.push_back(glyph);
    return it->second;
  }
  const std::vector<std::uint32_t>& order() const { return order_; }

 private:
  std::vector<std::uint32_t> order_;
  std::map<std::uint32_t, std::uint16_t> ids_;
};

struct RunPlan {
  std::vector<char32_t> chars;           // ascending
  std::vector<hb_codepoint_t> glyphs;    // the font's glyph for each character
};

ReportResult<FontRun> build_run(const ParsedFont& font, const RunPlan& plan, std::string name,
                                std::string_view postscript_name) {
  FontRun run;
  run.name = std::move(name);
  run.is_cff = font.is_cff();
  const float scale = font.scale();
  GlyphRemapper remapper;
  std::uint16_t codes = 0;
  for (std::size_t i = 0; i < plan.chars.size(); ++i) {
    if (codes == kMaxCodes) return report_fail(UnsupportedError{"too many distinct report characters"});
    GlyphEntry entry;
    entry.code = ++codes;
    entry.glyph = remapper.add(plan.glyphs[i]);
    entry.width = std::lround(static_cast<float>(font.advance(plan.glyphs[i])) * scale);
    run.glyphs.emplace_hint(run.glyphs.end(), plan.chars[i], entry);
  }
  auto program = font.subset(remapper.order(), run.is_cff);
  if (!program) return tindral::unexpected<ReportError>(program.error());
  run.program = std::move(*program);

  const auto head = font.table("head");
  for (std::size_t k = 0; k < 4; ++k) run.bbox[k] = static_cast<float>(s16(head, 36 + 2 * k)) * scale;
  hb_position_t ascender = 0, descender = 0;
  hb_ot_metrics_get_position(font.font(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
  hb_ot_metrics_get_position(font.font(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
  run.ascent = static_cast<float>(ascender) * scale;
  run.descent = static_cast<float>(descender) * scale;
  const auto os2 = font.table("OS/2");
  const bool has_cap_height = os2.size() >= 90 && (os2[0] << 8 | os2[1]) >= 2;
  run.cap_height = has_cap_height ? static_cast<float>(s16(os2, 88)) * scale : run.ascent;

  run.base_font = subset_tag(report_chars_hash(plan.chars)) + "+" + std::string(postscript_name);
  return run;
}

}  // namespace

std::vector<char32_t> collect_report_chars(const ReportDocument& document) {
  // A bitmap of the Basic Multilingual Plane, where nearly every character of a report lies, and a list of
  // the rest: a bitmap of all of Unicode would be 136 KiB to clear and scan for every report.
  std::vector<std::uint64_t> seen(0x10000 / 64, 0);
  std::vector<char32_t> astral;
  auto add = [&](std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
      if (c < 0x10000) seen[c / 64] |= std::uint64_t{1} << (c % 64);
      else if (c < 0x110000) astral.push_back(c);
    }
  };
  add(document.title);
  for (const auto& block : document.blocks) {
    if (auto* h = std::get_if<Heading>(&block)) add(h->text);
    else if (auto* p = std::get_if<Paragraph>(&block)) add(p->text);
    else if (auto* t = std::get_if<Table>(&block)) {
      for (const auto& h : t->headers) add(h);
      for (const auto& row : t->rows)
        for (const auto& cell : row) add(cell);
    } else if (auto* kv = std::get_if<KeyValues>(&block)) {
      for (const auto& [k, v] : kv->pairs) {
        add(k);
        add(v);
      }
    }
  }
  seen[0] |= std::uint64_t{1} << 0x20;
  seen[0] &= ~(std::uint64_t{1} << 0x0A);
  std::vector<char32_t> chars;
  for (std::size_t w = 0; w < seen.size(); ++w)
    for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
      chars.push_back(static_cast<char32_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(bits))));
  std::sort(astral.begin(), astral.end());
  chars.insert(chars.end(), astral.begin(), std::unique(astral.begin(), astral.end()));
  return chars;
}

ReportResult<std::vector<FontRun>> prepare_report_fonts(std::span<const char32_t> chars) {
  const ParsedFont& latin = latin_font();
  const ParsedFont& cjk = cjk_font();
  if (!latin.valid() || !cjk.valid()) return report_fail(UnsupportedError{"invalid bundled report font"});

  // A character of neither font is drawn with the Latin "?" (or .notdef, should the font lack it).
  hb_codepoint_t substitute = 0;
  if (!latin.glyph(U'?', substitute)) substitute = 0;
  RunPlan latin_plan, cjk_plan;
  for (char32_t c : chars) {
    hb_codepoint_t g = 0;
    if (latin.glyph(c, g)) {
      latin_plan.chars.push_back(c);
      latin_plan.glyphs.push_back(g);
    } else if (cjk.glyph(c, g)) {
      cjk_plan.chars.push_back(c);
      cjk_plan.glyphs.push_back(g);
    } else {
      latin_plan.chars.push_back(c);
      latin_plan.glyphs.push_back(substitute);
    }
  }
  std::vector<FontRun> runs;
  if (!latin_plan.chars.empty()) {
    auto run = build_run(latin, latin_plan, "Latin", "Inter");
    if (!run) return tindral::unexpected<ReportError>(run.error());
    runs.push_back(std::move(*run));
  }
  if (!cjk_plan.chars.empty()) {
    auto run = build_run(cjk, cjk_plan, "CJK", "NotoSansCJKsc-Regular");
    if (!run) return tindral::unexpected<ReportError>(run.error());
    runs.push_back(std::move(*run));
  }
  return runs;
}

ReportResult<std::vector<TextSegment>> lookup_report_glyph(const std::vector<FontRun>& runs, std::u32string_view line) {
  std::vector<TextSegment> segments;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char32_t c = line[i];
    const FontRun* owner = nullptr;
    const GlyphEntry* entry = nullptr;
    for (const auto& run : runs) {
      if (auto it = run.glyphs.find(c); it != run.glyphs.end()) {
        owner = &run;
        entry = &it->second;
        break;
      }
    }
    if (!owner) {
      assert(!"a drawn character belongs to no font run");
      return report_fail(BackendError{"a drawn character belongs to no font run"});
    }
    if (segments.empty() || segments.back().run != owner->name) {
      segments.push_back(TextSegment{owner->name, {}});
      segments.back().bytes.reserve(2 * (line.size() - i));  // room for the rest of the line in this run
    }
    segments.back().bytes.push_back(static_cast<char>(entry->code >> 8));
    segments.back().bytes.push_back(static_cast<char>(entry->code & 0xFF));
  }
  return segments;
}

std::uint64_t report_chars_hash(std::span<const char32_t> chars) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char32_t c : chars) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      hash ^= (static_cast<std::uint32_t>(c) >> shift) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  }
  return hash;
}

std::string subset_tag(std::uint64_t hash) {
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag.push_back(static_cast<char>('A' + hash % 26));
    hash /= 26;
  }
  return tag;
}

}  // namespace pdf
