// The worker client over scripted workers: one that blocks (the queue fills up), one that has ended (the
// send restarts it), one that stops when asked (joined at shutdown) and one that hangs (let go after the
// shutdown's wait). What a dropped request leaves behind in App is checked through the status line.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/controller_requests.hpp"
#include "app/status_text.hpp"
#include "support/app_harness.hpp"
#include "support/worker_harness.hpp"

namespace worker_client_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;
using namespace std::chrono_literals;
using tindraltest::AppTest;

// Where a scripted worker waits: it reports that it entered, then waits until the test opens the gate.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  // Reports the entry without waiting.
  void arrive() {
    std::lock_guard lock(mutex_);
    entered_ = true;
    cv_.notify_all();
  }
  bool wait_entered(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool open_ = false;
};

// Blocks the worker in its first request (the start-up interface listing) until the gate opens.
WorkerDispatcher blocked_at_first(Gate& gate) {
  return [&gate, first = true](WorkerState& state, WorkerRequest request) mutable {
    if (std::exchange(first, false)) gate.pass();
    return dispatch_request(state, std::move(request));
  };
}

TEST_F(AppTest, WhileOneRequestBlocksSixteenWaitAndTheSeventeenthIsDroppedWithItsBusyText) {
  Gate gate;
  auto app = start(std::nullopt, blocked_at_first(gate));
  ASSERT_TRUE(app);
  ASSERT_TRUE(gate.wait_entered(10s));
  for (int i = 0; i < 16; ++i) send_worker_request(*app, requests::ListInterfaces{take_ticket(*app)});
  EXPECT_FALSE(app->notice.has_value());

  open_capture_path(*app, (dir_.path() / "trace.pcap").string());
  EXPECT_EQ(app->notice, StatusNotice::warning(kWorkerQueueFullTitle, kWorkerQueueFullDetail));
  EXPECT_FALSE(app->busy_text.has_value());
  EXPECT_FALSE(app->pending_operation.has_value());
  EXPECT_EQ(status_bar_text(*ctx_, *app),
            "Worker queue full — Wait a moment for the active PCAP operation to complete.");
  gate.open();
}

TEST_F(AppTest, ASendToAnEndedWorkerRestartsItOnTheSameFolderAndTheNextRequestArrives) {
  auto app = start(std::nullopt, log_.around());
  ASSERT_TRUE(app);
  ASSERT_TRUE(receive_answer(*app, RequestTicket{1, 1}).has_value());
  // The worker ends at its next send once nobody receives its events.
  const auto ended = app->worker->exit_signal;
  app->worker->events.close();
  send_worker_request(*app, requests::ListInterfaces{take_ticket(*app)});
  ASSERT_TRUE(ended->wait_ended(10s));

  app->busy_text = "Loading incident sample…";
  app->pending_operation = RequestTicket{app->next_request_id, app->generation};
  send_worker_request(*app, requests::OpenSampleIncident{take_ticket(*app), {}});
  EXPECT_EQ(app->notice, StatusNotice::error(kWorkerRestartedTitle, kWorkerRestartedDetail));
  EXPECT_FALSE(app->busy_text.has_value());
  EXPECT_NE(app->worker->exit_signal, ended);

  const RequestTicket after = take_ticket(*app);
  send_worker_request(*app, requests::OpenSampleIncident{after, {}});
  auto answer = receive_answer(*app, after);
  ASSERT_TRUE(answer.has_value());
  auto* updated = workertest::as<events::SessionUpdated>(*answer);
  ASSERT_NE(updated, nullptr);
  // The example capture is written into the index folder of the new worker, the same as before.
  EXPECT_TRUE(fs::exists(index_dir() / "checkout-incident.pcap"));
  const auto sent = log_.entries();
  ASSERT_EQ(sent.size(), 3u);  // the listing, the one that ended the worker, the one after the restart
  EXPECT_EQ(sent.back().ticket, after);
}

TEST_F(AppTest, ShutdownRaisesTheStopFlagFirstAndJoinsAWorkerThatStopsInTime) {
  Gate entered;
  auto app = start(std::nullopt, [&](WorkerState& state, WorkerRequest request) {
    if (std::holds_alternative<requests::ReplayPackets>(request)) {
      // A replay in progress: it ends only when asked to stop.
      entered.arrive();
      while (!state.replay_stop->load()) std::this_thread::sleep_for(1ms);
      return WorkerEvent(events::ReplayFinished{request_ticket(request), ReplaySummary{}});
    }
    return dispatch_request(state, std::move(request));
  });
  ASSERT_TRUE(app);
  const RequestTicket opened = take_ticket(*app);
  send_worker_request(*app, requests::OpenSampleIncident{opened, {}});
  ASSERT_TRUE(receive_answer(*app, opened).has_value());
  EXPECT_FALSE(workertest::scratch_files(index_dir()).empty());
  send_worker_request(*app, requests::ReplayPackets{take_ticket(*app), {}, {}, std::nullopt});
  ASSERT_TRUE(entered.wait_entered(10s));

  const auto ended = app->worker->exit_signal;
  const auto start_drop = std::chrono::steady_clock::now();
  app.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start_drop, 1s);
  EXPECT_TRUE(ended->wait_ended(0ms));
  EXPECT_EQ(workertest::scratch_files(index_dir()), std::vector<std::string>{});
}

TEST_F(AppTest, ShutdownLetsAHangingWorkerGoAfterItsWait) {
  Gate hang;
  auto app = start(std::nullopt, blocked_at_first(hang));
  ASSERT_TRUE(app);
  ASSERT_TRUE(hang.wait_entered(10s));
  const auto ended = app->worker->exit_signal;
  const auto start_drop = std::chrono::steady_clock::now();
  app.reset();
  const auto took = std::chrono::steady_clock::now() - start_drop;
  EXPECT_GE(took, 2900ms);
  EXPECT_LE(took, 3500ms);
  EXPECT_FALSE(ended->wait_ended(0ms));
  // The thread goes on alone and ends once its request is done.
  hang.open();
  EXPECT_TRUE(ended->wait_ended(10s));
}

}  // namespace

}  // namespace worker_client_test
