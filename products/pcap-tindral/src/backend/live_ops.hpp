// The worker's live capture operations (start, refresh, stop), the interface list, and the packet replay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend/live_capture.hpp"
#include "backend/replay.hpp"
#include "backend/worker_protocol.hpp"
#include "backend/worker_state.hpp"

namespace tindral {

// A replay reads at most this many packets of its scope.
inline constexpr std::uint64_t kReplayPacketLimit = 50000;

// The capture interfaces for ListInterfaces. Never fails.
std::vector<CaptureInterface> handle_list_interfaces(WorkerState& state);

// The display text of an index store error; the error is released.
std::string boxed_error_text(Error error);

// Stops a running live capture, closes the session (the live capture's session is named "Live · {interface}",
// with empty baselines, and opens only at the first refresh that finds the file header), creates the private
// index folder and starts the engine into a new "live-{interface}-{6 hex}.pcap" there. grant_capability: the
// user confirmed the system-wide capability grant (see start_live_capture). Fails with the start's text; the
// session is closed either way.
Result<LiveCaptureStatus> handle_start_live_capture(WorkerState& state, const std::string& interface,
                                                    const std::string& capture_filter, bool grant_capability = false,
                                                    const LiveCaptureSystem& sys = default_live_capture_system());

// Indexes what the engine has written since the last refresh (the first one with the file header in place
// creates the session) and answers the packet table's view: the rows after the last shown packet in the plain
// view, else a page from row 0; the first row as the focus when nothing is selected. Without a live capture:
// the empty status. When the engine has ended, the capture is stopped and the refresh fails with the reason.
// The view's filter, search, limit, sort, direction and selection are read; its offset never is, a page always
// starting at row 0.
Result<LiveCaptureUpdate> handle_refresh_live_capture(WorkerState& state, const ViewParams& view,
                                                      std::optional<std::uint64_t> last_shown_packet);

// Stops the capture, indexes its last records, takes the baselines and answers the first snapshot of the live
// file as an ordinary session named after it (opened like any capture when no refresh indexed it). Fails
// with "No active live capture is running." or the stop's text.
Result<SessionSnapshot> handle_stop_live_capture(WorkerState& state, const AiBriefOptions& brief);

// Replays the transport payloads of the scope's packets (all, the view's filter, the edited ones, or the
// selected one; at most 50000) to options.target, watching the state's stop flag and writing its progress.
Result<ReplaySummary> handle_replay_packets(WorkerState& state, const ReplayOptions& options,
                                            const pcap::PacketFilter& filter, std::optional<std::uint64_t> selected);

}  // namespace tindral
