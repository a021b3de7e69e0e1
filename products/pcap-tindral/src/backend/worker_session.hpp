// The worker's session: one open capture with its scratch index, its baselines, its live-capture progress and
// the cache of its whole-capture results.
//
// The secrets scan, the privacy inventory, the overview, the summary, the rule list and the export preflight
// (per filter) do not depend on the packet table's view, only on the effective capture. The session keeps each
// for its current revision and computes it at most once, on first use. Every operation that changes the
// effective capture (edits, rules, presets, recipes, timestamps, byte saves, live appends) first marks the
// session changed, which starts a new revision with an empty cache. A computation that fails caches nothing,
// so the next request tries again.
//
// Sections: Session · Results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backend/scratch_files.hpp"
#include "base/result.hpp"
#include "pcap/editing/export.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/index/store/summary.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/privacy/inventory/builder.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"

namespace tindral {

// [SECTION] Session

// The privacy inventory's bounds, the same for every caller.
inline constexpr std::uint64_t kInventoryExamples = 5;
inline constexpr std::uint64_t kInventoryBytesPerPacket = 65536;

// The whole-capture results of one revision; absent until first used.
struct SessionResults {
  std::optional<pcap::SecretsScanReport> secrets;
  std::optional<pcap::PrivacyInventory> privacy;
  std::optional<pcap::CaptureOverview> overview;
  std::optional<pcap::CaptureSummary> summary;
  std::optional<std::vector<pcap::PcapEditRule>> rules;
  // By the preflight's filter (none for the default one), the most recently used last; at most
  // kCachedPreflights. A list, so that an entry stays where it is while others come and go.
  std::list<std::pair<std::optional<pcap::PacketFilter>, pcap::ExportPreflight>> preflights;
  // What the preflights read of every packet row, read by the first one; the others use it.
  std::optional<pcap::EffectiveRowFacts> row_facts;
};

inline constexpr std::size_t kCachedPreflights = 8;

// How often each result was computed in the session's life, so that a result computed twice shows.
struct ResultComputations {
  std::uint64_t secrets = 0;
  std::uint64_t privacy = 0;
  std::uint64_t overview = 0;
  std::uint64_t summary = 0;
  std::uint64_t rules = 0;
  std::uint64_t preflights = 0;
  friend bool operator==(const ResultComputations&, const ResultComputations&) = default;
};

// The suffixes of a scratch index's files: the index itself and its side files.
inline constexpr const char* kScratchIndexSuffixes[] = {"", "-wal", "-shm", "-journal"};

// Removes a scratch index's files (kScratchIndexSuffixes). A file that does not exist is no failure; others are
// collected into "Failed to remove scratch index files: {path}: {error}; ...".
Result<void> remove_scratch_index_files(const std::filesystem::path& index_path);

// The index of a page's order: its column, its direction and whether the page's filter names a protocol.
struct DeferredSortIndex {
  pcap::PacketSortColumn sort = pcap::PacketSortColumn::EditOrder;
  bool descending = false;
  bool by_protocol = false;
};

// The open capture. It owns its scratch index and the index's lock: dropping the session removes the index's
// files, then the lock (errors ignored); the capture file itself is never touched. Not copyable or movable: the
// state holds it behind one pointer.
struct WorkerSession {
  WorkerSession(pcap::IndexedCapture indexed, ScratchClaim claim)
      : capture(std::move(indexed)), scratch(std::move(claim)) {}
  WorkerSession(const WorkerSession&) = delete;
  WorkerSession& operator=(const WorkerSession&) = delete;
  ~WorkerSession();

