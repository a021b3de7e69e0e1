// Builds App as the shell does, with the recording fake context, in a test's own configuration and cache
// folders: the fixture points XDG_CONFIG_HOME and XDG_CACHE_HOME into its temporary folder for the one test
// (each test runs in a process of its own) and puts them back afterwards. Also a dispatcher that logs every
// request before the real one (or a scripted answer) serves it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.hpp"
#include "app/event_pump.hpp"
#include "app/worker_client.hpp"
#include "support/fake_gui_context.hpp"
#include "support/temp_dir.hpp"

namespace tindraltest {

namespace fs = std::filesystem;

// The kind and ticket of every request the worker took, in order; thread-safe.
class RequestLog {
 public:
  struct Entry {
    std::size_t kind = 0;
    tindral::RequestTicket ticket;
    std::string path;  // OpenCapture's path
  };

  // A dispatcher that logs the request, then hands it to `inner`.
  tindral::WorkerDispatcher around(tindral::WorkerDispatcher inner = tindral::dispatch_request) {
    return [this, inner = std::move(inner)](tindral::WorkerState& state, tindral::WorkerRequest request) {
      Entry entry{request.index(), tindral::request_ticket(request), {}};
      if (auto* open = std::get_if<tindral::requests::OpenCapture>(&request)) entry.path = open->path;
      {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
      }
      return inner(state, std::move(request));
    };
  }

  std::vector<Entry> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// App's worker played by the test: a client whose channels end here instead of in a worker thread. Events the
// test sends are what the pump receives; requests App sends can be taken back out.
struct WorkerLink {
  tindral::Sender<tindral::WorkerEvent> events;
  tindral::Receiver<tindral::WorkerRequest> requests;

  void send(tindral::WorkerEvent event) { EXPECT_TRUE(events.send(std::move(event))); }
  std::vector<tindral::WorkerRequest> take_requests() {
    std::vector<tindral::WorkerRequest> taken;
    while (auto request = requests.try_recv()) taken.push_back(std::move(*request));
    return taken;
  }
  // The worker's end is gone: the next send finds it so.
  void close_requests() { requests.close(); }
};

// Replaces App's worker by a link (the old client shuts down).
inline WorkerLink attach_worker_link(tindral::App& app) {
  auto [request_tx, request_rx] = tindral::make_channel<tindral::WorkerRequest>(tindral::kWorkerChannelCapacity);
  auto [event_tx, event_rx] = tindral::make_channel<tindral::WorkerEvent>(tindral::kWorkerChannelCapacity);
  tindral::WorkerClient client;
  client.requests = std::move(request_tx);
  client.events = std::move(event_rx);
  client.replay_stop = std::make_shared<std::atomic<bool>>(false);
  client.replay_progress = std::make_shared<tindral::SharedReplayProgress>();
  client.live_data = std::make_shared<std::atomic<bool>>(false);
  *app.worker = std::move(client);
  return WorkerLink{std::move(event_tx), std::move(request_rx)};
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_env("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    set_env("XDG_CACHE_HOME", (dir_.path() / "cache").string());
  }

  // Sets a variable of this test's environment; TearDown puts back what was there.
  void set_env(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }

  // Points App at this test's settings and index folders and the fake context, and puts a link in place of
  // its worker.
  WorkerLink link_app(tindral::App& app) {
    app.paths.settings_file = settings_file();
    app.paths.index_dir = index_dir();
    app.ctx = ctx_;
    return attach_worker_link(app);
  }

  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      const auto& [name, value] = *it;
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  fs::path settings_file() const { return dir_.path() / "config/korvel-software/pcap-tindral/settings.json"; }
  fs::path index_dir() const { return dir_.path() / "cache/korvel-software/pcap-tindral/indexes"; }

  // app_new over the fake context; fails the test when it fails.
  std::optional<tindral::App> start(std::optional<std::string> capture_path = std::nullopt,
                                    tindral::WorkerDispatcher dispatch = tindral::dispatch_request) {
    auto app = tindral::app_new(ctx_, std::move(capture_path), std::move(dispatch));
    if (!app) {
      ADD_FAILURE() << "app_new failed: " << app.error().text();
      return std::nullopt;
    }
    return std::move(*app);
  }

  // Takes worker events off App's channel, unapplied, until the one that answers `ticket`; waits on the
  // worker's repaints, at most `limit` in all. Nothing when the answer did not come in time.
  std::optional<tindral::WorkerEvent> receive_answer(tindral::App& app, const tindral::RequestTicket& ticket,
                                                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const int seen = ctx_->repaints();
      while (auto event = app.worker->events.try_recv()) {
        if (tindral::event_ticket(*event) == ticket) return event;
      }
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::milliseconds(0)) return std::nullopt;
      ctx_->wait_repaints_above(seen, std::chrono::duration_cast<std::chrono::milliseconds>(left));
    }
  }

  // Applies worker events as the frame does (apply_worker_events), waiting on the worker's repaints between
  // rounds, until `done` holds; at most `limit` in all. False when it never held.
  bool pump_until(tindral::App& app, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const int seen = ctx_->repaints();
      tindral::apply_worker_events(app);
      if (done()) return true;
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::milliseconds(0)) return false;
      ctx_->wait_repaints_above(seen, std::chrono::duration_cast<std::chrono::milliseconds>(left));
    }
  }

  // Pumps until the busy operation with this ticket is answered (it is no longer the pending operation).
  bool pump_until_answered(tindral::App& app, tindral::RequestTicket ticket,
                           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    EXPECT_EQ(app.pending_operation, ticket) << "not the pending operation";
    return pump_until(app, [&] { return app.pending_operation != ticket; }, limit);
  }

  pcaptest::TempDir dir_;
  std::shared_ptr<FakeGuiContext> ctx_ = make_fake_context();
  RequestLog log_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tindraltest
