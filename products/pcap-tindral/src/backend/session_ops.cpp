// Opening a capture into a fresh scratch index, closing a session, the view page, the selection rule and the
// session snapshot.
//
// Sections: Opening and closing · View page · Selection · Snapshot.
#include "backend/session_ops.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "backend/opening_scans.hpp"
#include "base/temp_file.hpp"
#include "deliverables/document_text.hpp"
#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/field_ops.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/summary.hpp"
#include "pcap/privacy/inventory/inventory.hpp"

namespace tindral {

namespace fs = std::filesystem;

// [SECTION] Opening and closing

std::string capture_display_name(const fs::path& path) {
  return last_path_component(path.native()).value_or("capture.pcap");
}

Result<SessionSnapshot> handle_open_capture(WorkerState& state, const std::string& path,
                                            const AiBriefOptions& brief) {
  return open_capture_session(state, fs::path(path), capture_display_name(fs::path(path)), false, brief);
}

Result<SessionSnapshot> handle_open_sample_incident(WorkerState& state, const AiBriefOptions& brief) {
  if (auto made = create_index_folder(state.index_dir); !made) return fail(made.error());
  const fs::path sample = state.index_dir / kSampleCaptureName;
  if (auto written = pcap::write_sample_capture(sample.string()); !written) return fail(written.error());
  return open_capture_session(state, sample, kSampleCaptureName, true, brief);
}

Result<SessionSnapshot> open_capture_session(WorkerState& state, const fs::path& source,
                                             const std::string& display_name, bool is_sample,
                                             const AiBriefOptions& brief, OpenTimings* timings) {
  if (state.live) static_cast<void>(take_and_stop_live_capture(state));
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (auto made = create_index_folder(state.index_dir); !made) return fail(made.error());
  // The new index's name is locked before the index exists, so that no other process's sweep takes it; a
  // failure before the session owns it drops the claim, which removes what the import left.
  Result<ScratchClaim> claim = ScratchClaim::create(state.index_dir, ScratchKind::Index);
  if (!claim) return fail(claim.error());
  const fs::path index_path = claim->path();

  // Published for the busy text's progress, and back to idle whichever way the open ends.
  OpenProgressReporter progress(state.open_progress, state.repaint);
  MonotonicTime phase = std::chrono::steady_clock::now();
  // The two baseline scans and the summary's counts read the rows while the import writes them, on a thread of
  // their own.
  std::optional<OpeningScans> scans(std::in_place, source, kInventoryExamples, kInventoryBytesPerPacket);
  Result<pcap::IndexedCapture> imported = pcap::index_capture_file(
      source, index_path, [&](std::uint64_t offset, std::uint64_t size) { progress.import_reached(offset, size); },
      scans->observer());
  make_scratch_files_private(index_path);
  if (!imported) return fail(imported.error());
  if (timings) timings->import_ms = elapsed_ms_since(phase);
  // From here the new session owns the new index: a failure drops it, which removes its files, and leaves the
  // previous session as it was.
  auto session = std::make_unique<WorkerSession>(std::move(*imported), std::move(*claim));

  // The baselines are the unedited capture's first results, and the first snapshot takes them and the rest of
  // the default view's results from the cache: all of them are computed here, side by side.
  ResultTimings baselines;
  const WantedResults wanted = every_result(pcap::PacketFilter{});
  // Each computation is one step, the first snapshot the last.
  progress.baselines_started(wanted_result_count(wanted) + 1);
  {
    // The other results are computed while the scans end.
    ResultPrefetch rest(*session, WantedResults{.overview = true, .rules = true, .preflight = wanted.preflight},
                        [&progress] { progress.step_done(); });
    const MonotonicTime wait = std::chrono::steady_clock::now();
    std::optional<OpeningScanResults> scanned = scans->finish();
    scans.reset();
    if (timings) timings->scans_wait_ms = elapsed_ms_since(wait);
    if (scanned) {
      baselines.secrets_ms = scanned->secrets_ms;
      baselines.privacy_ms = scanned->privacy_ms;
      keep_opening_results(*session, std::move(scanned->secrets), std::move(scanned->identifiers),
                           std::move(scanned->privacy),
                           pcap::imported_capture_summary(session->capture, std::move(scanned->summary_rows)));
      for (int step = 0; step < 3; ++step) progress.step_done();
    }
    ResultTimings others;
    rest.finish(&others);
    baselines.overview_ms = others.overview_ms;
    baselines.rules_ms = others.rules_ms;
    baselines.preflight_ms = others.preflight_ms;
  }
  // When the scans of the import's rows failed, they are taken over the index, where their failure shows.
  if (!session->results.secrets) {
    ResultTimings scans_again;
    ResultPrefetch(*session, wanted, [&progress] { progress.step_done(); }).finish(&scans_again);
    baselines.secrets_ms = scans_again.secrets_ms;
    baselines.privacy_ms = scans_again.privacy_ms;
    baselines.summary_ms = scans_again.summary_ms;
  }
  if (timings) {
    timings->baseline_secrets_ms = baselines.secrets_ms;
    timings->baseline_privacy_ms = baselines.privacy_ms;
    timings->overview_ms = baselines.overview_ms;
    timings->preflight_ms = baselines.preflight_ms;
    timings->summary_ms = baselines.summary_ms;
    timings->after_import_ms = elapsed_ms_since(phase) - timings->import_ms;
  }
  Result<const pcap::SecretsScanReport*> secrets = session_secrets(*session);
  if (!secrets) return fail(secrets.error());
  Result<const pcap::PrivacyInventory*> privacy = session_privacy(*session);
  if (!privacy) return fail(privacy.error());
  session->baseline_secrets = **secrets;
  session->baseline_privacy = **privacy;
  session->is_sample = is_sample;
  // The scans may have opened the index again; whatever side files exist now are private too.
  make_scratch_files_private(index_path);

  close_session(state);
  state.session = std::move(session);
  state.session_name = display_name;

  const std::optional<std::uint64_t> focus = is_sample ? find_focus_packet(state.session->capture) : std::nullopt;
  phase = std::chrono::steady_clock::now();
  Result<SessionSnapshot> snapshot = build_session_snapshot(state, default_view(brief, focus), start);
  if (timings) timings->snapshot_ms = elapsed_ms_since(phase);
  progress.step_done();
  return snapshot;
}

void close_session(WorkerState& state) noexcept { state.session.reset(); }

std::optional<std::uint64_t> find_focus_packet(const pcap::IndexedCapture& capture) {
  Result<pcap::PacketPage> page =
      pcap::query_packet_page(capture, pcap::PacketFilter{}, 0, 64, PacketSortColumn::EditOrder, false);
  if (!page) return std::nullopt;
  for (const pcap::PacketListRow& row : page->rows) {
    if (row.info && row.info->size() > 4 && row.info->starts_with("POST ")) {
      return static_cast<std::uint64_t>(row.packet_number);
    }
  }
  for (const pcap::PacketListRow& row : page->rows) {
    if (row.protocol == "HTTP") return static_cast<std::uint64_t>(row.packet_number);
  }
  return std::nullopt;
}

// [SECTION] View page

Result<ViewPage> load_view_page(const WorkerState& state, const ViewParams& view) {
  if (!state.session) return fail(kNoCaptureOpenText);
  const pcap::IndexedCapture& capture = state.session->capture;
  const std::uint64_t limit = view.limit == 0 ? 1 : view.limit;
  ViewPage page;
  if (view.search && search_is_active(*view.search)) {
    const SearchQuery& search = *view.search;
    Result<pcap::PacketSearchResult> found =
        pcap::search_packets(capture, search.hex, search.text, search.case_sensitive, view.filter, kSearchHitLimit);
    if (!found) return fail(found.error());
    std::vector<std::uint64_t> numbers;
    numbers.reserve(found->matched_packets.size());
    for (std::int64_t n : found->matched_packets) numbers.push_back(static_cast<std::uint64_t>(n));
    Result<pcap::SqliteConnection*> conn = session_page_connection(*state.session);
    if (!conn) return fail(conn.error());
    Result<pcap::PacketPage> matched =
        pcap::list_matched_packets(**conn, view.filter, numbers, view.offset, limit, view.sort, view.descending);
    if (!matched) return fail(matched.error());
    page.page = std::move(*matched);
    page.search = SearchOutcome{std::move(found->hits), found->total_matches, found->truncated};
    return page;
  }
  Result<pcap::PacketPage> plain = load_plain_view_page(*state.session, view, limit);
  if (!plain) return fail(plain.error());
  page.page = std::move(*plain);
  return page;
}

Result<pcap::PacketPage> load_plain_view_page(const WorkerSession& session, const ViewParams& view,
                                              std::uint64_t limit) {
  Result<pcap::SqliteConnection*> conn = session_page_connection(session);
  if (!conn) return fail(conn.error());
  session.deferred_sort_index =
      DeferredSortIndex{view.sort, view.descending, pcap::filter_selects_protocol(view.filter)};
  return pcap::query_packet_page(**conn, view.filter, view.offset, limit, view.sort, view.descending,
                                 pcap::SortIndexTiming::PageFirst);
}

void make_deferred_sort_index(WorkerState& state) noexcept {
  if (!state.session || !state.session->deferred_sort_index) return;
  const DeferredSortIndex wanted = *state.session->deferred_sort_index;
  state.session->deferred_sort_index.reset();
  // A failure only makes the next page of the order slower; that page notes the order again.
  try {
    if (Result<pcap::SqliteConnection*> conn = session_page_connection(*state.session)) {
      (void)pcap::ensure_packet_sort_index(**conn, wanted.sort, wanted.descending, wanted.by_protocol);
    }
  } catch (...) {
  }
}

// [SECTION] Selection

std::optional<std::uint64_t> select_page_packet(const pcap::PacketPage& page, std::optional<std::uint64_t> wanted) {
  if (page.rows.empty()) return std::nullopt;
  if (wanted) {
    for (const pcap::PacketListRow& row : page.rows) {
      if (static_cast<std::uint64_t>(row.packet_number) == *wanted) return wanted;
    }
  }
  return static_cast<std::uint64_t>(page.rows.front().packet_number);
}

Result<SelectedPacket> load_selected_packet(const pcap::IndexedCapture& capture, std::optional<std::uint64_t> packet) {
  SelectedPacket selected;
  if (!packet) return selected;
  Result<pcap::PacketDetail> detail = pcap::load_packet_detail(capture, *packet);
  if (!detail) return fail(detail.error());
  selected.detail = std::move(*detail);
  if (Result<pcap::PacketFields> fields = pcap::load_packet_fields(capture, *packet)) {
    selected.fields = std::move(*fields);
  }
  return selected;
}

double elapsed_ms_since(MonotonicTime start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// [SECTION] Snapshot

namespace {

// Times one step into a field of the timings, when the caller asked for them.
class PhaseClock {
 public:
  explicit PhaseClock(SnapshotTimings* timings) : timings_(timings) {}
  void stop(double SnapshotTimings::*field) {
    if (timings_) timings_->*field = elapsed_ms_since(mark_);
    mark_ = std::chrono::steady_clock::now();
  }

 private:
  SnapshotTimings* timings_;
  MonotonicTime mark_ = std::chrono::steady_clock::now();
};

}  // namespace

Result<SessionSnapshot> build_session_snapshot(WorkerState& state, const ViewParams& view, MonotonicTime start,
                                               SnapshotTimings* timings) {
  if (!state.session) return fail(kNoCaptureOpenText);
  WorkerSession& session = *state.session;
  const pcap::IndexedCapture& capture = session.capture;
  PhaseClock clock(timings);
  // The whole-capture results the cache lacks are computed while the view's page and detail are read.
  ResultPrefetch prefetch(session, every_result(view.filter));
  Result<pcap::PacketPage> page = load_plain_view_page(session, view, view.limit);
  clock.stop(&SnapshotTimings::page_ms);
  Result<SelectedPacket> selection;
  if (page) selection = load_selected_packet(capture, select_page_packet(*page, view.selected));
  clock.stop(&SnapshotTimings::detail_ms);
  prefetch.finish(timings ? &timings->results : nullptr);
  clock.stop(&SnapshotTimings::results_ms);

  // The first failure in the snapshot's own order: overview, summary, rules, page, detail, then the scans.
  SessionSnapshot snapshot;
  Result<const pcap::CaptureOverview*> overview = session_overview(session);
  if (!overview) return fail(overview.error());
  Result<const pcap::CaptureSummary*> summary = session_summary(session);
  if (!summary) return fail(summary.error());
  Result<const std::vector<pcap::PcapEditRule>*> rules = session_rules(session);
  if (!rules) return fail(rules.error());
  if (!page) return fail(page.error());
  if (!selection) return fail(selection.error());

  Result<const pcap::SecretsScanReport*> secrets = session_secrets(session);
  if (!secrets) return fail(secrets.error());
  Result<const pcap::ExportPreflight*> preflight = session_preflight(session, view.filter);
  if (!preflight) return fail(preflight.error());
  Result<const pcap::PrivacyInventory*> privacy = session_privacy(session);
  if (!privacy) return fail(privacy.error());

  Result<AiBriefDocument> ai_brief = build_ai_brief(capture, state.session_name, **overview, **rules, **secrets,
                                                    (*privacy)->coverage.unresolved_packets, view.filter, view.brief);
  if (!ai_brief) return fail(ai_brief.error());
  clock.stop(&SnapshotTimings::brief_ms);

  snapshot.session_name = state.session_name;
  snapshot.source_path = capture.source_path;
  snapshot.facts = capture.facts;
  snapshot.overview = **overview;
  snapshot.summary = **summary;
  snapshot.rules = **rules;
  snapshot.page = std::move(*page);
  snapshot.selected_detail = std::move(selection->detail);
  snapshot.selected_fields = std::move(selection->fields);
  snapshot.baseline_secrets = session.baseline_secrets;
  snapshot.secrets = **secrets;
  snapshot.export_preflight = **preflight;
  snapshot.privacy = **privacy;
  snapshot.ai_brief = std::move(*ai_brief);
  snapshot.is_sample = session.is_sample;
  snapshot.elapsed_ms = elapsed_ms_since(start);
  return snapshot;
}

Result<AiBriefDocument> build_session_brief(WorkerState& state, const pcap::PacketFilter& filter,
                                            const AiBriefOptions& brief) {
  if (!state.session) return fail(kNoCaptureOpenText);
  WorkerSession& session = *state.session;
  Result<const pcap::CaptureOverview*> overview = session_overview(session);
  if (!overview) return fail(overview.error());
  Result<const std::vector<pcap::PcapEditRule>*> rules = session_rules(session);
  if (!rules) return fail(rules.error());
  Result<const pcap::SecretsScanReport*> secrets = session_secrets(session);
  if (!secrets) return fail(secrets.error());
  // The verdict's "inspected" needs the inventory of the same effective capture.
  Result<const pcap::PrivacyInventory*> privacy = session_privacy(session);
  if (!privacy) return fail(privacy.error());
  return build_ai_brief(session.capture, state.session_name, **overview, **rules, **secrets,
                        (*privacy)->coverage.unresolved_packets, filter, brief);
}

}  // namespace tindral
