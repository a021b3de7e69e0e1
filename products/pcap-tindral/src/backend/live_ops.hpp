// The worker's live capture operations (start, refresh, stop), the interface list, and the packet replay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend/live_capture.hpp"
#include "backend/replay.hpp"
#include "backend/worker_state.hpp"

namespace tindral {

// The session's source text and facts, as the live refresh carries them.
struct LiveCaptureFacts {
  std::string source_text;
  CaptureFacts facts;
};

// The answer of RefreshLiveCapture. At most one of page and appended_rows is present; the focus members only
// when the request has no selected packet.
struct LiveCaptureUpdate {
  std::optional<std::uint64_t> total;
  std::optional<pcap::CaptureSummary> summary;
  std::optional<pcap::PacketFields> focus_fields;
  LiveCaptureStatus status;  // running false when no live capture runs
  std::string session_name;
  std::filesystem::path capture_path;
  std::optional<LiveCaptureFacts> capture;
  std::optional<pcap::CaptureOverview> overview;
  std::optional<pcap::PacketPage> page;                         // full mode
  std::optional<std::vector<pcap::PacketListRow>> appended_rows;  // appended mode
  std::optional<pcap::PacketDetail> focus_detail;
  double elapsed_ms = 0;
};

// The capture interfaces for ListInterfaces. Never fails.
std::vector<CaptureInterface> handle_list_interfaces(WorkerState& state);

Result<LiveCaptureStatus> handle_start_live_capture(WorkerState& state, const std::string& interface,
                                                    const std::string& capture_filter);

Result<LiveCaptureUpdate> handle_refresh_live_capture(WorkerState& state, const pcap::PacketFilter& filter,
                                                      const std::optional<SearchQuery>& search, std::uint64_t offset,
                                                      std::uint64_t limit, PacketSortColumn sort, bool descending,
                                                      std::optional<std::uint64_t> selected,
                                                      std::optional<std::uint64_t> last_shown_packet);

Result<SessionSnapshot> handle_stop_live_capture(WorkerState& state, const AiBriefOptions& brief);

Result<ReplaySummary> handle_replay_packets(WorkerState& state, const ReplayOptions& options,
                                            const pcap::PacketFilter& filter, std::optional<std::uint64_t> selected);

}  // namespace tindral
