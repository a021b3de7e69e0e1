// The reducer, one small function per group of action kinds.
//
// Sections: Window and view · Live capture · Opening and dialogs · Filter and search · Packets and edits ·
// Rules · Replay · Brief and export · Settings · Dialog results · Dispatch.
#include "app/reducer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "app/app_theme.hpp"
#include "app/controller_requests.hpp"
#include "app/filter_query.hpp"
#include "app/frame.hpp"
#include "app/ui_action.hpp"
#include "app/worker_client.hpp"
#include "backend/recipe_presets.hpp"
#include "backend/replay_speed.hpp"
#include "backend/worker_protocol.hpp"
#include "backend/worker_state.hpp"
#include "base/utf8.hpp"
#include "deliverables/ai_brief_parts.hpp"
#include "i18n/catalog_language.hpp"

namespace tindral {

namespace {

namespace a = actions;

// A rule as the reducer builds it: empty id (the worker fills id and creation time), enabled, no preview.
pcap::PcapEditRule new_rule(std::string label, pcap::PacketFilter filter, pcap::PcapEditAction action) {
  pcap::PcapEditRule rule;
  rule.label = std::move(label);
  rule.enabled = true;
  rule.filter = std::move(filter);
  rule.action = std::move(action);
  return rule;
}

// Every field but the conversation stays at its default, so a rule built on this filter does not
// take over the filter the packet list happens to show.
pcap::PacketFilter conversation_only(std::string conversation) {
  pcap::PacketFilter filter;
  filter.conversation = std::move(conversation);
  return filter;
}

// The active search ends: no pattern, no hits, no highlighted match, no match counters.
void clear_search(App& app) {
  // Changes only App's own state and sends nothing. The callers follow it with a packet query,
  // because the rows on screen may still be those of the search.
  app.search.reset();
  app.search_hits.clear();
  app.form.match_highlight.reset();
  app.match_count = 0;
  app.match_index = 0;
}

// The first page again under the changed view.
void refresh_view(App& app) {
  // The old offset belongs to the old result. Under a narrower filter it could lie past the end,
  // so it goes back to 0 before the query is sent.
  app.query_offset = 0;
  refresh_packet_query(app);
}

// The selection moves at once, ahead of the worker's answer. A request goes out even when the
// packet is already selected; a caller that wants to avoid that tests first, as MoveSelection
// does.
void inspect_packet(App& app, std::uint64_t packet_number) {
  app.selected_packet = packet_number;
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app, requests::InspectPacket{ticket, packet_number});
}


// [SECTION] Window and view

void on(App& app, a::CloseWindow) {
  // ctx may be null, and the handlers here that use it test it first. The state changes around
  // such calls take place with or without a GUI context.
  if (app.ctx) app.ctx->close_main_viewport();
}
void on(App& app, a::DismissNotice) { app.notice.reset(); }
void on(App& app, a::SwitchWorkspace action) { app.workspace = action.workspace; }
void on(App& app, a::SetRailTab action) { app.rail_tab = action.tab; }
void on(App& app, a::SetInspectorTab action) { app.inspector_tab = action.tab; }
void on(App& app, a::ToggleLeftRail) {
  // The rail and inspector switches live in the settings and are saved on each change, unlike the
  // workspace and tab choices above, which are only set in App.
  app.settings.left_rail_open = !app.settings.left_rail_open;
  save_settings(app);
}
void on(App& app, a::ToggleRightInspector) {
  app.settings.right_inspector_open = !app.settings.right_inspector_open;
  save_settings(app);
}

// [SECTION] Live capture

void on(App& app, a::RefreshInterfaces) { send_worker_request(app, requests::ListInterfaces{take_ticket(app)}); }
// Only remembers the choice. StartLiveCapture takes the interface from its own action and does not
// read this field.
void on(App& app, a::SelectInterface action) { app.capture_interface = std::move(action.name); }

// Empties what App holds of the former capture before the request goes out, so that its summary,
// rules and rows do not stand under the new title. The interface name is moved into the request
// last, after the title and the busy text have read it.
void on(App& app, a::StartLiveCapture action) {
  app.form.startup_visible = false;
  app.workspace = Workspace::Workbench;
  reset_session_view(app);
  app.capture_info.reset();
  app.summary.reset();
  app.overview.reset();
  app.rules.clear();
  // The rows may change only through this call, which also bumps rows_revision, so that what
  // screens derived from the old rows is dropped. With 0 rows and a total of 0, LoadMorePackets
  // has nothing to fetch.
  change_loaded_rows(app.page, RowsChange::Replace, PageRows{{}, 0, 0, app.query_limit});
  app.export_preflight.reset();
  app.privacy.reset();
  app.capture_title = "Live · " + action.interface;
  app.notice.reset();
  // Refresh flags left over from an earlier live capture would otherwise count for the new one.
  app.live_refresh_in_flight = false;
  app.live_refresh_pending = false;
  const RequestTicket ticket = take_ticket(app);
  begin_busy(app, ticket.request_id, ticket.generation, fmt::format("Starting capture on {}…", action.interface));
  // The window never asks for the system-wide capability grant: an engine without it runs elevated once.
  send_worker_request(app, requests::StartLiveCapture{.ticket = ticket,
                                                      .interface = std::move(action.interface),
                                                      .capture_filter = std::move(action.capture_filter),
                                                      .grant_capability = false});
}

void on(App& app, a::StopLiveCapture) {
  // The capture counts as stopped as soon as the request is made, without waiting for the worker.
  // Unlike the start, this handler does not itself clear the capture's facts, rules or rows. The
  // brief's options travel with the request.
  app.live.running = false;
  app.live_refresh_in_flight = false;
  app.live_refresh_pending = false;
  reset_session_view(app);
  const RequestTicket ticket = take_ticket(app);
  begin_busy_static(app, ticket.request_id, ticket.generation, "Stopping capture & finalizing packets…");
  send_worker_request(app, requests::StopLiveCapture{ticket, app.brief_options});
}

// [SECTION] Opening and dialogs

void on(App& app, a::OpenCaptureDialog) { open_native_dialog(app, DialogKind::OpenCapture); }
void on(App& app, a::OpenSampleIncident) {
  app.form.startup_visible = false;
  load_sample_incident(app);
}
// Recent files, dropped files and the open dialog's answer in apply_dialog_result share one path:
// the startup screen is hidden, then open_capture_path takes the file.
void on(App& app, a::OpenRecentCapture action) {
  app.form.startup_visible = false;
  open_capture_path(app, std::move(action.path));
}
void on(App& app, a::OpenDroppedFile action) {
  app.form.startup_visible = false;
  open_capture_path(app, std::move(action.path));
}
void on(App& app, a::ClearRecentCaptures) {
  app.settings.recent_captures.clear();
  save_settings(app);
}
void on(App& app, a::SaveRecipeDialog) { open_native_dialog(app, DialogKind::SaveRecipe); }
void on(App& app, a::LoadRecipeDialog) { open_native_dialog(app, DialogKind::LoadRecipe); }

// [SECTION] Filter and search

void on(App& app, a::ApplyFilterQuery action) {
  // A filter query and a byte search replace each other: this handler ends the search, and
  // SetSearch drops the filter's text.
  clear_search(app);
  // The time window and the conversation are set by other controls (SetTimeWindow,
  // ToggleConversationFilter), so they are handed on as the base. The protocol and the edited and
  // dropped flags are left out of it.
  pcap::PacketFilter base;
  base.timeStartSeconds = app.filter.timeStartSeconds;
  base.timeEndSeconds = app.filter.timeEndSeconds;
  base.conversation = app.filter.conversation;
  app.filter = parse_filter_query(action.query, base);
  refresh_view(app);
}

void on(App& app, a::SetSearch action) {
  app.filter.text.reset();
  app.query_offset = 0;
  // A blank pattern means "stop searching": the plain list is queried again and no search is sent.
  // The offset is already 0 here, so refresh_packet_query is enough.
  if (text::is_blank(action.pattern)) {
    clear_search(app);
    refresh_packet_query(app);
    return;
  }
  // The pattern is not moved here, because the request below takes it.
  app.search = SearchQuery{action.pattern, action.hex, action.case_sensitive};
  const RequestTicket ticket = take_ticket(app);
  // Requests about a single packet pass false to view_params, while the search, timestamp, rule
  // and recipe requests here pass true. Keep to the kind of request when adding one.
  send_worker_request(app, requests::SearchPackets{.ticket = ticket,
                                                   .hex = action.hex,
                                                   .text = std::move(action.pattern),
                                                   .case_sensitive = action.case_sensitive,
                                                   .view = view_params(app, true)});
}

void on(App& app, a::StepMatch action) {
  const auto n = static_cast<std::uint64_t>(app.search_hits.size());
  // Also keeps the remainders below from dividing by zero.
  if (n == 0) return;
  // In 64 bits, so that the most negative 32-bit delta neither overflows nor leaves the hit list.
  const std::int64_t delta = action.delta;
  // match_index may come from a longer hit list, so it is first brought into the present one.
  const std::uint64_t current = app.match_index % n;
  // Steps wrap round at both ends. With 5 hits and current 1, a delta of 9 gives (1 + 4) % 5 = 0,
  // and a delta of -7 gives (1 + 5 - 2) % 5 = 4. Adding n before the subtraction keeps the
  // unsigned value from going below zero.
  const std::uint64_t index = delta >= 0 ? (current + static_cast<std::uint64_t>(delta) % n) % n
                                         : (current + n - static_cast<std::uint64_t>(-delta) % n) % n;
  app.match_index = index;
  const pcap::SearchHit& hit = app.search_hits[index];
  // The highlight is the hit's byte range within its packet, so it must be set together with the
  // packet selected on the next line.
  app.form.match_highlight = ByteRange{hit.offset, hit.length};
  inspect_packet(app, packet_number_of(hit.packet_number));
}

void on(App& app, a::SetProtocolFilter action) {
  // An empty protocol clears the protocol filter: stored as "", it would match no packet.
  if (action.protocol.empty()) {
    app.filter.protocol.reset();
  } else {
    app.filter.protocol = std::move(action.protocol);
  }
  refresh_view(app);
}

void on(App& app, a::IsolateTopConversation) {
  auto conversation = top_issue_conversation(app);
  // Without such a conversation the filter stays as it is and no query is sent. With one, it
  // replaces any conversation already filtered on; a second call does not toggle it off.
  if (!conversation) return;
  app.filter.conversation = std::move(conversation);
  refresh_view(app);
}

void toggle_flag(std::optional<bool>& flag) {
  // The flag moves between unset and true; false is never stored here, and a flag holding false
  // becomes true. An unset optional compares unequal to true, so it needs no test of its own.
  if (flag == true) {
    flag.reset();
  } else {
    flag = true;
  }
}
void on(App& app, a::ToggleEditedOnly) {
  toggle_flag(app.filter.editedOnly);
  refresh_view(app);
}
void on(App& app, a::ToggleDroppedOnly) {
  toggle_flag(app.filter.droppedOnly);
  refresh_view(app);
}

void on(App& app, a::SetTimeWindow action) {
  // Both bounds are written or cleared together, so that no half of an earlier window stays
  // behind.
  if (action.window) {
    app.filter.timeStartSeconds = action.window->first;
    app.filter.timeEndSeconds = action.window->second;
  } else {
    app.filter.timeStartSeconds.reset();
    app.filter.timeEndSeconds.reset();
  }
  refresh_view(app);
}

void on(App& app, a::ToggleConversationFilter action) {
  // Choosing the conversation already filtered on removes the filter. The comparison has to come
  // before the move that empties the action.
  if (app.filter.conversation == action.conversation) {
    app.filter.conversation.reset();
  } else {
    app.filter.conversation = std::move(action.conversation);
  }
  refresh_view(app);
}

void on(App& app, a::ResetFilter) {
  // Unlike ApplyFilterQuery, this also drops the time window and the conversation. The sort column
  // and direction stay.
  app.filter = pcap::PacketFilter{};
  clear_search(app);
  refresh_view(app);
}

void on(App& app, a::SortBy action) {
  // A further page still under way was asked for in the old order. Left set, the flag would also
  // make LoadMorePackets return without sending.
  app.loading_more = false;
  // The same column again reverses the direction, and another column starts ascending: A, A, B
  // gives A ascending, A descending, B ascending, if A was not the sort column before.
  if (app.sort_column == action.column) {
    app.descending = !app.descending;
  } else {
    app.sort_column = action.column;
    app.descending = false;
  }
  refresh_view(app);
}

void on(App& app, a::LoadMorePackets) {
  const auto loaded = static_cast<std::uint64_t>(app.page.rows.size());
  // A negative total counts as 0. Cast directly, it would become a huge number and the test below
  // would go on asking for rows.
  const std::uint64_t total = app.page.total < 0 ? 0 : static_cast<std::uint64_t>(app.page.total);
  // One further page at a time: a second action while loading_more is set would ask for the same
  // offset again.
  if (app.loading_more || loaded >= total) return;
  app.loading_more = true;
  const RequestTicket ticket = take_ticket(app);
  ViewParams view = view_params(app, false);
  // The number of loaded rows is the next offset: with 500 of 1,200 loaded, the request starts at
  // 500, and at 1,200 the test above sends nothing. Only this copy of the view is changed;
  // app.query_offset stays.
  view.offset = loaded;
  view.limit = kFirstPageRows;
  send_worker_request(app, requests::LoadMorePackets{ticket, std::move(view)});
}

// [SECTION] Packets and edits

void on(App& app, a::SelectPacket action) { inspect_packet(app, action.packet_number); }

void on(App& app, a::MoveSelection action) {
  const LoadedRows& rows = app.page.rows;
  if (rows.empty()) return;
  // Without a selection, or when the selected packet is not among the loaded rows, the step counts
  // from the first row: a delta of 1 then selects row 1, and a delta of -1 row 0.
  std::int64_t position = 0;
  if (app.selected_packet) {
    if (const std::optional<std::size_t> found = rows.find(*app.selected_packet)) {
      position = static_cast<std::int64_t>(*found);
    }
  }
  const std::int64_t last = static_cast<std::int64_t>(rows.size()) - 1;
  // Stops at the ends instead of wrapping as StepMatch does: with 100 rows, position 98 and a
  // delta of 10, 108 becomes 99. The empty list returned above, so last is at least 0, as
  // std::clamp needs.
  const std::int64_t target = std::clamp<std::int64_t>(position + action.delta, 0, last);
  const std::uint64_t number = packet_number_of(rows.packet_number(static_cast<std::size_t>(target)));
  // At either end of the list a repeated step lands on the same packet, and no further request is
  // sent. With nothing selected the comparison is false, so the first step does inspect a packet.
  if (app.selected_packet == number) return;
  inspect_packet(app, number);
}

void on(App& app, a::SetMark action) {
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app, requests::SetPacketMark{ticket, action.packet_number,
                                                   action.drop ? pcap::PacketMark::Drop : pcap::PacketMark::Keep,
                                                   view_params(app, false)});
}

