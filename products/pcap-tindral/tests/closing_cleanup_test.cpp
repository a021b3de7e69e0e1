// Nothing of a capture outlives the program: the closing flag ends an open at each of its stages (the import,
// the baselines, the first snapshot) and an export, leaving no scratch index behind once the state is released;
// the client's shutdown removes what a worker that missed its wait still holds, and only that; the open's
// progress as the worker publishes it; the private modes of the index folder's files.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/controller_requests.hpp"
#include "backend/export_ops.hpp"
#include "backend/open_progress.hpp"
#include "backend/scratch_files.hpp"
#include "backend/session_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/stop_scope.hpp"
#include "support/app_harness.hpp"
#include "support/synthetic.hpp"
#include "support/worker_harness.hpp"

namespace closing_cleanup_test {

namespace {

using namespace workertest;
using namespace std::chrono_literals;
using tindraltest::AppTest;

// A mixed capture of a few import batches.
std::string write_mixed_capture(const fs::path& path, std::uint64_t packets = 3 * pcap::kImportBatchRows + 10) {
  pcaptest::write_synthetic_capture(path.string(), {.packets = packets});
  return path.string();
}

unsigned mode_bits(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Every copy of the shared open progress that a repaint saw, in order; the repaint may come from the baseline
// computations' threads.
struct ProgressLog {
  std::mutex mutex;
  std::vector<OpenProgress> seen;
  std::function<void(const OpenProgress&)> on_change;

  std::function<void()> repaint(const WorkerState& state) {
    return [this, shared = state.open_progress] {
      std::lock_guard lock(mutex);
      seen.push_back(shared->copy());
      if (on_change) on_change(seen.back());
    };
  }
};

TEST(OpenProgress, TheReportsSetTheShareWhichNeverGoesBackAndEndsIdle) {
  auto shared = std::make_shared<SharedOpenProgress>();
  int repaints = 0;
  auto now = std::chrono::steady_clock::time_point{};
  {
    OpenProgressReporter reporter(shared, [&] { ++repaints; }, 0ms, [&] { return now; });
    EXPECT_EQ(shared->copy().stage, OpenStage::Importing);
    EXPECT_EQ(open_progress_share(shared->copy()), 0.0);
    now += 1s;
    reporter.import_reached(500, 1000);
    EXPECT_DOUBLE_EQ(open_progress_share(shared->copy()), 0.5 * kOpenWalkShare);
    const int after_half = repaints;
    reporter.import_reached(400, 1000);  // an earlier offset (a pcapng walk's second pass) keeps the share
    EXPECT_EQ(shared->copy().bytes_done, 500u);
    EXPECT_EQ(repaints, after_half);  // nothing moved: no repaint
    reporter.baselines_started(4);
    EXPECT_DOUBLE_EQ(open_progress_share(shared->copy()), kOpenImportShare);
    for (int i = 0; i < 3; ++i) reporter.step_done();
    EXPECT_DOUBLE_EQ(open_progress_share(shared->copy()), kOpenResultsShare);
    for (int i = 0; i < 3; ++i) reporter.step_done();  // more ends than steps: capped
    EXPECT_EQ(shared->copy().steps_done, 4u);
    EXPECT_DOUBLE_EQ(open_progress_share(shared->copy()), 1.0);
    EXPECT_GE(repaints, 4);
  }
  EXPECT_EQ(shared->copy(), OpenProgress{});
  EXPECT_EQ(open_progress_share(OpenProgress{.stage = OpenStage::Importing, .share = 0.4}), 0.4);
  EXPECT_EQ(open_progress_share(OpenProgress{.share = 0.4}), 0.0);
}

// Opens played on the reporter's own clock: a walk that reports its bytes every 10 ms, then the import's end,
// six results and the first snapshot, with a tick every 50 ms, each phase lasting as long as the case says.
// The bar moves in every phase and no move is larger than the share of the phase it ends; in a typical open
// no move is larger than half its phase's share, and the shown percent never stands still for more than a
// tenth of the open.
TEST(OpenProgress, TheBarMovesThroughEveryPhaseAndNoMoveJumpsMoreThanItsPhasesShare) {
  struct Case {
    const char* what;
    double walk, rest_of_import, results, snapshot;  // seconds
    // A typical open: the measured means and the shortest walk measured. The longest walk measured (one run under a
    // heavier load) and the made-up opens keep only the rules every open keeps.
    bool typical;
  };
  const Case cases[] = {
      {"100,000 packets as measured", 0.50, 0.69, 0.40, 0.015, true},
      {"1,000,000 packets as measured", 5.1, 9.3, 5.2, 0.02, true},
      {"100,000 packets with the longest walk measured", 1.02, 0.83, 0.61, 0.02, false},
      {"1,000,000 packets with the shortest walk measured", 3.9, 8.0, 4.0, 0.015, true},
      {"the shares' own proportions", 2.8, 4.6, 2.5, 0.1, true},
      {"an import's end twice as long", 2.8, 9.2, 2.5, 0.1, false},
      {"results that come at once", 2.8, 4.6, 0.0, 0.1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shared = std::make_shared<SharedOpenProgress>();
    auto now = std::chrono::steady_clock::time_point{};
    std::vector<std::pair<double, double>> seen;  // (seconds, share) after every report and tick
    const auto at = [&] { return std::chrono::duration<double>(now.time_since_epoch()).count(); };
    std::vector<double> phase_end_share;
    {
      OpenProgressReporter reporter(shared, {}, 0ms, [&] { return now; });
      const auto record = [&] { seen.emplace_back(at(), open_progress_share(shared->copy())); };
      // Runs the phase for `seconds`: `report` every 10 ms, a tick every 50 ms.
      const auto run = [&](double seconds, const std::function<void(double)>& report) {
        const double begin = at();
        for (int step = 1; at() - begin < seconds - 1e-9; ++step) {
          now += 10ms;
          if (report) report(std::min(1.0, (at() - begin) / seconds));
          if (step % 5 == 0) reporter.tick();
          record();
        }
      };
      run(c.walk, [&](double walked) { reporter.import_reached(static_cast<std::uint64_t>(walked * 1e6), 1000000); });
      phase_end_share.push_back(seen.back().second);
      run(c.rest_of_import, nullptr);
      phase_end_share.push_back(seen.back().second);
      reporter.baselines_started(7);
      record();
      run(c.results, nullptr);
      for (int i = 0; i < 6; ++i) reporter.step_done();
      record();
      phase_end_share.push_back(seen.back().second);
      run(c.snapshot, nullptr);
      reporter.step_done();
      record();
    }
    EXPECT_DOUBLE_EQ(seen.back().second, 1.0);
    EXPECT_EQ(shared->copy(), OpenProgress{});

    const double phase_share[] = {kOpenWalkShare, kOpenImportShare - kOpenWalkShare,
                                  kOpenResultsShare - kOpenImportShare, 1.0 - kOpenResultsShare};
    const double total = seen.back().first;
    double longest_still = 0, still_since = 0;
    int percent = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
      EXPECT_GE(seen[i].second, seen[i - 1].second) << "at " << seen[i].first << " s";
      const double jump = seen[i].second - seen[i - 1].second;
      // A move lands in the phase whose end share it reaches first.
      std::size_t phase = 0;
      double end = phase_share[0];
      while (phase < 3 && seen[i].second > end + 1e-9) end += phase_share[++phase];
      EXPECT_LE(jump, phase_share[phase] + 1e-9) << "at " << seen[i].first << " s";
      // In a typical open the time alone has shown at least half of every phase but the snapshot's
      // single percent.
      if (c.typical && phase < 3) {
        EXPECT_LE(jump, phase_share[phase] / 2) << "at " << seen[i].first << " s";
      }
      const int shown = static_cast<int>(seen[i].second * 100.0);
      if (shown != percent) {
        longest_still = std::max(longest_still, seen[i].first - still_since);
        still_since = seen[i].first;
        percent = shown;
      }
    }
    // Every phase that lasts moves the bar before it ends.
    EXPECT_GT(phase_end_share[0], 0.0);
    EXPECT_GT(phase_end_share[1], phase_end_share[0]);
    if (c.results > 0) {
      EXPECT_GT(phase_end_share[2], phase_end_share[1]);
    }
    if (c.typical) {
      EXPECT_LE(longest_still / total, 0.10) << "the longest stand-still of " << longest_still << " s";
    }
  }
}

TEST(OpenProgress, AnOpenPublishesTheBytesImportedOfTheFileThenEveryBaselineStepThenIdle) {
  pcaptest::TempDir dir;
  const std::string capture = write_mixed_capture(dir.path() / "mixed.pcap");
  const auto size = fs::file_size(capture);
  WorkerState state = new_worker_state(dir.path() / "indexes");
  ProgressLog log;
  state.repaint = log.repaint(state);
  ASSERT_TRUE(open_capture_session(state, capture, "mixed.pcap", false, {}).has_value());

  std::lock_guard lock(log.mutex);
  ASSERT_FALSE(log.seen.empty());
  EXPECT_EQ(log.seen.back(), OpenProgress{});
  std::vector<std::uint64_t> imported;
  std::uint32_t steps = 0;
  double share = 0;
  for (std::size_t i = 0; i + 1 < log.seen.size(); ++i) {
    const OpenProgress& p = log.seen[i];
    EXPECT_GE(open_progress_share(p), share) << i;
    share = open_progress_share(p);
    if (p.stage == OpenStage::Importing && p.bytes_done > 0) {
      EXPECT_EQ(p.file_bytes, size);
      imported.push_back(p.bytes_done);
    }
    if (p.stage == OpenStage::Baselines) {
      EXPECT_EQ(p.steps_total, wanted_result_count(every_result({})) + 1);
      steps = std::max(steps, p.steps_done);
    }
  }
  EXPECT_FALSE(imported.empty());
  EXPECT_TRUE(std::is_sorted(imported.begin(), imported.end()));
  EXPECT_EQ(steps, wanted_result_count(every_result({})) + 1);
}

// The stage at which the closing flag goes up during the second open, with a capture that is whole or cut in
// the middle of its last record.
struct StopCase {
  const char* name;
  bool cut_mid_record;
  std::function<bool(const OpenProgress&)> when;
  bool previous_session_stays;
};

TEST(ClosingFlag, EndsAnOpenAtEachStageAndTheReleasedStateLeavesNoScratchFile) {
  const std::vector<StopCase> cases = {
      {"during the import", false, [](const OpenProgress& p) { return p.bytes_done > 0; }, true},
      {"during the import of a capture cut mid-record", true, [](const OpenProgress& p) { return p.bytes_done > 0; },
       true},
      {"as the baselines start", false,
       [](const OpenProgress& p) { return p.stage == OpenStage::Baselines && p.steps_done == 0; }, true},
      {"during the first snapshot", false,
       [](const OpenProgress& p) { return p.stage == OpenStage::Baselines && p.steps_done + 1 == p.steps_total; },
       false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    pcaptest::TempDir dir;
    fs::path capture = write_mixed_capture(dir.path() / "mixed.pcap");
    if (c.cut_mid_record) fs::resize_file(capture, fs::file_size(capture) - 7);
    WorkerState state = new_worker_state(dir.path() / "indexes");
    const pcap::StopScope scope(state.stop.get());
    ProgressLog log;
    state.repaint = log.repaint(state);
    ASSERT_TRUE(handle_open_sample_incident(state, {}).has_value());
    const std::vector<std::string> sample_files = scratch_files(state.index_dir);
    ASSERT_FALSE(sample_files.empty());

    log.on_change = [&](const OpenProgress& p) {
      if (c.when(p)) state.stop->store(true);
    };
    auto opened = open_capture_session(state, capture, "mixed.pcap", false, {});
    EXPECT_TRUE(state.stop->load());
    if (c.previous_session_stays) {
      ASSERT_FALSE(opened);
      EXPECT_EQ(state.session_name, "checkout-incident.pcap");
      EXPECT_EQ(scratch_files(state.index_dir), sample_files);
    }
    release_worker_state(state);
    EXPECT_EQ(scratch_files(state.index_dir), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(state.index_dir / kSampleCaptureName));
  }
}

TEST(ClosingFlag, EndsAnExportWithoutAnOutputOrATrialLeftBehind) {
  pcaptest::TempDir dir;
  const std::string capture = write_mixed_capture(dir.path() / "mixed.pcap");
  WorkerState state = new_worker_state(dir.path() / "indexes");
  const pcap::StopScope scope(state.stop.get());
  ASSERT_TRUE(handle_open_capture(state, capture, {}).has_value());
  const std::vector<std::string> session_files = scratch_files(state.index_dir);
  state.stop->store(true);
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  auto exported = handle_export_capture(state, (out / "export.pcap").string(), false, {}, true, true);
  EXPECT_FALSE(exported);
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(scratch_files(state.index_dir), session_files);
  release_worker_state(state);
  EXPECT_EQ(scratch_files(state.index_dir), std::vector<std::string>{});
}

TEST(ScratchCleanup, RemovesThisProcessesClaimsOnlyNeverAnotherInstancesOrALiveCapture) {
  pcaptest::TempDir dir;
  const fs::path folder = dir.path() / "indexes";
  ASSERT_TRUE(create_index_folder(folder).has_value());
  auto touch = [](const fs::path& path) { std::ofstream(path) << "x"; };
  auto index = ScratchClaim::create(folder, ScratchKind::Index);
  auto trial = ScratchClaim::create(folder, ScratchKind::TrialExport);
  ASSERT_TRUE(index && trial);
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) touch(index->path().string() + suffix);
  touch(trial->path());
  // Another instance's index: its lock held by someone else than this process's claims.
  auto other_lock = FileLock::create(scratch_lock_path(folder, ScratchKind::Index, "0ther").string());
  ASSERT_TRUE(other_lock);
  const fs::path other = scratch_data_path(folder, ScratchKind::Index, "0ther");
  touch(other);
  touch(other.string() + "-journal");
  touch(folder / "live-20261217-141500.pcap");
  touch(folder / kSampleCaptureName);
  // A claim in another folder is not this folder's.
  pcaptest::TempDir elsewhere;
  auto foreign = ScratchClaim::create(elsewhere.path(), ScratchKind::Index);
  ASSERT_TRUE(foreign);
  touch(foreign->path());

  remove_claimed_scratch_files(folder);
  EXPECT_EQ(scratch_files(folder),
            (std::vector<std::string>{"idx-0ther.lock", "idx-0ther.sqlite", "idx-0ther.sqlite-journal"}));
  EXPECT_TRUE(fs::exists(folder / "live-20261217-141500.pcap"));
  EXPECT_TRUE(fs::exists(folder / kSampleCaptureName));
  EXPECT_TRUE(fs::exists(foreign->path()));
  EXPECT_TRUE(index->held());
  // The owner's own release later finds nothing left and fails at nothing.
  index->release();
  trial->release();
  EXPECT_EQ(scratch_files(folder).size(), 3u);
}

TEST_F(AppTest, ShutdownRemovesWhatAWorkerThatMissedItsWaitStillHoldsAndNothingElse) {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool go_on = false;
  auto app = start(std::nullopt, [&](WorkerState& state, WorkerRequest request) {
    if (!std::holds_alternative<requests::OpenSampleIncident>(request)) {
      return dispatch_request(state, std::move(request));
    }
    // An operation that never looks at the closing flag, with a scratch index of its own.
    EXPECT_TRUE(create_index_folder(state.index_dir).has_value());
    auto claim = ScratchClaim::create(state.index_dir, ScratchKind::Index);
    EXPECT_TRUE(claim.has_value());
    if (claim) {
      std::ofstream(claim->path()) << "rows";
      std::ofstream(claim->path().string() + "-journal") << "journal";
    }
    std::unique_lock lock(mutex);
    holding = true;
    changed.notify_all();
    changed.wait(lock, [&] { return go_on; });
    return WorkerEvent(events::OperationFailed{request_ticket(request), "stopped", "stopped"});
  });
  ASSERT_TRUE(app);
  // A second instance's index, its lock held.
  ASSERT_TRUE(create_index_folder(index_dir()).has_value());
  auto other_lock = FileLock::create(scratch_lock_path(index_dir(), ScratchKind::Index, "0ther").string());
  ASSERT_TRUE(other_lock);
  std::ofstream(scratch_data_path(index_dir(), ScratchKind::Index, "0ther")) << "rows";
  send_worker_request(*app, requests::OpenSampleIncident{take_ticket(*app), {}});
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return holding; }));
  }
  EXPECT_EQ(scratch_files(index_dir()).size(), 5u);

  const auto ended = app->worker->exit_signal;
  app->worker->shutdown_wait = 300ms;
  app.reset();
  const std::vector<std::string> others = {"idx-0ther.lock", "idx-0ther.sqlite"};
  EXPECT_EQ(scratch_files(index_dir()), others);
  EXPECT_FALSE(ended->wait_ended(0ms));
  {
    std::lock_guard lock(mutex);
    go_on = true;
    changed.notify_all();
  }
  EXPECT_TRUE(ended->wait_ended(10s));
  EXPECT_EQ(scratch_files(index_dir()), others);
}

