// Key caps: the inline cap's measure and painting, and the hint widget's caps, size and accessible text.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "components/key_caps.hpp"
#include "primitives/a11y.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace key_caps_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Draws key caps through a headless kit and checks the shapes the frame recorded against the width
// of the laid-out text. The inline cap is anchored by its right edge and vertical centre and
// returns its width. The hint widget instead lays out a row of caps inside its response and names
// the whole row to accessibility. Both tests read shapes and nodes after the frame, once drawing
// has finished.
TEST(KeyCap, InlineCapRightAlignedCentredAndAtLeast20Wide) {
  for (const std::string_view text : {std::string_view("Ctrl+Shift+K"), std::string_view("."), std::string_view("")}) {
    HeadlessKit kit;
    float returned = 0.0f;
    KeyCapMeasure m;
    Theme theme;
    kit.frame([&](Ui& ui) {
      theme = theme_for_ui(ui);
      m = key_cap_measure(*ui.ctx, text);
      returned = paint_key_cap(ui.painter, theme, text, 300.0f, 50.0f);
    });
    // The text gets 10 of padding and the cap is never narrower than 20: a text 12 wide gives 22,
    // while one 6 wide would give 16 and is raised to 20.
    const float expected = std::max(m.text->width + 10.0f, 20.0f);
    EXPECT_EQ(returned, expected) << text;
    EXPECT_EQ(m.width, expected) << text;
    const auto rects = kit.shapes_of<RectShape>();
    ASSERT_EQ(rects.size(), 1u) << text;
    // The cap grows to the left from x = 300, and its height of 18 is split around y = 50, which
    // gives 41 to 59.
    EXPECT_EQ(rects[0].rect, (Rect{{300.0f - expected, 41.0f}, {300.0f, 59.0f}})) << text;
    EXPECT_EQ(rects[0].corner_radius, CornerRadius::same(5));
    EXPECT_EQ(rects[0].fill, color_mix(theme.surface, theme.hover, 0.55f));
    EXPECT_EQ(rects[0].stroke.width, 0.0f);
    const auto texts = kit.shapes_of<TextShape>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].fallback_color, theme.text_muted);
    EXPECT_EQ(texts[0].layout->size, 10.5f);
    const Vec2 c = rects[0].rect.center();
    EXPECT_FLOAT_EQ(texts[0].pos.x, c.x - texts[0].layout->width * 0.5f);
    EXPECT_FLOAT_EQ(texts[0].pos.y, c.y - texts[0].layout->height * 0.5f);
  }
  // The return value must be 0 here, not the minimum of 20, because nothing was drawn and no room
  // was taken.
  EXPECT_EQ(paint_key_cap(Painter{}, theme_dark(), "Esc", 10.0f, 10.0f), 0.0f) << "no context, no fonts";
}

TEST(ShortcutHint, CapsSideBySideJoinedForAccessibility) {
  HeadlessKit kit;
  // Switched on before the frame, because the node lookups at the end depend on it.
  kit.set_accessibility(true);
  const std::string_view list[] = {"Ctrl", "\xE2\x86\x91\xE2\x86\x93", "Esc"};
  Response three;
  Response single;
  Response none;
  kit.frame([&](Ui& ui) {
    three = shortcut_hint_show(KeyHint{std::nullopt, list}, ui);
    single = shortcut_hint_show(KeyHint{std::string_view("Enter"), list}, ui);  // the single key wins
    none = shortcut_hint_show(KeyHint{}, ui);
  });
  const auto rects = kit.shapes_of<RectShape>();
  const auto texts = kit.shapes_of<TextShape>();
  // Three caps come from the list and one from "Enter"; the empty hint adds neither a rectangle
  // nor a text.
  ASSERT_EQ(rects.size(), 4u);
  ASSERT_EQ(texts.size(), 4u);
  float widths = 0.0f;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(texts[i].layout->size, 11.0f);
    // The hint's caps have their own metrics, 11 of padding and 19 high, where the inline cap has
    // 10 and 18.
    EXPECT_FLOAT_EQ(rects[i].rect.width(), std::max(texts[i].layout->width + 11.0f, 20.0f));
    EXPECT_EQ(rects[i].rect.min.y, three.rect.min.y);
    EXPECT_EQ(rects[i].rect.height(), 19.0f);
    if (i > 0) {
      EXPECT_FLOAT_EQ(rects[i].rect.min.x, rects[i - 1].rect.max.x + 3.0f);
    }
    widths += rects[i].rect.width();
  }
  EXPECT_EQ(rects[0].rect.min.x, three.rect.min.x);
  // Three caps have two gaps of 3 between them, hence the 6. There is no gap before the first or
  // after the last.
  EXPECT_FLOAT_EQ(three.rect.width(), widths + 6.0f);
  EXPECT_EQ(three.rect.height(), 20.0f);
  EXPECT_EQ(texts[3].layout->text, "Enter");
  EXPECT_FLOAT_EQ(single.rect.width(), rects[3].rect.width());
  EXPECT_EQ(none.rect.size(), (Vec2{0.0f, 0.0f}));

  const A11yNode* node = kit.node(three.id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "Ctrl + \xE2\x86\x91\xE2\x86\x93 + Esc");
  ASSERT_NE(kit.node(single.id), nullptr);
  EXPECT_EQ(kit.node(single.id)->label, "Enter");
}

}  // namespace

}  // namespace key_caps_test
