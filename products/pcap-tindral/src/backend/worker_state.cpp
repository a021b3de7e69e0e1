// The worker's state, its release, the snapshot's small copies and the scratch files' names and modes.
//
// Sections: View · State · Scratch names.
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

// [SECTION] View

bool search_is_active(const SearchQuery& query) { return !pcap::text::is_blank(query.text); }

ViewParams default_view(const AiBriefOptions& brief, std::optional<std::uint64_t> selected) {
  ViewParams view;
  view.selected = selected;
  view.brief = brief;
  return view;
}

// [SECTION] State

WorkerState new_worker_state(std::filesystem::path index_dir) {
  WorkerState state;
  state.index_dir = std::move(index_dir);
  state.replay_stop = std::make_shared<std::atomic<bool>>(false);
  state.replay_progress = std::make_shared<SharedReplayProgress>();
  state.stop = std::make_shared<std::atomic<bool>>(false);
  state.open_progress = std::make_shared<SharedOpenProgress>();
  return state;
}

Result<LiveCaptureStopped> take_and_stop_live_capture(WorkerState& state) {
  const std::unique_ptr<LiveCaptureHandle> live = std::move(state.live);
  return stop_live_capture(std::move(*live));
}

void release_worker_state(WorkerState& state) noexcept {
  if (state.live) {
    try {
      static_cast<void>(take_and_stop_live_capture(state));
    } catch (...) {
      // Stopping is best effort on the way out; the handle's own drop ends the engine in the background.
    }
  }
  close_session(state);
}

// [SECTION] Scratch names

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
  for (const char* suffix : kScratchIndexSuffixes) {
    const std::string path = base + suffix;
    static_cast<void>(::chmod(path.c_str(), 0600));
  }
}

}  // namespace tindral
