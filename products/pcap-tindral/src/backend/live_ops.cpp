// The worker's live capture operations and the packet replay operation.
//
// Sections: Helpers · Interfaces · Start · Refresh · Stop · Replay.
#include "backend/live_ops.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "backend/live_refresh_rules.hpp"
#include "backend/session_ops.hpp"
#include "deliverables/document_text.hpp"
#include "pcap/index/store/field_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/replay_reader.hpp"

namespace tindral {

namespace fs = std::filesystem;

// [SECTION] Helpers

std::string boxed_error_text(Error error) { return std::move(error.message); }

namespace {

// Brings the live session up to `end` (an offset on a record boundary): the first call with the file header
// in place creates the session over the growing file, later calls index only the records after live_indexed
// (a new revision of the session's results when there are any).
Result<void> index_live_file(WorkerState& state, const fs::path& capture_path, std::uint64_t end) {
  if (!state.session) {
    // Dropping the claim of an index that never became the session removes it, so that the next refresh's new
    // one does not leave it behind.
    Result<ScratchClaim> claim = ScratchClaim::create(state.index_dir, ScratchKind::Index);
    if (!claim) return fail(claim.error());
    const fs::path index_path = claim->path();
    Result<pcap::LiveIndexResult> indexed = pcap::index_live_capture_file(capture_path, index_path, end);
    make_scratch_files_private(index_path);
    if (!indexed) return fail(boxed_error_text(std::move(indexed.error())));
    state.session = std::make_unique<WorkerSession>(std::move(indexed->capture), std::move(*claim));
    state.session->live_indexed = indexed->indexed_until;
    return {};
  }
  WorkerSession& session = *state.session;
  if (session.live_indexed >= end) return {};
  mark_session_changed(session);
  Result<pcap::AppendResult> appended = pcap::index_appended_packets(session.capture, session.live_indexed, end);
  if (!appended) return fail(boxed_error_text(std::move(appended.error())));
  session.live_indexed = appended->offset_reached;
  return {};
}

}  // namespace

// [SECTION] Interfaces

std::vector<CaptureInterface> handle_list_interfaces(WorkerState&) { return list_capture_interfaces(); }

// [SECTION] Start

Result<LiveCaptureStatus> handle_start_live_capture(WorkerState& state, const std::string& interface,
                                                    const std::string& capture_filter, bool grant_capability,
                                                    const LiveCaptureSystem& sys) {
  if (state.live) static_cast<void>(take_and_stop_live_capture(state));
  // The session a live capture opens later starts with empty baselines, as a new WorkerSession does.
  close_session(state);
  state.session_name = fmt::format("Live · {}", interface);

  if (auto made = create_index_folder(state.index_dir); !made) return fail(made.error());
  std::string capture_path = live_capture_file_path(state.index_dir.string(), interface);
  Result<LiveCaptureHandle> handle =
      start_live_capture(interface, std::move(capture_path), capture_filter, state.live_notifier, grant_capability, sys);
  if (!handle) return fail(handle.error());
  state.live = std::make_unique<LiveCaptureHandle>(std::move(*handle));
  return live_capture_status(*state.live);
}

// [SECTION] Refresh

Result<LiveCaptureUpdate> handle_refresh_live_capture(WorkerState& state, const ViewParams& view,
                                                      std::optional<std::uint64_t> last_shown_packet) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  LiveCaptureUpdate update;
  update.session_name = state.session_name;
  if (!state.live) {
    if (state.session) update.capture_path = state.session->capture.source_path;
    return update;
  }
  if (std::optional<std::string> reason = live_capture_exit_reason(*state.live)) {
    // The session keeps what was indexed, and the records the engine wrote before it ended as well: without
    // them the session would show fewer packets than its file holds. The next refresh answers the empty status.
    Result<LiveCaptureStopped> stopped = take_and_stop_live_capture(state);
    if (stopped && state.session && state.session->capture.source_path == fs::path(stopped->capture_path)) {
      static_cast<void>(index_live_file(state, state.session->capture.source_path, stopped->bytes_written));
    }
    return fail(std::move(*reason));
  }

  // The writer moves bytes_written only after a whole record is in the file: indexing up to the value read
  // once here never meets a record half-way.
  const std::uint64_t written = state.live->shared->bytes_written.load();
  update.status = live_capture_status(*state.live);
  update.capture_path = state.live->capture_path;
  if (written >= 24) {
    if (auto indexed = index_live_file(state, state.live->capture_path, written); !indexed) {
      return fail(indexed.error());
    }
  }
  if (!state.session) {
    update.elapsed_ms = elapsed_ms_since(start);
    return update;
  }

