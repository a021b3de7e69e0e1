// One private desktop session for every test of a real window: an X server (Xvfb, which picks a free display
// itself, so tests run in parallel), a private session bus, optionally the openbox window manager, and the
// folders a desktop program expects (a private HOME, XDG_RUNTIME_DIR, XDG_DATA_HOME). Each test starts its own
// session and the session ends what it started, by pid, when dropped. The GTK file-chooser portal is started by
// the private bus on demand, so the same session serves the portal tests.
//
// start() points this process's environment at the session (DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, the XDG
// folders): ctest runs every test case in a process of its own, so no other test sees it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process_runner.hpp"
#include "support/wait.hpp"
#include "testing/temp_dir.hpp"

namespace platformtest {

struct XSessionOptions {
  bool window_manager = true;  // openbox, which maps, moves and resizes windows as a desktop does
  bool portal = false;         // the file-chooser portal and its GTK backend must be installed
  std::string screen = "1920x1200x24";
};

class XSession {
 public:
  // The first program the options need that is not installed, as a skip message; none when all are there.
  static std::optional<std::string> missing(const XSessionOptions& options = {});

  explicit XSession(XSessionOptions options = {}) : options_(std::move(options)) {}
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts the server, the bus and the window manager (waiting until it manages the screen) and sets the
  // environment. Returns the step that failed, or nothing on success.
  std::optional<std::string> start();

  const std::string& display() const { return display_; }
  const std::filesystem::path& dir() const { return dir_; }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& data_home() const { return data_home_; }
  // The environment of the session as NAME=value entries, for a program started with an explicit environment.
  const std::vector<std::string>& environment() const { return environment_; }

 private:
  void set(const std::string& name, const std::string& value);

  XSessionOptions options_;
  tindraltest::TempDir folder_;
  std::filesystem::path dir_;
  std::filesystem::path home_;
  std::filesystem::path data_home_;
  std::string display_;
  platform::ChildProcess xvfb_;
  platform::ChildProcess window_manager_;
  int bus_pid_ = -1;
  std::vector<std::string> environment_;
};

// Runs an X tool of the session (xdotool, xprop, xwininfo, xclip) with its arguments and gives its standard
// output, or nothing when it could not run or failed.
std::optional<std::string> x_tool(const std::string& program, const std::vector<std::string>& args);

// A window's place and size as xwininfo reports them (the outer corner on the root window, the inner size).
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
std::optional<WindowGeometry> window_geometry(const std::string& window);

// The id of the first visible window whose name matches `name` (xdotool's pattern), polled until one shows or
// `seconds` have passed (by default wait_seconds()); empty when none did. Polled rather than `search --sync`,
// which gives up when the search meets a window that vanished.
std::string visible_window(const std::string& name, double seconds = wait_seconds());

}  // namespace platformtest
