// Drives the worker as the UI does: worker_main on its own thread, requests in through one channel, events out
// through the other. Shared by the worker's tests.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "backend/worker.hpp"
#include "pcap/capture/sample_capture.hpp"
#include "support/temp_dir.hpp"

namespace workertest {

namespace fs = std::filesystem;
using namespace tindral;

class WorkerHarness {
 public:
  explicit WorkerHarness(fs::path index_dir, WorkerDispatcher dispatch = dispatch_request)
      : index_dir_(std::move(index_dir)) {
    auto [request_tx, request_rx] = make_channel<WorkerRequest>(kWorkerChannelCapacity);
    auto [event_tx, event_rx] = make_channel<WorkerEvent>(kWorkerChannelCapacity);
    requests_ = std::move(request_tx);
    events_ = std::move(event_rx);
    WorkerContext context;
    context.requests = std::move(request_rx);
    context.events = std::move(event_tx);
    context.index_dir = index_dir_;
    context.repaint = [this] { repaints_.fetch_add(1); };
    thread_ = start_worker_thread(std::move(context), std::move(dispatch));
  }

  ~WorkerHarness() { finish(); }

  // Sends one request with the next ticket (request id counts from 1, generation 7) and returns the ticket.
  template <class Request>
  RequestTicket send(Request request) {
    const RequestTicket ticket{++next_id_, 7};
    WorkerRequest wrapped(std::move(request));
    set_request_ticket(wrapped, ticket);
    EXPECT_TRUE(requests_.send(std::move(wrapped)));
    return ticket;
  }

  // The next event, blocking.
  WorkerEvent receive() {
    std::optional<WorkerEvent> event = events_.recv();
    if (!event) {
      ADD_FAILURE() << "the worker ended without answering";
      return events::OperationFailed{};
    }
    return std::move(*event);
  }

  // Sends and returns the answer.
  template <class Request>
  WorkerEvent ask(Request request) {
    const RequestTicket ticket = send(std::move(request));
    WorkerEvent event = receive();
    EXPECT_EQ(event_ticket(event), ticket);
    return event;
  }

  // Drops the request sender, drains what is left and joins the thread.
  void finish() {
    requests_.close();
    while (events_.recv()) {
    }
    if (thread_.joinable()) thread_.join();
  }

  Sender<WorkerRequest>& requests() { return requests_; }
  Receiver<WorkerEvent>& events() { return events_; }
  std::jthread& thread() { return thread_; }
  int repaints() const { return repaints_.load(); }
  const fs::path& index_dir() const { return index_dir_; }

 private:
  fs::path index_dir_;
  Sender<WorkerRequest> requests_;
  Receiver<WorkerEvent> events_;
  std::jthread thread_;
  std::atomic<int> repaints_{0};
  std::uint64_t next_id_ = 0;
};

// The event's alternative, failing the test when it is another one.
template <class Event>
Event* as(WorkerEvent& event) {
  Event* e = std::get_if<Event>(&event);
  if (!e) {
    if (auto* failed = std::get_if<events::OperationFailed>(&event)) {
      ADD_FAILURE() << "expected event kind " << event_kind_v<Event> << ", got OperationFailed: " << failed->title
                    << " / " << failed->detail;
    } else {
      ADD_FAILURE() << "expected event kind " << event_kind_v<Event> << ", got " << event.index();
    }
  }
  return e;
}

// The scratch files in the index folder ("idx-" and "verify-" names), sorted.
inline std::vector<std::string> scratch_files(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("idx-") || name.starts_with("verify-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes the example capture to path and returns it.
inline std::string write_example_capture(const std::string& path) {
  EXPECT_TRUE(pcap::write_sample_capture(path).has_value());
  return path;
}

// A file's size, inode and modification time: equal before and after means nothing wrote to or replaced it.
struct FileIdentity {
  std::uintmax_t size = 0;
  ::ino_t inode = 0;
  ::timespec mtime{};
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.size == b.size && a.inode == b.inode && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec;
  }
};

inline FileIdentity identity(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return FileIdentity{static_cast<std::uintmax_t>(st.st_size), st.st_ino, st.st_mtim};
}

}  // namespace workertest