void on(App& app, a::ToggleMark action) {
  bool drop = true;  // a packet that is not loaded gets dropped
  // The present mark is known only for loaded rows; find looks it up by packet number without a
  // scan.
  if (const std::optional<std::size_t> row = app.page.rows.find(action.packet_number)) {
    drop = !app.page.rows[*row].dropped;
  }
  // Goes on as SetMark, so the worker is told the wanted state and not merely to flip it.
  on(app, a::SetMark{.drop = drop, .packet_number = action.packet_number});
}

void on(App& app, a::ReplaceInPacket action) {
  // A direct edit of one packet, where ReplaceAll makes a rule. The undo history is given rule
  // lists, and this handler leaves app.rules alone, so it records no undo step.
  const RequestTicket ticket = take_ticket(app);
  begin_busy(app, ticket.request_id, ticket.generation,
             fmt::format("Replacing in packet #{}…", action.packet_number));
  send_worker_request(app, requests::ReplaceInPacket{.ticket = ticket,
                                                     .packet_number = action.packet_number,
                                                     .hex = action.hex,
                                                     .find = std::move(action.find),
                                                     .replace = std::move(action.replacement),
                                                     .case_sensitive = action.case_sensitive,
                                                     .repair_checksums = action.repair_checksums,
                                                     .view = view_params(app, false)});
}

