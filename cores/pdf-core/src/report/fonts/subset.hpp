// Subsetting one report font with hb-subset and putting the result into the report's glyph order.
#pragma once

#include <hb.h>

#include <cstdint>
#include <vector>

#include "report/document.hpp"

namespace pdf {

// The embedded font program for the glyphs `order` (order[new id] = the font's glyph id, order[0] = 0):
// for TrueType the whole subset font file, for CFF the bare CID-keyed CFF table. Glyph i of the program is
// the font's glyph order[i]; glyphs that these are built from (composite components) follow under later
// ids. Variation axes are pinned at their defaults, layout tables dropped, CFF desubroutinised.
// Fails with Unsupported "could not subset bundled report font" when subsetting fails, Unsupported
// "invalid bundled report font" when the CFF subset cannot be parsed again, and MissingStructure
// "subset CFF program" when it has no CFF table.
ReportResult<std::vector<std::uint8_t>> subset_report_font(hb_face_t* face, const std::vector<std::uint32_t>& order,
                                                           bool is_cff);

}  // namespace pdf