TEST_F(AppTest, ClosingDuringAnOpenEndsTheWorkerWithinTheWaitAndLeavesNoIndex) {
  const std::string capture = write_mixed_capture(dir_.path() / "big.pcap", 25 * pcap::kImportBatchRows);
  auto app = start();
  ASSERT_TRUE(app);
  send_worker_request(*app, requests::OpenCapture{take_ticket(*app), capture, {}});
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (read_open_progress(*app->worker).bytes_done == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  const OpenProgress progress = read_open_progress(*app->worker);
  ASSERT_GT(progress.bytes_done, 0u);
  EXPECT_EQ(progress.file_bytes, fs::file_size(capture));
  EXPECT_FALSE(scratch_files(index_dir()).empty());

  const auto ended = app->worker->exit_signal;
  const auto start_drop = std::chrono::steady_clock::now();
  app.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start_drop, kWorkerShutdownWait);
  EXPECT_TRUE(ended->wait_ended(0ms));
  EXPECT_EQ(scratch_files(index_dir()), std::vector<std::string>{});
}

TEST(ScratchModes, TheExampleCaptureTheIndexAndItsLockArePrivateUnderAnOpenUmask) {
  pcaptest::TempDir dir;
  WorkerState state = new_worker_state(dir.path() / "indexes");
  const mode_t old_mask = ::umask(0);
  auto opened = handle_open_sample_incident(state, {});
  ::umask(old_mask);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(mode_bits(state.index_dir), 0700u);
  for (const auto& entry : fs::directory_iterator(state.index_dir)) {
    EXPECT_EQ(mode_bits(entry.path()), 0600u) << entry.path().filename();
  }
  EXPECT_EQ(scratch_files(state.index_dir).size(), 2u);  // the index and its lock
}

}  // namespace

}  // namespace closing_cleanup_test
