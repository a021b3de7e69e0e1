// The worker thread: its body (worker_main), the request dispatcher with its two result wrappers, and the
// failure barrier around every operation. One request at a time, one event per request, in request order.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/channel.hpp"
#include "backend/worker_protocol.hpp"
#include "backend/worker_state.hpp"

namespace tindral {

// The thread's name; the kernel keeps its first 15 bytes ("pcap-tindral-wo").
inline constexpr const char* kWorkerThreadName = "pcap-tindral-worker";
// The capacity of both channels.
inline constexpr std::size_t kWorkerChannelCapacity = 16;

// What the thread is started with; moved into the thread.
struct WorkerContext {
  Receiver<WorkerRequest> requests;
  Sender<WorkerEvent> events;
  std::filesystem::path index_dir;
  std::shared_ptr<std::atomic<bool>> replay_stop;           // created when absent
  std::shared_ptr<SharedReplayProgress> replay_progress;    // created when absent
  std::shared_ptr<std::atomic<bool>> stop;                  // the closing flag; created when absent
  std::shared_ptr<SharedOpenProgress> open_progress;        // created when absent
  LiveNotifier live_notifier;             // handed to the live capture writer
  std::function<void()> replay_repaint;   // handed to the replay loop
  std::function<void()> repaint;          // called after every event the loop sends
};

// WorkerDispatcher and the real dispatcher, dispatch_request, are declared with the protocol.

// A snapshot result as SessionUpdated (the snapshot on the heap), or OperationFailed with the failure title
// and the error's text.
WorkerEvent make_snapshot_event(const RequestTicket& ticket, std::string_view failure_title,
                                Result<SessionSnapshot> result);

// A text result as OperationSucceeded with the success title, or OperationFailed with the failure title.
WorkerEvent make_notice_event(const RequestTicket& ticket, std::string_view success_title,
                              std::string_view failure_title, Result<std::string> result);

// The event for an operation that ended abnormally: "Capture worker error" with the request's ticket.
WorkerEvent make_worker_error_event(const RequestTicket& ticket);

// The thread body: names the thread, builds the state (no session) and serves requests until every request
// sender is gone (after the queued requests are served) or the event receiver is gone. Everything an
// operation throws is caught and answered with "Capture worker error"; the loop goes on. Sends block while 16
// events are unread; after each sent event the repaint callback runs, then the index of the order a page was
// answered without is made (make_deferred_sort_index). On the way out the state is released:
// a running live capture is stopped and the session's scratch index files are removed. The closing flag is
// the thread's stop flag throughout: once raised, the operation in progress ends at its next batch.
void worker_main(WorkerContext context, WorkerDispatcher dispatch = dispatch_request);

// Starts worker_main on its own thread.
std::jthread start_worker_thread(WorkerContext context, WorkerDispatcher dispatch = dispatch_request);

}  // namespace tindral
