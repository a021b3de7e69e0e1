/*
 * Builds a desktop session step by step and takes it down in reverse. start() makes the folders,
 * then the X server, whose display number the environment needs, then the bus and last openbox; a
 * step that fails returns its message at once and leaves what already runs to the destructor. The
 * free functions run X tools as child processes that find the session through DISPLAY, so they are
 * of use only after start().
 */
#include "support/x_session.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace platformtest {

namespace fs = std::filesystem;
using platform::Stdio;
using platform::system_process_runner;

namespace {

// Absolute paths, so that missing() tests the very files that start() runs, without a PATH search.
constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kBus = "/usr/bin/dbus-daemon";
constexpr const char* kOpenbox = "/usr/bin/openbox";
constexpr const char* kXprop = "/usr/bin/xprop";

// Waits after the signal, so the child is gone and reaped before the caller ends the next one. A
// child that was never started has no pid and is skipped.
void end(platform::ChildProcess& child) {
  if (child.pid() <= 0) return;
  (void)child.signal(SIGTERM);
  (void)child.wait();
}

}  // namespace

std::optional<std::string> XSession::missing(const XSessionOptions& options) {
  std::vector<const char*> needed{kXvfb, kBus, "/usr/bin/xdotool"};
  if (options.window_manager) {
    needed.push_back(kOpenbox);
    needed.push_back(kXprop);
  }
  if (options.portal) {
    needed.push_back("/usr/libexec/xdg-desktop-portal");
    needed.push_back("/usr/libexec/xdg-desktop-portal-gtk");
  }
  for (const char* program : needed) {
    if (!fs::exists(program)) return std::string(program) + " is not installed: this test needs a desktop session";
  }
  return std::nullopt;
}

// Changes this process and records the same entry in environment_, so a program given an explicit
// environment sees the same session. Variables that start() only unsets leave no entry there.
void XSession::set(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
  environment_.push_back(name + "=" + value);
}

std::optional<std::string> XSession::start() {
  dir_ = folder_.path();
  home_ = dir_ / "home";
  data_home_ = home_ / ".local" / "share";
  fs::create_directories(dir_ / "runtime");
  fs::create_directories(data_home_);
  ::chmod((dir_ / "runtime").c_str(), 0700);

  auto x = system_process_runner().spawn({kXvfb,
                                          {"-displayfd", "1", "-screen", "0", options_.screen, "-nolisten", "tcp"},
                                          Stdio::Null, Stdio::Pipe, Stdio::Null});
  if (!x) return "Xvfb did not start: " + x.error().text();
  xvfb_ = std::move(*x);
  // With -displayfd 1 Xvfb writes its display number and a newline to the pipe once it accepts
  // clients, so this read is also the wait for the server. If Xvfb exits first, the read meets the
  // end of the pipe and display_ stays empty. An output of "99" becomes ":99" below.
  char c;
  while (::read(xvfb_.stdout_pipe.get(), &c, 1) == 1 && c != '\n') display_.push_back(c);
  if (display_.empty()) return std::string("Xvfb did not report a display");
  display_ = ":" + display_;
  set("DISPLAY", display_);
  ::unsetenv("WAYLAND_DISPLAY");
  set("HOME", home_.string());
  set("XDG_RUNTIME_DIR", (dir_ / "runtime").string());
  set("XDG_DATA_HOME", data_home_.string());
  set("XDG_CONFIG_HOME", (home_ / ".config").string());
  set("XDG_CACHE_HOME", (home_ / ".cache").string());
  set("XDG_CURRENT_DESKTOP", "GNOME");  // the GTK backend's portal file is for GNOME
  set("NO_AT_BRIDGE", "1");

  // With --fork the command returns once the daemon runs in the background. The daemon is
  // therefore no child of this process, and its printed pid is the only handle for ending it.
  auto bus = platform::run_program(system_process_runner(), kBus,
                                   {"--session", "--fork", "--print-address=1", "--print-pid=1"}, Stdio::Pipe,
                                   Stdio::Null);
  if (!bus || !bus->status.success()) return std::string("the private session bus did not start");
  const auto eol = bus->out.find('\n');
  if (eol == std::string::npos) return std::string("the session bus did not print its address");
  set("DBUS_SESSION_BUS_ADDRESS", bus->out.substr(0, eol));
  // The output is two lines, the address and then the pid: for "unix:path=/tmp/b\n4711\n" the
  // address ends at eol and atoi reads 4711 just after it.
  bus_pid_ = std::atoi(bus->out.c_str() + eol + 1);

  if (options_.window_manager) {
    // openbox manages the screen once it has published its check window on the root. On a loaded machine
    // it has been seen to end before it got there; it is started again (five times at most, a little later each
    // time) instead of waiting out the whole deadline for a window manager that is gone, and what it said on
    // its way out goes into the failure.
    auto managing = [] {
      auto out = x_tool(kXprop, {"-root", "_NET_SUPPORTING_WM_CHECK"});
      return out && out->find("window id") != std::string::npos;
    };
    const fs::path wm_log = dir_ / "openbox.log";
    std::string ended;
    for (int start = 0; start < 5; ++start) {
      // The pauses are 250, 500, 750 and 1000 ms, so five starts add 2.5 s at most.
      if (start > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250 * start));
      // The shell only redirects stderr: $0 is openbox and $1 the log. exec puts openbox in the
      // shell's place, so the pid held here is openbox's own and the destructor's signal reaches
      // it. Appending keeps the output of earlier starts.
      auto wm = system_process_runner().spawn({"/bin/sh",
                                               {"-c", "exec \"$0\" --sm-disable 2>>\"$1\"", kOpenbox, wm_log.string()},
                                               Stdio::Null, Stdio::Null, Stdio::Null});
      if (!wm) return "openbox did not start: " + wm.error().text();
      window_manager_ = std::move(*wm);
      bool gone = false;
      // The wait ends with true in two cases, a managed screen or an ended openbox, and gone tells
      // them apart. Still false after the deadline means openbox runs but never took over, which
      // is not retried.
      const bool managed = wait_until([&] {
        if (managing()) return true;
        auto status = window_manager_.try_wait();
        gone = status && status->has_value();
        return gone;
      });
      if (managed && !gone) return std::nullopt;
      if (!gone) {
        return "openbox did not manage the screen within " + std::to_string(static_cast<int>(wait_seconds())) +
               " s (TINDRAL_TEST_WAIT_SECONDS)";
      }
      auto server = xvfb_.try_wait();
      const bool server_gone = server && server->has_value();
      std::string said = tindraltest::read_file(wm_log.string());
      if (said.size() > 600) said = said.substr(said.size() - 600);
      ended = "openbox ended before it managed the screen, " + std::to_string(start + 1) + " times" +
              (server_gone ? "; Xvfb had ended too" : "") + (said.empty() ? "" : "; it said: " + said);
      // Without its X server another openbox could not start either.
      if (server_gone) break;
    }
    return ended;
  }
  return std::nullopt;
}

