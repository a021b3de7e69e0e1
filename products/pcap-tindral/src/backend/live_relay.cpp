#include "backend/live_relay.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

namespace tindral {

namespace {

using namespace std::chrono_literals;

// Exits the way the engine did, so that the application sees the engine's own exit status.
int finish_like(const ExitStatus& status) {
  if (status.code) return *status.code;
  if (status.signal > 0) {
    std::signal(status.signal, SIG_DFL);
    ::raise(status.signal);
  }
  return 1;
}

// Waits up to `limit` for the child; its status when it ended.
std::optional<ExitStatus> wait_for(ChildProcess& child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto status = child.try_wait();
    if (!status) return std::nullopt;
    if (status->has_value()) return **status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

}  // namespace

bool is_capture_command_line(const std::string& engine, const std::vector<std::string>& args) {
  // The interface and the filter are the only free elements; rebuild the line from them and compare.
  const bool dumpcap = engine.ends_with("dumpcap");
  const std::size_t interface_at = dumpcap ? 1 : 2;
  const std::size_t base = dumpcap ? 6 : 9;
  if (args.size() != base && args.size() != base + 2) return false;
  const std::string filter = args.size() == base + 2 ? args.back() : std::string();
  if (args.size() == base + 2 && filter.empty()) return false;
  return capture_engine_args(engine, args[interface_at], filter) == args;
}

int run_capture_relay(const std::vector<std::string>& args, const LiveCaptureSystem& sys) {
  if (args.empty()) {
    std::fputs("pcap-tindral-capture-relay: usage: pcap-tindral-capture-relay ENGINE [ARGS...]\n", stderr);
    return 2;
  }
  if (!is_system_engine_path(args[0], sys)) {
    std::fputs(fmt::format("pcap-tindral-capture-relay: refusing to run {}: not a system capture engine\n",
                           args[0]).c_str(),
               stderr);
    return 2;
  }
  std::error_code ec;
  const std::string engine = std::filesystem::canonical(args[0], ec).string();
  if (ec) return 2;
  // The relay runs as root with arguments from an unprivileged caller: only the capture command line that
  // the application builds is accepted (tcpdump's -z or a -w to a file would act as root).
  const std::vector<std::string> engine_args(args.begin() + 1, args.end());
  if (!is_capture_command_line(engine, engine_args)) {
    std::fputs("pcap-tindral-capture-relay: refusing to run the engine with these arguments\n", stderr);
    return 2;
  }
  // Our standard input is the application's pipe: SIGPIPE or a terminal's SIGINT must not end the relay
  // before it has ended the engine.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, SIG_IGN);
  SpawnRequest request{engine, engine_args, Stdio::Null,
                       Stdio::Inherit, Stdio::Inherit};
  auto child = sys.runner->spawn(request);
  if (!child) {
    std::fputs(fmt::format("pcap-tindral-capture-relay: {}: {}\n", engine, child.error().text()).c_str(), stderr);
    return 127;
  }
  // The engine writes to our standard output directly; keep only what we need to watch.
  for (;;) {
    if (auto status = child->try_wait(); status && status->has_value()) return finish_like(**status);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&in, 1, 50);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) continue;
    bool closed = r < 0 || (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (!closed && (in.revents & POLLIN)) {
      char buf[256];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      closed = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    }
    if (!closed) continue;
    (void)child->signal(SIGINT);
    if (auto status = wait_for(*child, 120ms)) return finish_like(*status);
    (void)child->kill();
    auto status = child->wait();
    return status ? finish_like(*status) : 1;
  }
}

}  // namespace tindral
