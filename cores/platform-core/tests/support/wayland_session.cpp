/*
 * Runs weston as a window of a private X server and then turns the test process into its Wayland
 * client. The order matters: x_.start() supplies the folder and the DISPLAY that weston's X11
 * backend needs, and DISPLAY is dropped only once weston has made its socket. A failed step
 * returns its message and leaves whatever already runs to the destructors.
 */
#include "support/wayland_session.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace platformtest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWeston = "/usr/bin/weston";

std::string log_tail(const fs::path& log) {
  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  // Keeps the last 2000 bytes, the part nearest the exit; a log that cannot be opened gives an
  // empty text.
  return s.size() > 2000 ? s.substr(s.size() - 2000) : s;
}

}  // namespace

std::optional<std::string> WaylandSession::missing() {
  if (auto why = XSession::missing(XSessionOptions{.window_manager = false})) return why;
  if (!fs::exists(kWeston)) return std::string(kWeston) + " is not installed: the Wayland run needs weston";
  return std::nullopt;
}

std::optional<std::string> WaylandSession::start() {
  if (auto failed = x_.start()) return failed;
  runtime_dir_ = x_.dir() / "wayland-runtime";
  log_ = x_.dir() / "weston.log";
  socket_ = "tindral-wayland-0";
  fs::create_directories(runtime_dir_);
  ::chmod(runtime_dir_.c_str(), 0700);  // libwayland refuses a runtime folder others can read
  ::setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);

  // --no-config: a weston.ini of the machine must not change the output, which is made large enough for the
  // application's 1360 x 860 window and still fits the X screen.
  auto spawned = platform::system_process_runner().spawn(
      {kWeston,
       {"--backend=x11-backend.so", "--socket=" + socket_, "--no-config", "--idle-time=0", "--width=1600",
        "--height=1000", "--log=" + log_.string()},
       platform::Stdio::Null, platform::Stdio::Null, platform::Stdio::Null});
  if (!spawned) return "weston did not start: " + spawned.error().text();
  weston_ = std::move(*spawned);
  const fs::path socket_path = runtime_dir_ / socket_;
  const bool listening = wait_until([&] {
    // An exited weston also ends the wait, so a failed start does not use up the deadline; the
    // check after the wait tells the two cases apart.
    if (auto ended = weston_.try_wait(); ended && *ended) return true;
    struct stat st{};
    return ::stat(socket_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  });
  // A failed query counts as ended too; only a successful query without an exit status means
  // weston still runs.
  if (auto ended = weston_.try_wait(); !ended || *ended) return "weston ended at start: " + log_tail(log_);
  if (!listening) return "weston made no socket within 10 s: " + log_tail(log_);
  ::setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "wayland", 1);
  ::unsetenv("DISPLAY");
  return std::nullopt;
}

WaylandSession::~WaylandSession() {
  // No pid means start() never got as far as weston. This body runs before x_ is destroyed, so
  // weston ends while its X server is still there.
  if (weston_.pid() <= 0) return;
  if (auto ended = weston_.try_wait(); ended && *ended) return;
  (void)weston_.signal(SIGTERM);
  (void)weston_.wait();
}

}  // namespace platformtest
