// The label widget: its size is its laid-out line, its colour follows its state, and a label that does not
// show is allocated but not painted.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "components/label.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace label_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Draws labels in a headless kit and compares the recorded text shapes with each label's response
// and with the visuals in force during the frame. This helper filters the text shapes out of the
// frame's shape list, in paint order, and returns copies. One test covers the choice of colour,
// the other covers eliding and a label outside the window.
std::vector<TextShape> texts_of(const HeadlessKit& kit) {
  std::vector<TextShape> out;
  for (const Shape& s : kit.shapes()) {
    if (const auto* t = std::get_if<TextShape>(&s)) out.push_back(*t);
  }
  return out;
}

TEST(Label, ColourFollowsTheOptionsTheStyleAndTheState) {
  struct Case {
    const char* name;
    LabelOptions options;
    std::optional<Color> override_text;
    // Works out the expected colour after the frame, from the visuals captured during it, so no
    // theme colour is written into the table.
    Color (*expected)(const KitVisuals&, const LabelOptions&);
  };
  const Color red{200, 0, 0, 255};
  const Color teal{0, 120, 120, 255};
  LabelOptions clickable;
  clickable.sense = Sense::clicks();
  LabelOptions coloured;
  coloured.color = red;
  using Pick = Color (*)(const KitVisuals&, const LabelOptions&);
  const Pick resting = [](const KitVisuals& v, const LabelOptions&) { return v.noninteractive.fg_stroke.color; };
  const Pick hovered = [](const KitVisuals& v, const LabelOptions&) { return v.hovered.fg_stroke.color; };
  const Pick overridden = [](const KitVisuals& v, const LabelOptions&) { return *v.override_text_color; };
  const Pick given = [](const KitVisuals&, const LabelOptions& o) { return *o.color; };
  // Together the cases fix the precedence: the caller's colour beats the style's override, and the
  // override beats the hover colour. The plain label lies under the pointer too, yet keeps the
  // resting colour because it does not sense clicks.
  const Case cases[] = {
      {"plain", {}, std::nullopt, resting},
      {"clickable under the pointer", clickable, std::nullopt, hovered},
      {"the style's override", clickable, teal, overridden},
      {"the caller's colour", coloured, teal, given},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    Response r;
    KitVisuals visuals;
    const auto draw = [&](Ui& ui) {
      // The override goes in before the visuals are copied on the next line; the expectation for
      // that case dereferences it from the copy.
      if (c.override_text) ui_style_mut(ui).visuals.override_text_color = c.override_text;
      visuals = ui.style->visuals;
      r = label(ui, "Packets", c.options);
    };
    kit.input().pointer_move({5, 5});
    kit.frame(draw);
    kit.frame(draw);  // ImGui finds the hovered window from the previous frame's windows
    const auto texts = texts_of(kit);
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0].layout->text, "Packets") << c.name;
    EXPECT_EQ(texts[0].fallback_color, c.expected(visuals, c.options)) << c.name;
    EXPECT_EQ(texts[0].pos, r.rect.min) << c.name;
    // The response is exactly as large as the laid-out text, so a label adds no padding of its
    // own.
    EXPECT_EQ(r.rect.size(), (Vec2{texts[0].layout->width, texts[0].layout->height})) << c.name;
  }
}

TEST(Label, ElidesToItsWidthAndPaintsNothingWhereItDoesNotShow) {
  HeadlessKit kit;
  Response shown;
  Response hidden;
  kit.frame([&](Ui& ui) {
    LabelOptions narrow;
    narrow.elide_width = 40.0f;
    shown = label(ui, "a label far wider than forty pixels", narrow);
    // Moving the cursor places the second label out of view without needing any filler widgets
    // above it.
    ui.cursor.y = 2000.0f;  // below the 860-pixel window
    hidden = label(ui, "below the window");
  });
  EXPECT_TRUE(shown.visible);
  EXPECT_LE(shown.rect.width(), 40.0f);
  EXPECT_FALSE(hidden.visible);
  EXPECT_GT(hidden.rect.height(), 0.0f) << "a hidden label still takes its place";
  const auto texts = texts_of(kit);
  // One text for two labels: the shown one is elided and painted, the hidden one leaves no shape.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].layout->elided);
  // Both labels are in the allocation log, so being hidden skips the painting but not the layout.
  EXPECT_EQ(kit.allocations().size(), 2u);
}

}  // namespace

}  // namespace label_test