void on(App& app, a::ReplaceAll action) {
  // Trimmed only for the blank test and the label; the rule searches for the text as typed, spaces
  // included. The view points into action.find, so the label must be built before that string is
  // moved into the rule.
  const std::string_view trimmed = text::trim_white_space(action.find);
  if (trimmed.empty()) return;
  std::string label = fmt::format("Replace '{}' → '{}'", trimmed, action.replacement);
  // The rule gets a copy of the current filter: it covers what the filter matches now, and later
  // changes of the filter do not alter it.
  apply_rule(app, new_rule(std::move(label), app.filter,
                           pcap::action::ReplacePayload{.find = std::move(action.find),
                                                        .replace = std::move(action.replacement),
                                                        .is_hex = action.hex,
                                                        .case_sensitive = action.case_sensitive}));
}

void on(App& app, a::ApplyFieldEdits action) {
  const RequestTicket ticket = take_ticket(app);
  begin_busy(app, ticket.request_id, ticket.generation, fmt::format("Updating packet #{}…", action.packet_number));
  send_worker_request(app, requests::ApplyFieldEdits{ticket, action.packet_number, std::move(action.edits),
                                                     view_params(app, false)});
}

void on(App& app, a::OpenBatchModal) { app.form.overlay = Overlay::Sanitize; }

