// What the worker thread owns, and the names and modes of the scratch files. The view that requests carry and
// the records the operations answer with are the protocol's (backend/worker_protocol.hpp).
//
// Sections: State · Scratch names.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/live_capture.hpp"
#include "backend/open_progress.hpp"
#include "backend/replay.hpp"
#include "backend/worker_protocol.hpp"
#include "backend/worker_session.hpp"
#include "base/result.hpp"
#include "deliverables/ai_brief.hpp"
#include "pcap/editing/export.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/search.hpp"
#include "pcap/index/store/summary.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/privacy/inventory/builder.hpp"
#include "pcap/privacy/inventory/secrets.hpp"

namespace tindral {

using MonotonicTime = std::chrono::steady_clock::time_point;

// [SECTION] State

// What the worker thread owns. Only replay_stop, replay_progress and the callbacks are shared with other
// threads. The open capture and everything derived from it is the session; dropping it removes its scratch
// index files. Dropping a state ends a running live capture in the background (release_worker_state stops it
// and waits); its moves are the members' own.
struct WorkerState {
  std::filesystem::path index_dir;  // scratch indexes, the sample capture and live capture files
  // The display name of the open capture; also that of a live capture before its first refresh opens a
  // session, and kept when such a start fails. Empty at start.
  std::string session_name;
  std::unique_ptr<WorkerSession> session;
  std::unique_ptr<LiveCaptureHandle> live;  // the running live capture, if any
  std::shared_ptr<std::atomic<bool>> replay_stop;
  std::shared_ptr<SharedReplayProgress> replay_progress;
  // Raised when the program closes: the worker's imports, scans and queries then end at their next batch
  // (pcap/index/store/stop_scope.hpp), so that it can remove its scratch files before the process ends.
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<SharedOpenProgress> open_progress;  // how far an open has come
  LiveNotifier live_notifier;     // empty: none
  std::function<void()> repaint;  // for the replay loop; empty: none
};

// A state with no session, an empty name, no live capture, new lowered stop flags, new empty replay and open
// progress records and no callbacks.
WorkerState new_worker_state(std::filesystem::path index_dir);

// Takes the running live capture (there must be one) out of the state and stops it; its result is the
// caller's to use or ignore.
Result<LiveCaptureStopped> take_and_stop_live_capture(WorkerState& state);

// Stops a running live capture (its result ignored) and closes the session. What the worker does on its way
// out; safe to call more than once.
void release_worker_state(WorkerState& state) noexcept;

// [SECTION] Scratch names

// 32 lower-case hexadecimal digits of a new random version-4 UUID, without hyphens. Never fails.
// The scratch files' names and their locks are backend/scratch_files.hpp's.
std::string new_scratch_id();

// Creates the index folder with its missing parents, private to the user (0700; an existing folder is
// tightened to 0700). Fails with the OS error's text.
Result<void> create_index_folder(const std::filesystem::path& index_dir);

// Sets the scratch index and whichever of its "-wal", "-shm" and "-journal" files exist to 0600. Failures
// are ignored: the folder is private already.
void make_scratch_files_private(const std::filesystem::path& index_path) noexcept;

}  // namespace tindral
