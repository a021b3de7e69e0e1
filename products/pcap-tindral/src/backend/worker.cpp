// The worker loop, the dispatcher and the failure barrier.
//
// Sections: Titles · Result wrappers · Dispatch · Loop.
#include "backend/worker.hpp"

#include <array>
#include <exception>
#include <type_traits>
#include <utility>

#include "backend/edit_ops.hpp"
#include "backend/export_ops.hpp"
#include "backend/live_ops.hpp"
#include "backend/query_ops.hpp"
#include "backend/session_ops.hpp"
#include "pcap/index/store/stop_scope.hpp"

namespace tindral {

// [SECTION] Titles

namespace {

// Both views point at the string literals of the table below, so they stay valid for the whole run
// and copy without allocating. An empty success title marks a kind whose success is reported by an
// event of its own instead of a titled notice.
struct KindTitles {
  std::string_view failure;
  std::string_view success;
};

// The position in this table is the kind number, that is, the index of the request type in
// WorkerRequestKinds, so both lists have to change together. ExportManifest is alternative 17 and
// therefore reads entry 17. A surplus entry does not compile, but a missing one only leaves empty
// titles at the end, and a swapped pair shows the wrong text without any error.
constexpr std::array<KindTitles, kWorkerRequestKinds> kKindTitles{{
    {"Could not open sample incident", ""},        // 0
    {"Could not open capture", ""},                // 1
    {"Packet query failed", ""},                   // 2
    {"Could not load more packets", ""},           // 3
    {"Could not inspect packet", ""},              // 4
    {"Could not update packet mark", ""},          // 5
    {"Could not apply tindral rule", ""},          // 6
    {"Rule preview failed", ""},                   // 7
    {"Could not toggle tindral rule", ""},         // 8
    {"Could not remove tindral rule", ""},         // 9
    {"Could not rebuild tindral pipeline", ""},    // 10
    {"Could not apply sanitization recipe", ""},   // 11
    {"Could not save packet bytes", ""},           // 12
    {"Could not reset packet bytes", ""},          // 13
    {"Could not apply timestamp tindral", ""},     // 14
    {"AI brief generation failed", ""},            // 15
    {"PCAP export failed", ""},                    // 16
    {"Audit manifest export failed", "Audit manifest exported"},    // 17
    {"PDF export failed", "Artifact Review PDF exported"},          // 18
    {"AI Brief save failed", "Sanitized AI Brief saved"},           // 19
    {"Could not save recipe", "Sanitization recipe saved"},         // 20
    {"Could not load recipe", ""},                 // 21
    {"", ""},                                      // 22 ListInterfaces cannot fail
    {"Live capture unavailable", ""},              // 23
    {"Live capture stopped", ""},                  // 24
    {"Live capture stopped without packets", ""},  // 25
    {"Search error", ""},                          // 26
    {"Replace failed", ""},                        // 27
    {"Could not apply field edits", ""},           // 28
    {"Packet replay failed", ""},                  // 29
}};

// Works from the type alone: inside a Dispatch overload the payload has already left the variant,
// so there is no index() to ask.
template <class Request>
constexpr std::size_t kind_of() {
  return request_kind_v<Request>;
}

}  // namespace

// The range check also covers std::variant_npos: a number of 30 or more gives an empty title
// instead of a read past the table.
std::string_view request_failure_title(std::size_t kind) noexcept {
  return kind < kKindTitles.size() ? kKindTitles[kind].failure : std::string_view{};
}

// An empty answer has two meanings that the caller cannot tell apart: a kind without a success
// notice (2, for example) and a number outside the table (30).
std::string_view request_success_title(std::size_t kind) noexcept {
  return kind < kKindTitles.size() ? kKindTitles[kind].success : std::string_view{};
}

// [SECTION] Result wrappers

namespace {

// The title and the message are copied into strings of the event, because the event outlives both
// the result that held the error and this call.
WorkerEvent failed(const RequestTicket& ticket, std::string_view title, const Error& error) {
  return events::OperationFailed{ticket, std::string(title), error.message};
}

}  // namespace

WorkerEvent make_snapshot_event(const RequestTicket& ticket, std::string_view failure_title,
                                Result<SessionSnapshot> result) {
  if (!result) return failed(ticket, failure_title, result.error());
  // A variant is as large as its largest alternative. With the snapshot behind a pointer, moving
  // this event through the channel moves the pointer and not the record.
  return events::SessionUpdated{ticket, std::make_unique<SessionSnapshot>(std::move(*result))};
}

// The two titles have the same type and stand side by side, so a swapped pair would still compile.
// The text inside the result becomes the detail line of the notice.
WorkerEvent make_notice_event(const RequestTicket& ticket, std::string_view success_title,
                              std::string_view failure_title, Result<std::string> result) {
  if (!result) return failed(ticket, failure_title, result.error());
  return events::OperationSucceeded{ticket, std::string(success_title), std::move(*result)};
}

WorkerEvent make_worker_error_event(const RequestTicket& ticket) {
  return events::OperationFailed{ticket, kWorkerErrorTitle, kWorkerErrorDetail};
}

// [SECTION] Dispatch

namespace {

// The dispatcher's cases, one overload per kind. Each moves its payload into the operation.
struct Dispatch {
  // A reference, so the const overloads below can still change the worker's state. The Dispatch
  // object itself lives only for one std::visit call.
  WorkerState& state;

