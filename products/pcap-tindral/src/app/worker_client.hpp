// The interface's only handle on the background worker: it starts the worker thread with its two bounded
// channels and the state both sides share, sends requests without ever blocking the UI thread, replaces a
// worker that has gone away, copies the shared replay progress for display and ends the worker when dropped.
// Used on the UI thread only.
//
// Sections: client · spawning · sending · replay progress.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/gui_context.hpp"
#include "backend/worker.hpp"
#include "base/result.hpp"

namespace tindral {

struct App;

// [SECTION] Client

// What the worker thread signals as the very last thing it does, so that shutdown can wait for it with a
// deadline.
struct WorkerExitSignal {
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;
  void notify_ended();
  // True once ended, waiting at most `limit`.
  bool wait_ended(std::chrono::milliseconds limit);
};

// How long dropping a client waits for its worker thread to end before it lets the thread go on alone.
inline constexpr std::chrono::milliseconds kWorkerShutdownWait{3000};

// A client owns its end of both channels and the worker thread. Dropping it shuts the worker down: the closing
// flag and the replay stop flag are raised (the operation in progress ends at its next batch and rolls back),
// the request sender dropped (the worker's loop then ends, stopping a live capture and removing the session's
// index files) and the event receiver released; then it waits up to shutdown_wait for the thread to end and
// joins it, or detaches it when it is still running. After a wait (shutdown_wait above 0) whatever scratch
// files of this process the worker had no time to remove are removed here (remove_claimed_scratch_files), so
// that nothing of a capture outlives the program. Move-only; a moved-from or default client has no channel and
// no thread.
class WorkerClient {
 public:
  WorkerClient() = default;
  WorkerClient(WorkerClient&&) noexcept = default;
  WorkerClient& operator=(WorkerClient&& other) noexcept;
  ~WorkerClient();

  Receiver<WorkerEvent> events;                                 // drained by the event pump
  std::optional<Sender<WorkerRequest>> requests;                // absent once shut down
  std::shared_ptr<std::atomic<bool>> live_data;                 // new live packets were written
  std::shared_ptr<std::atomic<bool>> replay_stop;               // asks a running replay to stop
  std::shared_ptr<SharedReplayProgress> replay_progress;        // written by the replay loop
  std::shared_ptr<std::atomic<bool>> stop;                      // raised when the client shuts down
  std::shared_ptr<SharedOpenProgress> open_progress;            // written while a capture opens
  std::filesystem::path index_dir;                              // the worker's folder
  std::jthread thread;                                          // not joinable when there is none
  std::shared_ptr<WorkerExitSignal> exit_signal;
  std::chrono::milliseconds shutdown_wait = kWorkerShutdownWait;  // 0: never wait (a restart)
  WorkerDispatcher dispatch;  // what the worker serves requests with; a restart starts the same

  // The one QueryPackets or SearchPackets that has not been answered yet, and the newest one that waits for
  // its answer instead of queueing behind it.
  std::optional<RequestTicket> unanswered_query;
  std::optional<WorkerRequest> held_query;

  // The shutdown above; afterwards the client has no channel and no thread. Safe to call more than once.
  void shutdown() noexcept;
};

// [SECTION] Spawning

// Starts a worker thread ("pcap-tindral-worker") that serves requests with `dispatch` on a state over the
// index folder: both channels of capacity kWorkerChannelCapacity, a lowered replay stop flag, an empty
// replay progress and a lowered live-data flag. The worker's repaint and the replay loop's repaint are one
// repaint_callback over ctx; the live writer's notifier raises live_data and asks for a repaint only when it
// raised it. Fails with the system's text when the thread cannot be created; nothing is left running then.
Result<WorkerClient> spawn_worker(std::filesystem::path index_dir, GuiContextHandle ctx,
                                  WorkerDispatcher dispatch = dispatch_request);

// [SECTION] Sending

// Hands one request to the worker without blocking. A QueryPackets or SearchPackets while another one is
// unanswered is held instead (replacing a held one) and goes out when that answer arrives. A request that
// cannot be sent is dropped, and what its caller set for it is cleared: the pending operation and busy text
// when they carry its ticket, loading_more for LoadMorePackets, replay_running and the progress copy's running
// flag for ReplayPackets. A full queue then shows the warning "Worker queue full" / "Wait a moment for the
// active PCAP operation to complete."; a worker that is gone is restarted and the error notice "Background
// worker restarted" / "The capture worker stopped unexpectedly and has been restarted." shows.
// With SendFailureNotice::Quiet a request that cannot go out shows neither notice (the worker is still restarted
// when it is gone): for a request its caller sends again by itself, such as the live refresh. Returns what
// became of the request (a held query counts as sent).
enum class SendFailureNotice : std::uint8_t { Shown, Quiet };
SendStatus send_worker_request(App& app, WorkerRequest request,
                               SendFailureNotice notice = SendFailureNotice::Shown);

// Replaces the worker with a new one over the same index folder and with the same dispatcher (the new worker
// has no open capture) and forgets the held and the unanswered query; the old client shuts down without
// waiting. When no thread can be started the old client stays and nothing is reported (the next send tries
// again). Sets no notice.
void restart_worker(App& app);

// Called by the event pump for every event before anything else: true when the event answers the unanswered
// query while a newer one is held, which then goes out (through send_worker_request) and the event is to be
// dropped unseen. Otherwise clears the unanswered query when the event answers it, and gives false.
bool take_superseded_answer(App& app, const RequestTicket& ticket);

// [SECTION] Replay progress

// A copy of the shared replay progress, every field with its lists included; the empty record for a client
// without one.
ReplayProgress read_replay_progress(const WorkerClient& client);

// A copy of the shared open progress; the idle record for a client without one.
OpenProgress read_open_progress(const WorkerClient& client);

inline constexpr const char* kWorkerQueueFullTitle = "Worker queue full";
inline constexpr const char* kWorkerQueueFullDetail = "Wait a moment for the active PCAP operation to complete.";
inline constexpr const char* kWorkerRestartedTitle = "Background worker restarted";
inline constexpr const char* kWorkerRestartedDetail = "The capture worker stopped unexpectedly and has been restarted.";

}  // namespace tindral
