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

TEST(OpenProgress, TheShareGrowsThroughTheImportThenTheStepsNeverGoesBackAndEndsIdle) {
  auto shared = std::make_shared<SharedOpenProgress>();
  int repaints = 0;
  {
    OpenProgressReporter reporter(shared, [&] { ++repaints; });
    EXPECT_EQ(shared->copy().stage, OpenStage::Importing);
    EXPECT_EQ(open_progress_share(shared->copy()), 0.0);
    reporter.import_reached(500, 1000);
    EXPECT_DOUBLE_EQ(open_progress_share(shared->copy()), 0.5 * kOpenImportShare);
    const int after_half = repaints;
    reporter.import_reached(400, 1000);  // an earlier offset (a pcapng walk's second pass) keeps the share
    EXPECT_EQ(shared->copy().bytes_done, 500u);
    EXPECT_EQ(repaints, after_half);  // nothing moved: no repaint
    reporter.baselines_started(4);
    EXPECT_DOUBLE_EQ(open_progress_share(shared->copy()), kOpenImportShare);
    for (int i = 0; i < 6; ++i) reporter.step_done();  // more ends than steps: capped
    EXPECT_EQ(shared->copy().steps_done, 4u);
    EXPECT_DOUBLE_EQ(open_progress_share(shared->copy()), 1.0);
    EXPECT_GE(repaints, 4);
  }
  EXPECT_EQ(shared->copy(), OpenProgress{});
  EXPECT_EQ(open_progress_share(OpenProgress{.stage = OpenStage::Importing, .bytes_done = 9, .file_bytes = 0}), 0.0);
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
  EXPECT_EQ(imported.size(), 3u);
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

  const auto ended = app->worker.exit_signal;
  app->worker.shutdown_wait = 300ms;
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
  while (read_open_progress(app->worker).bytes_done == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  const OpenProgress progress = read_open_progress(app->worker);
  ASSERT_GT(progress.bytes_done, 0u);
  EXPECT_EQ(progress.file_bytes, fs::file_size(capture));
  EXPECT_FALSE(scratch_files(index_dir()).empty());

  const auto ended = app->worker.exit_signal;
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
