// The program's window for real, under the shared desktop session (Xvfb, openbox, a private bus, a private
// HOME): what the window manager sees of it, how it ends, and what it keeps. The program runs as a child
// process with the session's environment; xdotool, xwininfo and xprop look at it from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process/process_runner.hpp"
#include "support/program_window.hpp"
#include "support/synthetic.hpp"
#include "support/x_session.hpp"
#include "support/xdnd_source.hpp"
#include "testing/temp_dir.hpp"

namespace window_test {

namespace {

namespace fs = std::filesystem;
using platform::ChildProcess;
using platform::Stdio;
using platformtest::wait_until;
using platformtest::x_tool;

struct Ended {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramWindow : public tindraltest::ProgramWindowTest {
 protected:
  void SetUp() override { begin(); }

  // Starts the program and waits until it maps its window; the window's id, or empty. It shows one window.
  std::string start(std::vector<std::string> args = {}) {
    const std::string id = start_program(std::move(args), Stdio::Pipe, Stdio::Pipe);
    const auto all = x_tool("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^PCAP Tindral$"});
    if (!id.empty() && all && all->find('\n') != all->size() - 1) ADD_FAILURE() << "more than one window: " << *all;
    return id;
  }

  // Alt+F4 through the window manager, then the program's end.
  Ended close_with_alt_f4(const std::string& window) {
    alt_f4(window);
    Ended ended;
    std::optional<platform::ExitStatus> status;
    wait_until(
        [&] {
          auto polled = child_.try_wait();
          if (polled && *polled) status = **polled;
          return status.has_value();
        },
        30.0);
    if (!status) {
      ADD_FAILURE() << "the program did not end after Alt+F4";
      return ended;
    }
    ended.status = status->code.value_or(-1);
    ended.out = platform::read_pipe_to_end(child_.stdout_pipe);
    ended.err = platform::read_pipe_to_end(child_.stderr_pipe);
    child_ = ChildProcess();
    return ended;
  }

  static std::string property(const std::string& window, const std::string& name) {
    return x_tool("/usr/bin/xprop", {"-id", window, name}).value_or("");
  }

};

TEST_F(ProgramWindow, OpensOneBorderlessWindowEndsCleanlyOnAltF4AndRestoresItsSize) {
  std::string window = start();
  ASSERT_FALSE(window.empty()) << "no window named PCAP Tindral";
  auto geometry = platformtest::window_geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 1360);
  EXPECT_EQ(geometry->height, 860);
  EXPECT_NE(property(window, "WM_NORMAL_HINTS").find("minimum size: 980 by 620"), std::string::npos);
  // flags 0x2 (decorations given), decorations 0
  EXPECT_NE(property(window, "_MOTIF_WM_HINTS").find("= 0x2, 0x0, 0x0"), std::string::npos)
      << property(window, "_MOTIF_WM_HINTS");
  // The icon's first two cardinals are its width and height.
  const auto icon = x_tool("/usr/bin/xprop", {"-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"});
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rfind("_NET_WM_ICON(CARDINAL) = 256, 256, ", 0), 0u) << icon->substr(0, 80);
  EXPECT_NE(property(window, "WM_CLASS").find("\"software.korvel.pcap-tindral\""), std::string::npos);
  EXPECT_NE(property(window, "_NET_FRAME_EXTENTS").find("= 0, 0, 0, 0"), std::string::npos)
      << property(window, "_NET_FRAME_EXTENTS");

  auto ended = close_with_alt_f4(window);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err, "");
  if (fs::exists(indexes_dir())) {
    for (const auto& entry : fs::directory_iterator(indexes_dir())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("idx-")) << entry.path();
    }
  }
  ASSERT_TRUE(fs::exists(state_path())) << "the shell saved no state";

  // A size saved in the state file wins at the next start.
  tindraltest::write_file(state_path().string(), R"({"width": 1100, "height": 700, "maximized": false, "memory": {}})");
  window = start();
  ASSERT_FALSE(window.empty());
  geometry = platformtest::window_geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 1100);
  EXPECT_EQ(geometry->height, 700);
  EXPECT_EQ(close_with_alt_f4(window).status, 0);
}

TEST_F(ProgramWindow, ACapturePathBecomesTheFirstRecentCapture) {
  const std::string trace = (session_->dir() / "trace.pcap").string();
  const auto written = pcaptest::write_synthetic_capture(trace, {.packets = 120});
  std::string window = start({trace});
  ASSERT_FALSE(window.empty());
  const nlohmann::json recent = first_recent_captures();
  ASSERT_FALSE(recent.empty()) << "the capture was not recorded";
  EXPECT_EQ(recent[0]["path"], trace);
  EXPECT_EQ(recent[0]["packets"], written.packets);
  EXPECT_EQ(close_with_alt_f4(window).status, 0);

  // "--version x" opens the window with the path "--version", which adds nothing.
  const std::string before = tindraltest::read_file(settings_path().string());
  window = start({"--version", "x"});
  ASSERT_FALSE(window.empty());
  auto ended = close_with_alt_f4(window);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, "");
  auto after = nlohmann::json::parse(tindraltest::read_file(settings_path().string()), nullptr, false);
  ASSERT_TRUE(after.is_object());
  EXPECT_EQ(after["recent_captures"], nlohmann::json::parse(before)["recent_captures"]);
}

TEST_F(ProgramWindow, AFileDroppedOnTheWindowBecomesTheFirstRecentCapture) {
  const std::string trace = (session_->dir() / "Büro Mitschnitt.pcap").string();
  const auto written = pcaptest::write_synthetic_capture(trace, {.packets = 40});
  const std::string window = start();
  ASSERT_FALSE(window.empty());
  {
    platformtest::XdndSource source(platformtest::file_uri_list(trace));
    ASSERT_TRUE(source.hover(window)) << "the window did not accept the drag";
    ASSERT_TRUE(source.drop()) << "the window did not finish the drop";
  }
  const nlohmann::json recent = first_recent_captures();
  ASSERT_FALSE(recent.empty()) << "the dropped capture was not recorded";
  EXPECT_EQ(recent[0]["path"], trace);
  EXPECT_EQ(recent[0]["packets"], written.packets);
  EXPECT_EQ(close_with_alt_f4(window).status, 0);
}

}  // namespace

}  // namespace window_test
