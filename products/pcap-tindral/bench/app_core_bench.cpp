// The application core's two costs on the UI thread after every snapshot of a capture.
//   BM_settings_write          write_settings with eight recent captures through the atomic writer, into a
//                              folder beside the benchmark binary (the build folder's file system, not a tmpfs);
//                              target under 10 ms
//   BM_apply_session_snapshot  one SessionUpdated of 2000 rows and the example capture's overview applied into
//                              App (the example capture, so no settings write); items = rows; target under 1 ms
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/app_state.hpp"
#include "app/event_pump.hpp"
#include "app/settings.hpp"
#include "app/worker_client.hpp"
#include "backend/session_ops.hpp"

namespace app_core_bench {

namespace {

namespace fs = std::filesystem;
using namespace tindral;

// A fresh folder beside the running binary, removed afterwards.
class BuildFolderScratch {
 public:
  explicit BuildFolderScratch(const std::string& name)
      : path_(fs::read_symlink("/proc/self/exe").parent_path() / name) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    fs::create_directories(path_);
  }
  ~BuildFolderScratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  BuildFolderScratch(const BuildFolderScratch&) = delete;
  BuildFolderScratch& operator=(const BuildFolderScratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_settings_write(benchmark::State& state) {
  const BuildFolderScratch scratch("settings-write-bench");
  const fs::path file = scratch.path() / "korvel-software" / "pcap-tindral" / "settings.json";
  AppSettings settings;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "capture-" + std::to_string(i) + ".pcapng";
    settings.recent_captures.push_back(
        {name, "/home/analyst/captures/incidents/2026/" + name, 250000u + static_cast<unsigned>(i), 1760000000u});
  }
  for (auto _ : state) {
    auto written = write_settings(file, settings);
    if (!written) {
      state.SkipWithError(settings_error_text(written.error()).c_str());
      break;
    }
  }
}
BENCHMARK(BM_settings_write)->Unit(benchmark::kMillisecond)->UseRealTime();

// The example capture's snapshot with its page grown to 2000 rows (copies of its own rows, renumbered).
SessionSnapshot example_snapshot(const fs::path& index_dir) {
  WorkerState worker = new_worker_state(index_dir);
  auto snapshot = handle_open_sample_incident(worker, AiBriefOptions{});
  if (!snapshot) return {};
  std::vector<pcap::PacketListRow>& rows = snapshot->page.rows;
  const std::size_t own = rows.size();
  for (std::size_t i = own; i < 2000 && own > 0; ++i) {
    rows.push_back(rows[i % own]);
    rows.back().packet_number = static_cast<std::int64_t>(i + 1);
  }
  snapshot->page.total = static_cast<std::int64_t>(rows.size());
  return std::move(*snapshot);
}

void BM_apply_session_snapshot(benchmark::State& state) {
  const BuildFolderScratch scratch("apply-snapshot-bench");
  const SessionSnapshot snapshot = example_snapshot(scratch.path());
  if (snapshot.page.rows.size() != 2000) {
    state.SkipWithError("the example capture did not open");
    return;
  }
  App app;
  app.paths.settings_file = scratch.path() / "settings.json";
  app.paths.index_dir = scratch.path();
  // The worker's side of the event channel is the benchmark's own; no thread serves it.
  auto [event_tx, event_rx] = make_channel<WorkerEvent>(kWorkerChannelCapacity);
  auto [request_tx, request_rx] = make_channel<WorkerRequest>(kWorkerChannelCapacity);
  app.worker->events = std::move(event_rx);
  app.worker->requests = std::move(request_tx);
  for (auto _ : state) {
    state.PauseTiming();
    event_tx.send(events::SessionUpdated{{1, 1}, std::make_unique<SessionSnapshot>(snapshot)});
    state.ResumeTiming();
    apply_worker_events(app);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2000);
  if (fs::exists(app.paths.settings_file)) state.SkipWithError("the example capture wrote the settings");
}
BENCHMARK(BM_apply_session_snapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace app_core_bench
