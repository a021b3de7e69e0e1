// The fonts the program carries as read-only data, and their licence texts, compiled in by the assembler
// (report_fonts.S, kit_fonts.S, licences.S). Nothing here is read from disk at run time, and every face is in
// the program once: the report engine and the UI kit share these bytes.
//
// The files are prepared at build time and checked against cores/pdf-core/fonts/report-fonts.sha256 (see
// cores/font-data/CMakeLists.txt). Each accessor is inline, so a program links only the objects it uses.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The two symbols that embed.inc defines for one file: its bytes and their count.
#define FONT_DATA_FILE(name)                    \
  extern const unsigned char font_data_##name[]; \
  extern const std::uint64_t font_data_##name##_size;
extern "C" {
FONT_DATA_FILE(inter_variable)
FONT_DATA_FILE(noto_cjk_sc)
FONT_DATA_FILE(inter_400)
FONT_DATA_FILE(inter_500)
FONT_DATA_FILE(inter_600)
FONT_DATA_FILE(dejavu_sans_mono)
FONT_DATA_FILE(inter_licence)
FONT_DATA_FILE(noto_cjk_licence)
FONT_DATA_FILE(dejavu_licence)
}
#undef FONT_DATA_FILE

namespace font_data {

using Bytes = std::span<const std::uint8_t>;

// Inter Variable 4.001, TrueType outlines with the wght and opsz axes (879,708 bytes).
inline Bytes inter_variable() { return {font_data_inter_variable, font_data_inter_variable_size}; }
// Noto Sans CJK SC Regular 2.004, standalone OpenType with CFF outlines (16,437,340 bytes).
inline Bytes noto_cjk_sc() { return {font_data_noto_cjk_sc, font_data_noto_cjk_sc_size}; }

// Static instances of Inter Variable at opsz 14 and wght 400, 500 and 600, with every glyph.
inline Bytes inter_400() { return {font_data_inter_400, font_data_inter_400_size}; }
inline Bytes inter_500() { return {font_data_inter_500, font_data_inter_500_size}; }
inline Bytes inter_600() { return {font_data_inter_600, font_data_inter_600_size}; }
// DejaVu Sans Mono 2.37 as Debian's fonts-dejavu-core ships it.
inline Bytes dejavu_sans_mono() { return {font_data_dejavu_sans_mono, font_data_dejavu_sans_mono_size}; }

// The licence texts as the fonts' packages carry them: Inter's LICENSE.txt and Noto CJK's Debian copyright
// file (both SIL Open Font License 1.1), and DejaVu's Debian copyright file (Bitstream Vera licence).
inline std::string_view as_text(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::string_view inter_licence() { return as_text({font_data_inter_licence, font_data_inter_licence_size}); }
inline std::string_view noto_cjk_licence() {
  return as_text({font_data_noto_cjk_licence, font_data_noto_cjk_licence_size});
}
inline std::string_view dejavu_licence() { return as_text({font_data_dejavu_licence, font_data_dejavu_licence_size}); }

}  // namespace font_data
