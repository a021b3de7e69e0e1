// The worker's state, its release, the snapshot's small copies and the scratch files' names and modes.
//
// Sections: view · state · snapshot records · scratch names.
#include "backend/worker_state.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "backend/session_ops.hpp"
#include "base/temp_file.hpp"
#include "pcap/index/store/rule_storage.hpp"
#include "pcap/text/utf8.hpp"

namespace tindral {

namespace fs = std::filesystem;

// ---- view -----------------------------------------------------------------------------------------------

bool search_is_active(const SearchQuery& query) { return !pcap::text::is_blank(query.text); }

// ---- state ----------------------------------------------------------------------------------------------

WorkerState::WorkerState(WorkerState&& other) noexcept
    : index_dir(std::move(other.index_dir)),
      session_name(std::move(other.session_name)),
      baseline_secrets(std::move(other.baseline_secrets)),
      session(std::move(other.session)),
      session_scratch(std::move(other.session_scratch)),
      live(std::move(other.live)),
      baseline_privacy(std::move(other.baseline_privacy)),
      replay_stop(std::move(other.replay_stop)),
      replay_progress(std::move(other.replay_progress)),
      live_indexed(other.live_indexed),
      live_notifier(std::move(other.live_notifier)),
      repaint(std::move(other.repaint)),
      is_sample(other.is_sample) {
  // The session's files and the live capture now belong to this state alone.
  other.session.reset();
  other.session_scratch.reset();
  other.live.reset();
}

WorkerState& WorkerState::operator=(WorkerState&& other) noexcept {
  if (this == &other) return *this;
  release_worker_state(*this);
  index_dir = std::move(other.index_dir);
  session_name = std::move(other.session_name);
  baseline_secrets = std::move(other.baseline_secrets);
  session = std::move(other.session);
  session_scratch = std::move(other.session_scratch);
  live = std::move(other.live);
  baseline_privacy = std::move(other.baseline_privacy);
  replay_stop = std::move(other.replay_stop);
  replay_progress = std::move(other.replay_progress);
  live_indexed = other.live_indexed;
  live_notifier = std::move(other.live_notifier);
  repaint = std::move(other.repaint);
  is_sample = other.is_sample;
  other.session.reset();
  other.session_scratch.reset();
  other.live.reset();
  return *this;
}

WorkerState::~WorkerState() { release_worker_state(*this); }

WorkerState new_worker_state(std::filesystem::path index_dir) {
  WorkerState state;
  state.index_dir = std::move(index_dir);
  state.replay_stop = std::make_shared<std::atomic<bool>>(false);
  state.replay_progress = std::make_shared<SharedReplayProgress>();
  return state;
}

void release_worker_state(WorkerState& state) noexcept {
  if (state.live) {
    LiveCaptureHandle handle = std::move(*state.live);
    state.live.reset();
    try {
      static_cast<void>(stop_live_capture(std::move(handle)));
    } catch (...) {
      // Stopping is best effort on the way out; the handle's own drop ends the engine in the background.
    }
  }
  close_session(state);
}

// ---- snapshot records -----------------------------------------------------------------------------------

CaptureFacts capture_facts(const pcap::IndexedCapture& capture) {
  return CaptureFacts{capture.first_timestamp_sec, capture.first_timestamp_usec, capture.last_timestamp_sec,
                      capture.last_timestamp_usec,  capture.packet_count,        capture.bytes,
                      capture.link_type,            capture.timestamp_resolution};
}

// ---- scratch names --------------------------------------------------------------------------------------

std::string new_scratch_id() {
  std::string id = pcap::new_uuid_v4();
  std::erase(id, '-');
  return id;
}

Result<void> create_index_folder(const fs::path& index_dir) {
  std::error_code ec;
  // Missing parents are made private too: they only lead to the user's own cache.
  fs::path made;
  for (const fs::path& part : index_dir) {
    made /= part;
    if (made.empty() || fs::is_directory(made, ec)) continue;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_message(errno), ErrorKind::Io);
  }
  if (!fs::is_directory(index_dir, ec)) return fail(os_error_message(ENOTDIR), ErrorKind::Io);
  if (::chmod(index_dir.c_str(), 0700) != 0) return fail(os_error_message(errno), ErrorKind::Io);
  return {};
}

void make_scratch_files_private(const fs::path& index_path) noexcept {
  const std::string base = index_path.string();
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string path = base + suffix;
    static_cast<void>(::chmod(path.c_str(), 0600));
  }
}

}  // namespace tindral
