// The key/value row: its height by density, the right-aligned value and the separator strip.
#include <gtest/gtest.h>

#include <string>

#include "components/key_value_row.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace key_value_row_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Lays out one key/value row in a region 300 wide for different densities, values and separator
// settings, then checks the recorded texts and line. The key starts at the region's left edge and
// the value ends at its right edge. The separator is drawn as a line segment and takes its own
// space below the row.
TEST(KeyValueRow, HeightValuePlacementAndSeparator) {
  struct Case {
    bool comfortable;
    bool separator;
    std::string value;
    float height;
  };
  const Case cases[] = {
      {true, false, "64", 30.0f}, {false, false, "64", 26.0f}, {true, true, "10.0.0.1", 30.0f}, {false, true, "", 26.0f}};
  for (const Case& c : cases) {
    Theme theme = theme_dark();
    // Density is set before the kit is built, because the kit is constructed from this theme.
    theme.comfortable = c.comfortable;
    HeadlessKit kit(theme);
    Response row;
    Rect region{{10, 10}, {310, 400}};
    float after = 0.0f;
    kit.frame([&](Ui& ui) {
      ChildSpec spec;
      spec.max_rect = region;
      ui_child(ui, std::move(spec), [&](Ui& r) {
        row = key_value_row_show(r, "TTL", c.value, true, c.separator);
        // Read inside the child, whose cursor shows how much height the row and its separator used
        // up.
        after = r.cursor.y;
      });
    });
    EXPECT_GE(row.rect.height(), c.height) << c.value;
    EXPECT_EQ(row.rect.width(), 300.0f);
    std::size_t texts = 0;
    for (const TextShape& t : kit.shapes_of<TextShape>()) {
      ++texts;
      if (t.layout->text == "TTL") {
        EXPECT_EQ(t.pos.x, 10.0f);
      }
      if (t.layout->text == c.value) {
        // The position is the text's left edge, so the width is added to reach the right edge: a
        // value 14 wide should start near 296. Half a pixel of tolerance allows for rounding.
        EXPECT_NEAR(t.pos.x + t.layout->width, 310.0f, 0.5f);
      }
    }
    // An empty value records no text shape at all, which leaves the key alone.
    EXPECT_EQ(texts, c.value.empty() ? 1u : 2u);
    const auto lines = kit.shapes_of<LineSegmentShape>();
    if (c.separator) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].from.x, 10.0f);
      EXPECT_EQ(lines[0].to.x, 310.0f);
      EXPECT_EQ(lines[0].stroke.color, color_fade_linear(theme.border, 0.75f));
      // The cursor must end more than 1 past the row, or the next row would touch the separator.
      EXPECT_GT(after, row.rect.max.y + 1.0f);
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

}  // namespace

}  // namespace key_value_row_test
