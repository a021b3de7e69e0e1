// The file-drop overlay: what an empty message paints, the box that grows with the message, and the colours of
// the dark and the light theme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/drop_overlay.hpp"
#include "primitives/color.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace drop_overlay_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Corners are given as min and max, so the centre is (680, 430), which the box test below expects.
constexpr Rect kWindow{{0, 0}, {1360, 860}};
// The outline and box stroke checks repeat these channels as 0x4F, 0x5D, 0xF0, each with its own
// alpha.
constexpr Color kAccent = rgb_hex(0x4F5DF0);

TEST(DropOverlay, AnEmptyMessagePaintsTheBackdropWashAndOutlineOnly) {
  HeadlessKit kit;
  kit.frame([](Ui& ui) { paint_drop_overlay(ui.painter, kWindow, CornerRadius::same(10), true, kAccent, ""); });
  const std::vector<RectShape> rects = kit.shapes_of<RectShape>();
  // Stops the test here on a wrong count, since the lines below index the vector directly.
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].rect, kWindow);
  EXPECT_EQ(rects[0].fill, color_from_straight(11, 13, 18, 172));
  EXPECT_EQ(rects[0].corner_radius, CornerRadius::same(10));
  // The outline is a second full rectangle, so a visible fill would cover the backdrop beneath it.
  EXPECT_EQ(rects[1].fill.a, 0);
  EXPECT_EQ(rects[1].stroke, (Stroke{1.0f, color_from_straight(0x4F, 0x5D, 0xF0, 110)}));
  EXPECT_EQ(rects[1].stroke_kind, StrokeKind::Inside);
  // The wash is a mesh, so it is not among the two rectangles counted above.
  EXPECT_EQ(kit.shapes_of<MeshShape>().size(), 1u) << "the wash";
  EXPECT_TRUE(kit.shapes_of<TextShape>().empty());

  // A rectangle that is not finite or has no size paints nothing.
  kit.frame([](Ui& ui) {
    // The message is not empty here, so a missing box can only come from the rectangle.
    paint_drop_overlay(ui.painter, {{zintutest::kNan, 0}, {10, 10}}, {}, true, kAccent, "x");
    // Min and max x are both 5: no width, though the height is 45. One empty side is enough.
    paint_drop_overlay(ui.painter, {{5, 5}, {5, 50}}, {}, true, kAccent, "x");
  });
  EXPECT_TRUE(kit.shapes().empty());
}

TEST(DropOverlay, TheBoxGrowsWithTheMessageAndTakesEachThemesColours) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    HeadlessKit kit;
    const std::string message = "Drop “Büro Mitschnitt.pcap” to open it";
    float w = 0.0f;
    float h = 0.0f;
    kit.frame([&](Ui& ui) {
      // Measures the same message at size 15 inside the frame, so the expected box follows the
      // real font metrics instead of fixed numbers.
      const auto text = layout_text_galley(*ui.ctx, message, {std::string(kProportional), 15.0f}, kPlaceholderColor);
      w = text->width;
      h = text->height;
      paint_drop_overlay(ui.painter, kWindow, CornerRadius::same(10), dark, kAccent, message);
    });
    const DropOverlayColors c = drop_overlay_colors(dark, kAccent);
    const std::vector<RectShape> rects = kit.shapes_of<RectShape>();
    // Shapes come back in painting order, and the indexes below rely on it: the shadow at 2 must
    // precede the box at 3 to lie under it.
    ASSERT_EQ(rects.size(), 4u);  // backdrop, outline, shadow, box
    const Rect box = rects[3].rect;
    // 40 is 20 of padding on each side and 22 below is 11 above and below, matching the text
    // offsets checked at the end.
    EXPECT_FLOAT_EQ(box.width(), w + 40.0f);
    EXPECT_FLOAT_EQ(box.height(), h + 22.0f);
    EXPECT_FLOAT_EQ(box.center().x, 680.0f);
    EXPECT_FLOAT_EQ(box.center().y, 430.0f);
    EXPECT_EQ(rects[3].fill, dark ? color_from_straight(28, 32, 42, 242) : color_from_straight(255, 255, 255, 248));
    EXPECT_EQ(rects[3].stroke.color, color_from_straight(0x4F, 0x5D, 0xF0, dark ? 125 : 145));
    EXPECT_EQ(rects[3].corner_radius, CornerRadius::same(12));
    // The shadow lies under the box, moved down, blurred.
    EXPECT_FLOAT_EQ(rects[2].rect.min.y, box.min.y + (dark ? 18.0f : 14.0f));
    EXPECT_EQ(rects[2].blur, dark ? 44.0f : 36.0f);
    EXPECT_EQ(rects[2].fill, black_alpha(dark ? 168 : 36));
    // Ties the painted backdrop to the colour function, while the other colours are checked
    // against literal values.
    EXPECT_EQ(rects[0].fill, c.backdrop);
    const std::vector<TextShape> texts = kit.shapes_of<TextShape>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].fallback_color, dark ? rgb_hex(0xECF0F8) : rgb_hex(0x181C24));
    EXPECT_FLOAT_EQ(texts[0].pos.x, box.min.x + 20.0f);
    EXPECT_FLOAT_EQ(texts[0].pos.y, box.min.y + 11.0f);
  }
}

}  // namespace

}  // namespace drop_overlay_test
