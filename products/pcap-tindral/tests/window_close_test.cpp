// The real program closed while it indexes a large capture (Alt+F4 through the window manager, SIGTERM): it
// ends with status 0 within the worker's shutdown wait and leaves no index file; closed with an idle capture
// open, it ends soon after, leaving none either; on a 1366 x 768 screen its window fits the screen, and a
// saved position off every display opens centred; while it opens, the progress under the status line advances.
// The program runs under the shared desktop session (Xvfb, openbox), looked at from outside with xdotool,
// xwininfo and import.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worker_client.hpp"
#include "platform/process/process_runner.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/program_window.hpp"
#include "support/x_session.hpp"
#include "testing/temp_dir.hpp"

namespace window_close_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Stdio;
using platformtest::x_tool;

// A classic capture of `packets` small UDP frames (256 distinct ones in turn, 58 bytes each): the import's
// volume at a tenth of a mixed capture's size.
void write_small_frame_capture(const fs::path& path, std::uint32_t packets) {
  std::vector<std::string> frames;
  for (std::uint16_t i = 0; i < 256; ++i) {
    const auto frame = pcaptest::ethernet(
        pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"), static_cast<std::uint16_t>(40000 + i), 53,
                           pcaptest::bytes_of("0123456789abcdef")),
        0x0800);
    frames.emplace_back(reinterpret_cast<const char*>(frame.data()), frame.size());
  }
  const pcaptest::ClassicPcapFormat format;
  std::ofstream out(path, std::ios::binary);
  out << pcaptest::classic_pcap_header(format);
  for (std::uint32_t n = 0; n < packets; ++n) {
    out << pcaptest::classic_pcap_record(format, 1700000000 + n / 1000, (n % 1000) * 1000, frames[n % 256]);
  }
  ASSERT_TRUE(out.good()) << path;
}

class ClosingWindow : public tindraltest::ProgramWindowTest {
 protected:
  bool begin(std::string screen = "1920x1200x24") {
    platformtest::XSessionOptions options;
    options.screen = std::move(screen);
    return ProgramWindowTest::begin(options);
  }

  std::string start(std::vector<std::string> args = {}) { return start_program(std::move(args)); }

  std::vector<std::string> index_files() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(indexes_dir(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("idx-") || name.starts_with("verify-")) names.push_back(name);
    }
    return names;
  }

  // Writes a capture of 1,000,000 small frames into the session's folder and starts the program on it, whose
  // import then takes some seconds; the window's id, or empty.
  std::string start_on_large_capture() {
    large_capture_ = session_->dir() / "big1m.pcap";
    write_small_frame_capture(large_capture_, 1000000);
    return start({large_capture_.string()});
  }

  fs::path large_capture_;
};

enum class CloseBy { AltF4, Sigterm };

class ClosingWhileIndexing : public ClosingWindow, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(ClosingWhileIndexing, EndsWithStatusZeroWithinTheShutdownWaitAndLeavesNoIndexFile) {
  if (!begin()) return;
  const std::string window = start_on_large_capture();
  ASSERT_FALSE(window.empty()) << "no window named PCAP Tindral";
  std::this_thread::sleep_for(5s);
  ASSERT_FALSE(index_files().empty()) << "the open had ended or not begun after 5 s";

