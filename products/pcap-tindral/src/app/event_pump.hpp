// The worker's answers brought into App: apply_worker_events drains every event that has arrived, drops the
// answers of an older capture view, ends the busy state of the operation an event answers and applies each
// event. Called once per frame on the UI thread; never blocks and never waits for an answer.
//
// Sections: Pump · Snapshot · Notices · Recent captures.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.hpp"

namespace tindral {

// [SECTION] Pump

// Takes every event off the worker client's channel without waiting and applies it, in arrival order (also
// what arrives during the call):
// - the worker is gone: no pending operation, no busy text, no live refresh under way or pending; the worker
//   is restarted without a notice and the pump returns;
// - an event of another generation is dropped unseen, its notice included; an InterfacesListed passes
//   whatever its generation (the listing does not depend on the capture), and a ReplayFinished of an older
//   generation still ends the running replay and changes nothing else;
// - the answer of a view query that a newer held query replaces is dropped unseen and the held one goes out;
// - an event that answers the pending operation (same ticket) ends the busy state; every event of the current
//   generation is then applied by its kind.
void apply_worker_events(App& app);

// [SECTION] Snapshot

// The snapshot part of SessionUpdated, moved in: the title (the session name), the source path as text,
// whether it is the example, the capture facts, overview, summary, rules, page, both secrets scans, the
// preflight, the privacy inventory, the brief, the elapsed time, the selected detail and fields; the rule
// preview goes; then the selection rule. The search hits, the query window and the filter stay.
void apply_session_snapshot(App& app, SessionSnapshot snapshot);

// [SECTION] Notices

// What the status bar says about an export. Without a report the file was not verified and the notice says
// so: "Capture exported (not verified)", "Wrote {file} ({written} pkts)", success. A report that read back
// with no error and no bad IPv4 or transport checksum: "Verified capture exported", success; any other:
// "Capture exported with verification notes", warning; both "Wrote {file} ({verified} pkts, SHA-256
// {first 12 hex digits}…)". The file is the output path's last component, "output.pcap" without one. Pure.
StatusNotice export_notice(const ExportOutcome& outcome);

// [SECTION] Recent captures

// Puts (name, path, packets, opened_at_secs) at the front of the recent captures: every entry with the same
// path (byte for byte) goes first, and the list keeps its first eight.
void record_recent_capture(AppSettings& settings, std::string name, std::string path, std::uint64_t packets,
                           std::uint64_t opened_at_secs);

}  // namespace tindral
