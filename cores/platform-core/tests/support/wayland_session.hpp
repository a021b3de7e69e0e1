// A Wayland desktop inside the shared X session: weston with its X11 backend, which shows the compositor's
// output as one window of the X server, so Wayland clients run under Xvfb. (Weston's headless backend has no
// seat, and SDL 2.26 crashes on a compositor without one.)
//
// start() gives weston a runtime folder and a socket name of its own, waits until the socket exists and then
// points this process's environment at it: XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SDL_VIDEODRIVER=wayland, with
// DISPLAY removed, so a client started afterwards can only reach the window system through Wayland. Like the
// X session, it ends what it started by pid when dropped; drop it before the X session it runs in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process/process_runner.hpp"

namespace platformtest {

class XSession;

class WaylandSession {
 public:
  // A skip message when weston is not installed; none when it is.
  static std::optional<std::string> missing();

  explicit WaylandSession(const XSession& x) : x_(x) {}
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // Starts weston in the X session (which must be started) and sets the environment. The step that failed,
  // with the end of weston's log, or nothing on success.
  std::optional<std::string> start();

  const std::string& socket() const { return socket_; }
  const std::filesystem::path& runtime_dir() const { return runtime_dir_; }

 private:
  const XSession& x_;
  std::filesystem::path runtime_dir_;
  std::filesystem::path log_;
  std::string socket_;
  platform::ChildProcess weston_;
};

}  // namespace platformtest
