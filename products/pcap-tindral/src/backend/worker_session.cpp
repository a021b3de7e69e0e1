// The session's scratch files and the cache of its whole-capture results.
//
// Sections: Session · Results.
#include "backend/worker_session.hpp"

#include <chrono>
#include <future>
#include <system_error>

#include "base/temp_file.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/stop_scope.hpp"
#include "pcap/privacy/inventory/inventory.hpp"

namespace tindral {

namespace fs = std::filesystem;

// [SECTION] Session

Result<void> remove_scratch_index_files(const fs::path& index_path) {
  // Without this return an empty path would turn the suffixes into bare names such as "-wal", and
  // the loop would delete files of those names in the working directory.
  if (index_path.empty()) return {};
  const std::string base = index_path.string();
  std::string failures;
  for (const char* suffix : kScratchIndexSuffixes) {
    const std::string path = base + suffix;
    std::error_code ec;
    fs::remove(path, ec);
    // A real failure is noted and the loop goes on, so one file that cannot be removed does not
    // keep the remaining suffixes from being tried.
    if (ec && ec != std::errc::no_such_file_or_directory) {
      if (!failures.empty()) failures += "; ";
      failures += path + ": " + os_error_message(ec.value());
    }
  }
  if (!failures.empty()) return fail("Failed to remove scratch index files: " + failures, ErrorKind::Io);
  return {};
}

// The claim removes the index's files, then its lock.
WorkerSession::~WorkerSession() = default;

// The cache goes as a whole, row facts and preflights included, so pointers taken from the getters
// dangle after this call. The baseline identifiers, the computation counts and the page connection
// carry over into the new revision.
void mark_session_changed(WorkerSession& session) noexcept {
  ++session.revision;
  session.results = SessionResults{};
}

// Works on a const session because page_connection is mutable. A failed open leaves it empty, so
// the next call tries again; the returned pointer aims into the session and must not outlive the
// connection.
Result<pcap::SqliteConnection*> session_page_connection(const WorkerSession& session) {
  if (!session.page_connection) {
    Result<pcap::SqliteConnection> opened = pcap::sqlite_open_connection(session.capture.index_path);
    if (!opened) return fail(std::move(opened.error()));
    session.page_connection = std::move(*opened);
  }
  return &*session.page_connection;
}

// [SECTION] Results

namespace {

using IdentifierSet = std::shared_ptr<const pcap::ResidualIdentifiers>;

// The one computation of each result, for the getters and the prefetch alike.
// A scan searches for `searched` when it is given; with `collected` it is the baseline and collects the set,
// given out only when the scan succeeds.
Result<pcap::SecretsScanReport> compute_secrets(const pcap::IndexedCapture& capture, const IdentifierSet& searched,
                                                IdentifierSet* collected) {
  // The options hold raw pointers, so the caller's reference to `searched` and the local `set`
  // must both live until the scan returns.
  pcap::SecretsScanOptions options{.residual = searched.get()};
  std::shared_ptr<pcap::ResidualIdentifiers> set;
  if (collected != nullptr) {
    set = std::make_shared<pcap::ResidualIdentifiers>();
    options.collect = set.get();
  }
  Result<pcap::SecretsScanReport> report = pcap::scan_secrets(capture, std::nullopt, options);
  // A failed scan drops its partly filled set here. The session then still has no baseline, and
  // the next scan that succeeds becomes it.
  if (report && collected != nullptr) *collected = std::move(set);
  return report;
}

// Gives a shared reference where residual_identifiers gives a raw pointer, so a scan on another
// thread keeps the set alive by itself.
IdentifierSet searched_identifiers(const WorkerSession& session) {
  return residual_identifiers(session) != nullptr ? session.baseline_identifiers : nullptr;
}
Result<pcap::PrivacyInventory> compute_privacy(const pcap::IndexedCapture& capture) {
  return pcap::build_privacy_inventory(capture, kInventoryExamples, kInventoryBytesPerPacket);
}
Result<pcap::CaptureOverview> compute_overview(const pcap::IndexedCapture& capture) {
  return pcap::load_capture_overview(capture);
}
Result<pcap::CaptureSummary> compute_summary(const pcap::IndexedCapture& capture) {
  return pcap::read_capture_summary(capture);
}
Result<std::vector<pcap::PcapEditRule>> compute_rules(const pcap::IndexedCapture& capture) {
  return pcap::list_edit_rules(capture);
}
// Through the revision's row facts, read by the first preflight: a later filter's preflight then reads only
// which packets the filter selects.
Result<pcap::ExportPreflight> compute_preflight(const pcap::IndexedCapture& capture,
                                                const std::optional<pcap::PacketFilter>& filter,
                                                std::optional<pcap::EffectiveRowFacts>& facts) {
  return pcap::export_preflight(capture.index_path, filter, facts);
}

// The preflight's own filter: none when the view's filter is the default one, else a copy.
std::optional<pcap::PacketFilter> preflight_scope(const pcap::PacketFilter& filter) {
  // Folding the default filter into none gives the whole capture a single cache key, whichever way
  // the caller arrived at that filter.
  if (filter == pcap::PacketFilter{}) return std::nullopt;
  return filter;
}

// The cached result in `slot`, or the computation's, stored on success.
template <class T, class Compute>
Result<const T*> cached(std::optional<T>& slot, std::uint64_t& computed, Compute&& compute) {
  // On a hit `compute` is not called. On a failure the slot stays empty and the count unchanged,
  // so the counts cover successful computations. The returned pointer aims into the slot itself
  // and lasts until the slot is reset or overwritten.
  if (!slot) {
    Result<T> fresh = compute();
    if (!fresh) return fail(std::move(fresh.error()));
    ++computed;
    slot = std::move(*fresh);
  }
  return &*slot;
}

using PreflightEntry = std::pair<std::optional<pcap::PacketFilter>, pcap::ExportPreflight>;

// A hit also becomes the most recently used entry, so even a mere check for presence changes the
// order of eviction. The splice relinks the list node without copying it, which keeps pointers to
// the entry valid.
PreflightEntry* find_preflight(SessionResults& results, const std::optional<pcap::PacketFilter>& scope) {
  for (auto it = results.preflights.begin(); it != results.preflights.end(); ++it) {
    if (it->first == scope) {
      results.preflights.splice(results.preflights.end(), results.preflights, it);
      return &results.preflights.back();
    }
  }
  return nullptr;
}

// Does not look for an entry with the same scope, so callers must have missed in find_preflight
// first, or the list would hold duplicates.
void store_preflight(WorkerSession& session, std::optional<pcap::PacketFilter> scope, pcap::ExportPreflight preflight) {
  ++session.computed.preflights;
  session.results.preflights.emplace_back(std::move(scope), std::move(preflight));
  // With a limit of 8, storing a ninth entry drops the front one, the least recently used, and
  // ends pointers to it. The new entry sits at the back and is not the one dropped.
  if (session.results.preflights.size() > kCachedPreflights) session.results.preflights.pop_front();
}

}  // namespace

// Example: the first scan runs at revision 2, so identifiers_revision is 2 and scans of revision 2
// get none; after the next change the revision is 3 and the set is given out. Before a first scan
// the shared pointer is empty, so the result is null whatever the revisions are.
const pcap::ResidualIdentifiers* residual_identifiers(const WorkerSession& session) noexcept {
  return session.revision != session.identifiers_revision ? session.baseline_identifiers.get() : nullptr;
}

Result<const pcap::SecretsScanReport*> session_secrets(WorkerSession& session) {
  return cached(session.results.secrets, session.computed.secrets, [&] {
    IdentifierSet collected;
    Result<pcap::SecretsScanReport> report = compute_secrets(
        session.capture, searched_identifiers(session), session.baseline_identifiers ? nullptr : &collected);
    // Set only when this was the baseline scan and it succeeded. Recording the revision keeps
    // later scans of this same revision from searching for identifiers that it supplied itself.
    if (collected) {
      session.baseline_identifiers = std::move(collected);
      session.identifiers_revision = session.revision;
    }
    return report;
  });
}

Result<const pcap::PrivacyInventory*> session_privacy(WorkerSession& session) {
  return cached(session.results.privacy, session.computed.privacy, [&] { return compute_privacy(session.capture); });
}

Result<const pcap::CaptureOverview*> session_overview(WorkerSession& session) {
  return cached(session.results.overview, session.computed.overview,
                [&] { return compute_overview(session.capture); });
}

Result<const pcap::CaptureSummary*> session_summary(WorkerSession& session) {
  return cached(session.results.summary, session.computed.summary, [&] { return compute_summary(session.capture); });
}

Result<const std::vector<pcap::PcapEditRule>*> session_rules(WorkerSession& session) {
  return cached(session.results.rules, session.computed.rules, [&] { return compute_rules(session.capture); });
}

Result<const pcap::ExportPreflight*> session_preflight(WorkerSession& session, const pcap::PacketFilter& filter) {
  std::optional<pcap::PacketFilter> scope = preflight_scope(filter);
  if (PreflightEntry* entry = find_preflight(session.results, scope)) return &entry->second;
  // The row facts live in the session's results, so a preflight for another filter in the same
  // revision can reuse them, and a new revision starts without them.
  Result<pcap::ExportPreflight> fresh = compute_preflight(session.capture, scope, session.results.row_facts);
  if (!fresh) return fail(std::move(fresh.error()));
  store_preflight(session, std::move(scope), std::move(*fresh));
  return &session.results.preflights.back().second;
}

void keep_opening_results(WorkerSession& session, pcap::SecretsScanReport secrets,
                          std::shared_ptr<pcap::ResidualIdentifiers> identifiers, pcap::PrivacyInventory privacy,
                          pcap::CaptureSummary summary) {
  session.results.secrets = std::move(secrets);
  ++session.computed.secrets;
  // An existing baseline is kept, since later scans are compared with the session's first one; the
  // identifiers passed in are then dropped.
  if (!session.baseline_identifiers) {
    session.baseline_identifiers = std::move(identifiers);
    session.identifiers_revision = session.revision;
  }
  session.results.privacy = std::move(privacy);
  ++session.computed.privacy;
  session.results.summary = std::move(summary);
  ++session.computed.summary;
}

namespace {

// Empty means that the computation was not started or that its result has already been taken.
template <class T>
using Pending = std::optional<std::future<Result<T>>>;

// One computation on a thread of its own, timed. The thread reads only what `compute` captured (the capture's
// handle); its result is stored by the caller after the join.
// It stops with the thread that launched it, and reports its end through `ended`.
template <class T, class Compute>
Pending<T> launch(Compute compute, double* elapsed_ms, const std::function<void()>& ended) {
  // The stop flag is read in the capture list, which still runs on the launching thread; read
  // inside the body it would be the new thread's own. `ended` is captured by reference, so the
  // function it names must outlive the thread.
  return std::async(std::launch::async,
                    [compute = std::move(compute), elapsed_ms, stop = pcap::current_stop_flag(), &ended] {
                      const pcap::StopScope scope(stop);
                      const auto start = std::chrono::steady_clock::now();
                      Result<T> result = compute();
                      *elapsed_ms =
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                      // Runs before the result reaches the future, so the callback means that the
                      // work is done, not that the result can be read; that still takes the join.
                      // Several computations may call it at the same time from their own threads.
                      if (ended) ended();
                      return result;
                    });
}

template <class T>
void keep(std::optional<T>& slot, std::uint64_t& computed, Pending<T>& pending) {
  // Nothing to join: the result was cached or not wanted, or an earlier finish() took it.
  if (!pending) return;
  Result<T> result = pending->get();
  // A future gives its result once, so the slot is emptied to make a repeated finish() pass over
  // it.
  pending.reset();
  if (!result) return;
  ++computed;
  slot = std::move(*result);
}

}  // namespace

WantedResults every_result(const pcap::PacketFilter& view_filter) {
  return WantedResults{.secrets = true, .privacy = true, .overview = true, .summary = true, .rules = true,
                       .preflight = view_filter};
}

// The futures of std::async block in their destructors, so the tasks never outlive what they read: the
// capture handle (in the session) and the preflight's scope and row facts (here; the facts go back to the
// session in finish()), and the identifier set a baseline scan collects (here, until finish()).
struct ResultPrefetch::Tasks {
  std::function<void()> computed;  // read by the computations' threads; declared first, so it goes last
  // Each thread writes its own field through a pointer, so no lock is needed as long as the fields
  // are read after the joins.
  ResultTimings timings;
  IdentifierSet collected;
  std::optional<pcap::PacketFilter> scope;
  std::optional<pcap::EffectiveRowFacts> row_facts;
  // Members are destroyed in reverse order, so the futures from here on join their threads before
  // the state above them goes. Anything new that a computation reads or writes belongs above this
  // line.
  Pending<pcap::SecretsScanReport> secrets;
  Pending<pcap::CaptureOverview> overview;
  Pending<pcap::PrivacyInventory> privacy;
  Pending<pcap::CaptureSummary> summary;
  Pending<pcap::ExportPreflight> preflight;
  Pending<std::vector<pcap::PcapEditRule>> rules;
};

std::uint32_t wanted_result_count(const WantedResults& wanted) noexcept {
  // The cast makes the sum unsigned, and each bool adds 0 or 1: secrets, rules and a preflight
  // give 3. The prefetch skips cached results, so `computed` may be called fewer times than this.
  return static_cast<std::uint32_t>(wanted.secrets) + wanted.privacy + wanted.overview + wanted.summary +
         wanted.rules + wanted.preflight.has_value();
}

ResultPrefetch::ResultPrefetch(WorkerSession& session, const WantedResults& wanted, std::function<void()> computed)
    : session_(session), tasks_(std::make_unique<Tasks>()) {
  const pcap::IndexedCapture& capture = session.capture;
  SessionResults& results = session.results;
  Tasks& t = *tasks_;
  // Must be in place before the first launch, because the threads call it through a reference into
  // Tasks, which stays at one heap address.
  t.computed = std::move(computed);
  const std::function<void()>& ended = t.computed;
  bool preflight = false;
  if (wanted.preflight) {
    t.scope = preflight_scope(*wanted.preflight);
    preflight = find_preflight(results, t.scope) == nullptr;
  }
  // The longest computations start first.
  if (wanted.secrets && !results.secrets) {
    // Chosen on the caller's thread, as are the identifiers to search for, so the scan's thread
    // does not touch the session's baseline fields while it runs.
    IdentifierSet* collected = session.baseline_identifiers ? nullptr : &t.collected;
    t.secrets = launch<pcap::SecretsScanReport>(
        [&capture, searched = searched_identifiers(session), collected] {
          return compute_secrets(capture, searched, collected);
        },
        &t.timings.secrets_ms, ended);
  }
  if (wanted.overview && !results.overview) {
    t.overview = launch<pcap::CaptureOverview>([&capture] { return compute_overview(capture); },
                                               &t.timings.overview_ms, ended);
  }
  if (wanted.privacy && !results.privacy) {
    t.privacy = launch<pcap::PrivacyInventory>([&capture] { return compute_privacy(capture); },
                                               &t.timings.privacy_ms, ended);
  }
  if (wanted.summary && !results.summary) {
    t.summary = launch<pcap::CaptureSummary>([&capture] { return compute_summary(capture); },
                                             &t.timings.summary_ms, ended);
  }
  if (preflight) {
    const std::optional<pcap::PacketFilter>& scope = t.scope;
    std::optional<pcap::EffectiveRowFacts>& facts = t.row_facts;
    // The facts are lent to the thread, which may fill them, and finish() hands them back. A
    // moved-from optional still counts as holding a value, hence the reset. If the prefetch is
    // dropped unfinished they are lost, and the next preflight reads the rows again.
    facts = std::move(results.row_facts);
    results.row_facts.reset();
    t.preflight = launch<pcap::ExportPreflight>(
        [&capture, &scope, &facts] { return compute_preflight(capture, scope, facts); }, &t.timings.preflight_ms,
        ended);
  }
  if (wanted.rules && !results.rules) {
    t.rules = launch<std::vector<pcap::PcapEditRule>>([&capture] { return compute_rules(capture); },
                                                      &t.timings.rules_ms, ended);
  }
}

// Defined here, where Tasks is complete, because unique_ptr needs the full type to delete it.
ResultPrefetch::~ResultPrefetch() = default;

// Results are stored under whatever revision is current now, so the session must not be marked
// changed between the construction and this call. The computations run side by side, so the joins
// together wait about as long as the slowest one.
void ResultPrefetch::finish(ResultTimings* timings) {
  Tasks& t = *tasks_;
  SessionResults& results = session_.results;
  ResultComputations& computed = session_.computed;
  keep(results.secrets, computed.secrets, t.secrets);
  // Must follow the join above, since the scan's thread writes `collected`. It is null when the
  // scan failed or was not a baseline.
  if (t.collected && !session_.baseline_identifiers) {
    session_.baseline_identifiers = std::move(t.collected);
    session_.identifiers_revision = session_.revision;
  }
  keep(results.overview, computed.overview, t.overview);
  keep(results.privacy, computed.privacy, t.privacy);
  keep(results.summary, computed.summary, t.summary);
  if (t.preflight) {
    Result<pcap::ExportPreflight> preflight = t.preflight->get();
    t.preflight.reset();
    // Given back after the join, and also when the preflight failed, so that row facts already
    // read are not lost.
    results.row_facts = std::move(t.row_facts);
    t.row_facts.reset();
    // The scope is moved out only now because the thread was reading it by reference until the
    // join.
    if (preflight) store_preflight(session_, std::move(t.scope), std::move(*preflight));
  }
  keep(results.rules, computed.rules, t.rules);
  // Read after the last join, when no thread writes the times any more. They stay in Tasks, so a
  // second call reports the same numbers.
  if (timings) *timings = t.timings;
}

}  // namespace tindral
