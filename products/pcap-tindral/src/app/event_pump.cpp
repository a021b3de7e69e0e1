// The event pump: the loop with its generation filter and busy rule, one handler per event kind, the
// snapshot, the selection, form and highlight rules, the live refresh merge, the notices and the recent
// captures.
//
// Sections: Rules · Notices · Snapshot · Live refresh · Events · Pump · Export notice · Recent captures.
#include "app/event_pump.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/app_state.hpp"
#include "app/controller_requests.hpp"
#include "app/worker_client.hpp"
#include "backend/export_ops.hpp"
#include "deliverables/document_text.hpp"

namespace tindral {


// [SECTION] Rules

namespace {

// The selected detail's packet; else the selected packet while it is loaded; else the first loaded row.
void select(App& app) {
  // The detail decides first, so the selected packet and the packet whose detail is held stay the
  // same one. Callers therefore set or clear selected_detail, and replace the rows, before they
  // call this.
  if (app.selected_detail) {
    app.selected_packet = packet_number_of(app.selected_detail->row.packet_number);
    return;
  }
  const LoadedRows& rows = app.page.rows;
  // A packet that is no longer among the loaded rows loses the selection, even if the capture
  // still holds it.
  if (app.selected_packet && rows.find(*app.selected_packet)) return;
  if (rows.empty()) {
    app.selected_packet.reset();
  } else {
    app.selected_packet = packet_number_of(rows.front().packet_number);
  }
}

// The inspector fills its texts again.
void refresh_form(App& app) {
  // An empty optional differs from every packet number, so sync_inspector_form refills the hex,
  // payload and field texts even when the same packet stays selected; with the fields it also
  // resets the selected layer and the dirty flag. The change reaches the widgets because update()
  // copies the form into the draft after the events are applied.
  app.form.fields_synced_for.reset();
  app.form.hex_synced_for.reset();
  app.form.payload_synced_for.reset();
}

void highlight(App& app) {
  // Only the first hit is highlighted, which agrees with the match index of 0 that a finished
  // search sets. No hits clears the old range.
  if (app.search_hits.empty()) {
    app.form.match_highlight.reset();
  } else {
    const pcap::SearchHit& hit = app.search_hits.front();
    app.form.match_highlight = ByteRange{hit.offset, hit.length};
  }
}

// [SECTION] Notices

StatusNotice replay_notice(const ReplaySummary& summary) {
  std::string detail = fmt::format("Sent {} pkts ({} B) to {} in {:.1f} ms ({} skipped)", summary.packets_sent,
                                   summary.bytes_sent, summary.target, summary.elapsed_ms, summary.packets_skipped);
  std::string title = summary.stopped ? "Replay stopped" : "Packet replay complete";
  // The count alone decides the severity and the stop flag only the title: a replay stopped after
  // 5 packets is a success titled "Replay stopped", one stopped after 0 is a warning with the same
  // title.
  if (summary.packets_sent == 0) return StatusNotice::warning(std::move(title), std::move(detail));
  return StatusNotice::success(std::move(title), std::move(detail));
}

// [SECTION] Snapshot

}  // namespace

void apply_session_snapshot(App& app, SessionSnapshot snapshot) {
  app.capture_title = std::move(snapshot.session_name);
  // Copied here because the facts are moved into capture_info two lines below; read after that
  // move, the text could be gone.
  app.source_text = snapshot.facts.source_text;
  app.is_sample = snapshot.is_sample;
  app.capture_info = CaptureInfo{std::move(snapshot.source_path), std::move(snapshot.facts)};
  app.overview = std::move(snapshot.overview);
  app.summary = std::move(snapshot.summary);
  app.rules = std::move(snapshot.rules);
  change_loaded_rows(app.page, RowsChange::Replace, page_rows(snapshot.page));
  app.baseline_secrets = std::move(snapshot.baseline_secrets);
  app.secrets = std::move(snapshot.secrets);
  app.export_preflight = std::move(snapshot.export_preflight);
  app.privacy = std::move(snapshot.privacy);
  app.ai_brief = std::move(snapshot.ai_brief);
  app.elapsed_ms = snapshot.elapsed_ms;
  app.selected_detail = std::move(snapshot.selected_detail);
  app.selected_fields = std::move(snapshot.selected_fields);
  app.rule_preview.reset();
  // Has to come last: it reads both the replaced rows and the new detail.
  select(app);
}

namespace {

// Asks again for the active search over the new snapshot; no busy text.
void repeat_search(App& app) {
  // The answer comes back as a SearchCompleted event, which replaces the rows, the hits and the
  // selection.
  if (!app.search) return;
  const RequestTicket ticket = take_ticket(app);
  ViewParams view = view_params(app, true);
  // The search travels in the request's own hex, text and case fields, so the view goes without
  // it.
  view.search.reset();
  send_worker_request(app, requests::SearchPackets{ticket, app.search->hex, app.search->text,
                                                   app.search->case_sensitive, std::move(view)});
}

void on_session_updated(App& app, events::SessionUpdated& event) {
  // A new session ends the live state of the previous one; with live.running back at its default,
  // poll_live_capture works from the fresh status.
  app.live_refresh_in_flight = false;
  app.live_refresh_pending = false;
  app.live = LiveCaptureStatus{};
  if (event.snapshot) apply_session_snapshot(app, std::move(*event.snapshot));
  refresh_form(app);
  repeat_search(app);
  // The example capture is never listed among the recent captures.
  if (app.is_sample) return;
  record_recent_capture(app.settings, app.capture_title, app.source_text.value_or(std::string()),
                        app.capture_info ? app.capture_info->facts.packet_count : 0, app.wall_clock());
  // Failing here stays silent: the next change of the settings writes the file again.
  static_cast<void>(persist_settings(app));
}

// [SECTION] Live refresh

void on_live_refreshed(App& app, LiveCaptureUpdate& update) {
  // Cleared before the early return as well, since poll_live_capture sends nothing while this is
  // set.
  app.live_refresh_in_flight = false;
  // Once the capture has stopped, the rest of the update is ignored: rows, title and facts stay as
  // they were.
  if (!update.status.running) {
    app.live.running = false;
    return;
  }
  app.live = std::move(update.status);
  app.capture_title = std::move(update.session_name);
  app.source_text = update.capture_path.string();
  app.elapsed_ms = update.elapsed_ms;
  if (update.capture) app.capture_info = CaptureInfo{update.capture_path, std::move(*update.capture)};
  if (update.overview) app.overview = std::move(*update.overview);
  if (update.summary) app.summary = std::move(*update.summary);

  if (update.appended_rows) {
    std::vector<pcap::PacketListRow>& rows = *update.appended_rows;
    // More packets wait when the last one appended is still below the known total: the next frame asks again.
    if (!rows.empty() && update.total && packet_number_of(rows.back().packet_number) < *update.total) {
      app.live_refresh_pending = true;
    }
    // Counted before the append, as the fallback when no total is given: 200 loaded rows and 50
    // new ones make 250.
    const std::uint64_t loaded = app.page.rows.size() + rows.size();
    change_loaded_rows(app.page, RowsChange::Append,
                       PageRows{rows, static_cast<std::int64_t>(update.total.value_or(loaded)), 0, 0});
    app.query_offset = 0;
  } else if (update.page) {
    change_loaded_rows(app.page, RowsChange::Replace, page_rows(*update.page));
    app.query_offset = 0;
  }

  // A refresh fills an empty inspector but never replaces the detail already held, so the packet
  // being read does not change while the capture grows.
  if (!app.selected_detail && update.focus_detail) {
    app.selected_detail = std::move(*update.focus_detail);
    app.selected_fields = std::move(update.focus_fields);
    select(app);
    refresh_form(app);
    highlight(app);
  }
}

// [SECTION] Events

// One handler per event kind, chosen by overload as the reducer chooses its actions'.
void on(App& app, events::SessionUpdated& e) { on_session_updated(app, e); }

// Unlike a finished search, this leaves the search hits, the match index and the highlight alone.
void on(App& app, events::PacketsQueried& e) {
  app.loading_more = false;
  change_loaded_rows(app.page, RowsChange::Replace, page_rows(e.result.page));
  app.selected_detail = std::move(e.result.selected_detail);
  app.selected_fields = std::move(e.result.selected_fields);
  app.export_preflight = std::move(e.result.export_preflight);
  app.secrets = std::move(e.result.secrets);
  app.ai_brief = std::move(e.result.ai_brief);
  app.elapsed_ms = e.result.elapsed_ms;
  select(app);
  refresh_form(app);
}

void on(App& app, events::MorePacketsLoaded& e) {
  app.loading_more = false;
  // The total must not fall below what is loaded: 300 rows plus 100 arriving with a reported total
  // of 350 gives 400. The sum is taken before the append, which would otherwise count the new rows
  // twice.
  const std::uint64_t loaded = app.page.rows.size() + e.rows.size();
  change_loaded_rows(app.page, RowsChange::Append,
                     PageRows{e.rows, static_cast<std::int64_t>(std::max(e.total, loaded)), 0, 0});
  app.elapsed_ms = e.elapsed_ms;
}

void on(App& app, events::PacketInspected& e) {
  if (e.detail) {
    app.selected_packet = packet_number_of(e.detail->row.packet_number);
    app.selected_detail = std::move(*e.detail);
  } else {
    // Without a detail the selected packet keeps its number. The form's sync numbers are not
    // cleared here in either case, so the editor texts are refilled only when sync_inspector_form
    // is given another packet number.
    app.selected_detail.reset();
  }
  app.selected_fields = std::move(e.selected_fields);
}

void on(App& app, events::RulePreviewed& e) { app.rule_preview = std::move(e.preview); }
void on(App& app, events::AiBriefReady& e) { app.ai_brief = std::move(e.brief); }

void on(App& app, events::InterfacesListed& e) {
  app.interfaces = std::move(e.interfaces);
  const bool listed = std::any_of(app.interfaces.begin(), app.interfaces.end(),
                                  [&](const CaptureInterface& i) { return i.name == app.capture_interface; });
  // A choice that is still listed is kept; otherwise the first interface takes its place. An empty
  // list leaves the old choice.
  if (!app.interfaces.empty() && !listed) app.capture_interface = app.interfaces.front().name;
}

void on(App& app, events::LiveCaptureStarted& e) {
  // Built before the status is moved away on the next line.
  app.capture_title = "Live · " + e.status.interface;
  app.live = std::move(e.status);
  app.notice.reset();
  app.live_refresh_in_flight = false;
  // Asks for the first rows without waiting for the worker's announcement: update() calls
  // poll_live_capture right after the events, in the same frame.
  app.live_refresh_pending = true;
}

void on(App& app, events::LiveCaptureRefreshed& e) {
  if (e.update) on_live_refreshed(app, *e.update);
}

void on(App& app, events::SearchCompleted& e) {
  app.loading_more = false;
  change_loaded_rows(app.page, RowsChange::Replace, page_rows(e.result.page));
  app.search_hits = std::move(e.result.search.hits);
  app.match_count = e.result.search.total;
  app.match_index = 0;
  app.selected_detail = std::move(e.result.selected_detail);
  app.selected_fields = std::move(e.result.selected_fields);
  app.elapsed_ms = e.result.elapsed_ms;
  // The order matters for the first step only: the selection needs the new rows and detail set
  // above.
  select(app);
  refresh_form(app);
  highlight(app);
}

void on(App& app, events::ReplayFinished& e) {
  app.replay_running = false;
  // One last reading keeps the final counts; the running flag is then forced off, whatever the
  // reading said.
  app.replay_progress = read_replay_progress(*app.worker);
  app.replay_progress.running = false;
  // The notice reads the summary, so it is made before the summary is moved.
  app.notice = replay_notice(e.summary);
  app.replay_summary = std::move(e.summary);
}

void on(App& app, events::CaptureExported& e) {
  if (!e.outcome) return;
  // Made from the outcome before the move below empties it.
  app.notice = export_notice(*e.outcome);
  app.last_export = std::move(*e.outcome);
}

void on(App& app, events::OperationSucceeded& e) {
  app.notice = StatusNotice::success(std::move(e.title), "Saved " + last_path_component(e.detail).value_or("file"));
}

void on(App& app, events::OperationFailed& e) {
  // The handler does not tell operations apart, so a failure ends every activity flag. With
  // live.running off, poll_live_capture stops asking. The pending operation and the busy text are
  // handled by the pump, through the ticket.
  app.live_refresh_in_flight = false;
  app.live_refresh_pending = false;
  app.loading_more = false;
  app.replay_running = false;
  app.replay_progress.running = false;
  app.live.running = false;
  app.notice = StatusNotice::error(std::move(e.title), std::move(e.detail));
}

void apply_event(App& app, WorkerEvent& event) {
  // Overload resolution happens at compile time for every alternative of the variant, so a new
  // event kind needs its own overload before this builds.
  std::visit([&app](auto& kind) { on(app, kind); }, event);
}

}  // namespace

// [SECTION] Pump

void apply_worker_events(App& app) {
  for (;;) {
    std::optional<WorkerEvent> event = app.worker->events.try_recv();
    if (!event) {
      // Tested only once the channel is empty, so events the worker left behind are applied before
      // it is replaced.
      if (!app.worker->events.disconnected()) return;
      app.pending_operation.reset();
      app.busy_text.reset();
      app.live_refresh_in_flight = false;
      app.live_refresh_pending = false;
      restart_worker(app);
      return;
    }
    const RequestTicket ticket = event_ticket(*event);
    // Comes before the generation test and the busy rule, so neither sees a superseded answer.
    if (take_superseded_answer(app, ticket)) continue;
    if (ticket.generation != app.generation) {
      // The interface list does not depend on the capture, and an older replay's end still ends the replay.
      if (std::holds_alternative<events::InterfacesListed>(*event)) {
        apply_event(app, *event);
      } else if (std::holds_alternative<events::ReplayFinished>(*event)) {
        // Only the flag changes; the notice, the progress and the summary of the older replay are
        // not taken over.
        app.replay_running = false;
      }
      continue;
    }
    // An empty pending operation equals no ticket. The busy state is cleared before the handler
    // runs, because a handler may send a request of its own (repeat_search does) and what that
    // sets must not be wiped here.
    if (app.pending_operation == ticket) {
      app.pending_operation.reset();
      app.busy_text.reset();
    }
    apply_event(app, *event);
  }
}

// [SECTION] Export notice

StatusNotice export_notice(const ExportOutcome& outcome) {
  const std::string file = last_path_component(outcome.output_path).value_or("output.pcap");
  if (!outcome.verification) {
    return StatusNotice::success("Capture exported (not verified)",
                                 fmt::format("Wrote {} ({} pkts)", file, outcome.result.packets_written));
  }
  const pcap::VerificationReport& report = *outcome.verification;
  // This count is of the packets verified, while the unverified notice above gives the packets
  // written. A digest shorter than 12 characters is shown whole, as substr stops at the end.
  const std::string detail = fmt::format("Wrote {} ({} pkts, SHA-256 {}\u2026)", file, report.packets_verified,
                                         report.output_sha256.substr(0, 12));
  if (verification_is_clean(report)) return StatusNotice::success("Verified capture exported", detail);
  return StatusNotice::warning("Capture exported with verification notes", detail);
}

// [SECTION] Recent captures

void record_recent_capture(AppSettings& settings, std::string name, std::string path, std::uint64_t packets,
                           std::uint64_t opened_at_secs) {
  // Runs before the path is moved into the new entry. Opening C again in the list A, B, C gives C,
  // A, B, with no duplicate. As the path is held by value, erasing the entry it was copied from
  // does no harm.
  std::erase_if(settings.recent_captures, [&](const RecentCapture& entry) { return entry.path == path; });
  settings.recent_captures.insert(settings.recent_captures.begin(),
                                  RecentCapture{std::move(name), std::move(path), packets, opened_at_secs});
  // A new path added to a full list of eight makes nine, and the last, least recently opened entry
  // is cut.
  if (settings.recent_captures.size() > kMaxRecentCaptures) settings.recent_captures.resize(kMaxRecentCaptures);
}

}  // namespace tindral
