// The offscreen render harness: a frame drawn without a display, read back, written as a PNG and read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/render_harness.hpp"

namespace render_harness_test {

namespace {

using namespace zintutest;

// Restores one environment variable of this test process when the test ends.
class KeepVariable {
 public:
  explicit KeepVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~KeepVariable() {
    if (value_) setenv(name_, value_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

TEST(RenderHarness, DrawsAFrameIntoAPngWithoutADisplay) {
  // Neither a display that does not exist nor another driver asked for in the environment may matter: the
  // harness hides the displays, puts them back afterwards, and always takes the offscreen driver.
  KeepVariable keep_display("DISPLAY");
  KeepVariable keep_wayland("WAYLAND_DISPLAY");
  KeepVariable keep_driver("SDL_VIDEODRIVER");
  setenv("DISPLAY", ":93", 1);
  setenv("WAYLAND_DISPLAY", "wayland-absent", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const auto png = std::filesystem::path(ZINTU_TEST_OUTPUT_DIR) / "render-harness-frame.png";
  std::filesystem::create_directories(png.parent_path());
  {
    auto harness = RenderHarness::open(320, 200);
    ASSERT_TRUE(harness) << harness.error().text();
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(std::getenv("WAYLAND_DISPLAY"), nullptr);
    const auto& h = **harness;
    int major = 0;
    int minor = 0;
    ASSERT_EQ(std::sscanf(h.gl_version().c_str(), "%d.%d", &major, &minor), 2) << h.gl_version();
    EXPECT_GE(major * 10 + minor, 33) << h.gl_version();
    EXPECT_NE(h.gl_version().find("Core Profile"), std::string::npos) << h.gl_version();

    const auto image = (*harness)->render_frame([] {
      ImDrawList* draw = ImGui::GetForegroundDrawList();
      draw->AddRectFilled(ImVec2(10, 10), ImVec2(110, 60), IM_COL32(230, 60, 40, 255), 8.0f);
      draw->AddCircleFilled(ImVec2(220, 45), 30.0f, IM_COL32(40, 200, 90, 255));
      draw->AddLine(ImVec2(10, 90), ImVec2(310, 90), IM_COL32(255, 255, 255, 255), 2.0f);
      draw->AddText(ImVec2(12, 120), IM_COL32(255, 255, 255, 255), "Render harness 0123");
    });
    ASSERT_TRUE(write_png(image, png)) << png;
  }
  EXPECT_STREQ(std::getenv("DISPLAY"), ":93");
  EXPECT_STREQ(std::getenv("WAYLAND_DISPLAY"), "wayland-absent");

  const auto read = read_png(png);
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_EQ(read->width, 320);
  ASSERT_EQ(read->height, 200);
  const Rgb black{0, 0, 0};
  // Top row first: the rectangle is at the top left, not mirrored to the bottom.
  const auto* centre = read->rgba.data() + (35 * 320 + 60) * 4;
  EXPECT_EQ(centre[0], 230);
  EXPECT_EQ(centre[1], 60);
  EXPECT_EQ(centre[2], 40);
  EXPECT_EQ(centre[3], 255);
  struct Sample {
    const char* what;
    PixelBox box;
    bool inked;
  } samples[] = {
      {"rectangle", {10, 10, 100, 50}, true}, {"circle", {190, 15, 60, 60}, true},
      {"line", {10, 88, 300, 4}, true},       {"text", {12, 120, 150, 16}, true},
      {"bottom corner", {0, 160, 320, 40}, false},
  };
  for (const auto& s : samples) {
    const auto ink = ink_pixels(*read, black, s.box);
    if (s.inked) EXPECT_GT(ink, 20u) << s.what;
    else EXPECT_EQ(ink, 0u) << s.what;
  }
}

}  // namespace

}  // namespace render_harness_test
