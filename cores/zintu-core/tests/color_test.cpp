// Colour arithmetic: the kit's fixed cases, translucent inputs, and inputs that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "primitives/color.hpp"
#include "support/test_values.hpp"

namespace color_test {

namespace {

using namespace zintu;
using zintutest::kNan;
using zintutest::kInf;

// The 0.55 case is ordinary rounding: red 21 + 24 × 0.55 = 34.2 gives 0x22. A factor outside 0 to
// 1 is clamped, infinities included, and NaN counts as 0, so the first colour comes back. White
// mixed halfway with transparent gives alpha 127.5 → 128 and channels of 64, not 128: the straight
// value 128 is multiplied by the new alpha, 128 × 128 / 255 = 64.25.
TEST(ColorMix, FixedCases) {
  struct Case {
    Color a, b;
    float t;
    Color expected;
  };
  const Color white = rgb_hex(0xFFFFFF);
  const Case cases[] = {
      {rgb_hex(0x15171E), rgb_hex(0x2D313F), 0.55f, rgb_hex(0x222530)},
      {rgb_hex(0x15171E), rgb_hex(0x2D313F), -1.0f, rgb_hex(0x15171E)},
      {rgb_hex(0x15171E), rgb_hex(0x2D313F), 2.0f, rgb_hex(0x2D313F)},
      {{10, 20, 30, 0}, {0, 0, 0, 0}, 0.5f, kTransparent},  // alpha 0 on both sides
      {white, kTransparent, 0.5f, {64, 64, 64, 128}},
      {rgb_hex(0x15171E), rgb_hex(0x2D313F), kNan, rgb_hex(0x15171E)},
      {rgb_hex(0x15171E), rgb_hex(0x2D313F), kInf, rgb_hex(0x2D313F)},
      {rgb_hex(0x15171E), rgb_hex(0x2D313F), -kInf, rgb_hex(0x15171E)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(color_mix(c.a, c.b, c.t), c.expected) << c.t;
  }
}

// Guards against rounding drift: a result that is one step off would change a colour each time it
// is mixed with itself. Shading by 0 must leave it alone too, in both directions.
TEST(ColorMix, TranslucentColourMixedWithItselfIsUnchanged) {
  // Every valid premultiplied colour (channels at most alpha) for a spread of alphas and channel values.
  for (int a = 1; a < 256; a += 3) {
    for (int c = 0; c <= a; c += 5) {
      const Color col{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c / 2), static_cast<std::uint8_t>(a),
                      static_cast<std::uint8_t>(a)};
      for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        ASSERT_EQ(color_mix(col, col, t), col) << a << " " << c << " " << t;
      }
      ASSERT_EQ(color_shade(col, true, 0.0f), col) << a << " " << c;
      ASSERT_EQ(color_shade(col, false, 0.0f), col) << a << " " << c;
    }
  }
}

TEST(ColorShade, FixedCasesAndBadFactors) {
  struct Case {
    Color c;
    bool toward_black;
    float t;
    Color expected;
  };
  const Color accent = rgb_hex(0x4F5DF0);
  const Case cases[] = {
      {accent, true, 0.1f, rgb_hex(0x4754D8)},
      {accent, false, 0.1f, rgb_hex(0x616DF2)},
      {accent, true, 0.0f, accent},
      {accent, true, kNan, accent},
      {accent, true, kInf, rgb_hex(0x000000)},
      {accent, false, kInf, rgb_hex(0xFFFFFF)},
      {accent, false, -kInf, rgb_hex(0x000000)},
      {accent, true, -kInf, rgb_hex(0xFFFFFF)},
      {{40, 40, 40, 128}, true, 1.0f, {0, 0, 0, 128}},  // alpha kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(color_shade(c.c, c.toward_black, c.t), c.expected) << c.t;
  }
}

// Alpha is scaled with the channels: 128 × 0.72 = 92.16 → 92 and 255 × 0.72 = 183.6 → 184. A NaN
// factor gives transparent here, whereas mixing and shading treat it as no change.
TEST(ColorScale, MultipliesAllFourChannelsAndClamps) {
  EXPECT_EQ(color_scale(rgb_hex(0x808080), 0.72f), (Color{92, 92, 92, 184}));
  EXPECT_EQ(color_scale({10, 20, 30, 40}, 100.0f), (Color{255, 255, 255, 255}));
  EXPECT_EQ(color_scale({10, 20, 30, 40}, -1.0f), kTransparent);
  EXPECT_EQ(color_scale({10, 20, 30, 40}, kNan), kTransparent);
}

TEST(ColorTable, HoldsRoundedProducts) {
  const auto& table = color_table_init();
  // Compares addresses, so a second call has to hand back the same table and not an equal copy.
  EXPECT_EQ(&table, &color_table_init());  // built once
  EXPECT_EQ(table[255 * 256 + 200], 200);
  EXPECT_EQ(table[128 * 256 + 255], 128);
  EXPECT_EQ(table[128 * 256 + 128], 64);  // 64.25
  EXPECT_EQ(table[0 * 256 + 255], 0);
  EXPECT_EQ(color_from_straight(255, 0, 0, 128), (Color{128, 0, 0, 128}));
}

TEST(ToImgui, GivesStraightAlpha) {
  EXPECT_EQ(to_imgui(rgb_hex(0x112233)), 0xFF332211u);
  EXPECT_EQ(to_imgui({64, 64, 64, 128}), 0x80808080u);
  EXPECT_EQ(to_imgui(kTransparent), 0u);
}

// Every (channel, alpha) pair un-premultiplies to the nearest integer of c × 255 / a, halves rounding up,
// clamped to 255; the channels land in R, G, B order and the alpha is kept.
TEST(ToImgui, UnpremultipliesEveryPairToTheNearestValue) {
  // Mismatches are counted and checked once at the end, so a broken conversion gives one failure
  // and not up to 65,280.
  int wrong = 0;
  for (int a = 1; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      const std::uint8_t b = static_cast<std::uint8_t>(c);
      const std::uint32_t got = to_imgui({b, b, b, static_cast<std::uint8_t>(a)});
      const int v = static_cast<int>(got & 0xFF);
      // Scaling the error by 2a keeps the comparison in integers, so the test has no rounding of
      // its own.
      const int twice_error = 2 * (v * a - 255 * c);  // 2a × (v − c × 255 / a)
      // Half a step is exactly a on this scale. For c = 64 and a = 128 the exact value is 127.5:
      // 128 gives an error of +128 and passes, 127 gives -128 and fails, which is the half
      // rounding up. At 255 only the upper bound is checked, since a channel above its alpha is
      // clamped from a larger value.
      const bool nearest = v == 255 ? twice_error <= a : (twice_error > -a && twice_error <= a);
      if (!nearest || got != (static_cast<std::uint32_t>(a) << 24 | 0x010101u * static_cast<std::uint32_t>(v))) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Three different channels, because the equal ones in the loop cannot reveal swapped bytes: red
  // 0x40 is lowest, then green 0x80, blue 0xBF and alpha 0x28.
  EXPECT_EQ(to_imgui({10, 20, 30, 40}), 0x28BF8040u);  // 63.75 → 64, 127.5 → 128, 191.25 → 191
}

}  // namespace

}  // namespace color_test
