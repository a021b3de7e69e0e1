// The worker's records: the view that requests carry, the state the worker thread owns, the session snapshot
// that every capture-changing operation answers with, and the names and modes of the scratch files.
//
// Sections: View · State · Snapshot records · Scratch names.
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

// [SECTION] View

// The sort key of the packet table (0 EditOrder, 1 packet number, 2 timestamp, 3 protocol, 4 source,
// 5 destination, 6 length), the store's own enum, which turns it into its ORDER BY clause.
using PacketSortColumn = pcap::PacketSortColumn;

// An optional text or byte search over the packet view. A text that is empty or only white space is no search.
struct SearchQuery {
  std::string text;  // the pattern as typed
  bool hex = false;
  bool case_sensitive = false;
  friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

// True when the query's text, trimmed of white space at both ends, is not empty.
bool search_is_active(const SearchQuery& query);

// The rows of the first page after an open, and the most hits a search lists.
inline constexpr std::uint64_t kFirstPageRows = 2000;
inline constexpr std::size_t kSearchHitLimit = 2000;

// The controller's view of the packet table, one record in every request that answers with a page or a
// snapshot. Each kind reads only the fields its payload lists; the others stay at their defaults.
// Every member has an initializer, so that a designated initializer may name only the fields it sets.
struct ViewParams {
  pcap::PacketFilter filter{};
  std::optional<SearchQuery> search{};
  std::uint64_t offset = 0;
  std::uint64_t limit = kFirstPageRows;
  PacketSortColumn sort = PacketSortColumn::EditOrder;
  bool descending = false;
  std::optional<std::uint64_t> selected{};
  AiBriefOptions brief{};
  friend bool operator==(const ViewParams&, const ViewParams&) = default;
};

// The view an opened capture is shown in first: the default filter, no search, the first 2000 rows in edit
// order, ascending, with the selection and brief options given.
ViewParams default_view(const AiBriefOptions& brief, std::optional<std::uint64_t> selected = std::nullopt);

inline constexpr const char* kNoCaptureOpenText = "No capture is currently open.";
inline constexpr const char* kSampleCaptureName = "checkout-incident.pcap";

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

// [SECTION] Snapshot records

// Everything the interface shows about the session, answered by every capture-changing operation. The
// whole-capture parts come from the session's results of its current revision.
struct SessionSnapshot {
  std::string session_name;
  std::filesystem::path source_path;
  pcap::CaptureFacts facts;  // the session's handle's: source text, time bounds, counts, link type, units
  pcap::CaptureOverview overview;
  pcap::CaptureSummary summary;
  std::vector<pcap::PcapEditRule> rules;
  pcap::PacketPage page;  // never restricted by a search
  std::optional<pcap::PacketDetail> selected_detail;
  std::optional<pcap::PacketFields> selected_fields;
  pcap::SecretsScanReport baseline_secrets;
  pcap::SecretsScanReport secrets;  // of the whole effective capture
  pcap::ExportPreflight export_preflight;  // for the view's filter
  pcap::PrivacyInventory privacy;
  AiBriefDocument ai_brief;
  double elapsed_ms = 0;
  bool is_sample = false;
};

// The hits of a search; the matched packet numbers only serve to read the page and are not kept.
struct SearchOutcome {
  std::vector<pcap::SearchHit> hits;
  std::uint64_t total = 0;  // matches found
  bool truncated = false;   // the hit list stopped at its maximum
  friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

struct ViewPage {
  pcap::PacketPage page;
  std::optional<SearchOutcome> search;  // only when a non-blank search was given
};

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
