// The worker's live capture operations and the packet replay operation.
//
// Sections: helpers · interfaces · start · refresh · stop · replay.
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
#include "pcap/privacy/inventory/inventory.hpp"

namespace tindral {

namespace fs = std::filesystem;

// ---- helpers --------------------------------------------------------------------------------------------

std::string boxed_error_text(Error error) { return std::move(error.message); }

namespace {

// Takes the running capture out of the state and stops it; its result is the caller's to use or ignore.
Result<LiveCaptureStopped> take_and_stop_live_capture(WorkerState& state) {
  LiveCaptureHandle handle = std::move(*state.live);
  state.live.reset();
  return stop_live_capture(std::move(handle));
}

// Brings the live session up to `end` (an offset on a record boundary): the first call with the file header
// in place creates the session over the growing file, later calls index only the records after live_indexed.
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
    state.session = std::move(indexed->capture);
    state.session_scratch = std::move(*claim);
    state.live_indexed = indexed->indexed_until;
    return {};
  }
  if (state.live_indexed >= end) return {};
  Result<pcap::AppendResult> appended = pcap::index_appended_packets(*state.session, state.live_indexed, end);
  if (!appended) return fail(boxed_error_text(std::move(appended.error())));
  state.live_indexed = appended->offset_reached;
  return {};
}

}  // namespace

// ---- interfaces -----------------------------------------------------------------------------------------

std::vector<CaptureInterface> handle_list_interfaces(WorkerState&) { return list_capture_interfaces(); }

// ---- start ----------------------------------------------------------------------------------------------

Result<LiveCaptureStatus> handle_start_live_capture(WorkerState& state, const std::string& interface,
                                                    const std::string& capture_filter, bool grant_capability,
                                                    const LiveCaptureSystem& sys) {
  if (state.live) static_cast<void>(take_and_stop_live_capture(state));
  close_session(state);
  state.session_name = fmt::format("Live · {}", interface);
  state.is_sample = false;
  state.baseline_secrets = pcap::SecretsScanReport{};
  state.baseline_privacy.reset();

  if (auto made = create_index_folder(state.index_dir); !made) return fail(made.error());
  std::string capture_path = live_capture_file_path(state.index_dir.string(), interface);
  Result<LiveCaptureHandle> handle =
      start_live_capture(interface, std::move(capture_path), capture_filter, state.live_notifier, grant_capability, sys);
  if (!handle) return fail(handle.error());
  state.live = std::move(*handle);
  return live_capture_status(*state.live);
}

// ---- refresh --------------------------------------------------------------------------------------------

Result<LiveCaptureUpdate> handle_refresh_live_capture(WorkerState& state, const pcap::PacketFilter& filter,
                                                      const std::optional<SearchQuery>& search, std::uint64_t,
                                                      std::uint64_t limit, PacketSortColumn sort, bool descending,
                                                      std::optional<std::uint64_t> selected,
                                                      std::optional<std::uint64_t> last_shown_packet) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  LiveCaptureUpdate update;
  update.session_name = state.session_name;
  if (!state.live) {
    if (state.session) update.capture_path = state.session->source_path;
    return update;
  }
  if (std::optional<std::string> reason = live_capture_exit_reason(*state.live)) {
    // The session keeps what was indexed, and the records the engine wrote before it ended as well: without
    // them the session would show fewer packets than its file holds. The next refresh answers the empty status.
    Result<LiveCaptureStopped> stopped = take_and_stop_live_capture(state);
    if (stopped && state.session && state.session->source_path == fs::path(stopped->capture_path)) {
      static_cast<void>(index_live_file(state, state.session->source_path, stopped->bytes_written));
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

  const pcap::IndexedCapture& capture = *state.session;
  update.capture = LiveCaptureFacts{capture.source_text, capture_facts(capture)};
  Result<pcap::CaptureOverview> overview = pcap::load_capture_overview(capture);
  if (!overview) return fail(boxed_error_text(std::move(overview.error())));
  update.overview = std::move(*overview);
  Result<pcap::CaptureSummary> summary = pcap::read_capture_summary(capture);
  if (!summary) return fail(boxed_error_text(std::move(summary.error())));
  update.summary = std::move(*summary);

  const LiveRefreshView view{filter, search && search_is_active(*search), sort, descending, last_shown_packet};
  std::optional<std::int64_t> first_row;
  if (live_refresh_appends(view)) {
    Result<std::vector<pcap::PacketListRow>> rows =
        pcap::load_packets_after(capture, *last_shown_packet, kLiveAppendedRowLimit);
    if (!rows) return fail(boxed_error_text(std::move(rows.error())));
    if (!rows->empty()) first_row = rows->front().packet_number;
    update.appended_rows = std::move(*rows);
    update.total = capture.packet_count;
  } else {
    Result<ViewPage> page = load_view_page(state, filter, search, 0, live_full_page_limit(capture.packet_count, limit),
                                           sort, descending);
    if (!page) return fail(page.error());
    if (!page->page.rows.empty()) first_row = page->page.rows.front().packet_number;
    update.total = static_cast<std::uint64_t>(page->page.total);
    update.page = std::move(page->page);
  }

  if (!selected && first_row && *first_row >= 0) {
    const auto focus = static_cast<std::uint64_t>(*first_row);
    if (auto detail = pcap::load_packet_detail(capture, focus)) update.focus_detail = std::move(*detail);
    if (auto fields = pcap::load_packet_fields(capture, focus)) update.focus_fields = std::move(*fields);
  }
  update.elapsed_ms = elapsed_ms_since(start);
  return update;
}

// ---- stop -----------------------------------------------------------------------------------------------

Result<SessionSnapshot> handle_stop_live_capture(WorkerState& state, const AiBriefOptions& brief) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (!state.live) return fail("No active live capture is running.");
  Result<LiveCaptureStopped> stopped = take_and_stop_live_capture(state);
  if (!stopped) return fail(stopped.error());
  const fs::path capture_path(stopped->capture_path);

  // No refresh indexed the file (or the session is another capture's): open it like any capture file.
  if (!state.session || state.session->source_path != capture_path) {
    return handle_open_capture(state, stopped->capture_path, brief);
  }
  if (auto indexed = index_live_file(state, capture_path, stopped->bytes_written); !indexed) {
    return fail(indexed.error());
  }
  Result<pcap::SecretsScanReport> secrets = pcap::scan_secrets(*state.session, std::nullopt);
  if (!secrets) return fail(secrets.error());
  Result<pcap::PrivacyInventory> privacy =
      pcap::build_privacy_inventory(*state.session, kInventoryExamples, kInventoryBytesPerPacket);
  if (!privacy) return fail(privacy.error());
  make_scratch_files_private(state.session->index_path);
  state.baseline_secrets = std::move(*secrets);
  state.baseline_privacy = std::move(*privacy);
  state.session_name = last_path_component(capture_path.native()).value_or("live-capture.pcap");
  state.is_sample = false;
  return build_session_snapshot(state, pcap::PacketFilter{}, 0, kFirstPageRows, PacketSortColumn::EditOrder, false,
                                std::nullopt, brief, start);
}

// ---- replay ---------------------------------------------------------------------------------------------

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
  Result<std::vector<ReplayPacket>> packets =
      pcap::read_packets_for_replay(*state.session, scope_filter, single, packet_number, kReplayPacketLimit);
  if (!packets) return fail(packets.error());
  const std::uint64_t resolution =
      state.session->timestamp_resolution == 0 ? 1000000 : state.session->timestamp_resolution;
  return replay_packets(*packets, options, resolution, *state.replay_stop, *state.replay_progress, state.repaint);
}

}  // namespace tindral