  const auto closed = std::chrono::steady_clock::now();
  if (GetParam() == CloseBy::AltF4) {
    alt_f4(window);
  } else {
    ASSERT_TRUE(child_.signal(SIGTERM).has_value());
  }
  // The wait, and the sanitizer's leak check at the exit.
  const int status = wait_exit(tindral::kWorkerShutdownWait + 10s);
  const auto took = std::chrono::steady_clock::now() - closed;
  RecordProperty("close_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, tindral::kWorkerShutdownWait + 10s);
  EXPECT_EQ(index_files(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(large_capture_));
}

TEST_F(ClosingWindow, WithAnIdleCaptureOpenItEndsSoonAfterTheCloseAndLeavesNoIndexFile) {
  if (!begin()) return;
  // The same program with nothing open, closed the same way first: its end is this build's and this machine's
  // floor (the sanitizers' checks at the exit included), which a loaded machine stretches for both runs alike.
  const std::string empty_window = start();
  ASSERT_FALSE(empty_window.empty());
  std::this_thread::sleep_for(500ms);
  const auto empty_closed = std::chrono::steady_clock::now();
  alt_f4(empty_window);
  ASSERT_EQ(wait_exit(30s), 0);
  const auto floor =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - empty_closed);

  const fs::path capture = session_->dir() / "idle100k.pcap";
  write_small_frame_capture(capture, 100000);
  const std::string window = start({capture.string()});
  ASSERT_FALSE(window.empty());
  // Idle: the recent capture is saved once the first snapshot has come; then a frame or two to draw it.
  ASSERT_FALSE(first_recent_captures().empty()) << "the capture did not open";
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(index_files().empty());

  const auto closed = std::chrono::steady_clock::now();
  alt_f4(window);
  const int status = wait_exit(30s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed);
  RecordProperty("close_ms", std::to_string(took.count()));
  RecordProperty("close_no_capture_ms", std::to_string(floor.count()));
  EXPECT_EQ(status, 0);
  // Quiet, the two ends differ by a few tenths of a second; a close that waits on a thread or a scan adds
  // seconds. The bound scales with the floor so that load alone does not fail it. The Release figure (a few
  // hundred milliseconds) is BM_window_close_idle_capture's.
  EXPECT_LT(took, std::max<std::chrono::milliseconds>(2s, 3 * floor))
      << "with nothing open it took " << floor.count() << " ms";
  EXPECT_EQ(index_files(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(capture));
}

TEST_F(ClosingWindow, ASecondInstanceStartedDuringTheFirstsImportEndsWithoutTouchingItsFiles) {
  if (!begin()) return;
  const std::string window = start_on_large_capture();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(platformtest::wait_until([&] { return !index_files().empty(); }, 30.0));
  const std::vector<std::string> first_files = index_files();

  // The second one sweeps the folder as it starts, and closes while the first still imports.
  auto second = platform::system_process_runner().spawn({TINDRAL_BINARY, {}, Stdio::Null, Stdio::Null, Stdio::Null});
  ASSERT_TRUE(second);
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(second->signal(SIGTERM).has_value());
  EXPECT_EQ(wait_exit(*second, tindral::kWorkerShutdownWait + 10s), 0);
  for (const std::string& name : first_files) EXPECT_TRUE(fs::exists(indexes_dir() / name)) << name;

  alt_f4(window);
  EXPECT_EQ(wait_exit(tindral::kWorkerShutdownWait + 10s), 0);
  EXPECT_EQ(index_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Closes, ClosingWhileIndexing, ::testing::Values(CloseBy::AltF4, CloseBy::Sigterm),
                         [](const auto& info) { return info.param == CloseBy::AltF4 ? "AltF4" : "Sigterm"; });

// The status bar's strip of a screenshot: how many of its pixels are the accent's blue (the open's progress
// fill; the strip's text, track and background are grey), or -1 when the shot could not be read.
int progress_fill_pixels(const fs::path& shot, const platformtest::WindowGeometry& g) {
  // The strip without the counters at its right end.
  const std::string crop = std::to_string(g.width - 300) + "x29+" + std::to_string(g.x) + "+" +
                           std::to_string(g.y + g.height - 29);
  const auto count = x_tool("/usr/bin/convert",
                            {shot.string(), "-crop", crop, "+repage", "-fx", "(b-r>0.35 && b>0.5) ? 1 : 0", "-format",
                             "%[fx:round(mean*w*h)]", "info:"});
  if (!count) return -1;
  try {
    return std::stoi(*count);
  } catch (...) {
    return -1;
  }
}

TEST_F(ClosingWindow, WhileALargeCaptureOpensItsProgressAdvancesBesideTheBusyText) {
  if (!begin()) return;
  const std::string window = start_on_large_capture();
  ASSERT_FALSE(window.empty());
  const auto geometry = platformtest::window_geometry(window);
  ASSERT_TRUE(geometry);
  // Two frames a few seconds apart, kept beside the test's output for a person to look at: the busy text
  // "Indexing big1m.pcap…" stays as it is while the bar under it grows.
  const fs::path first = fs::current_path() / "open-progress-1.png";
  const fs::path second = fs::current_path() / "open-progress-2.png";
  int filled_first = 0;
  ASSERT_TRUE(platformtest::wait_until(
      [&] {
        if (!x_tool("/usr/bin/import", {"-window", "root", first.string()})) return false;
        filled_first = progress_fill_pixels(first, *geometry);
        return filled_first > 0;
      },
      30.0))
      << "no progress showed under the status line: " << first;
  int filled_second = 0;
  EXPECT_TRUE(platformtest::wait_until(
      [&] {
        std::this_thread::sleep_for(1s);
        if (!x_tool("/usr/bin/import", {"-window", "root", second.string()})) return false;
        filled_second = progress_fill_pixels(second, *geometry);
        return filled_second > filled_first;
      },
      30.0))
      << "the progress did not advance: " << filled_first << " then " << filled_second << " pixels (" << first
      << ", " << second << ")";
  alt_f4(window);
  EXPECT_EQ(wait_exit(tindral::kWorkerShutdownWait + 10s), 0);
}

TEST_F(ClosingWindow, OnA1366By768ScreenTheWindowFitsAndAnOffScreenSavedPositionOpensCentred) {
  if (!begin("1366x768x24")) return;
  std::string window = start();
  ASSERT_FALSE(window.empty());
  auto geometry = platformtest::window_geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_GE(geometry->x, 0);
  EXPECT_GE(geometry->y, 0);
  EXPECT_LE(geometry->x + geometry->width, 1366);
  EXPECT_LE(geometry->y + geometry->height, 768);
  // The window once it has drawn (the pointer over it asks for frames), kept beside the test's output for a
  // person to look at: the status line at its bottom edge shows on the screen.
  const fs::path shot = fs::current_path() / "window-1366x768.png";
  int moves = 0;
  EXPECT_TRUE(platformtest::wait_until(
      [&] {
        ++moves;
        (void)x_tool("/usr/bin/xdotool", {"mousemove", "--sync", std::to_string(600 + moves % 2), "700"});
        std::this_thread::sleep_for(500ms);
        if (!x_tool("/usr/bin/import", {"-window", "root", shot.string()})) return false;
        // More than the background's colours: the window has drawn.
        const auto colours = x_tool("/usr/bin/convert", {shot.string(), "-format", "%k", "info:"});
        return colours && std::stoi(*colours) > 2;
      },
      30.0))
      << "the window never drew: " << shot;
  alt_f4(window);
  ASSERT_EQ(wait_exit(30s), 0);

  // Saved far off every display: centred instead, and the saved state keeps a position that shows.
  const fs::path state = state_path();
  fs::create_directories(state.parent_path());
  std::ofstream(state) << R"({"width": 1000, "height": 700, "x": -3000, "y": 5000, "maximized": false})";
  window = start();
  ASSERT_FALSE(window.empty());
  geometry = platformtest::window_geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 1000);
  EXPECT_EQ(geometry->height, 700);
  EXPECT_NEAR(geometry->x, (1366 - 1000) / 2, 2);
  EXPECT_NEAR(geometry->y, (768 - 700) / 2, 2);
  alt_f4(window);
  ASSERT_EQ(wait_exit(30s), 0);
  std::ifstream in(state);
  const auto saved = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(saved.is_object());
  if (saved.contains("x")) {
    EXPECT_GE(saved["x"].get<int>(), 0);
    EXPECT_GE(saved["y"].get<int>(), 0);
    EXPECT_LE(saved["y"].get<int>() + saved["height"].get<int>(), 768);
  }
}

}  // namespace

}  // namespace window_close_test
