// The window's start, under the shared desktop session (Xvfb with openbox, a private bus and HOME).
//   BM_start_to_first_frame  from before SDL starts to the end of the first presented frame, through
//                            run_shell with the application's real creator and the real shell; the first
//                            frame asks for the close, so the shell ends after presenting it (its teardown is
//                            not counted: manual time). Five repetitions (one with TINDRAL_BENCH_SMOKE), the
//                            median is the figure; target at most 1 s
//   BM_window_open_1M_first_page
//                            the window started on a 1,000,000-packet synthetic capture (10,000 with
//                            TINDRAL_BENCH_SMOKE), the creator built from app_new over the real GUI context and
//                            app_callbacks so it holds the App: from before run_shell to the end of the first
//                            frame that drew a row. Counters: worker_ms (App made to the frame that took the
//                            worker's answer), ui_added_ms (that frame's start to the end of the frame with the
//                            rows; target at most 250), longest_frame_ms (the longest update while the import
//                            ran; target at most 33 under software GL)
//   BM_window_scroll_1M_end  the same window, then wheel steps as SDL events over the table, one a frame, until
//                            the capture's last row shows: from the first page to that frame. Counter
//                            bytes_per_row (VmHWM growth over the scroll per packet; target at most 300)
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/kit_gui_context.hpp"
#include "app/window_launch.hpp"
#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "shell/shell.hpp"
#include "support/synthetic.hpp"
#include "support/x_session.hpp"
#include "testing/bench_smoke.hpp"
#include "testing/memory_use.hpp"
#include "testing/temp_dir.hpp"
#include "ui/workbench/packet_table.hpp"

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

// [SECTION] The window over a large capture

// The synthetic capture, written once per process.
const std::string& large_capture() {
  static tindraltest::TempDir dir;
  static const std::string path = [] {
    const std::string file = dir.file("synthetic-1m.pcap");
    pcaptest::write_synthetic_capture(file, {.packets = tindraltest::bench_smoke() ? 10'000u : 1'000'000u, .seed = 3});
    return file;
  }();
  return path;
}

double ms_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// What one frame of the window shows, for the benchmark that drives it.
struct FrameSeen {
  Clock::time_point start;  // before the frame's update
  const tindral::App& app;
  zintu::Ui& ui;
  double update_ms = 0.0;
};

// The window on `capture` through run_shell, with the application's own pieces (app_new over the real GUI
// context, app_callbacks); `after` runs after every frame's update and closes the window by returning true.
// `created` is when the creator began making App, `presented` the end of the frame that closed the window.
struct WindowRun {
  std::optional<std::string> failed;
  Clock::time_point created;
  std::optional<Clock::time_point> presented;
};
WindowRun run_window_on(const std::string& capture, const std::function<bool(const FrameSeen&)>& after) {
  WindowRun run;
  auto ran = zintu::run_shell(
      "PCAP Tindral", tindral::native_options("pcap-tindral", "PCAP Tindral"),
      [&](zintu::CreationContext& creation) -> tindral::Result<zintu::AppCallbacks> {
        run.created = Clock::now();
        auto gui = std::make_shared<tindral::KitGuiContext>(creation.kit, tindral::portal_color_scheme(creation.kit));
        auto made = tindral::app_new(gui, capture);
        if (!made) return tindral::fail(made.error());
        auto app = std::make_shared<tindral::App>(std::move(*made));
        zintu::AppCallbacks callbacks = tindral::app_callbacks(app, std::move(gui));
        callbacks.update = [inner = std::move(callbacks.update), app, &after](zintu::Ui& ui) {
          const auto start = Clock::now();
          inner(ui);
          const FrameSeen seen{start, *app, ui, ms_between(start, Clock::now())};
          if (after(seen)) zintu::send_window_command(*ui.ctx, {zintu::WindowCommandKind::Close});
        };
        callbacks.on_exit = [&run, inner = std::move(callbacks.on_exit)] {
          if (!run.presented) run.presented = Clock::now();
          if (inner) inner();
        };
        return callbacks;
      });
  if (!ran) run.failed = ran.error().text();
  return run;
}

bool drew(const zintu::Ui& ui, zintu::WidgetId id) {
  const auto& all = ui.ctx->allocations;
  return std::any_of(all.begin(), all.end(), [id](const zintu::Allocation& a) { return a.id == id; });
}

void BM_window_open_1M_first_page(benchmark::State& state) {
  if (const auto& failure = desktop_session()) return state.SkipWithError(failure->c_str());
  const std::string& capture = large_capture();
  for (auto _ : state) {
    std::optional<Clock::time_point> answered;
    double longest = 0.0;
    const auto start = Clock::now();
    const WindowRun run = run_window_on(capture, [&](const FrameSeen& f) {
      if (!answered && f.app.capture_info) answered = f.start;
      if (drew(f.ui, tindral::packet_row_id(0))) return true;
      longest = std::max(longest, f.update_ms);
      return false;
    });
    if (run.failed) return state.SkipWithError(run.failed->c_str());
    if (!run.presented || !answered) return state.SkipWithError("the window closed before a row showed");
    state.SetIterationTime(std::chrono::duration<double>(*run.presented - start).count());
    state.counters["worker_ms"] = ms_between(run.created, *answered);
    state.counters["ui_added_ms"] = ms_between(*answered, *run.presented);
    state.counters["longest_frame_ms"] = longest;
  }
}
BENCHMARK(BM_window_open_1M_first_page)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A wheel step down by `steps` notches at the window's point `at`, as SDL queues it from the desktop.
void push_wheel(zintu::Vec2 at, int steps) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = static_cast<int>(at.x);
  move.motion.y = static_cast<int>(at.y);
  SDL_PushEvent(&move);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -steps;
  wheel.wheel.preciseY = static_cast<float>(-steps);
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&wheel);
}

