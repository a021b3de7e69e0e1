// ShellThread: the fixture of every test that runs the window shell on a thread of its own under a private
// desktop. It starts the session (an X session with or without a window manager, or Wayland inside one), runs
// the shell on its thread, and closes it the way the application's own code would: a flag that the next
// frame's update turns into the Close command, the window's repaint handle waking an idle window for that
// frame, then the join. TearDown closes a shell that is still running, so a test that stops half-way leaves
// no thread behind.
//
// The test thread talks to the frames through what its callbacks share (atomics, a mutex) and asks for a
// frame with wake(); every wait uses platformtest::wait_seconds(), which a loaded machine needs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "primitives/context.hpp"
#include "shell/shell.hpp"
#include "support/wayland_session.hpp"
#include "support/x_session.hpp"

namespace zintutest {

class ShellThread : public ::testing::Test {
 protected:
  enum class Desktop : std::uint8_t { X, XWithoutWindowManager, Wayland };

  explicit ShellThread(Desktop desktop = Desktop::X) : desktop_(desktop) {}

  // Skips the test when a program the desktop needs is not installed; fails it when the session does not
  // start. A fixture that adds to SetUp calls this first and returns when IsSkipped() or HasFatalFailure().
  void SetUp() override;
  void TearDown() override;

  // Runs the shell with `create` on its thread; the update of the callbacks `create` returns gains the close.
  // Returns once the callbacks exist (true) or the shell ended without them (false; close_shell() says why).
  bool start_shell(std::string app_name, zintu::ShellOptions options, zintu::AppCreator create);
  // Asks the window for a frame (nothing before the callbacks exist). Any thread.
  void wake();
  // Closes the window and waits for the shell's end; success when the shell ended without an error (also when
  // none ran), else the error's text.
  ::testing::AssertionResult close_shell();
  bool shell_running() const { return thread_.joinable(); }

  // The X session of the desktop (Wayland's compositor shows in one).
  const platformtest::XSession& session() const;

 private:
  Desktop desktop_;
  std::optional<platformtest::XSession> x_;
  std::optional<platformtest::WaylandSession> wayland_;
  std::thread thread_;
  tindral::Result<void> result_;
  zintu::RepaintHandle repaint_;
  std::atomic<bool> created_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> close_{false};
};

}  // namespace zintutest
