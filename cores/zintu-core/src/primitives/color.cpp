// Colour arithmetic. Every float reaches an integer only after clamping, so no input (NaN, infinities, huge
// factors) makes a conversion undefined.
#include "primitives/color.hpp"

#include <algorithm>
#include <cmath>

namespace zintu {
namespace {

// Rounds half away from zero after clamping to 0..255.
std::uint8_t channel(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v));
}

std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) { return color_table_init()[a * 256u + c]; }

// Entry [a × 256 + c] = min(255, round(c × 255 / a)) for a > 0, rounding half up (0 for a = 0). Built once in
// integers: the painter converts a colour per gradient row, and a float division and roundf per channel
// were a third of a fill's cost. Unless it is a half, c × 255 / a lies at least 1/(2a) from one, far beyond
// the float quotient's error, so rounding the float quotient gives the same values.
const std::array<std::uint8_t, 65536>& straight_table() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (unsigned a = 1; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) {
        t[a * 256 + c] = static_cast<std::uint8_t>(std::min(255u, (2 * c * 255 + a) / (2 * a)));
      }
    }
    return t;
  }();
  return table;
}

// The straight channel of premultiplied c under alpha a (a > 0), rounded and clamped.
float unpremultiply(std::uint8_t c, std::uint8_t a) { return straight_table()[a * 256u + c]; }

struct Straight {
  float r, g, b, a;
};

Straight straight(Color c) {
  if (c.a == 0) return {0, 0, 0, 0};
  return {unpremultiply(c.r, c.a), unpremultiply(c.g, c.a), unpremultiply(c.b, c.a), static_cast<float>(c.a)};
}

// A colour from straight channels already rounded into 0..255.
Color build(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 0) return kTransparent;
  if (a == 255) return {r, g, b, 255};
  return {premultiply(r, a), premultiply(g, a), premultiply(b, a), a};
}

}  // namespace

const std::array<std::uint8_t, 65536>& color_table_init() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) t[a * 256 + c] = static_cast<std::uint8_t>((a * c + 127) / 255);
    }
    return t;
  }();
  return table;
}

Color color_from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return build(r, g, b, a);
}

Color color_mix(Color a, Color b, float t) {
  if (std::isnan(t)) return a;
  t = std::clamp(t, 0.0f, 1.0f);
  const Straight x = straight(a);
  const Straight y = straight(b);
  const auto mix = [t](float p, float q) { return channel(p * (1.0f - t) + q * t); };
  return build(mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a));
}

Color color_shade(Color c, bool toward_black, float t) {
  if (std::isnan(t)) return c;
  // Past ±256 every channel has reached its bound already; the clamp keeps 0 × infinity out.
  t = std::clamp(t, -256.0f, 256.0f);
  const Straight s = straight(c);
  const float target = toward_black ? 0.0f : 255.0f;
  const auto shade = [t, target](float v) { return channel(v * (1.0f - t) + target * t); };
  return build(shade(s.r), shade(s.g), shade(s.b), c.a);
}

Color color_scale(Color c, float f) {
  if (std::isnan(f)) f = 0.0f;
  const auto scale = [f](std::uint8_t v) {
    const float x = static_cast<float>(v) * f + 0.5f;
    if (!(x > 0.0f)) return std::uint8_t{0};
    if (x >= 255.0f) return std::uint8_t{255};
    return static_cast<std::uint8_t>(x);
  };
  return {scale(c.r), scale(c.g), scale(c.b), scale(c.a)};
}

namespace {

// The sRGB transfer curve and its inverse over 0..1.
float srgb_to_linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float linear_to_srgb(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f; }

std::uint8_t to_byte_rounded(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

}  // namespace

Color color_fade_linear(Color c, float f) {
  const float k = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
  if (k >= 1.0f) return c;
  const auto fade_channel = [k](std::uint8_t v) { return to_byte_rounded(linear_to_srgb(srgb_to_linear(v / 255.0f) * k)); };
  return {fade_channel(c.r), fade_channel(c.g), fade_channel(c.b), to_byte_rounded(c.a / 255.0f * k)};
}

std::uint32_t to_imgui(Color c) {
  const std::uint8_t* row = straight_table().data() + c.a * 256u;  // all zero for a = 0
  return row[c.r] | (std::uint32_t{row[c.g]} << 8) | (std::uint32_t{row[c.b]} << 16) |
         (std::uint32_t{c.a} << 24);
}

}  // namespace zintu
