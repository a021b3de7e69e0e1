// Opening a capture into a fresh scratch index, closing a session, the view page, the selection rule and the
// session snapshot.
//
// Sections: opening and closing · view page · selection · snapshot.
#include "backend/session_ops.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/temp_file.hpp"
#include "deliverables/document_text.hpp"
#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/field_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/privacy/inventory/inventory.hpp"

namespace tindral {

namespace fs = std::filesystem;

// ---- opening and closing --------------------------------------------------------------------------------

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
  if (state.live) {
    LiveCaptureHandle handle = std::move(*state.live);
    state.live.reset();
    static_cast<void>(stop_live_capture(std::move(handle)));
  }
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (auto made = create_index_folder(state.index_dir); !made) return fail(made.error());
  // The new index's name is locked before the index exists, so that no other process's sweep takes it; a
  // failure before it becomes the session drops the claim, which removes what was made, and leaves the
  // previous session as it was.
  Result<ScratchClaim> claim = ScratchClaim::create(state.index_dir, ScratchKind::Index);
  if (!claim) return fail(claim.error());
  const fs::path index_path = claim->path();

  MonotonicTime phase = std::chrono::steady_clock::now();
  Result<pcap::IndexedCapture> imported = pcap::index_capture_file(source, index_path);
  make_scratch_files_private(index_path);
  if (!imported) return fail(imported.error());
  if (timings) timings->import_ms = elapsed_ms_since(phase);

  phase = std::chrono::steady_clock::now();
  Result<pcap::SecretsScanReport> secrets = pcap::scan_secrets(*imported, std::nullopt);
  if (!secrets) return fail(secrets.error());
  if (timings) timings->baseline_secrets_ms = elapsed_ms_since(phase);

  phase = std::chrono::steady_clock::now();
  Result<pcap::PrivacyInventory> privacy =
      pcap::build_privacy_inventory(*imported, kInventoryExamples, kInventoryBytesPerPacket);
  if (!privacy) return fail(privacy.error());
  if (timings) timings->baseline_privacy_ms = elapsed_ms_since(phase);
  // The scans may have opened the index again; whatever side files exist now are private too.
  make_scratch_files_private(index_path);

  close_session(state);
  state.session = std::move(*imported);
  state.session_scratch = std::move(*claim);
  state.session_name = display_name;
  state.is_sample = is_sample;
  state.baseline_secrets = std::move(*secrets);
  state.baseline_privacy = std::move(*privacy);

  const std::optional<std::uint64_t> focus = is_sample ? find_focus_packet(*state.session) : std::nullopt;
  phase = std::chrono::steady_clock::now();
  Result<SessionSnapshot> snapshot = build_session_snapshot(state, pcap::PacketFilter{}, 0, kFirstPageRows,
                                                            PacketSortColumn::EditOrder, false, focus, brief, start);
  if (timings) timings->snapshot_ms = elapsed_ms_since(phase);
  return snapshot;
}

void close_session(WorkerState& state) noexcept {
  state.live_indexed = 0;
  if (!state.session) return;
  const fs::path index_path = std::move(state.session->index_path);
  state.session.reset();
  if (state.session_scratch) {
    // Its files first, then its lock.
    state.session_scratch.reset();
    return;
  }
  try {
    static_cast<void>(remove_scratch_index_files(index_path));
  } catch (...) {
    // Failures to remove scratch files never reach the user.
  }
}