void on(App& app, a::SavePacketBytes action) {
  // The hex text is passed on as typed, without a check here.
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app, requests::SavePacketBytes{ticket, action.packet_number, std::move(action.hex_text),
                                                     action.repair_checksums, view_params(app, false)});
}

void on(App& app, a::ResetPacketBytes action) {
  const RequestTicket ticket = take_ticket(app);
  app.form.hex_synced_for.reset();  // the inspector refills the raw hex text
  send_worker_request(app, requests::ResetPacketBytes{ticket, action.packet_number, view_params(app, false)});
}

void on(App& app, a::TimestampEdit action) {
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app, requests::EditTimestamps{ticket, std::move(action.params), view_params(app, true)});
}

// [SECTION] Rules

void on(App& app, a::IsolateFlow action) {
  // This makes an edit rule that keeps only the flow's packets, whereas IsolateTopConversation
  // merely filters the view. The label reads the conversation before the next statement moves it.
  std::string label = fmt::format("Isolate flow ({})", action.conversation);
  apply_rule(app, new_rule(std::move(label), conversation_only(std::move(action.conversation)),
                           pcap::action::KeepOnlyMatching{}));
}
void on(App& app, a::DropFlow action) {
  std::string label = fmt::format("Drop flow ({})", action.conversation);
  apply_rule(app, new_rule(std::move(label), conversation_only(std::move(action.conversation)),
                           pcap::action::DropMatching{}));
}

