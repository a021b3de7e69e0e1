// The program's end after its window is closed, under the shared desktop session (Xvfb with openbox, a private
// bus and HOME): the real program as a child process, closed with Alt+F4 through the window manager.
//   BM_window_close_idle_capture  per iteration two programs in turn: one with a synthetic capture of 100,000
//                                 packets opened (idle: its first snapshot answered, its recent capture saved),
//                                 one with nothing open; each closed once its window shows and it is idle, the
//                                 time from the Alt+F4 to the process's end (manual time: the capture's run).
//                                 Counters: the medians of both (close_idle_capture_ms, close_no_capture_ms).
//                                 A run that leaves an index, journal or lock file in the index folder fails.
//                                 Target: at most 300 ms with the capture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process/process_runner.hpp"
#include "support/synthetic.hpp"
#include "support/x_session.hpp"
#include "testing/bench_smoke.hpp"
#include "testing/temp_dir.hpp"

namespace window_close_bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One session per process, started by the first run and ended at exit; its failure as a text.
platformtest::XSession* desktop_session(std::optional<std::string>& failure) {
  static std::unique_ptr<platformtest::XSession> session;
  static const std::optional<std::string> failed = []() -> std::optional<std::string> {
    if (auto why = platformtest::XSession::missing()) return why;
    session = std::make_unique<platformtest::XSession>();
    return session->start();
  }();
  failure = failed;
  return session.get();
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The recent captures of the settings file; empty while it has none (or is being written).
std::size_t recent_captures(const fs::path& settings) {
  std::error_code ec;
  if (!fs::exists(settings, ec)) return 0;
  const auto json = nlohmann::json::parse(tindraltest::read_file(settings.string()), nullptr, false);
  if (!json.is_object() || !json.contains("recent_captures") || !json["recent_captures"].is_array()) return 0;
  return json["recent_captures"].size();
}

// Scratch files of the program left in the index folder: indexes, their journals and their locks.
std::vector<std::string> scratch_left(const fs::path& indexes) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(indexes, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("idx-") || name.starts_with("verify-") || name.starts_with(".tmp")) names.push_back(name);
  }
  return names;
}

// Starts the program (on `capture` when given), waits until it is idle, closes it with Alt+F4 and gives the
// milliseconds from the key to the process's end; an error text instead when a step failed.
std::variant<double, std::string> close_once(const platformtest::XSession& session,
                                             const std::optional<fs::path>& capture) {
  const fs::path settings = session.home() / ".config" / "korvel-software" / "pcap-tindral" / "settings.json";
  const fs::path indexes = session.home() / ".cache" / "korvel-software" / "pcap-tindral" / "indexes";
  std::error_code ec;
  fs::remove(settings, ec);
  std::vector<std::string> args;
  if (capture) args.push_back(capture->string());
  auto child = platform::system_process_runner().spawn(
      {TINDRAL_BINARY, args, platform::Stdio::Null, platform::Stdio::Null, platform::Stdio::Null});
  if (!child) return "the program did not start: " + child.error().text();
  const std::string window = platformtest::visible_window("^PCAP Tindral$");
  const auto kill = [&](std::string why) -> std::variant<double, std::string> {
    (void)child->signal(SIGKILL);
    (void)child->wait();
    return why;
  };
  if (window.empty()) return kill("no window named PCAP Tindral appeared");
  // Idle: with a capture, its first snapshot was answered (the recent capture is saved after it); a short
  // settle lets the frame that follows draw.
  if (capture && !wait_for([&] { return recent_captures(settings) > 0; }, std::chrono::seconds(120))) {
    return kill("the capture did not open");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  (void)platformtest::x_tool("/usr/bin/xdotool", {"windowactivate", "--sync", window});
  const auto closed = Clock::now();
  (void)platformtest::x_tool("/usr/bin/xdotool", {"key", "alt+F4"});
  std::optional<int> code;
  const bool ended = wait_for(
      [&] {
        auto polled = child->try_wait();
        if (polled && *polled) code = (*polled)->code.value_or(-1);
        return code.has_value();
      },
      std::chrono::seconds(60));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - closed).count();
  if (!ended) return kill("the program did not end within 60 s of the close");
  if (*code != 0) return "the program ended with status " + std::to_string(*code);
  if (const auto left = scratch_left(indexes); !left.empty()) return "the close left " + left.front();
  return ms;
}

void BM_window_close_idle_capture(benchmark::State& state) {
  std::optional<std::string> failure;
  platformtest::XSession* session = desktop_session(failure);
  if (failure) return state.SkipWithError(failure->c_str());
  const fs::path capture = session->dir() / "idle-100k.pcap";
  pcaptest::write_synthetic_capture(capture.string(), {pcaptest::bench_packet_count(100000), 11, false});
  std::vector<double> with_capture, without;
  for (auto _ : state) {
    auto empty = close_once(*session, std::nullopt);
    if (auto* why = std::get_if<std::string>(&empty)) return state.SkipWithError(why->c_str());
    without.push_back(std::get<double>(empty));
    auto idle = close_once(*session, capture);
    if (auto* why = std::get_if<std::string>(&idle)) return state.SkipWithError(why->c_str());
    with_capture.push_back(std::get<double>(idle));
    state.SetIterationTime(with_capture.back() / 1000.0);
  }
  state.counters["close_idle_capture_ms"] = pcaptest::median(with_capture);
  state.counters["close_no_capture_ms"] = pcaptest::median(without);
}
BENCHMARK(BM_window_close_idle_capture)
    ->UseManualTime()
    ->Iterations(tindraltest::bench_smoke() ? 1 : 7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace window_close_bench
