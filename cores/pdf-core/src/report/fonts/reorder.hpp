// Post-passes over HarfBuzz's subset output. hb-subset 6.0 numbers the kept glyphs in ascending order of
// their old ids and keeps a CID-keyed CFF's original CIDs; the report needs the glyphs in the order in which
// its remapper handed them out, and CID = glyph id. These passes put the glyphs into that order.
//
// `perm[final id] = HarfBuzz's id`: a permutation of 0..n-1 with perm[0] = 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pdf {

// Rewrites a TrueType subset font file (glyf, long loca, hmtx, component glyph ids of composite glyphs,
// hhea.numberOfHMetrics, head) so that glyph i is HarfBuzz's glyph perm[i]. Returns nothing when a table
// the pass needs is missing or malformed.
std::optional<std::vector<std::uint8_t>> reorder_truetype(std::span<const std::uint8_t> font,
                                                          std::span<const std::uint32_t> perm);

// Rebuilds a CID-keyed, desubroutinised CFF table with its glyphs in perm order, an identity charset
// (CID = glyph id), FDSelect format 0, and CIDCount = number of glyphs. Name, String and global subroutine
// INDEXes, and every Top DICT and Font DICT entry but the offsets and CIDCount, are kept as they are.
// Returns nothing when the table is malformed or not CID-keyed.
std::optional<std::vector<std::uint8_t>> rebuild_cid_cff(std::span<const std::uint8_t> cff,
                                                         std::span<const std::uint32_t> perm);

}  // namespace pdf
