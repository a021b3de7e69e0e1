// The Batch Rules window in the real program, under the shared desktop session: the program at its default
// 1360 x 860, dark, with ZINTU_RECT_LOG set; widgets found on the root window through the rectangle log and
// driven with xdotool as a user does. Frames are kept as PNGs in the build folder
// (test-output/sanitize-window) for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "components/select/select.hpp"
#include "components/text_field.hpp"
#include "primitives/ids.hpp"
#include "support/pixel_probe.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "ui/sanitize/composer.hpp"
#include "ui/sanitize/overlay.hpp"
#include "ui/sanitize/pipeline_list.hpp"
#include "ui/sanitize/rule_build.hpp"
#include "ui/shell/toolbar.hpp"

namespace sanitize_window_test {

namespace {

namespace fs = std::filesystem;
using platformtest::wait_until;
using platformtest::x_tool;
using zintu::Rect;
using zintu::WidgetId;

using tindraltest::kBatchModal;

fs::path output_dir() {
  const fs::path dir = fs::path(TINDRAL_TEST_OUTPUT_DIR) / "sanitize-window";
  fs::create_directories(dir);
  return dir;
}

class SanitizeWindow : public tindraltest::ProgramWindowSteps {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/import", "/usr/bin/xclip"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ProgramWindowSteps::SetUp();
  }

  // The program with the example capture open and the startup screen gone.
  bool example_open() { return start() && open_example_capture(); }

  void screenshot(const std::string& name) {
    frames_pass(3);
    const fs::path png = output_dir() / name;
    EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;
  }

  // The number of pipeline rows the list lays out, once it has settled on `expected` (or the last count seen).
  std::size_t rows_settled_on(std::size_t expected) {
    std::size_t rows = 0;
    zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) {
      rows = 0;
      while (l.find(tindral::pipeline_row_switch_id(rows))) ++rows;
      return rows == expected;
    });
    return rows;
  }
};

TEST_F(SanitizeWindow, CtrlShiftHOpensTheWindowEscapeClosesItAndTheShortcutsWorkAgain) {
  ASSERT_TRUE(example_open());
  ASSERT_TRUE(zintutest::press_keys("ctrl+shift+h"));
  ASSERT_TRUE(batch_window_up());
  const auto window = widget(zintu::salted_id(zintu::hash_id_str(kBatchModal), "window"), "the window's frame");
  ASSERT_TRUE(window);
  EXPECT_FLOAT_EQ(window->width(), tindral::kBatchModalWidth);
  // The four presets side by side, at least the card's width each; the pointer rests on the first for its
  // tooltip.
  std::optional<Rect> presets[4];
  for (int i = 0; i < 4; ++i) {
    presets[i] = widget(tindral::batch_preset_button_id(static_cast<tindral::RecipePreset>(i)), "a preset button");
    ASSERT_TRUE(presets[i]);
    EXPECT_NEAR(presets[i]->min.y, presets[0]->min.y, 0.5f);
    if (i > 0) {
      EXPECT_GT(presets[i]->min.x, presets[i - 1]->max.x);
    }
  }
  ASSERT_TRUE(widget(tindral::batch_recipe_button_id(false), "Load"));
  ASSERT_TRUE(widget(tindral::batch_recipe_button_id(true), "Save"));
  zintutest::move_pointer(presets[0]->center());
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the tooltip's delay
  frames_pass(2);
  const fs::path png = output_dir() / "batch-rules-open.png";
  EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;

  // Escape closes it and the shortcuts work again: Ctrl+K opens the palette.
  ASSERT_TRUE(escape_closes(kBatchModal));
  ASSERT_TRUE(zintutest::press_keys("ctrl+k"));
  const WidgetId palette = zintu::salted_id(zintu::hash_id_str("pcap-tindral-palette"), "scrim");
  ASSERT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return l.find(palette).has_value(); }))
      << "waiting for the palette after Ctrl+K";
}

TEST_F(SanitizeWindow, TheToolbarsBatchRulesOpensIt) {
  ASSERT_TRUE(example_open());
  ASSERT_TRUE(click(tindral::toolbar_batch_button_id(), "the toolbar's Batch Rules"));
  ASSERT_TRUE(batch_window_up());

  screenshot("batch-rules-toolbar.png");
  ASSERT_TRUE(escape_closes(kBatchModal));
}

}  // namespace

}  // namespace sanitize_window_test