  pcap::IndexedCapture capture;
  ScratchClaim scratch;  // the lock on capture.index_path's name, held while the session lives
  bool is_sample = false;
  pcap::SecretsScanReport baseline_secrets;              // the scan taken when the session was opened
  std::optional<pcap::PrivacyInventory> baseline_privacy;  // the inventory taken then
  // The distinct identifiers of the session's first scan (its baseline), which the scans of every later
  // revision search for (the residual search); absent until that scan has run. Never changed once set, so scans
  // on other threads read it through their own reference.
  std::shared_ptr<const pcap::ResidualIdentifiers> baseline_identifiers;
  std::uint64_t identifiers_revision = 0;  // the revision whose scan collected them
  std::uint64_t live_indexed = 0;  // a live capture file's offset up to which its records are indexed
  std::uint64_t revision = 0;      // raised by every change of the effective capture
  SessionResults results;          // of the current revision
  ResultComputations computed;
  // The worker thread's connection for the view's pages, kept open so that a request neither opens the file and
  // reads its schema again nor starts with a cold page cache (SQLite drops the cache itself when another
  // connection has changed the file). Opened on first use; closed before the scratch files go.
  mutable std::optional<pcap::SqliteConnection> page_connection;
  // The sort order whose index the last page went without (answered first, SortIndexTiming::PageFirst): the
  // worker makes it after sending the answer (make_deferred_sort_index), so that the next pages use it.
  mutable std::optional<DeferredSortIndex> deferred_sort_index;
};

// The session's page connection, opened on first use. Worker thread only. Fails
// with the open's text.
Result<pcap::SqliteConnection*> session_page_connection(const WorkerSession& session);

// Starts a new revision: the effective capture has changed (or may have), so every cached result is dropped.
// Called before the change is made, so that a change that fails half-way never leaves an old result behind.
void mark_session_changed(WorkerSession& session) noexcept;

// The baseline's identifiers when the current revision's scans search for them (every revision after the one
// that collected them), else none. Every scan of the session's effective capture (the snapshot's, the review
// report's) takes this, so that they agree.
const pcap::ResidualIdentifiers* residual_identifiers(const WorkerSession& session) noexcept;

// [SECTION] Results

// Each gives the result of the session's current revision, computing it first when it is not cached yet. A
// failure is the computation's error text, and nothing is cached. The references stay valid until the session
// is next marked changed.
// scan_secrets of the whole capture: the session's first one collects baseline_identifiers, every later one runs
// the residual search with them.
Result<const pcap::SecretsScanReport*> session_secrets(WorkerSession& session);
Result<const pcap::PrivacyInventory*> session_privacy(WorkerSession& session);    // 5 examples, 65536 bytes
Result<const pcap::CaptureOverview*> session_overview(WorkerSession& session);
Result<const pcap::CaptureSummary*> session_summary(WorkerSession& session);
Result<const std::vector<pcap::PcapEditRule>*> session_rules(WorkerSession& session);
// The preflight of the view's filter: of the whole effective capture when it is the default filter, else of
// the packets it selects (the preflight then says subset).
Result<const pcap::ExportPreflight*> session_preflight(WorkerSession& session, const pcap::PacketFilter& filter);

// Caches the results that the open took of the capture as imported (the secrets scan with the identifiers it
// collected, the privacy inventory and the summary) as the current revision's, as if session_secrets,
// session_privacy and session_summary had computed them.
void keep_opening_results(WorkerSession& session, pcap::SecretsScanReport secrets,
                          std::shared_ptr<pcap::ResidualIdentifiers> identifiers, pcap::PrivacyInventory privacy,
                          pcap::CaptureSummary summary);

// Which results a caller is about to read.
struct WantedResults {
  bool secrets = false;
  bool privacy = false;
  bool overview = false;
  bool summary = false;
  bool rules = false;
  std::optional<pcap::PacketFilter> preflight;  // the view's filter, when the preflight is wanted
};

// Every result, the preflight for the view's filter.
WantedResults every_result(const pcap::PacketFilter& view_filter);

// How many computations the wanted results are at most (each flag and the preflight count one).
std::uint32_t wanted_result_count(const WantedResults& wanted) noexcept;

// How long each computation that ran took, in milliseconds (0 for a cached result).
struct ResultTimings {
  double secrets_ms = 0;
  double privacy_ms = 0;
  double overview_ms = 0;
  double summary_ms = 0;
  double rules_ms = 0;
  double preflight_ms = 0;
};

// The computations of the wanted results that are not cached yet, started side by side when it is made: each
// on a thread of its own with its own index connection, reading only the session's capture handle. Meanwhile
// the caller may read the view's page and detail on its own thread, but must not use the session's results;
// finish() joins the computations and caches each one that succeeded. A failure is not reported here and
// caches nothing: the getters above compute such a result again and give its error in the order their caller
// reads them. Dropped without finish(), it joins the computations and keeps nothing. Each computation runs
// under the maker's stop flag (pcap/index/store/stop_scope.hpp) and calls `computed` on its own thread when it
// ends, whether it succeeded or not.
class ResultPrefetch {
 public:
  ResultPrefetch(WorkerSession& session, const WantedResults& wanted, std::function<void()> computed = {});
  ResultPrefetch(const ResultPrefetch&) = delete;
  ResultPrefetch& operator=(const ResultPrefetch&) = delete;
  ~ResultPrefetch();

  // Joins the computations, caches their successes and reports how long each took. Safe to call again.
  void finish(ResultTimings* timings = nullptr);

 private:
  struct Tasks;
  WorkerSession& session_;
  std::unique_ptr<Tasks> tasks_;
};

}  // namespace tindral
