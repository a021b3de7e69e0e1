// The window's options as the program hands them to the shell.
#include <gtest/gtest.h>

#include "app/window_launch.hpp"

namespace window_options_test {

namespace {

// Checks without opening a window that native_options and clear_color give the expected launch
// values; the icon is asserted before its pixels, four bytes each, are counted.
TEST(WindowOptions, NativeOptionsCarryTheTitleIdSizesAndTheDecodedIcon) {
  const auto options = tindral::native_options("pcap-tindral", "PCAP Tindral");
  EXPECT_EQ(options.title, "PCAP Tindral");
  EXPECT_EQ(options.app_id, "software.korvel.pcap-tindral");
  EXPECT_EQ(options.inner_size.x, 1360.0f);
  EXPECT_EQ(options.inner_size.y, 860.0f);
  EXPECT_EQ(options.min_inner_size.x, 980.0f);
  EXPECT_EQ(options.min_inner_size.y, 620.0f);
  EXPECT_FALSE(options.decorated);
  EXPECT_TRUE(options.resizable);
  ASSERT_TRUE(options.icon);
  EXPECT_EQ(options.icon->width, 256);
  EXPECT_EQ(options.icon->height, 256);
  EXPECT_EQ(options.icon->rgba.size(), 256u * 256u * 4u);
  const auto c = tindral::clear_color();
  EXPECT_FLOAT_EQ(c[3], 180.0f / 255.0f);
  // Red is premultiplied by alpha: 12/255 times 180/255 gives about 0.033, not the plain 0.047.
  EXPECT_FLOAT_EQ(c[0], 12.0f / 255.0f * c[3]);
}

}  // namespace

}  // namespace window_options_test
