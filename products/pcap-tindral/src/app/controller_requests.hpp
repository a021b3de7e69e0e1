// How the controller talks to the worker: every request takes a ticket from App, long operations also become
// the pending operation with a busy text for the status line, and every request goes out through the worker
// client. Also two pure helpers of the reducer: the conversation with the most issues and the check of the
// anonymisation prefix. UI thread only; nothing here blocks or waits for an answer.
//
// Sections: Tickets and busy state · Opening · Pipeline and view · Helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"

namespace tindral {

// [SECTION] Tickets and busy state

// The next request id and the current generation; the request id then goes up by one, saturating at the
// largest value instead of wrapping.
RequestTicket take_ticket(App& app);

// The pending operation becomes (request_id, generation) and the busy text a copy of `text`.
void begin_busy_static(App& app, std::uint64_t request_id, std::uint64_t generation, std::string_view text);
// The same with a formatted text, moved in.
void begin_busy(App& app, std::uint64_t request_id, std::uint64_t generation, std::string text);

// The view that requests carry, copied from App: the filter, the active search, the query window, the sort,
// the brief options and, with `with_selected`, the selected packet.
ViewParams view_params(const App& app, bool with_selected);

// [SECTION] Opening

// Starts opening a capture file: the live and loading flags drop, a new session view starts
// (reset_session_view), and with the new ticket the busy text "Indexing {name}…" (the path's last component
// when it is valid UTF-8, else "capture") and OpenCapture go out.
void open_capture_path(App& app, std::string path);

// Starts loading the built-in example capture the same way, with the busy text "Loading incident sample…".
void load_sample_incident(App& app);

// [SECTION] Pipeline and view

// Asks the worker to replace every rule by `rules` and rebuild, busy with "Rebuilding tindral pipeline…".
void rebuild_pipeline(App& app, RuleList rules);

// Asks for the current page under the current view (no busy text); loading_more drops.
void refresh_packet_query(App& app);

// Asks for a new AI brief with the current filter and brief options (no busy text).
void request_ai_brief(App& app);

// Adds one rule undoably: the current rule list goes on the undo history first (also when the send then
// fails), then ApplyRule goes out, busy with "Applying tindral rule…".
void apply_rule(App& app, pcap::PcapEditRule rule);

// [SECTION] Helpers

// Packet numbers of rows and hits are signed in the index; a negative one never names a packet, and reads as 0.
inline std::uint64_t packet_number_of(std::int64_t number) {
  return number < 0 ? 0 : static_cast<std::uint64_t>(number);
}

// The id of the overview's conversation with the most issues (then the most packets, then the later entry);
// nothing without an overview or when no conversation has an issue.
std::optional<std::string> top_issue_conversation(const App& app);

// Nothing when the prefix (trimmed) starts with four decimal pieces of 0 to 255 before any "/"; otherwise
// "Anonymization prefix must not be empty." or "Anonymization prefix must start with a valid IPv4 address
// (e.g. 10.77.0.0/16).".
std::optional<std::string> validate_anonymize_prefix(std::string_view prefix);

}  // namespace tindral
