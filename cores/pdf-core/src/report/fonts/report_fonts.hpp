// The report fonts of one build: which font draws each character, its two-byte code, its width, the subset
// font program, the metrics, and the subset's name.
//
// Two fonts, both part of the program: "Latin" (Inter Variable 4.001, TrueType, default instance) and
// "CJK" (Noto Sans CJK SC Regular 2.004, CFF). A character goes to the first font that has it; a
// character that neither has is drawn with the Latin font's "?" glyph and still extracts as itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/document.hpp"

namespace pdf {

struct GlyphEntry {
  std::int64_t width = 0;   // advance in thousandths of an em, rounded half away from zero
  std::uint16_t code = 0;   // the character's code in content streams, from 1 upwards within its run
  std::uint16_t glyph = 0;  // glyph id in the subset font, also its CID
};

struct FontRun {
  std::string name;       // "Latin" or "CJK": resource key and Tf operand
  std::string base_font;  // tag + "+" + PostScript name
  std::vector<std::uint8_t> program;  // whole TrueType subset, or the bare CFF table
  bool is_cff = false;
  std::map<char32_t, GlyphEntry> glyphs;  // ordered by code point
  std::array<float, 4> bbox{};            // xMin, yMin, xMax, yMax in thousandths of an em
  float ascent = 0;
  float descent = 0;
  float cap_height = 0;
};

struct TextSegment {
  std::string run;    // the run's name
  std::string bytes;  // two bytes per character, big-endian codes
};

// The document's characters in ascending order without duplicates: every text of the document, plus the
// space, minus the line feed.
std::vector<char32_t> collect_report_chars(const ReportDocument& document);

// The font runs for this character set (ascending, unique): Latin first, then CJK when any character
// needs it. Fails with Unsupported "invalid bundled report font", "could not subset bundled report font"
// or "too many distinct report characters" (more than 65,535 in one run), or MissingStructure
// "subset CFF program". Never subsets the CJK font for a set that the Latin font covers.
ReportResult<std::vector<FontRun>> prepare_report_fonts(std::span<const char32_t> chars);

// The segments that draw one line: consecutive characters of one run share a segment. An empty line gives
// none. A character in no run is a broken invariant: asserted in debug builds, else a Backend error.
ReportResult<std::vector<TextSegment>> lookup_report_glyph(const std::vector<FontRun>& runs, std::u32string_view line);

// 64-bit FNV-1a over the characters' code points, four bytes each, most significant first.
std::uint64_t report_chars_hash(std::span<const char32_t> chars);

// Six letters A..Z, least significant base-26 digit of the hash first.
std::string subset_tag(std::uint64_t hash);

}  // namespace pdf
