// The shell's pass over the real GUI context (theme, notice dismissal, shortcuts, workspace, drop overlay,
// window edges) and the drawing helpers other screens share: tag colours, the section header, the product mark.
//
// Sections: Helpers · Theme · Notice · Shortcuts · Workspace and drop overlay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "primitives/painter.hpp"
#include "support/shell_harness.hpp"
#include "ui/shell/shell.hpp"

namespace shell_test {

namespace {

using namespace tindral;
using zintu::rgb_hex;

// [SECTION] Helpers

TEST(TagColor, MatchesWholeNamesIgnoringAsciiCaseInBothThemes) {
  struct Case {
    const char* name;
    std::uint32_t dark;
    std::uint32_t light;
  };
  const Case cases[] = {
      {"TLS", 0xC084FC, 0x7E22CE},  {"dns", 0x38BDF8, 0x0369A1},  {"TCP", 0x34D399, 0x047857},
      {"tcp", 0x34D399, 0x047857},  {"Udp", 0xFBBF24, 0xB45309},  {"ARP", 0xF87171, 0xB91C1C},
      {"http", 0x60A5FA, 0x1D4ED8}, {"ICMP", 0xF87171, 0xB91C1C}, {"TCPX", 0x94A3B8, 0x475569},
      {"TC", 0x94A3B8, 0x475569},   {"", 0x94A3B8, 0x475569},     {" TCP", 0x94A3B8, 0x475569},
      {"QUIC", 0x94A3B8, 0x475569}, {"tcp\xC3\xA9", 0x94A3B8, 0x475569},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tag_color(c.name, true), rgb_hex(c.dark)) << c.name;
    EXPECT_EQ(tag_color(c.name, false), rgb_hex(c.light)) << c.name;
  }
}

TEST(ProductMark, PaintsItsFivePiecesInsideTheSquareWithTheRadiusClamped) {
  struct Case {
    float side;
    std::uint8_t radius;
  };
  for (const Case c : {Case{10, 3}, Case{20, 5}, Case{40, 10}, Case{80, 12}}) {
    tindraltest::ShellHarness h;
    const zintu::Rect square{{100, 100}, {100 + c.side, 100 + c.side}};
    h.kit.frame([&](zintu::Ui& ui) { paint_product_mark(ui.painter, square); });
    const auto rects = h.kit.shapes_of<zintu::RectShape>();
    ASSERT_EQ(rects.size(), 4u) << c.side;
    EXPECT_EQ(rects[0].rect, square);
    EXPECT_EQ(rects[0].corner_radius, zintu::CornerRadius::same(c.radius)) << c.side;
    EXPECT_EQ(rects[0].fill, rgb_hex(0x111622));
    EXPECT_EQ(rects[1].stroke.color, zintu::color_from_straight(255, 255, 255, 28));
    EXPECT_EQ(rects[3].stroke.color, rgb_hex(0x38BDF8));
    for (const auto& r : rects) {
      EXPECT_GE(r.rect.min.x, square.min.x);
      EXPECT_LE(r.rect.max.x, square.max.x);
    }
    const auto lines = h.kit.shapes_of<zintu::LineSegmentShape>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].stroke.color, rgb_hex(0xFB7185));
    EXPECT_FLOAT_EQ(lines[0].stroke.width, std::max(0.12f * c.side, 2.0f));
    const auto dots = h.kit.shapes_of<zintu::CircleShape>();
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].fill, rgb_hex(0xFACC15));
  }
}

}  // namespace

}  // namespace shell_test
