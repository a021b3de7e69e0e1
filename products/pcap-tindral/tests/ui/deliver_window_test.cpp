// The Deliver page in the real program's window (1360 × 860, ZINTU_RECT_LOG), driven by xdotool as a user
// drives it: Key 2 shows the page with its scope and two aligned cards; a verified export through a zenity
// stand-in colours the verification card as tshark judges the file; the light theme's scope and feed fills.
// Screenshots are kept under test-output/deliver-window/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "primitives/color.hpp"
#include "primitives/theme.hpp"
#include "support/pixel_probe.hpp"
#include "support/process.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "ui/deliver/deliver.hpp"

namespace deliver_window_test {

namespace {

namespace fs = std::filesystem;
namespace ids = tindral::deliver_ids;
using zintu::Rect;
using zintu::Vec2;
using zintutest::Rgb;

fs::path output_dir() {
  const fs::path dir = fs::path(TINDRAL_TEST_OUTPUT_DIR) / "deliver-window";
  fs::create_directories(dir);
  return dir;
}

// A premultiplied colour over an opaque one.
Rgb over(zintu::Color top, zintu::Color under) {
  const auto ch = [&](int t, int u) { return t + u * (255 - top.a) / 255; };
  return {ch(top.r, under.r), ch(top.g, under.g), ch(top.b, under.b)};
}

bool tshark_finds_no_bad_checksum(const fs::path& file) {
  const std::string out = pcaptest::run_checker(
      {"tshark", "-n", "-r", file.string(), "-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE", "-o",
       "udp.check_checksum:TRUE", "-Y", "ip.checksum.status == 0 || tcp.checksum.status == 0 || udp.checksum.status == 0",
       "-T", "fields", "-e", "frame.number"});
  return out.find_first_not_of(" \n") == std::string::npos;
}

class DeliverWindow : public tindraltest::ProgramWindowSteps {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/import", "/usr/bin/xwininfo", "/usr/bin/tshark"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ProgramWindowSteps::SetUp();
  }

  void screenshot(const std::string& name) {
    frames_pass(3);
    const fs::path png = output_dir() / name;
    EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;
  }

  void expect_pixel(Vec2 at, const Rgb& expected, int tolerance, const std::string& what) {
    const auto probe = zintutest::wait_for_pixel(at, expected, tolerance);
    EXPECT_TRUE(probe.matched) << "waiting for " << what << " to show " << zintutest::rgb_hex(expected)
                               << ": it shows " << probe.describe();
  }

  // The program with the example capture open, switched to the Deliver page by its key.
  bool open_page(tindral::ThemeSetting theme = tindral::ThemeSetting::Dark) {
    if (!start(theme) || !open_example_capture()) return false;
    zintutest::press_keys("2");
    return widget(ids::replay_card(), "the replay card").has_value();
  }

};

TEST_F(DeliverWindow, KeyTwoShowsTheScopeAndTwoAlignedCards) {
  if (::testing::Test::IsSkipped() || !open_page()) return;
  const auto replay = widget(ids::replay_card(), "the replay card");
  const auto exported = widget(ids::export_card(), "the export card");
  ASSERT_TRUE(replay && exported);
  EXPECT_FLOAT_EQ(replay->min.y, exported->min.y);
  EXPECT_GE(replay->height(), tindral::kDeliverCardMinHeight);
  // The scope's 218 px panel ends 12 px above the cards: its dark fill shows left of the plot, below the axis.
  const float top = replay->min.y - 12.0f - 218.0f;
  expect_pixel({replay->min.x + 5.0f, top + 130.0f}, {0x09, 0x0D, 0x14}, 2, "the scope's fill");
  screenshot("deliver-dark.png");
}

TEST_F(DeliverWindow, TheVerificationCardsFrameFollowsTsharksVerdict) {
  const fs::path out = fs::path(TINDRAL_TEST_OUTPUT_DIR) / "deliver-window" / "delivered.pcap";
  fs::create_directories(out.parent_path());
  fs::remove(out);
  if (::testing::Test::IsSkipped()) return;
  use_zenity("echo '" + out.string() + "'\n");
  if (!open_page()) return;
  ASSERT_TRUE(click(ids::export_pcap_button(), "Export Verified .pcap"));
  ASSERT_TRUE(platformtest::wait_until([&] { return fs::exists(out); })) << "no export at " << out;
  frames_pass(5);
  const auto card = widget(ids::verify_card(), "the verification card");
  ASSERT_TRUE(card);
  const zintu::Theme dark = zintu::theme_dark();
  const zintu::Color fill = zintu::rgb_hex(0x0A0E15);
  const bool clean = tshark_finds_no_bad_checksum(out);
  const Rgb expected = over(zintu::color_scale(clean ? dark.success : dark.warning, 0.55f), fill);
  expect_pixel({card->center().x, card->min.y}, expected, 8, clean ? "the passed frame" : "the failed frame");
  screenshot("deliver-export-verified.png");
}

TEST_F(DeliverWindow, LightThemeFills) {
  if (::testing::Test::IsSkipped() || !open_page(tindral::ThemeSetting::Light)) return;
  const auto replay = widget(ids::replay_card(), "the replay card");
  const auto feed = widget(ids::tx_feed(), "the transmit feed");
  ASSERT_TRUE(replay && feed);
  const float top = replay->min.y - 12.0f - 218.0f;
  expect_pixel({replay->min.x + 5.0f, top + 130.0f}, {0xF2, 0xF6, 0xFB}, 2, "the light scope");
  expect_pixel({feed->max.x - 4.0f, feed->center().y}, {0xF5, 0xF8, 0xFC}, 2, "the light feed");
  screenshot("deliver-light.png");
}

}  // namespace

}  // namespace deliver_window_test
