// The worker client: spawning, shutdown, the non-blocking send with its dropped-request rules and the held
// view query, the restart and the replay progress copy.
//
// Sections: client · spawning · sending · replay progress.
#include "app/worker_client.hpp"

#include <exception>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/app_state.hpp"
#include "backend/scratch_files.hpp"
#include "base/temp_file.hpp"

namespace tindral {

// [SECTION] Client

void WorkerExitSignal::notify_ended() {
  {
    std::lock_guard lock(mutex);
    ended = true;
  }
  ended_cv.notify_all();
}

bool WorkerExitSignal::wait_ended(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex);
  return ended_cv.wait_for(lock, limit, [&] { return ended; });
}

WorkerClient& WorkerClient::operator=(WorkerClient&& other) noexcept {
  if (this == &other) return *this;
  shutdown();
  events = std::move(other.events);
  requests = std::move(other.requests);
  other.requests.reset();
  live_data = std::move(other.live_data);
  replay_stop = std::move(other.replay_stop);
  replay_progress = std::move(other.replay_progress);
  stop = std::move(other.stop);
  open_progress = std::move(other.open_progress);
  index_dir = std::move(other.index_dir);
  thread = std::move(other.thread);
  exit_signal = std::move(other.exit_signal);
  shutdown_wait = other.shutdown_wait;
  dispatch = std::move(other.dispatch);
  unanswered_query = std::exchange(other.unanswered_query, std::nullopt);
  held_query = std::move(other.held_query);
  other.held_query.reset();
  return *this;
}

WorkerClient::~WorkerClient() { shutdown(); }

void WorkerClient::shutdown() noexcept {
  // First the stop flag, so that a replay in progress ends, then both channel ends: the worker's loop ends at
  // its next receive or send (a request still queued is served at most once more, its answer unread), and a
  // worker blocked on a full event queue ends at once.
  if (stop) stop->store(true);
  if (replay_stop) replay_stop->store(true);
  requests.reset();
  held_query.reset();
  unanswered_query.reset();
  events.close();
  if (thread.joinable()) {
    if (exit_signal && exit_signal->wait_ended(shutdown_wait)) {
      thread.join();
    } else {
      // It finishes its clean-up on its own; everything it uses it holds shared.
      thread.detach();
    }
    if (shutdown_wait.count() > 0) remove_claimed_scratch_files(index_dir);
  }
  exit_signal.reset();
  live_data.reset();
  replay_stop.reset();
  replay_progress.reset();
  stop.reset();
  open_progress.reset();
}

// [SECTION] Spawning

Result<WorkerClient> spawn_worker(std::filesystem::path index_dir, GuiContextHandle ctx, WorkerDispatcher dispatch) {
  auto [request_tx, request_rx] = make_channel<WorkerRequest>(kWorkerChannelCapacity);
  auto [event_tx, event_rx] = make_channel<WorkerEvent>(kWorkerChannelCapacity);

  WorkerClient client;
  client.live_data = std::make_shared<std::atomic<bool>>(false);
  client.replay_stop = std::make_shared<std::atomic<bool>>(false);
  client.replay_progress = std::make_shared<SharedReplayProgress>();
  client.exit_signal = std::make_shared<WorkerExitSignal>();
  client.stop = std::make_shared<std::atomic<bool>>(false);
  client.open_progress = std::make_shared<SharedOpenProgress>();
  client.index_dir = index_dir;
  client.dispatch = dispatch;

  const std::function<void()> repaint = repaint_callback(std::move(ctx));
  WorkerContext context;
  context.requests = std::move(request_rx);
  context.events = std::move(event_tx);
  context.index_dir = std::move(index_dir);
  context.replay_stop = client.replay_stop;
  context.replay_progress = client.replay_progress;
  context.stop = client.stop;
  context.open_progress = client.open_progress;
  context.live_notifier = [live_data = client.live_data, repaint] {
    if (!live_data->exchange(true)) repaint();
  };
  context.replay_repaint = repaint;
  context.repaint = repaint;

  try {
    // worker_main as start_worker_thread runs it, followed by the end signal that shutdown waits for.
    client.thread = std::jthread([context = std::move(context), dispatch = std::move(dispatch),
                                  exit_signal = client.exit_signal]() mutable {
      worker_main(std::move(context), std::move(dispatch));
      exit_signal->notify_ended();
    });
  } catch (const std::system_error& e) {
    return fail(os_error_message(e.code().value()), ErrorKind::Io);
  }
  client.requests = std::move(request_tx);
  client.events = std::move(event_rx);
  return client;
}

