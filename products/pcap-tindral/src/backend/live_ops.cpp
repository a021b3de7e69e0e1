// Live capture operations and the packet replay: not built into this build yet. The interface list is empty
// and every other operation fails with one fixed text, under its own title (the dispatcher adds it).
#include "backend/live_ops.hpp"

namespace tindral {

namespace {

Error not_available() { return Error("This operation is not available in this build yet."); }

}  // namespace

std::vector<CaptureInterface> handle_list_interfaces(WorkerState&) { return {}; }

Result<LiveCaptureStatus> handle_start_live_capture(WorkerState&, const std::string&, const std::string&) {
  return fail(not_available());
}

Result<LiveCaptureUpdate> handle_refresh_live_capture(WorkerState&, const pcap::PacketFilter&,
                                                      const std::optional<SearchQuery>&, std::uint64_t, std::uint64_t,
                                                      PacketSortColumn, bool, std::optional<std::uint64_t>,
                                                      std::optional<std::uint64_t>) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_stop_live_capture(WorkerState&, const AiBriefOptions&) { return fail(not_available()); }

Result<ReplaySummary> handle_replay_packets(WorkerState&, const ReplayOptions&, const pcap::PacketFilter&,
                                            std::optional<std::uint64_t>) {
  return fail(not_available());
}

}  // namespace tindral
