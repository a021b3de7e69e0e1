// A Wayland desktop inside the shared X session: weston with its X11 backend, which shows the compositor's
// output as one window of the X server, so Wayland clients run under Xvfb. (Weston's headless backend has no
// seat, and SDL 2.26 crashes on a compositor without one.)
//
// start() starts the X session (without a window manager: weston is the desktop), gives weston a runtime
// folder and a socket name of its own, waits until the socket exists and then points this process's
// environment at it: XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SDL_VIDEODRIVER=wayland, with DISPLAY removed, so a
// client started afterwards can only reach the window system through Wayland. Like the X session, it ends
// what it started by pid when dropped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process/process_runner.hpp"
#include "support/x_session.hpp"

namespace platformtest {

class WaylandSession {
 public:
  // A skip message when the X session's programs or weston are not installed; none when all are there.
  static std::optional<std::string> missing();

  WaylandSession() : x_(XSessionOptions{.window_manager = false}) {}
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // Starts the X session and weston in it and sets the environment. The step that failed (with the end of
  // weston's log when weston failed), or nothing on success.
  std::optional<std::string> start();

  const XSession& x() const { return x_; }

 private:
  XSession x_;  // ends after weston
  std::filesystem::path runtime_dir_;
  std::filesystem::path log_;
  std::string socket_;
  platform::ChildProcess weston_;
};

}  // namespace platformtest
