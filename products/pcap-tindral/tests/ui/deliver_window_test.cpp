// The Deliver page in the real program's window (1360 × 860, ZINTU_RECT_LOG), driven by xdotool as a user
// drives it: Key 2 shows the page with its scope and two aligned cards; Start Replay sends the capture's
// payloads to a UDP socket of the test's own on 127.0.0.1; a paced replay is caught mid-way and after its end;
// a verified export through a zenity stand-in colours the verification card as tshark judges the file; the
// light theme's scope and feed fills. Screenshots are kept under test-output/deliver-window/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/theme.hpp"
#include "support/loopback_udp.hpp"
#include "support/pixel_probe.hpp"
#include "support/process.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "ui/deliver/deliver.hpp"
#include "ui/deliver/scope.hpp"

namespace deliver_window_test {

namespace {

namespace fs = std::filesystem;
namespace ids = tindral::deliver_ids;
using zintu::Rect;
using zintu::Vec2;
using zintutest::Rgb;

fs::path output_dir() { return tindraltest::window_output_dir("deliver-window"); }

using zintutest::over;

// The transport payloads of the capture's packets that carry one, in order, in hex, as tshark reads them.
std::vector<std::string> payloads_by_tshark(const fs::path& capture) {
  const std::string out = pcaptest::run_checker({"tshark", "-n", "-r", capture.string(), "-Y",
                                                 "udp.length > 8 || tcp.len > 0", "-T", "fields", "-e",
                                                 "udp.payload", "-e", "tcp.payload"});
  std::vector<std::string> hex;
  std::string line;
  for (char c : out) {
    if (c != '\n') {
      if (c != '\t') line += c;
      continue;
    }
    hex.push_back(line);
    line.clear();
  }
  return hex;
}

std::string hex_of(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// What a socket received so far, read on until `enough` holds for the datagrams (or the wait ran out).
void receive_until(const pcaptest::LoopbackUdpSocket& socket, std::vector<std::string>& got,
                   const std::function<bool(const std::vector<std::string>&)>& enough) {
  (void)platformtest::wait_until([&] {
    for (std::string& d : socket.drain()) got.push_back(std::move(d));
    return enough(got);
  });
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

  // Clicks a field, selects its whole text with Ctrl+A and types `text` in its place, then Enter.
  bool type_into(zintu::WidgetId field, const std::string& what, const std::string& text) {
    if (!click(field, what)) return false;
    frames_pass(1);
    zintutest::press_keys("ctrl+a");
    frames_pass(1);
    zintutest::type_text(text);
    frames_pass(1);
    zintutest::press_keys("Return");
    frames_pass(2);
    return true;
  }

  // The replay to `socket`: the target typed into its field, the loops and the speed chip (0 "Max", 2 "1×")
  // set, Start Replay clicked; false when a step failed.
  bool start_replay(const pcaptest::LoopbackUdpSocket& socket, int loops, std::size_t chip) {
    if (!type_into(ids::target_field(), "the target field", socket.target()) ||
        !type_into(ids::loops_field(), "the loops field", std::to_string(loops)) ||
        !click(ids::speed_chip(chip), "a speed chip")) {
      return false;
    }
    frames_pass(1);
    return click(ids::start_button(), "Start Replay");
  }

  // The width of the Start (or Stop) Replay button in the latest frame; the two labels differ in width.
  float start_button_width() {
    const auto r = widget(ids::start_button(), "the Start Replay button");
    return r ? r->width() : 0.0f;
  }

  // The scope's panel on screen: as wide as the page's content, 218 px high, ending 12 px above the cards.
  std::optional<Rect> scope_rect() {
    const auto replay = widget(ids::replay_card(), "the replay card");
    const auto exported = widget(ids::export_card(), "the export card");
    if (!replay || !exported) return std::nullopt;
    // The two columns leave 12 px between them and 2 px after the right one.
    const float top = replay->min.y - 12.0f - tindral::kScopeHeight;
    return Rect{{replay->min.x, top}, {exported->max.x + 2.0f, replay->min.y - 12.0f}};
  }

  // The scope's state dot in the header: the state's colour at its centre.
  void expect_state_dot(const Rect& scope, zintu::Color colour, const std::string& what) {
    expect_pixel({scope.min.x + 14.0f, scope.min.y + 14.0f}, {colour.r, colour.g, colour.b}, 10, what);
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

TEST_F(DeliverWindow, StartReplaySendsTheCapturesPayloadsToTheSocket) {
  if (::testing::Test::IsSkipped() || !open_page()) return;
  const std::vector<std::string> expected = payloads_by_tshark(indexes_dir() / tindraltest::kExampleCaptureName);
  ASSERT_FALSE(expected.empty());
  const pcaptest::LoopbackUdpSocket socket(std::chrono::milliseconds(300), 8 << 20);
  const float start_width = start_button_width();
  ASSERT_TRUE(start_replay(socket, 1, 0));
  std::vector<std::string> got;
  receive_until(socket, got, [&](const auto& g) { return g.size() >= expected.size(); });
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(hex_of(got[i]), expected[i]) << "datagram " << i;
  // The replay is over: Start Replay is back.
  EXPECT_TRUE(platformtest::wait_until([&] { return start_button_width() == start_width; }));
  const auto scope = scope_rect();
  ASSERT_TRUE(scope);
  expect_state_dot(*scope, zintu::theme_dark().success, "the scope's complete state");
  screenshot("deliver-replay-max.png");
}

// A 1× replay of three loops (the capture lasts 1.8 s a loop): mid-way the scope is live and Stop Replay
// stands in Start's place; at the end the playhead stands at the plot's right edge in the complete colour.
TEST_F(DeliverWindow, APacedReplayCaughtMidWayAndAfterItsEnd) {
  if (::testing::Test::IsSkipped() || !open_page()) return;
  const std::size_t per_loop = payloads_by_tshark(indexes_dir() / tindraltest::kExampleCaptureName).size();
  const pcaptest::LoopbackUdpSocket socket(std::chrono::milliseconds(200), 8 << 20);
  const float start_width = start_button_width();
  ASSERT_TRUE(start_replay(socket, 3, 2));
  std::vector<std::string> got;
  receive_until(socket, got, [&](const auto& g) { return g.size() > per_loop; });  // into the second loop
  ASSERT_GT(got.size(), per_loop);
  ASSERT_LT(got.size(), 3 * per_loop) << "the replay was not paced";
  const auto scope = scope_rect();
  ASSERT_TRUE(scope);
  expect_state_dot(*scope, zintu::rgb_hex(0x22D3EE), "the scope's live state");
  EXPECT_NE(start_button_width(), start_width) << "Stop Replay should stand in Start's place";
  screenshot("deliver-replay-midway.png");

  receive_until(socket, got, [&](const auto& g) { return g.size() >= 3 * per_loop; });
  EXPECT_EQ(got.size(), 3 * per_loop);
  EXPECT_TRUE(platformtest::wait_until([&] { return start_button_width() == start_width; }));
  const zintu::Color done = zintu::theme_dark().success;
  expect_state_dot(*scope, done, "the scope's complete state");
  // The playhead's top marker at the plot's right end (14 px in, held 2 px inside it), under the plot's top.
  expect_pixel({scope->max.x - 16.0f, scope->min.y + 34.0f + 1.5f}, {done.r, done.g, done.b}, 24,
               "the playhead at the right edge");
  screenshot("deliver-replay-complete.png");
}

// An export clicked during a replay waits behind it on the worker thread, which serves one request at a time:
// the page keeps drawing, the replay runs on to its end undisturbed, and the file is written after its last
// datagram arrived.
TEST_F(DeliverWindow, AnExportClickedDuringAReplayWaitsForItsEnd) {
  const fs::path out = output_dir() / "exported-during-replay.pcap";
  fs::remove(out);
  if (::testing::Test::IsSkipped()) return;
  use_zenity("echo '" + out.string() + "'\n");
  if (!open_page()) return;
  const std::size_t expected = 3 * payloads_by_tshark(indexes_dir() / tindraltest::kExampleCaptureName).size();
  // A short receive wait, so that each datagram's arrival is known to within a poll.
  const pcaptest::LoopbackUdpSocket socket(std::chrono::milliseconds(5), 8 << 20);
  ASSERT_TRUE(start_replay(socket, 3, 2));
  std::vector<std::string> got;
  fs::file_time_type last_arrival;
  const auto receive = [&] {
    std::vector<std::string> batch = socket.drain();
    if (batch.empty()) return;
    last_arrival = fs::file_time_type::clock::now();
    for (std::string& d : batch) got.push_back(std::move(d));
  };
  ASSERT_TRUE(platformtest::wait_until([&] {
    receive();
    return !got.empty();
  }));
  ASSERT_TRUE(click(ids::export_pcap_button(), "Export Verified .pcap"));
  frames_pass(3);  // the page keeps drawing while the worker replays
  receive();
  EXPECT_LT(got.size(), expected) << "the replay ended before the export was asked for";
  const bool both = platformtest::wait_until([&] {
    receive();
    return got.size() >= expected && fs::exists(out);
  });
  ASSERT_TRUE(both) << got.size() << " of " << expected << " datagrams; export at " << out << ": " << fs::exists(out);
  receive();
  EXPECT_EQ(got.size(), expected);
  EXPECT_GE(fs::last_write_time(out), last_arrival - std::chrono::milliseconds(250))
      << "the export was written before the replay's last datagram";
  ASSERT_TRUE(widget(ids::verify_card(), "the verification card"));
  pcaptest::expect_capinfos_format(out.string(), "pcap");
  screenshot("deliver-export-after-replay.png");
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
  const bool clean = pcaptest::tshark_finds_no_bad_checksum(out.string());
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