  template <class Request>
  static std::string_view failure() {
    return request_failure_title(kind_of<Request>());
  }
  template <class Request>
  static std::string_view success() {
    return request_success_title(kind_of<Request>());
  }
  // Request is deduced from the record passed in, so the failure title follows the kind and an
  // overload cannot name the wrong one.
  template <class Request>
  WorkerEvent snapshot(const Request& r, Result<SessionSnapshot> result) const {
    return make_snapshot_event(r.ticket, failure<Request>(), std::move(result));
  }
  template <class Request>
  WorkerEvent notice(const Request& r, Result<std::string> result) const {
    return make_notice_event(r.ticket, success<Request>(), failure<Request>(), std::move(result));
  }
  // For kinds with an event type of their own. The callback runs only on success and before this
  // function returns, which is why the lambdas below may capture the request by reference.
  template <class Request, class T, class MakeEvent>
  WorkerEvent record(const Request& r, Result<T> result, MakeEvent make) const {
    if (!result) return failed(r.ticket, failure<Request>(), result.error());
    return make(std::move(*result));
  }

  WorkerEvent operator()(requests::OpenSampleIncident r) const {
    return snapshot(r, handle_open_sample_incident(state, r.brief));
  }
  WorkerEvent operator()(requests::OpenCapture r) const {
    return snapshot(r, handle_open_capture(state, r.path, r.brief));
  }
  // The result travels inside the event as one record, unlike LoadMorePackets below, whose result
  // is taken apart into the event's own fields.
  WorkerEvent operator()(requests::QueryPackets r) const {
    return record(r,
                  handle_query_packets(state, r.view),
                  [&](PacketQueryResult v) -> WorkerEvent { return events::PacketsQueried{r.ticket, std::move(v)}; });
  }
  WorkerEvent operator()(requests::LoadMorePackets r) const {
    return record(r, handle_load_more_packets(state, r.view),
                  [&](MorePacketRows v) -> WorkerEvent {
                    return events::MorePacketsLoaded{r.ticket, std::move(v.rows), v.total, v.elapsed_ms};
                  });
  }
  WorkerEvent operator()(requests::InspectPacket r) const {
    return record(r, handle_inspect_packet(state, r.packet_number), [&](InspectedPacket v) -> WorkerEvent {
      // Aggregate initialization follows the field order of PacketInspected: ticket, selected
      // fields, detail. The two moves take different members of v, so neither disturbs the other.
      return events::PacketInspected{r.ticket, std::move(v.selected_fields),
                                     std::make_unique<pcap::PacketDetail>(std::move(v.detail))};
    });
  }
  WorkerEvent operator()(requests::SetPacketMark r) const {
    return snapshot(r, handle_set_packet_mark(state, r.packet_number, r.mark, r.view));
  }
  WorkerEvent operator()(requests::ApplyRule r) const {
    // Only the rule is moved out of r. The ticket and the view are separate members and stay
    // intact, so snapshot can still read r.ticket afterwards.
    return snapshot(r, handle_apply_rule(state, std::move(r.rule), r.view));
  }
  WorkerEvent operator()(requests::PreviewRule r) const {
    return record(r, handle_preview_rule(state, std::move(r.rule)), [&](pcap::PcapRulePreview v) -> WorkerEvent {
      return events::RulePreviewed{r.ticket, std::move(v)};
    });
  }
  WorkerEvent operator()(requests::ToggleRule r) const {
    return snapshot(r, handle_toggle_rule(state, r.rule_id, r.enabled, r.view));
  }
  WorkerEvent operator()(requests::RemoveRule r) const {
    return snapshot(r, handle_remove_rule(state, r.rule_id, r.view));
  }
  WorkerEvent operator()(requests::RebuildPipeline r) const {
    return snapshot(r, handle_rebuild_pipeline(state, std::move(r.rules), r.view));
  }
  WorkerEvent operator()(requests::ApplyRecipePreset r) const {
    return snapshot(r, handle_apply_recipe_preset(state, r.preset, r.anonymize_prefix, r.view));
  }
  WorkerEvent operator()(requests::SavePacketBytes r) const {
    return snapshot(r, handle_save_packet_bytes(state, r.packet_number, r.hex_text, r.repair_checksums, r.view));
  }
  WorkerEvent operator()(requests::ResetPacketBytes r) const {
    return snapshot(r, handle_reset_packet_bytes(state, r.packet_number, r.view));
  }
  WorkerEvent operator()(requests::EditTimestamps r) const {
    return snapshot(r, handle_edit_timestamps(state, r.params, r.view));
  }
  WorkerEvent operator()(requests::GenerateAiBrief r) const {
    return record(r, handle_generate_ai_brief(state, r.filter, r.brief), [&](AiBriefDocument v) -> WorkerEvent {
      return events::AiBriefReady{r.ticket, std::move(v)};
    });
  }
  WorkerEvent operator()(requests::ExportCapture r) const {
    // The arguments verify and write_manifest are neighbouring bools, so their order has to match
    // the operation's parameters; the compiler would accept them exchanged.
    return record(r, handle_export_capture(state, r.output_path, r.subset, r.filter, r.verify, r.write_manifest),
                  [&](ExportOutcome v) -> WorkerEvent {
                    return events::CaptureExported{r.ticket, std::make_unique<ExportOutcome>(std::move(v))};
                  });
  }
  // The first of the four notice kinds, 17 to 20. Their operations return a text, and these are
  // the only rows of the table with a success title.
  WorkerEvent operator()(requests::ExportManifest r) const {
    return notice(r, handle_export_manifest(state, r.output_path, r.subset, r.filter));
  }
  WorkerEvent operator()(requests::ExportReviewPdf r) const {
    return notice(r, handle_export_review_pdf(state, r.output_path, r.subset, r.filter));
  }
  WorkerEvent operator()(requests::SaveAiBrief r) const {
    return notice(r, handle_save_ai_brief(state, r.output_path, r.filter, r.brief));
  }
  WorkerEvent operator()(requests::SaveRecipe r) const {
    return notice(r, handle_save_recipe(state, r.output_path, std::move(r.recipe)));
  }
  WorkerEvent operator()(requests::LoadRecipe r) const {
    return snapshot(r, handle_load_recipe(state, r.path, r.view));
  }
  WorkerEvent operator()(requests::ListInterfaces r) const {
    // The operation returns the list itself and not a Result, so no failure title is looked up and
    // row 22 stays empty. An exception would still be answered by the barrier in dispatch_guarded.
    return events::InterfacesListed{r.ticket, handle_list_interfaces(state)};
  }
  WorkerEvent operator()(requests::StartLiveCapture r) const {
    return record(r, handle_start_live_capture(state, r.interface, r.capture_filter, r.grant_capability),
                  [&](LiveCaptureStatus v) -> WorkerEvent { return events::LiveCaptureStarted{r.ticket, std::move(v)}; });
  }
  WorkerEvent operator()(requests::RefreshLiveCapture r) const {
    return record(r,
                  handle_refresh_live_capture(state, r.view, r.last_shown_packet),
                  [&](LiveCaptureUpdate v) -> WorkerEvent {
                    return events::LiveCaptureRefreshed{r.ticket, std::make_unique<LiveCaptureUpdate>(std::move(v))};
                  });
  }
  WorkerEvent operator()(requests::StopLiveCapture r) const {
    // Stopping answers with a full session snapshot, so the receiver handles it as SessionUpdated,
    // just as it does an opened capture.
    return snapshot(r, handle_stop_live_capture(state, r.brief));
  }
  WorkerEvent operator()(requests::SearchPackets r) const {
    return record(r,
                  handle_search_packets(state, r.hex, r.text, r.case_sensitive, r.view),
                  [&](PacketSearchResult v) -> WorkerEvent { return events::SearchCompleted{r.ticket, std::move(v)}; });
  }
  WorkerEvent operator()(requests::ReplaceInPacket r) const {
    // The strings find and replace are neighbours of the same type; exchanging them would compile
    // and reverse the edit.
    return snapshot(r, handle_replace_in_packet(state, r.packet_number, r.hex, r.find, r.replace, r.case_sensitive,
                                                r.repair_checksums, r.view));
  }
  WorkerEvent operator()(requests::ApplyFieldEdits r) const {
    return snapshot(r, handle_apply_field_edits(state, r.packet_number, r.edits, r.view));
  }
  WorkerEvent operator()(requests::ReplayPackets r) const {
    // The replay runs inside this call while later requests wait in the channel, so a queued
    // request could not reach it. Its stop flag and progress record are shared through the state
    // instead.
    return record(r, handle_replay_packets(state, r.options, r.filter, r.selected),
                  [&](ReplaySummary v) -> WorkerEvent { return events::ReplayFinished{r.ticket, std::move(v)}; });
  }
};

}  // namespace

WorkerEvent dispatch_request(WorkerState& state, WorkerRequest request) {
  // Moving the request makes std::visit hand the active record over as an rvalue, so it is moved
  // into the overload's by-value parameter. A new kind without an overload does not compile, since
  // the visitor must accept every alternative.
  return std::visit(Dispatch{state}, std::move(request));
}

// [SECTION] Loop

namespace {

// The failure barrier: whatever escapes the operation (std::bad_alloc, a broken invariant thrown as an
// exception) becomes the worker error event for the ticket copied before the operation ran.
WorkerEvent dispatch_guarded(const WorkerDispatcher& dispatch, WorkerState& state, WorkerRequest request) {
  // Taken before the move below, so that the catch block does not depend on what the move left in
  // request.
  const RequestTicket ticket = request_ticket(request);
  try {
    return dispatch(state, std::move(request));
  } catch (...) {
    // The exception's type and text are dropped. The caller gets an ordinary event, so the rule of
    // one answer per request holds here too.
    return make_worker_error_event(ticket);
  }
}

}  // namespace

void worker_main(WorkerContext context, WorkerDispatcher dispatch) {
  set_current_thread_name(kWorkerThreadName);
  // Made before the state, so that it outlives every index connection the state's session opens.
  const std::shared_ptr<std::atomic<bool>> stop =
      context.stop ? std::move(context.stop) : std::make_shared<std::atomic<bool>>(false);
  // Holds a raw pointer to the flag. Locals end in reverse order, so the state goes first, then
  // this scope, then the shared pointer that keeps the flag alive.
  const pcap::StopScope stop_scope(stop.get());
  WorkerState state = new_worker_state(context.index_dir);
  state.stop = stop;
  // The test keeps what new_worker_state set up when the context brings nothing; a plain move
  // would overwrite it with null. The next two lines follow the same rule.
  if (context.replay_stop) state.replay_stop = std::move(context.replay_stop);
  if (context.replay_progress) state.replay_progress = std::move(context.replay_progress);
  if (context.open_progress) state.open_progress = std::move(context.open_progress);
  state.live_notifier = std::move(context.live_notifier);
  // This callback is for the replay loop and differs from context.repaint, which the loop below
  // calls after each event.
  state.repaint = std::move(context.replay_repaint);

  while (true) {
    std::optional<WorkerRequest> request = context.requests.recv();
    if (!request) break;
    WorkerEvent event = dispatch_guarded(dispatch, state, std::move(*request));
    // A failed send means that nobody reads the events any more. The loop ends at once, and
    // requests still queued are not run.
    if (!context.events.send(std::move(event))) break;
    // Called after the send, so that a UI woken by it already finds the event in the channel. The
    // callback is optional.
    if (context.repaint) {
      try {
        context.repaint();
      } catch (...) {
        // A repaint that throws must not end the worker; the next event repaints again.
      }
    }
    // A page of an order without its index was answered first; the index is made now, off that page's path.
    make_deferred_sort_index(state);
  }

  // The cleanup comes before both channels are closed and while the stop flag and its scope still
  // exist.
  release_worker_state(state);
  context.requests.close();
  context.events.close();
  // Destroys whatever the callback captured now, on this thread.
  context.repaint = nullptr;
}

std::jthread start_worker_thread(WorkerContext context, WorkerDispatcher dispatch) {
  // The lambda is mutable because it moves its captures into worker_main. It takes no stop token,
  // so the jthread's own stop request does not end the loop. The destructor joins, so the owner
  // must let go of the request senders or the event receiver first, or the join waits on an idle
  // worker.
  return std::jthread([context = std::move(context), dispatch = std::move(dispatch)]() mutable {
    worker_main(std::move(context), std::move(dispatch));
  });
}

}  // namespace tindral
