/*
 * Reorders the glyphs of a TrueType font by rebuilding glyf, loca and hmtx in one pass over the
 * new order. Composite glyphs refer to other glyphs by id, so an inverse of the permutation is
 * built first and remap_components patches those ids in the copied data. The old tables are read
 * until the pass ends and only then replaced, after which head and hhea are set to match the new
 * formats.
 */
#include "report/fonts/reorder.hpp"

#include "report/fonts/sfnt.hpp"

namespace pdf {

using sfnt::Bytes;
using sfnt::u16;
using sfnt::u32;

namespace {

// Component glyph ids of the composite glyph glyf[begin, end), remapped in place; false when the glyph is
// truncated.
bool remap_components(Bytes& glyf, std::size_t begin, std::size_t end, const std::vector<std::uint32_t>& inverse) {
  const std::size_t size = end - begin;
  // Skips the glyph header: the contour count and four bounding box values, two bytes each.
  std::size_t at = 10;
  for (;;) {
    if (at + 4 > size) return false;
    const std::uint16_t flags = u16(glyf, begin + at);
    const std::uint16_t old_id = u16(glyf, begin + at + 2);
    if (old_id >= inverse.size()) return false;
    sfnt::set16(glyf, begin + at + 2, inverse[old_id]);
    at += 4 + ((flags & 0x0001) ? 4 : 2);  // ARG_1_AND_2_ARE_WORDS
    if (flags & 0x0008) at += 2;            // WE_HAVE_A_SCALE
    else if (flags & 0x0040) at += 4;       // WE_HAVE_AN_X_AND_Y_SCALE
    else if (flags & 0x0080) at += 8;       // WE_HAVE_A_TWO_BY_TWO
    if (!(flags & 0x0020)) return at <= size;  // MORE_COMPONENTS
  }
}

}  // namespace

std::optional<Bytes> reorder_truetype(std::span<const std::uint8_t> font, std::span<const std::uint32_t> perm) {
  auto tables = sfnt::read_tables(font);
  if (!tables || font.size() < 4) return std::nullopt;
  auto* head = sfnt::find_table(*tables, "head");
  auto* hhea = sfnt::find_table(*tables, "hhea");
  auto* hmtx = sfnt::find_table(*tables, "hmtx");
  auto* maxp = sfnt::find_table(*tables, "maxp");
  auto* loca = sfnt::find_table(*tables, "loca");
  auto* glyf = sfnt::find_table(*tables, "glyf");
  if (!head || !hhea || !hmtx || !maxp || !loca || !glyf) return std::nullopt;
  if (head->data.size() < 54 || hhea->data.size() < 36 || maxp->data.size() < 6) return std::nullopt;
  const std::size_t n = u16(maxp->data, 4);
  if (n != perm.size()) return std::nullopt;
  const bool long_loca = u16(head->data, 50) == 1;
  if (loca->data.size() < (n + 1) * (long_loca ? 4 : 2)) return std::nullopt;
  const std::size_t metrics = u16(hhea->data, 34);
  // The first `metrics` glyphs have an advance and a side bearing, the rest a side bearing only: 5
  // glyphs with 3 metrics need 12 + 4 = 16 bytes.
  if (metrics == 0 || metrics > n || hmtx->data.size() < metrics * 4 + (n - metrics) * 2) return std::nullopt;

  // Maps old ids to new ones, the direction component references need: perm {0, 3, 1, 2} gives
  // inverse {0, 2, 3, 1}.
  std::vector<std::uint32_t> inverse(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (perm[i] >= n) return std::nullopt;
    inverse[perm[i]] = static_cast<std::uint32_t>(i);
  }
  auto glyph_offset = [&](std::size_t g) -> std::size_t {
    // The short form stores half the byte offset.
    return long_loca ? u32(loca->data, g * 4) : std::size_t{u16(loca->data, g * 2)} * 2;
  };

  Bytes new_glyf, new_loca, new_hmtx;
  new_glyf.reserve(glyf->data.size() + 3 * n);  // the same glyphs, each padded to four bytes
  new_loca.reserve((n + 1) * 4);
  new_hmtx.reserve(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t g = perm[i];
    const std::size_t begin = glyph_offset(g), end = glyph_offset(g + 1);
    if (begin > end || end > glyf->data.size()) return std::nullopt;
    const std::size_t at = new_glyf.size();
    sfnt::put32(new_loca, static_cast<std::uint32_t>(at));
    new_glyf.insert(new_glyf.end(), glyf->data.begin() + begin, glyf->data.begin() + end);
    // A negative contour count marks a composite glyph. An empty glyph has no header to read, so
    // the length is tested first.
    const bool composite = end - begin >= 10 && static_cast<std::int16_t>(u16(new_glyf, at)) < 0;
    if (composite && !remap_components(new_glyf, at, new_glyf.size(), inverse)) return std::nullopt;
    new_glyf.resize((new_glyf.size() + 3) & ~std::size_t{3}, 0);
    // Glyphs past the last full metric share its advance. With 3 metrics, glyph 4 takes its
    // advance from byte 8 and its side bearing from byte 14.
    const std::uint16_t advance = u16(hmtx->data, (g < metrics ? g : metrics - 1) * 4);
    const std::uint16_t lsb = g < metrics ? u16(hmtx->data, g * 4 + 2) : u16(hmtx->data, metrics * 4 + (g - metrics) * 2);
    sfnt::put16(new_hmtx, advance);
    sfnt::put16(new_hmtx, lsb);
  }
  // The extra last entry marks where the final glyph ends.
  sfnt::put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
  glyf->data = std::move(new_glyf);
  loca->data = std::move(new_loca);
  hmtx->data = std::move(new_hmtx);
  // The new loca is always long and each glyph now has a full metric, so both fields must say so
  // or readers would misread the tables.
  sfnt::set16(head->data, 50, 1);
  sfnt::set16(hhea->data, 34, static_cast<std::uint32_t>(n));
  return sfnt::write_font(u32(font, 0), std::move(*tables));
}

}  // namespace pdf
