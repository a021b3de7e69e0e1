// Colours of the kit: RGBA with 8 bits per channel in premultiplied form, and the two operations every widget
// derives its state colours with (a mix of two colours, a shade toward black or white) plus the scaling rule.
// All arithmetic stays premultiplied; to_imgui() gives the straight-alpha form Dear ImGui blends with, used only
// where a colour is handed to the toolkit.
#pragma once

#include <array>
#include <cstdint>

namespace zintu {

// Premultiplied: every channel is at most `a`; an opaque colour carries its plain channels.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

// An opaque colour from 0xRRGGBB.
constexpr Color rgb_hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb), 255};
}

constexpr Color kTransparent{0, 0, 0, 0};

// Black at the given alpha (its premultiplied channels are all 0).
constexpr Color black_alpha(std::uint8_t alpha) { return {0, 0, 0, alpha}; }

// The shared byte-product table, built once on first use: entry [a × 256 + c] = round(a × c / 255), the
// premultiplication of channel c by alpha a. Thread-safe.
const std::array<std::uint8_t, 65536>& color_table_init();

// A straight-alpha colour (r, g, b, a) in premultiplied form through the table; alpha 0 gives transparent.
Color color_from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// a moved toward b by t (clamped to 0..1; NaN gives a). Both colours are un-premultiplied, mixed per channel
// (alpha too) rounding half away from zero, and premultiplied again, so mix(c, c, t) = c for every alpha;
// opaque and fully transparent inputs give the plain per-channel blend.
Color color_mix(Color a, Color b, float t);

// c moved toward black (toward_black set) or white by t, alpha kept. t is not clamped (values beyond 1 or below
// 0 overshoot and the channels clamp); NaN returns c unchanged, infinite values act like very large ones.
Color color_shade(Color c, bool toward_black, float t);

// All four channels times f, plus 0.5, clamped to 0..255 and truncated (a NaN factor counts as 0).
Color color_scale(Color c, float f);

// c faded to f in linear light: each stored colour channel through the sRGB curve to linear, alpha as a plain
// fraction, all four multiplied by f (clamped to 0..1; NaN counts as 0), converted back and rounded. The fading
// of hover rings, plates and separators that "faded to f" and "in linear light" describe.
Color color_fade_linear(Color c, float f);

// The straight-alpha ImU32 (IM_COL32 layout: R in the low byte) of the colour, for Dear ImGui's blending.
std::uint32_t to_imgui(Color c);

}  // namespace zintu
