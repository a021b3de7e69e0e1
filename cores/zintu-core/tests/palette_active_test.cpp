// The palette's highlight step over the selectable positions of the ranked list.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "components/command_palette/widget.hpp"

namespace palette_active_test {

namespace {

using zintu::palette_step_active;

TEST(PaletteStepActive, StaysOnSelectablePositionsAndWraps) {
  // Positions 1, 3 and 4 are selectable (0 and 2 are disabled matches).
  const std::vector<std::size_t> enabled{1, 3, 4};
  struct Case {
    std::size_t active;
    bool has_step;
    int step;
    std::size_t want;
  };
  const Case cases[] = {
      {3, false, 0, 3},     {0, false, 0, 1},   {99, false, 0, 1},  // not selectable: the first selectable
      {1, true, 1, 3},      {4, true, 1, 1},    {1, true, -1, 4},   // wrap both ways
      {3, true, 7, 4},      {3, true, -7, 1},                       // steps longer than the list
      {3, true, -10000, 1}, {1, true, 10000, 4}, {99, true, 1, 3},  // Home, End; a stale position steps from the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "active " << c.active << " step " << c.step);
    EXPECT_EQ(palette_step_active(c.active, enabled, c.has_step, static_cast<std::int16_t>(c.step)), c.want);
  }
  // Nothing selectable (an empty list, or only disabled matches): position 0, whatever the step.
  EXPECT_EQ(palette_step_active(5, {}, true, 1), 0u);
  EXPECT_EQ(palette_step_active(5, {}, false, 0), 0u);
}

}  // namespace

}  // namespace palette_active_test
