// The two report fonts carried in the program (font_data.S): never read from disk at run time.
#pragma once

#include <cstdint>
#include <span>

namespace pdf {

// Inter Variable 4.001, TrueType outlines (879,708 bytes).
std::span<const std::uint8_t> inter_font_data();
// Noto Sans CJK SC Regular 2.004, standalone OpenType with CFF outlines (16,437,340 bytes).
std::span<const std::uint8_t> noto_cjk_font_data();

}  // namespace pdf