void on(App& app, a::ApplyRecipePreset action) {
  // The history must receive the rules as they stand before the recipe. The same order holds in
  // ToggleRule, RemoveRule and the LoadRecipe dialog result.
  push_undo(app.history, app.rules);
  const RequestTicket ticket = take_ticket(app);
  begin_busy_static(app, ticket.request_id, ticket.generation, "Applying tindral recipe…");
  send_worker_request(app, requests::ApplyRecipePreset{ticket, action.preset, app.settings.anonymize_prefix,
                                                       view_params(app, true)});
}

void on(App& app, a::AddRule action) {
  // Either a copy of the view's filter or a default one, which carries no condition set here.
  pcap::PacketFilter filter = action.use_current_filter ? app.filter : pcap::PacketFilter{};
  apply_rule(app, new_rule(std::move(action.label), std::move(filter), std::move(action.action)));
}
void on(App& app, a::PreviewRule action) {
  // A preview adds no undo step and shows no busy text, and app.rules stays as it is.
  send_worker_request(app, requests::PreviewRule{take_ticket(app), std::move(action.rule)});
}
void on(App& app, a::ApplyRule action) {
  // The preview shown belongs to a rule that was not yet applied, so it goes before the rule does.
  app.rule_preview.reset();
  apply_rule(app, std::move(action.rule));
}

void on(App& app, a::ToggleRule action) {
  push_undo(app.history, app.rules);
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app,
                      requests::ToggleRule{ticket, std::move(action.rule_id), action.enabled, view_params(app, true)});
}
void on(App& app, a::RemoveRule action) {
  push_undo(app.history, app.rules);
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app, requests::RemoveRule{ticket, std::move(action.rule_id), view_params(app, true)});
}