Result<void> remove_scratch_index_files(const fs::path& index_path) {
  if (index_path.empty()) return {};
  const std::string base = index_path.string();
  std::string failures;
  for (const std::string& path : {base, base + "-wal", base + "-shm", base + "-journal"}) {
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

// ---- view page ------------------------------------------------------------------------------------------

Result<ViewPage> load_view_page(const WorkerState& state, const pcap::PacketFilter& filter,
                                const std::optional<SearchQuery>& search, std::uint64_t offset, std::uint64_t limit,
                                PacketSortColumn sort, bool descending) {
  if (!state.session) return fail(kNoCaptureOpenText);
  const pcap::IndexedCapture& capture = *state.session;
  if (limit == 0) limit = 1;
  ViewPage view;
  if (search && search_is_active(*search)) {
    Result<pcap::PacketSearchResult> found = pcap::search_packets(
        capture, search->hex, search->text, search->case_sensitive, filter, kSearchHitLimit);
    if (!found) return fail(found.error());
    std::vector<std::uint64_t> numbers;
    numbers.reserve(found->matched_packets.size());
    for (std::int64_t n : found->matched_packets) numbers.push_back(static_cast<std::uint64_t>(n));
    Result<pcap::PacketPage> page =
        pcap::list_matched_packets(capture, filter, numbers, offset, limit, sort, descending);
    if (!page) return fail(page.error());
    view.page = std::move(*page);
    view.search = SearchOutcome{std::move(found->hits), found->total_matches, found->truncated};
    return view;
  }
  Result<pcap::PacketPage> page = pcap::query_packet_page(capture, filter, offset, limit, sort, descending);
  if (!page) return fail(page.error());
  view.page = std::move(*page);
  return view;
}

// ---- selection ------------------------------------------------------------------------------------------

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

std::optional<pcap::PacketFilter> preflight_filter(const pcap::PacketFilter& filter) {
  if (filter == pcap::PacketFilter{}) return std::nullopt;
  return filter;
}

double elapsed_ms_since(MonotonicTime start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// ---- snapshot -------------------------------------------------------------------------------------------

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

Result<SessionSnapshot> build_session_snapshot(const WorkerState& state, const pcap::PacketFilter& filter,
                                               std::uint64_t offset, std::uint64_t limit, PacketSortColumn sort,
                                               bool descending, std::optional<std::uint64_t> selected,
                                               const AiBriefOptions& brief, MonotonicTime start,
                                               SnapshotTimings* timings) {
  if (!state.session) return fail(kNoCaptureOpenText);
  const pcap::IndexedCapture& capture = *state.session;
  PhaseClock clock(timings);
  SessionSnapshot snapshot;

  Result<pcap::CaptureOverview> overview = pcap::load_capture_overview(capture);
  if (!overview) return fail(overview.error());
  clock.stop(&SnapshotTimings::overview_ms);

  Result<pcap::CaptureSummary> summary = pcap::read_capture_summary(capture);
  if (!summary) return fail(summary.error());
  clock.stop(&SnapshotTimings::summary_ms);

  Result<std::vector<pcap::PcapEditRule>> rules = pcap::list_edit_rules(capture);
  if (!rules) return fail(rules.error());
  clock.stop(&SnapshotTimings::rules_ms);

  Result<pcap::PacketPage> page = pcap::query_packet_page(capture, filter, offset, limit, sort, descending);
  if (!page) return fail(page.error());
  clock.stop(&SnapshotTimings::page_ms);

  Result<SelectedPacket> selection = load_selected_packet(capture, select_page_packet(*page, selected));
  if (!selection) return fail(selection.error());
  clock.stop(&SnapshotTimings::detail_ms);

  Result<pcap::SecretsScanReport> secrets = pcap::scan_secrets(capture, std::nullopt);
  if (!secrets) return fail(secrets.error());
  clock.stop(&SnapshotTimings::secrets_ms);

  Result<pcap::ExportPreflight> preflight = pcap::export_preflight(capture.index_path, preflight_filter(filter));
  if (!preflight) return fail(preflight.error());
  clock.stop(&SnapshotTimings::preflight_ms);

  Result<pcap::PrivacyInventory> privacy =
      pcap::build_privacy_inventory(capture, kInventoryExamples, kInventoryBytesPerPacket);
  if (!privacy) return fail(privacy.error());
  clock.stop(&SnapshotTimings::inventory_ms);

  Result<AiBriefDocument> ai_brief =
      build_ai_brief(capture, state.session_name, *overview, *rules, *secrets, filter, brief);
  if (!ai_brief) return fail(ai_brief.error());
  clock.stop(&SnapshotTimings::brief_ms);

  snapshot.session_name = state.session_name;
  snapshot.source_path = capture.source_path;
  snapshot.source_text = capture.source_text;
  snapshot.facts = capture_facts(capture);
  snapshot.overview = std::move(*overview);
  snapshot.summary = std::move(*summary);
  snapshot.rules = std::move(*rules);
  snapshot.page = std::move(*page);
  snapshot.selected_detail = std::move(selection->detail);
  snapshot.selected_fields = std::move(selection->fields);
  snapshot.baseline_secrets = state.baseline_secrets;
  snapshot.secrets = std::move(*secrets);
  snapshot.export_preflight = std::move(*preflight);
  snapshot.privacy = std::move(*privacy);
  snapshot.ai_brief = std::move(*ai_brief);
  snapshot.is_sample = state.is_sample;
  snapshot.elapsed_ms = elapsed_ms_since(start);
  return snapshot;
}

}  // namespace tindral