  WorkerSession& session = *state.session;
  const pcap::IndexedCapture& capture = session.capture;
  update.capture = capture.facts;
  // The overview and the summary are computed while the rows are read; their failures come first.
  ResultPrefetch prefetch(session, WantedResults{.overview = true, .summary = true, .preflight = std::nullopt});
  const LiveRefreshView refresh{view.filter, view.search && search_is_active(*view.search), view.sort,
                                view.descending, last_shown_packet};
  const bool appends = live_refresh_appends(refresh);
  Result<std::vector<pcap::PacketListRow>> appended_rows;
  Result<ViewPage> page;
  if (appends) {
    appended_rows = pcap::load_packets_after(capture, *last_shown_packet, kLiveAppendedRowLimit);
  } else {
    // A refresh always reads its page from row 0, whatever offset the view asks for, and may read more rows.
    ViewParams from_top = view;
    from_top.offset = 0;
    from_top.limit = live_full_page_limit(capture.facts.packet_count, view.limit);
    page = load_view_page(state, from_top);
  }
  prefetch.finish();

  Result<const pcap::CaptureOverview*> overview = session_overview(session);
  if (!overview) return fail(boxed_error_text(std::move(overview.error())));
  update.overview = **overview;
  Result<const pcap::CaptureSummary*> summary = session_summary(session);
  if (!summary) return fail(boxed_error_text(std::move(summary.error())));
  update.summary = **summary;

  std::optional<std::int64_t> first_row;
  if (appends) {
    if (!appended_rows) return fail(boxed_error_text(std::move(appended_rows.error())));
    if (!appended_rows->empty()) first_row = appended_rows->front().packet_number;
    update.appended_rows = std::move(*appended_rows);
    update.total = capture.facts.packet_count;
  } else {
    if (!page) return fail(page.error());
    if (!page->page.rows.empty()) first_row = page->page.rows.front().packet_number;
    update.total = static_cast<std::uint64_t>(page->page.total);
    update.page = std::move(page->page);
  }

  if (!view.selected && first_row && *first_row >= 0) {
    const auto focus = static_cast<std::uint64_t>(*first_row);
    if (auto detail = pcap::load_packet_detail(capture, focus)) update.focus_detail = std::move(*detail);
    if (auto fields = pcap::load_packet_fields(capture, focus)) update.focus_fields = std::move(*fields);
  }
  update.elapsed_ms = elapsed_ms_since(start);
  return update;
}

// [SECTION] Stop

Result<SessionSnapshot> handle_stop_live_capture(WorkerState& state, const AiBriefOptions& brief) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (!state.live) return fail("No active live capture is running.");
  Result<LiveCaptureStopped> stopped = take_and_stop_live_capture(state);
  if (!stopped) return fail(stopped.error());
  const fs::path capture_path(stopped->capture_path);

  // No refresh indexed the file (or the session is another capture's): open it like any capture file.
  if (!state.session || state.session->capture.source_path != capture_path) {
    return handle_open_capture(state, stopped->capture_path, brief);
  }
  if (auto indexed = index_live_file(state, capture_path, stopped->bytes_written); !indexed) {
    return fail(indexed.error());
  }
  // The baselines are the whole capture's first results, which the snapshot then takes from the cache. The
  // secrets scan is taken again as the baseline of the whole file, collecting the identifiers that later scans
  // search for.
  WorkerSession& session = *state.session;
  session.baseline_identifiers.reset();
  session.results.secrets.reset();
  ResultPrefetch(session, every_result(pcap::PacketFilter{})).finish();
  Result<const pcap::SecretsScanReport*> secrets = session_secrets(session);
  if (!secrets) return fail(secrets.error());
  Result<const pcap::PrivacyInventory*> privacy = session_privacy(session);
  if (!privacy) return fail(privacy.error());
  make_scratch_files_private(session.capture.index_path);
  session.baseline_secrets = **secrets;
  session.baseline_privacy = **privacy;
  session.is_sample = false;
  state.session_name = last_path_component(capture_path.native()).value_or("live-capture.pcap");
  return build_session_snapshot(state, default_view(brief), start);
}

// [SECTION] Replay

Result<ReplaySummary> handle_replay_packets(WorkerState& state, const ReplayOptions& options,
                                            const pcap::PacketFilter& filter, std::optional<std::uint64_t> selected) {
  if (!state.session) return fail(kNoCaptureOpenText);
  state.replay_stop->store(false);

  std::optional<pcap::PacketFilter> scope_filter;
  bool single = false;
  std::uint64_t packet_number = 0;
  switch (options.scope) {
    case ReplayScope::All:
      break;
    case ReplayScope::Filtered:
      scope_filter = filter;
      break;
    case ReplayScope::Modified:
      scope_filter = pcap::PacketFilter{};
      scope_filter->editedOnly = true;
      break;
    case ReplayScope::Selected:
      if (!selected) return fail("Select a packet before replaying a single frame.");
      single = true;
      packet_number = *selected;
      break;
  }
  const pcap::IndexedCapture& capture = state.session->capture;
  Result<std::vector<ReplayPacket>> packets =
      pcap::read_packets_for_replay(capture, scope_filter, single, packet_number, kReplayPacketLimit);
  if (!packets) return fail(packets.error());
  const std::uint32_t units = capture.facts.timestamp_resolution;
  const std::uint64_t resolution = units == 0 ? 1000000 : units;
  return replay_packets(*packets, options, resolution, *state.replay_stop, *state.replay_progress, state.repaint);
}

}  // namespace tindral