void on(App& app, a::ResetRules) {
  // With no rules there is nothing to come back to, so no undo step is added; the pipeline is
  // rebuilt empty all the same.
  if (!app.rules.empty()) push_undo(app.history, app.rules);
  rebuild_pipeline(app, {});
}
void on(App& app, a::Undo) {
  // With nothing to undo, undo_rules returns no list and the pipeline is left alone. Redo works
  // the same way.
  if (auto rules = undo_rules(app.history, app.rules)) rebuild_pipeline(app, std::move(*rules));
}
void on(App& app, a::Redo) {
  if (auto rules = redo_rules(app.history, app.rules)) rebuild_pipeline(app, std::move(*rules));
}

// [SECTION] Replay

// The progress copy that a starting replay shows until the worker's first write.
void reset_replay_progress(App& app, const ReplayOptions& options, std::uint64_t total,
                           std::uint64_t current_packet, std::uint32_t loops) {
  // Starts from a fresh value, so that no field of an earlier replay shows through.
  app.replay_progress = ReplayProgress{};
  app.replay_progress.target = options.target;
  app.replay_progress.speed_label = format_replay_speed(options.unpaced, options.speed);
  app.replay_progress.total = total;
  app.replay_progress.position = 0;
  app.replay_progress.current_packet = current_packet;
  app.replay_progress.current_loop = 1;
  app.replay_progress.loops = loops;
  app.replay_progress.running = true;
  app.replay_progress.tcp = options.mode == ReplayMode::Tcp;
}

void on(App& app, a::StartReplay action) {
  // This test has to come first: the progress below reads the packet count out of capture_info.
  if (!app.capture_info) {
    app.notice = StatusNotice::warning(kNoCaptureLoadedTitle, kNoCaptureLoadedDetail);
    return;
  }
  app.notice.reset();
  app.replay_running = true;
  // Limits only the number of loops shown in the progress: 0 shows as 1, and 500 as 100. The
  // options go to the worker with the number they came with.
  const std::uint32_t loops = std::clamp<std::uint32_t>(action.options.loops, 1, 100);
  reset_replay_progress(app, action.options, app.capture_info->facts.packet_count, 0, loops);
  const RequestTicket ticket = take_ticket(app);
  begin_busy(app, ticket.request_id, ticket.generation, fmt::format("Replaying to {}…", action.options.target));
  send_worker_request(app, requests::ReplayPackets{ticket, std::move(action.options), app.filter, app.selected_packet});
}

void on(App& app, a::StopReplay) {
  // The stop is a flag set directly and not a request, since a request would have to wait its turn
  // behind the running replay. The pointer may be null, in which case only the text changes.
  if (app.worker->replay_stop) app.worker->replay_stop->store(true);
  app.busy_text = "Stopping replay…";
}

void on(App& app, a::ReplayPacket action) {
  // Whatever the options say, a single packet is sent once: loops and scope are overwritten. The
  // packet number goes along explicitly, so app.selected_packet need not be this packet and is not
  // changed.
  ReplayOptions options = std::move(action.options);
  options.loops = 1;
  options.scope = ReplayScope::Selected;
  app.notice.reset();
  app.replay_running = true;
  reset_replay_progress(app, options, 1, action.packet_number, 1);
  const RequestTicket ticket = take_ticket(app);
  begin_busy(app, ticket.request_id, ticket.generation,
             fmt::format("Replaying packet #{} to {}…", action.packet_number, options.target));
  send_worker_request(app, requests::ReplayPackets{ticket, std::move(options), app.filter, action.packet_number});
}

// [SECTION] Brief and export

void on(App& app, a::SetBriefFormat action) {
  // app.ai_brief was built with the former options, so a change of format, sample size or one of
  // the three switches asks for a new brief.
  app.brief_options.format = action.format;
  request_ai_brief(app);
}
void on(App& app, a::SetBriefOption action) {
  app.brief_options.sample_size = action.sample_size;
  request_ai_brief(app);
}
void on(App& app, a::ToggleBriefOption1) {
  app.brief_options.filtered_sample = !app.brief_options.filtered_sample;
  request_ai_brief(app);
}
void on(App& app, a::ToggleBriefOption2) {
  app.brief_options.include_ladder = !app.brief_options.include_ladder;
  request_ai_brief(app);
}
void on(App& app, a::ToggleBriefOption3) {
  app.brief_options.include_pipeline = !app.brief_options.include_pipeline;
  request_ai_brief(app);
}

