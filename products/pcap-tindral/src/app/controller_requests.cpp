// Tickets, busy state and the requests the controller builds from App.
//
// Sections: Tickets and busy state · Opening · Pipeline and view · Helpers.
#include "app/controller_requests.hpp"

#include <limits>
#include <utility>

#include "app/app_state.hpp"
#include "app/worker_client.hpp"
#include "backend/recipe_presets.hpp"
#include "base/utf8.hpp"
#include "deliverables/document_text.hpp"

namespace tindral {

// [SECTION] Tickets and busy state

RequestTicket take_ticket(App& app) {
  // Filled before the counter moves: with next_request_id at 7 the ticket carries 7 and 8 is left
  // for the next. Once the counter reaches its maximum, later tickets share that id.
  const RequestTicket ticket{app.next_request_id, app.generation};
  if (app.next_request_id != std::numeric_limits<std::uint64_t>::max()) ++app.next_request_id;
  return ticket;
}

void begin_busy_static(App& app, std::uint64_t request_id, std::uint64_t generation, std::string_view text) {
  begin_busy(app, request_id, generation, std::string(text));
}

void begin_busy(App& app, std::uint64_t request_id, std::uint64_t generation, std::string text) {
  // There is one pending operation at a time, so a second long request replaces the first one's
  // ticket together with its text.
  app.pending_operation = RequestTicket{request_id, generation};
  app.busy_text = std::move(text);
}

ViewParams view_params(const App& app, bool with_selected) {
  // With with_selected false the selected field is empty even while a packet is selected.
  return ViewParams{.filter = app.filter,
                    .search = app.search,
                    .offset = app.query_offset,
                    .limit = app.query_limit,
                    .sort = app.sort_column,
                    .descending = app.descending,
                    .selected = with_selected ? app.selected_packet : std::nullopt,
                    .brief = app.brief_options};
}

// [SECTION] Opening

namespace {

// What every open does before it takes its ticket: no live capture, no refresh or page under way, and a new
// session view, so that the request already carries the new generation.
RequestTicket start_new_view(App& app) {
  app.live.running = false;
  app.live_refresh_in_flight = false;
  app.live_refresh_pending = false;
  app.loading_more = false;
  // The returned generation is not needed, because take_ticket reads the raised app.generation: a
  // view at generation 1 yields a ticket carrying 2.
  reset_session_view(app);
  return take_ticket(app);
}

}  // namespace

void open_capture_path(App& app, std::string path) {
  const RequestTicket ticket = start_new_view(app);
  // The file name must be taken from path here, before the next statement moves path into the
  // request.
  begin_busy(app, ticket.request_id, ticket.generation, "Indexing " + last_path_component(path).value_or("capture") + "…");
  send_worker_request(app, requests::OpenCapture{ticket, std::move(path), app.brief_options});
}

void load_sample_incident(App& app) {
  const RequestTicket ticket = start_new_view(app);
  begin_busy_static(app, ticket.request_id, ticket.generation, "Loading incident sample…");
  send_worker_request(app, requests::OpenSampleIncident{ticket, app.brief_options});
}

// [SECTION] Pipeline and view

void rebuild_pipeline(App& app, RuleList rules) {
  // Unlike apply_rule, this puts nothing on the undo history; a caller that wants the change
  // undoable has to do so itself.
  const RequestTicket ticket = take_ticket(app);
  begin_busy_static(app, ticket.request_id, ticket.generation, "Rebuilding tindral pipeline…");
  send_worker_request(app, requests::RebuildPipeline{ticket, std::move(rules), view_params(app, true)});
}

void refresh_packet_query(App& app) {
  app.loading_more = false;
  // Without a begin_busy call, an earlier pending operation and its busy text stay in place while
  // this query runs.
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app, requests::QueryPackets{ticket, view_params(app, true)});
}

void request_ai_brief(App& app) {
  const RequestTicket ticket = take_ticket(app);
  send_worker_request(app, requests::GenerateAiBrief{ticket, app.filter, app.brief_options});
}

void apply_rule(App& app, pcap::PcapEditRule rule) {
  // Saves the list without the new rule, which is not added to app.rules here and travels only in
  // the request.
  push_undo(app.history, app.rules);
  const RequestTicket ticket = take_ticket(app);
  begin_busy_static(app, ticket.request_id, ticket.generation, "Applying tindral rule…");
  send_worker_request(app, requests::ApplyRule{ticket, std::move(rule), view_params(app, true)});
}

// [SECTION] Helpers

std::optional<std::string> top_issue_conversation(const App& app) {
  if (!app.overview) return std::nullopt;
  return choose_incident_flow(app.overview->analysis.conversations);
}

namespace {

// An optional "+", then one or more digits (leading zeros allowed), at most 255.
bool is_address_piece(std::string_view piece) {
  // One sign at most is removed, so "+10" passes, while "++10" fails on its second sign and a lone
  // "+" fails as empty.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return false;
  unsigned value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after each digit keeps value at 2559 or less (255 * 10 + 9), so a long run of
    // digits cannot overflow it.
    if (value > 255) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> validate_anonymize_prefix(std::string_view prefix) {
  const std::string_view trimmed = text::trim_white_space(prefix);
  if (trimmed.empty()) return "Anonymization prefix must not be empty.";
  // Without a slash, find gives npos and substr keeps the whole text; whatever follows a slash is
  // not examined.
  std::string_view address = trimmed.substr(0, trimmed.find('/'));
  int pieces = 0;
  bool valid = true;
  for (;;) {
    const std::size_t dot = address.find('.');
    valid = valid && is_address_piece(address.substr(0, dot));
    ++pieces;
    if (dot == std::string_view::npos) break;
    address.remove_prefix(dot + 1);
  }
  if (!valid || pieces != 4) return "Anonymization prefix must start with a valid IPv4 address (e.g. 10.77.0.0/16).";
  return std::nullopt;
}

}  // namespace tindral
