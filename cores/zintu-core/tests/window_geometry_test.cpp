// Where the window opens: the default size clamped to the display's usable area, the minimum clamped with it,
// and a saved position kept only while the title bar and the status bar both show on a display.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/window_geometry.hpp"

namespace window_geometry_test {

namespace {

using zintu::PlacementWish;
using zintu::ScreenRect;
using zintu::WindowPlacement;

PlacementWish app_wish() {
  PlacementWish wish;
  wish.default_width = 1360;
  wish.default_height = 860;
  wish.min_width = 980;
  wish.min_height = 620;
  wish.title_band = 44;
  wish.status_band = 29;
  return wish;
}

PlacementWish saved(int w, int h, std::optional<int> x, std::optional<int> y) {
  PlacementWish wish = app_wish();
  wish.saved_width = w;
  wish.saved_height = h;
  wish.saved_x = x;
  wish.saved_y = y;
  return wish;
}

struct Case {
  std::string name;
  std::vector<ScreenRect> usable;
  PlacementWish wish;
  WindowPlacement expected;
};

TEST(WindowPlacement, FitsTheDisplayAndKeepsOnlyPositionsThatShowBothBars) {
  const ScreenRect small{0, 0, 1366, 768};
  const ScreenRect laptop{0, 0, 1280, 800};
  const ScreenRect full_hd{0, 0, 1920, 1080};
  // A panel of 40 px at the top of a 1920 x 1080 screen.
  const ScreenRect under_panel{0, 40, 1920, 1040};
  const ScreenRect tiny{0, 0, 800, 600};
  // Two displays side by side, the second one higher.
  const std::vector<ScreenRect> pair = {{0, 0, 1920, 1080}, {1920, -200, 1366, 768}};
  const std::vector<Case> cases = {
      {"1366x768: clamped to the screen, centred", {small}, app_wish(), {1360, 768, 980, 620, 3, 0, true}},
      {"1280x800: clamped on both sides", {laptop}, app_wish(), {1280, 800, 980, 620, 0, 0, true}},
      {"1920x1080: the default, centred", {full_hd}, app_wish(), {1360, 860, 980, 620, 280, 110, true}},
      {"panel: centred in the usable area", {under_panel}, app_wish(), {1360, 860, 980, 620, 280, 130, true}},
      {"a display below the minimum: the minimum shrinks to it", {tiny}, app_wish(),
       {800, 600, 800, 600, 0, 0, true}},
      {"a saved position that shows both bars is kept", {full_hd}, saved(1200, 700, 100, 50),
       {1200, 700, 980, 620, 100, 50, false}},
      {"the title bar above the screen: centred", {small}, saved(1360, 700, 0, -46),
       {1360, 700, 980, 620, 3, 34, true}},
      {"the status bar below the screen: centred", {small}, saved(1100, 700, 100, 300),
       {1100, 700, 980, 620, 133, 34, true}},
      {"a saved size too large for the display is clamped first", {laptop}, saved(1600, 1000, 0, 0),
       {1280, 800, 980, 620, 0, 0, false}},
      {"far off every display: centred on the first", pair, saved(1000, 700, -3000, 5000),
       {1000, 700, 980, 620, 460, 190, true}},
      {"on the second display: kept, sized by it", pair, saved(1200, 700, 2000, -150),
       {1200, 700, 980, 620, 2000, -150, false}},
      {"across two displays with both bars shown", {{0, 0, 1920, 1080}, {1920, 0, 1366, 768}},
       saved(1200, 700, 1400, 0),
       {1200, 700, 980, 620, 1400, 0, false}},
      {"more than half of the bars off to the right", {full_hd}, saved(1200, 700, 1400, 100),
       {1200, 700, 980, 620, 360, 190, true}},
      {"no display known: the wish, placed by the window system", {}, app_wish(),
       {1360, 860, 980, 620, std::nullopt, std::nullopt, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zintu::place_window(c.usable, c.wish), c.expected) << c.name;
  }
}

TEST(WindowPlacement, BarsAreVisibleOnlyWithTheirWholeHeightOnADisplay) {
  const std::vector<ScreenRect> one = {{0, 0, 1366, 768}};
  EXPECT_TRUE(zintu::window_bars_visible({0, 0, 1366, 768}, one, 44, 29));
  EXPECT_FALSE(zintu::window_bars_visible({0, -1, 1366, 768}, one, 44, 29));  // the title bar's top row is off
  EXPECT_FALSE(zintu::window_bars_visible({0, 1, 1366, 768}, one, 44, 29));   // the status bar's last row is off
  EXPECT_TRUE(zintu::window_bars_visible({-600, 0, 1366, 768}, one, 44, 29));  // more than half shows
  EXPECT_FALSE(zintu::window_bars_visible({-700, 0, 1366, 768}, one, 44, 29));
  // Stacked displays: each bar on a display of its own.
  const std::vector<ScreenRect> stacked = {{0, 0, 1366, 768}, {0, 768, 1366, 768}};
  EXPECT_TRUE(zintu::window_bars_visible({0, 400, 1366, 768}, stacked, 44, 29));
}

}  // namespace

}  // namespace window_geometry_test