// "Clean" is claimed only when every packet was inspected: without leaks but with uninspected packets the
// notice says so in the brief's own words.
void on(App& app, a::CopyAiBrief) {
  const AiBriefDocument& brief = app.ai_brief;
  if (brief.text.empty()) {
    app.notice = StatusNotice::warning(kBriefNotReadyTitle, kBriefNotReadyDetail);
    return;
  }
  // The text is copied whether or not leaks remain; the cases below decide only what the notice
  // says.
  if (app.ctx) app.ctx->set_clipboard_text(brief.text);
  const std::uint64_t tokens = brief.estimated_tokens;
  // Leaks are tested first, so the next case can truthfully say "0 detected leaks". For example, 2
  // leaks with 5 uninspected packets gives the leak warning, 0 with 5 the partial one, and 0 with
  // 0 the success.
  if (brief.remaining_leaks > 0) {
    app.notice = StatusNotice::warning(
        kBriefUnscrubbedTitle,
        fmt::format("~{} tokens copied, but {} leaks remain. Run Auto-Scrub before pasting externally.", tokens,
                    brief.remaining_leaks));
  } else if (!brief_is_clean(brief.remaining_leaks, brief.uninspected_packets)) {
    app.notice = StatusNotice::warning(
        kBriefPartialTitle, fmt::format("~{} tokens copied · 0 detected leaks in inspected packets · {} uninspected "
                                        "packets. Review before pasting externally.",
                                        tokens, brief.uninspected_packets));
  } else {
    app.notice = StatusNotice::success(
        kBriefCleanTitle,
        fmt::format("~{} tokens · 0 detected leaks — ready to paste into Claude/ChatGPT/Cursor.", tokens));
  }
}

// The dialogs whose chosen path goes to an operation on the open capture. Without one, and with no operation
// under way that may bring one (an open, a live capture's start: the request would run after it), the notice
// that the operation would give after a path was chosen comes at once, and no dialog opens.
void open_capture_dialog(App& app, DialogKind kind, std::size_t request_kind) {
  if (!app.capture_info && !app.pending_operation) {
    // request_kind serves only to find the title, so that the notice names the operation the user
    // asked for.
    app.notice = StatusNotice::warning(std::string(request_failure_title(request_kind)), kNoCaptureOpenText);
    return;
  }
  open_native_dialog(app, kind);
}

void on(App& app, a::SaveAiBriefDialog) {
  // The format picks the kind of dialog only. Both kinds lead to the same request in
  // apply_dialog_result, which reads the brief's options again when the dialog has answered.
  open_capture_dialog(app,
                      app.brief_options.format == kAiBriefJson ? DialogKind::SaveBriefJson
                                                               : DialogKind::SaveBriefMarkdown,
                      request_kind_v<requests::SaveAiBrief>);
}

void on(App& app, a::SetExportScope action) {
  app.export_scope = action.scope;
  // Without an open capture there is nothing to query. The scope is kept either way, and
  // apply_dialog_result reads it when an export path arrives.
  if (app.capture_info) refresh_packet_query(app);
}

void on(App& app, a::ExportPcap action) {
  // A dialog answers with just a path, so the choice is kept in the form until apply_dialog_result
  // puts it into the export request.
  app.form.write_manifest = action.write_manifest;
  open_capture_dialog(app, DialogKind::ExportPcap, request_kind_v<requests::ExportCapture>);
}
void on(App& app, a::ExportPcapng action) {
  app.form.write_manifest = action.write_manifest;
  open_capture_dialog(app, DialogKind::ExportPcapng, request_kind_v<requests::ExportCapture>);
}
void on(App& app, a::ExportManifestDialog) {
  open_capture_dialog(app, DialogKind::ExportManifest, request_kind_v<requests::ExportManifest>);
}
void on(App& app, a::ExportPdfDialog) {
  open_capture_dialog(app, DialogKind::ExportPdf, request_kind_v<requests::ExportReviewPdf>);
}

// [SECTION] Settings

void on(App& app, a::SetTheme action) {
  app.settings.theme = action.theme;
  if (app.ctx) apply_theme(*app.ctx, action.theme);
  save_settings(app);
}

