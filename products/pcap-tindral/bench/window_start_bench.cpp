// The window's start, under the shared desktop session (Xvfb with openbox, a private bus and HOME).
//   BM_start_to_first_frame  from before SDL starts to the end of the first presented frame, through
//                            run_shell with the application's real creator and the real shell; the first
//                            frame asks for the close, so the shell ends after presenting it (its teardown is
//                            not counted: manual time). Five repetitions (one with TINDRAL_BENCH_SMOKE), the
//                            median is the figure; target at most 1 s
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/window_launch.hpp"
#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "shell/shell.hpp"
#include "support/x_session.hpp"
#include "testing/bench_smoke.hpp"

namespace window_start_bench {

namespace {

using Clock = std::chrono::steady_clock;

// One session per process, started by the first run and ended at exit; its failure as a text.
const std::optional<std::string>& desktop_session() {
  static std::unique_ptr<platformtest::XSession> session;
  static const std::optional<std::string> failure = []() -> std::optional<std::string> {
    if (auto why = platformtest::XSession::missing()) return why;
    session = std::make_unique<platformtest::XSession>();
    return session->start();
  }();
  return failure;
}

void BM_start_to_first_frame(benchmark::State& state) {
  if (const auto& failure = desktop_session()) return state.SkipWithError(failure->c_str());
  for (auto _ : state) {
    std::optional<Clock::time_point> presented;
    const auto start = Clock::now();
    auto ran = zintu::run_shell(
        "PCAP Tindral", tindral::native_options("pcap-tindral", "PCAP Tindral"),
        [&presented](zintu::CreationContext& creation) {
          auto callbacks = tindral::create_app(creation, std::nullopt);
          if (callbacks) {
            callbacks->update = [inner = std::move(callbacks->update)](zintu::Ui& ui) {
              inner(ui);
              zintu::send_window_command(*ui.ctx, {zintu::WindowCommandKind::Close});
            };
            // The loop ends right after the frame that closed it was presented.
            callbacks->on_exit = [&presented, inner = std::move(callbacks->on_exit)] {
              if (!presented) presented = Clock::now();
              if (inner) inner();
            };
          }
          return callbacks;
        });
    if (!ran) return state.SkipWithError(ran.error().text().c_str());
    if (!presented) return state.SkipWithError("the window closed without a frame");
    state.SetIterationTime(std::chrono::duration<double>(*presented - start).count());
  }
}
BENCHMARK(BM_start_to_first_frame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(tindraltest::bench_smoke() ? 1 : 5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace window_start_bench
