// The two report fonts, from the fonts the program carries (font_data/font_data.hpp): never read from disk at
// run time, and the same bytes the UI kit draws with.
#pragma once

#include <cstdint>
#include <span>

#include "font_data/font_data.hpp"

namespace pdf {

// Inter Variable 4.001, TrueType outlines (879,708 bytes).
inline std::span<const std::uint8_t> inter_font_data() { return font_data::inter_variable(); }
// Noto Sans CJK SC Regular 2.004, standalone OpenType with CFF outlines (16,437,340 bytes).
inline std::span<const std::uint8_t> noto_cjk_font_data() { return font_data::noto_cjk_sc(); }

}  // namespace pdf
