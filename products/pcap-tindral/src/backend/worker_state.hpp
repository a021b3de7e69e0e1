// The worker's records: the view that requests carry, the state the worker thread owns, the session snapshot
// that every capture-changing operation answers with, and the names and modes of the scratch files.
//
// Sections: view · state · snapshot records · scratch names.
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
#include "backend/replay.hpp"
#include "backend/scratch_files.hpp"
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

// ---- view -----------------------------------------------------------------------------------------------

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

// The controller's view of the packet table. Each request kind carries the subset of these fields that it
// needs, under the same names.
struct ViewParams {
  pcap::PacketFilter filter;
  std::optional<SearchQuery> search;
  std::uint64_t offset = 0;
  std::uint64_t limit = kFirstPageRows;
  PacketSortColumn sort = PacketSortColumn::EditOrder;
  bool descending = false;
  std::optional<std::uint64_t> selected;
  AiBriefOptions brief;
  friend bool operator==(const ViewParams&, const ViewParams&) = default;
};

// The privacy inventory's bounds, the same for every caller.
inline constexpr std::uint64_t kInventoryExamples = 5;
inline constexpr std::uint64_t kInventoryBytesPerPacket = 65536;

inline constexpr const char* kNoCaptureOpenText = "No capture is currently open.";
inline constexpr const char* kSampleCaptureName = "checkout-incident.pcap";

// ---- state ----------------------------------------------------------------------------------------------

// What the worker thread owns. Only replay_stop, replay_progress and the callbacks are shared with other
// threads. Dropping (or moving over) a state stops its running live capture and closes its session, which
// removes the session's scratch index files; a moved-from state holds neither.
struct WorkerState {
  std::filesystem::path index_dir;  // scratch indexes, the sample capture and live capture files
  std::string session_name;         // display name of the open capture; empty at start
  pcap::SecretsScanReport baseline_secrets;  // the scan taken when the session was opened
  std::optional<pcap::IndexedCapture> session;
  std::optional<ScratchClaim> session_scratch;  // the lock on the session index's name; removes its files
  std::optional<LiveCaptureHandle> live;
  std::optional<pcap::PrivacyInventory> baseline_privacy;
  std::shared_ptr<std::atomic<bool>> replay_stop;
  std::shared_ptr<SharedReplayProgress> replay_progress;
  std::uint64_t live_indexed = 0;  // offset in the live capture file indexed so far
  LiveNotifier live_notifier;      // empty: none
  std::function<void()> repaint;   // for the replay loop; empty: none
  bool is_sample = false;

  WorkerState() = default;
  WorkerState(const WorkerState&) = delete;
  WorkerState& operator=(const WorkerState&) = delete;
  WorkerState(WorkerState&& other) noexcept;
  WorkerState& operator=(WorkerState&& other) noexcept;
  ~WorkerState();
};

// A state with no session, an empty name and baseline, no live capture, a new lowered stop flag, a new empty
// replay progress and no callbacks.
WorkerState new_worker_state(std::filesystem::path index_dir);

// Stops a running live capture (its result ignored) and closes the session. What dropping a state does; safe
// to call more than once.
void release_worker_state(WorkerState& state) noexcept;

// ---- snapshot records -----------------------------------------------------------------------------------

// The facts of the open capture that the snapshot and the live refresh copy from its handle.
struct CaptureFacts {
  std::optional<std::uint32_t> first_timestamp_sec;
  std::optional<std::uint32_t> first_timestamp_usec;
  std::optional<std::uint32_t> last_timestamp_sec;
  std::optional<std::uint32_t> last_timestamp_usec;
  std::uint64_t packet_count = 0;
  std::uint64_t bytes = 0;
  std::uint32_t link_type = 0;
  std::uint32_t timestamp_resolution = pcap::kDefaultTimestampResolution;
  friend bool operator==(const CaptureFacts&, const CaptureFacts&) = default;
};

CaptureFacts capture_facts(const pcap::IndexedCapture& capture);

// Everything the interface shows about the session, computed again by every capture-changing operation.
struct SessionSnapshot {
  std::string session_name;
  std::filesystem::path source_path;
  std::string source_text;
  CaptureFacts facts;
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

// ---- scratch names --------------------------------------------------------------------------------------

// 32 lower-case hexadecimal digits of a new random version-4 UUID, without hyphens. Never fails.
std::string new_scratch_id();

// The scratch files' names and their locks are backend/scratch_files.hpp's.

// Creates the index folder with its missing parents, private to the user (0700; an existing folder is
// tightened to 0700). Fails with the OS error's text.
Result<void> create_index_folder(const std::filesystem::path& index_dir);

// Sets the scratch index and whichever of its "-wal", "-shm" and "-journal" files exist to 0600. Failures
// are ignored: the folder is private already.
void make_scratch_files_private(const std::filesystem::path& index_path) noexcept;

}  // namespace tindral