XSession::~XSession() {
  end(window_manager_);
  // The check matters because kill() with 0 or -1 would signal a whole process group or every
  // process it may reach; bus_pid_ is -1 until the bus has started.
  if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);  // the portal services end with their bus
  end(xvfb_);
  // The portal services may still write into the runtime folder while they notice that their bus is gone,
  // so removal is retried instead of failing the test over a file that appeared meanwhile.
  for (int attempt = 0; !dir_.empty() && attempt < 20; ++attempt) {
    // The error code overload reports a failure instead of throwing out of the destructor. Twenty
    // tries 100 ms apart give up after about two seconds.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (!ec) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::optional<std::string> x_tool(const std::string& program, const std::vector<std::string>& args) {
  auto out = platform::run_program(system_process_runner(), program, args, Stdio::Pipe, Stdio::Null);
  if (!out || !out->status.success()) return std::nullopt;
  return std::move(out->out);
}

std::optional<WindowGeometry> window_geometry(const std::string& window) {
  auto out = x_tool("/usr/bin/xwininfo", {"-id", window});
  if (!out) return std::nullopt;
  // Reads the number after "name:". For "Width: 1360" the offset skips five letters and the colon,
  // and atoi skips the blank. The search is case-sensitive, so "Border width:" does not match
  // "Width".
  auto field = [&](std::string_view name) -> std::optional<int> {
    const auto at = out->find(std::string(name) + ":");
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(out->c_str() + at + name.size() + 1);
  };
  const auto x = field("Absolute upper-left X");
  const auto y = field("Absolute upper-left Y");
  const auto width = field("Width");
  const auto height = field("Height");
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowGeometry{*x, *y, *width, *height};
}

std::string visible_window(const std::string& name, double seconds) {
  std::string id;
  wait_until(
      [&] {
        auto found = x_tool("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", name});
        // xdotool prints one id per line and the first is taken. A failed search leaves id empty,
        // so the poll goes on.
        if (found && !found->empty()) id = found->substr(0, found->find('\n'));
        return !id.empty();
      },
      seconds);
  return id;
}

}  // namespace platformtest
