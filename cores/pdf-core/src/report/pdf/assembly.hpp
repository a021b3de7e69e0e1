// The report's PDF objects: font objects per run, resources, pages, catalog, information; and the course of
// build_pdf from document to bytes.
#pragma once

#include <string>

#include "report/fonts/report_fonts.hpp"
#include "report/pdf/objects.hpp"

namespace pdf {

enum class CMapKind { Encoding, ToUnicode };

// The CMap text of a run: the encoding CMap (code -> CID, "Identity", "Report-Encoding", type 1) or the
// ToUnicode CMap (code -> UTF-16, "UCS", "Report-Unicode", type 2), in blocks of at most 100 entries.
std::string report_cmap_text(const FontRun& run, CMapKind kind);

// Creates the six objects of a run in order (program, descriptor, CID font, encoding CMap, ToUnicode CMap,
// Type0 font) and returns the Type0 font's reference.
Ref add_font_objects(PdfDocument& document, const FontRun& run);

}  // namespace pdf