// [SECTION] Sending

namespace {

bool is_view_query(const WorkerRequest& request) {
  return std::holds_alternative<requests::QueryPackets>(request) ||
         std::holds_alternative<requests::SearchPackets>(request);
}

// Undoes what the caller set for a request that never reached the worker, so that the notice shows instead
// of a busy text that no answer will ever clear.
void clear_dropped_request(App& app, const WorkerRequest& request) {
  const RequestTicket ticket = request_ticket(request);
  if (app.pending_operation == ticket) {
    app.pending_operation.reset();
    app.busy_text.reset();
  }
  if (std::holds_alternative<requests::LoadMorePackets>(request)) app.loading_more = false;
  if (std::holds_alternative<requests::ReplayPackets>(request)) {
    app.replay_running = false;
    app.replay_progress.running = false;
  }
}

}  // namespace

SendStatus send_worker_request(App& app, WorkerRequest request, SendFailureNotice notice) {
  WorkerClient& client = *app.worker;
  const bool query = is_view_query(request);
  if (query && client.requests && client.unanswered_query) {
    client.held_query = std::move(request);
    return SendStatus::Sent;
  }
  SendStatus status = SendStatus::Disconnected;
  if (client.requests) status = client.requests->try_send(request);
  switch (status) {
    case SendStatus::Sent:
      if (query) client.unanswered_query = request_ticket(request);
      break;
    case SendStatus::Full:
      clear_dropped_request(app, request);
      if (notice == SendFailureNotice::Shown) {
        app.notice = StatusNotice::warning(kWorkerQueueFullTitle, kWorkerQueueFullDetail);
      }
      break;
    case SendStatus::Disconnected:
      clear_dropped_request(app, request);
      restart_worker(app);
      if (notice == SendFailureNotice::Shown) {
        app.notice = StatusNotice::error(kWorkerRestartedTitle, kWorkerRestartedDetail);
      }
      break;
  }
  return status;
}

void restart_worker(App& app) {
  WorkerDispatcher dispatch = app.worker->dispatch;
  if (!dispatch) dispatch = dispatch_request;
  Result<WorkerClient> fresh = spawn_worker(app.paths.index_dir, app.ctx, std::move(dispatch));
  // The old worker answers nothing more, also when no new one could start: no query waits for it.
  app.worker->held_query.reset();
  app.worker->unanswered_query.reset();
  if (!fresh) return;
  app.worker->shutdown_wait = std::chrono::milliseconds(0);
  *app.worker = std::move(*fresh);
}

bool take_superseded_answer(App& app, const RequestTicket& ticket) {
  WorkerClient& client = *app.worker;
  if (!client.unanswered_query || *client.unanswered_query != ticket) return false;
  client.unanswered_query.reset();
  if (!client.held_query) return false;
  WorkerRequest next = std::move(*client.held_query);
  client.held_query.reset();
  send_worker_request(app, std::move(next));
  return true;
}

// [SECTION] Replay progress

ReplayProgress read_replay_progress(const WorkerClient& client) {
  if (!client.replay_progress) return ReplayProgress{};
  return client.replay_progress->copy();
}

OpenProgress read_open_progress(const WorkerClient& client) {
  if (!client.open_progress) return OpenProgress{};
  return client.open_progress->copy();
}

}  // namespace tindral