void on(App& app, a::SetLanguage action) {
  const zintu::Language language = zintu::parse_locale_tag(action.code);
  // A code that yields no language changes nothing: the former language stays in use and nothing
  // is saved.
  if (language == zintu::Language::none) return;
  if (app.ctx) app.ctx->set_language(language);
  app.settings.language = std::move(action.code);
  save_settings(app);
}

void on(App& app, a::ApplySettings action) {
  // Works on a copy, so that a prefix that fails the check leaves the settings in force untouched,
  // the two checkbox values included, and nothing is saved.
  AppSettings settings = app.settings;
  settings.auto_repair_checksums = action.auto_repair_checksums;
  settings.verify_after_export = action.verify_after_export;
  settings.anonymize_prefix = std::move(action.anonymize_prefix);
  if (auto message = validate_anonymize_prefix(settings.anonymize_prefix)) {
    app.form.settings_error = std::move(message);
    app.form.overlay = Overlay::Settings;  // the settings window stays open
    return;
  }
  app.settings = std::move(settings);
  app.form.settings_error.reset();
  save_settings(app);
}

}  // namespace

// [SECTION] Dialog results

void apply_dialog_result(App& app, DialogKind kind, std::string path) {
  // Read when the dialog answers, not when it was opened, so a scope changed in between counts.
  const bool subset = app.export_scope == ExportScope::Subset;
  // Returns the ticket that the busy text was shown under, so that the request carries the same
  // one. The texts passed in are string literals, so the view stays valid however long it is kept.
  auto busy = [&app](std::string_view text) {
    const RequestTicket ticket = take_ticket(app);
    begin_busy_static(app, ticket.request_id, ticket.generation, text);
    return ticket;
  };
  switch (kind) {
    case DialogKind::OpenCapture:
      app.form.startup_visible = false;
      open_capture_path(app, std::move(path));
      return;
    case DialogKind::ExportPcap:
    case DialogKind::ExportPcapng: {
      // Both capture formats send the same request; the dialog's kind is not passed on, only the
      // chosen path.
      const RequestTicket ticket = busy("Exporting & verifying capture…");
      send_worker_request(app, requests::ExportCapture{ticket, std::move(path), subset, app.filter,
                                                       app.settings.verify_after_export, app.form.write_manifest});
      return;
    }
    case DialogKind::ExportManifest: {
      const RequestTicket ticket = busy("Generating SHA-256 audit manifest…");
      send_worker_request(app, requests::ExportManifest{ticket, std::move(path), subset, app.filter});
      return;
    }
    case DialogKind::ExportPdf: {
      const RequestTicket ticket = busy("Rendering Artifact Review PDF…");
      send_worker_request(app, requests::ExportReviewPdf{ticket, std::move(path), subset, app.filter});
      return;
    }
    case DialogKind::SaveBriefMarkdown:
    case DialogKind::SaveBriefJson: {
      // The format comes from the brief's options, not from the dialog.
      const RequestTicket ticket = busy("Saving Sanitized AI Brief…");
      send_worker_request(app, requests::SaveAiBrief{ticket, std::move(path), app.filter, app.brief_options});
      return;
    }
    case DialogKind::SaveRecipe: {
      // Built from the rules at the time of the answer. Saving does not alter the packet list, so
      // this request carries no view, unlike LoadRecipe below.
      pcap::SavedRecipeFile recipe =
          build_recipe_file(app.capture_title + " recipe", kSavedRecipeDescription, app.rules);
      const RequestTicket ticket = busy("Saving recipe…");
      send_worker_request(app, requests::SaveRecipe{ticket, std::move(path), std::move(recipe)});
      return;
    }
    case DialogKind::LoadRecipe: {
      app.form.startup_visible = false;
      push_undo(app.history, app.rules);
      const RequestTicket ticket = busy("Applying sanitization recipe…");
      send_worker_request(app, requests::LoadRecipe{ticket, std::move(path), view_params(app, true)});
      return;
    }
  }
}

// [SECTION] Dispatch

void reduce(App& app, UiAction action) {
  // The type held by the action selects the on overload, so an action kind without a matching
  // handler does not compile. reduce owns the action by value, which is why the handlers may move
  // strings and rules out of it.
  std::visit([&app](auto& kind) { on(app, std::move(kind)); }, action);
}

}  // namespace tindral