void BM_window_scroll_1M_end(benchmark::State& state) {
  if (const auto& failure = desktop_session()) return state.SkipWithError(failure->c_str());
  const std::string& capture = large_capture();
  for (auto _ : state) {
    std::optional<Clock::time_point> first_page;
    std::optional<Clock::time_point> last_row;
    double rss_at_first_page = 0.0;
    std::uint64_t rows = 0;
    zintu::Vec2 pointer;
    const WindowRun run = run_window_on(capture, [&](const FrameSeen& f) {
      const zintu::WidgetId first = tindral::packet_row_id(0);
      if (!first_page) {
        if (!drew(f.ui, first)) return false;
        first_page = f.start;
        const auto& all = f.ui.ctx->allocations;
        const auto row = std::find_if(all.begin(), all.end(), [first](const zintu::Allocation& a) { return a.id == first; });
        pointer = row->rect.center();
        tindraltest::reset_peak_rss();
        rss_at_first_page = tindraltest::current_rss_mib();
      }
      rows = f.app.page.total > 0 ? static_cast<std::uint64_t>(f.app.page.total) : 0;
      if (rows > 0 && drew(f.ui, tindral::packet_row_id(rows - 1))) {
        last_row = Clock::now();
        return true;
      }
      // Over the table, where its first row was drawn: the rows scroll under a viewport that stays.
      push_wheel(pointer, 400);
      return false;
    });
    if (run.failed) return state.SkipWithError(run.failed->c_str());
    if (!first_page || !last_row) return state.SkipWithError("the window closed before the last row showed");
    state.SetIterationTime(std::chrono::duration<double>(*last_row - *first_page).count());
    const double grown = std::max(tindraltest::peak_rss_mib() - rss_at_first_page, 0.0) * 1024.0 * 1024.0;
    state.counters["bytes_per_row"] = rows > 0 ? grown / static_cast<double>(rows) : 0.0;
    state.counters["rows"] = static_cast<double>(rows);
  }
}
BENCHMARK(BM_window_scroll_1M_end)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace window_start_bench
