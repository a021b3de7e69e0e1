// The chip: its pill metrics, the remove button that takes the click from the chip, and the read-only chip
// that neither clicks nor hovers.
#include <gtest/gtest.h>

#include <optional>

#include "components/chip.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace chip_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

struct Chips {
  HeadlessKit kit;
  Chip chip;
  ChipResponse out;
  explicit Chips(const Theme& theme = theme_dark()) : kit(theme) {
    chip.label = "SYN";
    chip.remove_label = "Remove";
  }
  void draw(Ui& ui) {
    ui.cursor = {20, 20};
    out = chip_show(ui, chip);
  }
  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  // Presses and releases at a point, keeping the response of the release frame.
  void click(Vec2 at) {
    kit.input().pointer_move(at);
    frame();
    frame();
    kit.input().press();
    frame();
    kit.input().release();
    frame();
  }
};

TEST(Chip, HeightAndPillRadiusFollowTheSize) {
  struct Case {
    ControlSize size;
    bool comfortable;
    float height;
    std::uint8_t radius;
  };
  for (const Case& c : {Case{ControlSize::Medium, true, 28, 14}, Case{ControlSize::Small, true, 24, 12},
                        Case{ControlSize::Auto, false, 24, 12}, Case{ControlSize::Large, true, 34, 17}}) {
    Theme theme = theme_dark();
    theme.comfortable = c.comfortable;
    Chips k(theme);
    k.chip.size = c.size;
    k.frame();
    EXPECT_EQ(k.out.response.rect.height(), c.height);
    const auto rects = k.kit.shapes_of<RectShape>();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].corner_radius, CornerRadius::same(c.radius));
  }
}

TEST(Chip, TheRemoveButtonTakesTheClickAndKeepsTheChipUnhovered) {
  Chips k;
  k.chip.removable = true;
  k.frame();
  const Rect chip = k.out.response.rect;
  const Vec2 cross{chip.max.x - 12.0f, chip.center().y};
  k.click(cross);
  EXPECT_TRUE(k.out.removed);
  EXPECT_FALSE(k.out.response.clicked);
  // No hover fill on the chip while the pointer is on its cross.
  const Theme t = theme_dark();
  EXPECT_EQ(k.kit.shapes_of<RectShape>()[0].fill, color_mix(t.surface, t.hover, 0.3f));

  k.click(Vec2{chip.min.x + 12.0f, chip.center().y});
  EXPECT_FALSE(k.out.removed);
  EXPECT_TRUE(k.out.response.clicked);
}

TEST(Chip, AReadOnlyChipNeverClicksHoversOrFocuses) {
  Chips k;
  k.chip.read_only = true;
  k.frame();
  const Rect chip = k.out.response.rect;
  k.click(chip.center());
  EXPECT_FALSE(k.out.response.clicked);
  EXPECT_FALSE(k.out.response.has_focus);
  const Theme t = theme_dark();
  EXPECT_EQ(k.kit.shapes_of<RectShape>()[0].fill, color_mix(t.surface, t.hover, 0.3f));
  EXPECT_EQ(k.kit.shapes_of<RectShape>().size(), 1u);  // no focus ring
}

}  // namespace

}  // namespace chip_test
