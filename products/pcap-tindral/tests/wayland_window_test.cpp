// The program's window on Wayland: weston's X11 backend inside the shared X session, the program with SDL's
// Wayland driver and no DISPLAY. Wayland gives no tool like xdotool a view of the window, so the shell's
// rectangle log tells when the first frame was drawn; SIGTERM, which SDL turns into its quit event, closes it
// through the same path as the window manager's close.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process/process_runner.hpp"
#include "support/wayland_session.hpp"

namespace wayland_window_test {

namespace {

namespace fs = std::filesystem;
using platformtest::wait_until;

TEST(WaylandWindow, OpensDrawsAndEndsCleanly) {
  if (auto why = platformtest::WaylandSession::missing()) GTEST_SKIP() << *why;
  platformtest::WaylandSession wayland;
  if (auto failed = wayland.start()) FAIL() << *failed;
  const fs::path log = wayland.x().dir() / "rects.json";
  ::setenv("ZINTU_RECT_LOG", log.c_str(), 1);

  auto child = platform::system_process_runner().spawn(
      {TINDRAL_BINARY, {}, platform::Stdio::Null, platform::Stdio::Pipe, platform::Stdio::Pipe});
  ASSERT_TRUE(child) << child.error().text();
  std::optional<platform::ExitStatus> status;
  auto ended = [&] {
    if (auto polled = child->try_wait(); polled && *polled) status = **polled;
    return status.has_value();
  };
  const bool drawn = wait_until([&] { return fs::exists(log) || ended(); }) && !status;
  if (!status) (void)child->signal(SIGTERM);
  EXPECT_TRUE(wait_until(ended)) << "the program did not end on SIGTERM";
  if (!status) (void)child->kill(), (void)child->wait();
  const std::string out = platform::read_pipe_to_end(child->stdout_pipe);
  const std::string err = platform::read_pipe_to_end(child->stderr_pipe);
  EXPECT_TRUE(drawn) << "no frame was drawn; stderr: " << err;
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, std::optional<int>(0)) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(fs::exists(wayland.x().data_home() / "korvel-software" / "pcap-tindral" / "window-state.json"))
      << "the shell saved no state";
}

}  // namespace

}  // namespace wayland_window_test
