// The session's scratch files and the cache of its whole-capture results.
//
// Sections: Session · Results.
#include "backend/worker_session.hpp"

#include <chrono>
#include <future>
#include <system_error>

#include "base/temp_file.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/privacy/inventory/inventory.hpp"

namespace tindral {

namespace fs = std::filesystem;

// [SECTION] Session

Result<void> remove_scratch_index_files(const fs::path& index_path) {
  if (index_path.empty()) return {};
  const std::string base = index_path.string();
  std::string failures;
  for (const char* suffix : kScratchIndexSuffixes) {
    const std::string path = base + suffix;
    std::error_code ec;
    fs::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      if (!failures.empty()) failures += "; ";
      failures += path + ": " + os_error_message(ec.value());
    }
  }
  if (!failures.empty()) return fail("Failed to remove scratch index files: " + failures, ErrorKind::Io);
  return {};
}

WorkerSession::~WorkerSession() {
  try {
    static_cast<void>(remove_scratch_index_files(capture.index_path));
  } catch (...) {
    // Failures to remove scratch files never reach the user.
  }
}

void mark_session_changed(WorkerSession& session) noexcept {
  ++session.revision;
  session.results = SessionResults{};
}

// [SECTION] Results

namespace {

// The one computation of each result, for the getters and the prefetch alike.
Result<pcap::SecretsScanReport> compute_secrets(const pcap::IndexedCapture& capture) {
  return pcap::scan_secrets(capture, std::nullopt);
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
Result<pcap::ExportPreflight> compute_preflight(const pcap::IndexedCapture& capture,
                                                const std::optional<pcap::PacketFilter>& filter) {
  return pcap::export_preflight(capture.index_path, filter);
}

// The preflight's own filter: none when the view's filter is the default one, else a copy.
std::optional<pcap::PacketFilter> preflight_scope(const pcap::PacketFilter& filter) {
  if (filter == pcap::PacketFilter{}) return std::nullopt;
  return filter;
}

// The cached result in `slot`, or the computation's, stored on success.
template <class T, class Compute>
Result<const T*> cached(std::optional<T>& slot, std::uint64_t& computed, Compute&& compute) {
  if (!slot) {
    Result<T> fresh = compute();
    if (!fresh) return fail(std::move(fresh.error()));
    ++computed;
    slot = std::move(*fresh);
  }
  return &*slot;
}

using PreflightEntry = std::pair<std::optional<pcap::PacketFilter>, pcap::ExportPreflight>;

PreflightEntry* find_preflight(SessionResults& results, const std::optional<pcap::PacketFilter>& scope) {
  for (auto it = results.preflights.begin(); it != results.preflights.end(); ++it) {
    if (it->first == scope) {
      results.preflights.splice(results.preflights.end(), results.preflights, it);
      return &results.preflights.back();
    }
  }
  return nullptr;
}

void store_preflight(WorkerSession& session, std::optional<pcap::PacketFilter> scope, pcap::ExportPreflight preflight) {
  ++session.computed.preflights;
  session.results.preflights.emplace_back(std::move(scope), std::move(preflight));
  if (session.results.preflights.size() > kCachedPreflights) session.results.preflights.pop_front();
}

}  // namespace

Result<const pcap::SecretsScanReport*> session_secrets(WorkerSession& session) {
  return cached(session.results.secrets, session.computed.secrets, [&] { return compute_secrets(session.capture); });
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
  Result<pcap::ExportPreflight> fresh = compute_preflight(session.capture, scope);
  if (!fresh) return fail(std::move(fresh.error()));
  store_preflight(session, std::move(scope), std::move(*fresh));
  return &session.results.preflights.back().second;
}

namespace {

// One computation on a thread of its own, timed. The thread only reads the capture's handle; its result is
// stored by the caller after the join.
template <class Compute>
auto launch(Compute compute, double* elapsed_ms) {
  return std::async(std::launch::async, [compute = std::move(compute), elapsed_ms] {
    const auto start = std::chrono::steady_clock::now();
    auto result = compute();
    *elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
  });
}

template <class T>
void keep(std::optional<T>& slot, std::uint64_t& computed, Result<T> result) {
  if (!result) return;
  ++computed;
  slot = std::move(*result);
}

}  // namespace

WantedResults every_result(const pcap::PacketFilter& view_filter) {
  return WantedResults{.secrets = true, .privacy = true, .overview = true, .summary = true, .rules = true,
                       .preflight = view_filter};
}

void prefetch_session_results(WorkerSession& session, const WantedResults& wanted, ResultTimings* timings) {
  ResultTimings unused;
  ResultTimings& t = timings ? *timings : unused;
  t = ResultTimings{};
  const pcap::IndexedCapture& capture = session.capture;
  SessionResults& results = session.results;
  std::optional<pcap::PacketFilter> scope;
  bool preflight = false;
  if (wanted.preflight) {
    scope = preflight_scope(*wanted.preflight);
    preflight = find_preflight(results, scope) == nullptr;
  }

  using std::future;
  std::optional<future<Result<pcap::SecretsScanReport>>> secrets;
  std::optional<future<Result<pcap::PrivacyInventory>>> privacy;
  std::optional<future<Result<pcap::CaptureOverview>>> overview;
  std::optional<future<Result<pcap::CaptureSummary>>> summary;
  std::optional<future<Result<std::vector<pcap::PcapEditRule>>>> rules;
  std::optional<future<Result<pcap::ExportPreflight>>> preflight_result;
  // The longest computations start first.
  if (wanted.secrets && !results.secrets) secrets = launch([&] { return compute_secrets(capture); }, &t.secrets_ms);
  if (wanted.overview && !results.overview) {
    overview = launch([&] { return compute_overview(capture); }, &t.overview_ms);
  }
  if (wanted.privacy && !results.privacy) privacy = launch([&] { return compute_privacy(capture); }, &t.privacy_ms);
  if (wanted.summary && !results.summary) summary = launch([&] { return compute_summary(capture); }, &t.summary_ms);
  if (preflight) preflight_result = launch([&] { return compute_preflight(capture, scope); }, &t.preflight_ms);
  if (wanted.rules && !results.rules) rules = launch([&] { return compute_rules(capture); }, &t.rules_ms);

  // Every future is waited for before anything it reads could go away (std::async's futures block in get).
  if (secrets) keep(results.secrets, session.computed.secrets, secrets->get());
  if (overview) keep(results.overview, session.computed.overview, overview->get());
  if (privacy) keep(results.privacy, session.computed.privacy, privacy->get());
  if (summary) keep(results.summary, session.computed.summary, summary->get());
  if (preflight_result) {
    if (Result<pcap::ExportPreflight> computed = preflight_result->get()) {
      store_preflight(session, std::move(scope), std::move(*computed));
    }
  }
  if (rules) keep(results.rules, session.computed.rules, rules->get());
}

}  // namespace tindral
