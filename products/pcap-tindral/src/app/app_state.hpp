// The whole state of the interface: App, created once by app_new when the window's shell starts the
// application, owned by the shell and touched only on the UI thread. The frame, the reducer and the event pump
// change it; the panels only read it, edit the working copy of its form state (EditorForm) and push UiAction
// values.
//
// Sections: state · construction · session view · settings. The form state of the panels, EditorForm, is
// app/editor_form.hpp's.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/boxed.hpp"
#include "app/editor_form.hpp"
#include "app/gui_context.hpp"
#include "app/loaded_rows.hpp"
#include "app/settings.hpp"
#include "app/status_notice.hpp"
#include "app/ui_action_fwd.hpp"
#include "app/view_choices.hpp"
#include "backend/open_progress.hpp"
#include "backend/worker_protocol.hpp"
#include "deliverables/audit_manifest.hpp"
#include "domain/undo_history.hpp"

namespace platform {
struct FileDialog;  // dialog/file_dialog.hpp
}  // namespace platform

namespace tindral {

// [SECTION] State

// The facts of the open capture as its last snapshot gave them.
struct CaptureInfo {
  std::filesystem::path source_path;
  pcap::CaptureFacts facts;
};

// App's handle on the worker (app/worker_client.hpp) and the native dialog it waits for (app/pending_dialog.hpp,
// with dialog_waker): held through boxes, so that a panel's header names them without the worker's channels or
// the dialog facility.
class WorkerClient;
struct PendingDialog;

// The members of App up to its form, each with its start value. Its construction, copies, moves and end are
// compiled once, in app_state.cpp: inline, every file that makes an App would compile the whole of them.
struct AppState {
  AppState();
  AppState(const AppState& other);
  AppState(AppState&& other) noexcept;
  AppState& operator=(const AppState& other);
  AppState& operator=(AppState&& other) noexcept;
  ~AppState();

  std::optional<RequestTicket> pending_operation;  // the request whose answer ends the busy text
  pcap::PacketFilter filter;                        // the filter in force for the packet list
  std::optional<std::uint64_t> selected_packet;
  std::optional<pcap::CaptureSummary> summary;
  std::optional<pcap::PacketFields> selected_fields;
  std::string capture_title = "Ready — Capture or Open PCAP";
  std::vector<pcap::PcapEditRule> rules;  // the pipeline as the worker last reported it
  UndoHistory history;
  LoadedPage page{{}, 0, 0, kFirstPageRows};  // the loaded rows; further pages are appended (change_loaded_rows)
  std::vector<CaptureInterface> interfaces;
  std::string capture_interface = "any";
  LiveCaptureStatus live;
  std::vector<pcap::SearchHit> search_hits;
  ReplayProgress replay_progress;  // the UI's copy of the shared progress
  OpenProgress open_progress;      // the UI's copy of the open's shared progress, taken every frame
  pcap::SecretsScanReport baseline_secrets;
  pcap::SecretsScanReport secrets;
  AiBriefDocument ai_brief{.text = {}, .estimated_tokens = 0};  // empty text, zero counters
  AppSettings settings;
  std::optional<std::string> busy_text;
  std::optional<std::string> source_text;  // the open capture file's path as text
  std::optional<CaptureInfo> capture_info;  // present while a capture is loaded
  std::optional<pcap::CaptureOverview> overview;
  std::optional<pcap::PacketDetail> selected_detail;
  std::optional<SearchQuery> search;  // the active byte or text search
  std::optional<ReplaySummary> replay_summary;
  std::optional<pcap::ExportPreflight> export_preflight;
  std::optional<pcap::PrivacyInventory> privacy;
  std::optional<pcap::PcapRulePreview> rule_preview;
  std::optional<ExportOutcome> last_export;
  std::optional<StatusNotice> notice;
  std::uint64_t generation = 1;       // each new capture view adds one, saturating
  std::uint64_t next_request_id = 1;  // each request adds one, saturating
  std::uint64_t query_offset = 0;
  std::uint64_t query_limit = kFirstPageRows;
  std::uint64_t match_count = 0;
  std::uint64_t match_index = 0;
  double elapsed_ms = 0;
  Workspace workspace = Workspace::Workbench;
  bool is_sample = false;
  bool descending = false;
  bool replay_running = false;
  AiBriefOptions brief_options;
  ExportScope export_scope = ExportScope::Full;
  RailTab rail_tab = RailTab::Pipeline;
  InspectorTab inspector_tab = InspectorTab::Edit;
  PacketSortColumn sort_column = PacketSortColumn::EditOrder;
};

// Seconds since the Unix epoch; 0 before it.
using WallClock = std::function<std::uint64_t()>;
std::uint64_t system_wall_clock_secs();

// Move-only; made, moved and ended in app_lifetime.cpp (see AppState), which also makes its boxed members.
struct App : AppState {
  App();
  App(App&& other) noexcept;
  App& operator=(App&& other) noexcept;
  ~App();

  EditorForm form;  // the committed form state
  Boxed<WorkerClient> worker;  // always holds a client (a default one has no channel and no thread)
  std::optional<EditorForm> draft;  // the working draft of the current logical frame
  UiActions frame_actions;
  AppPaths paths;
  Boxed<platform::FileDialog> dialog_template;  // rebuilt on every first layout pass
  OptionalBox<PendingDialog> pending_dialog;
  std::optional<std::string> hovered_file_text;
  GuiContextHandle ctx;
  bool live_refresh_in_flight = false;
  bool live_refresh_pending = false;
  bool loading_more = false;
  // The settings file failed to load: the next write first keeps it as settings.json.bak.
  bool settings_backup_pending = false;
  WallClock wall_clock = system_wall_clock_secs;  // the opening time of recent captures
};

// Every App member up to the form with its start value, the default settings included.
AppState initial_app_state();

// [SECTION] Construction

// The start-up warning when the settings file could not be loaded.
inline constexpr const char* kSettingsUnreadableTitle = "Settings could not be loaded";

// Builds App in this order: the kit fonts; the start-up language; the per-user paths; the initial state; the
// settings file (missing: defaults, silently; unreadable: defaults in memory, the file untouched and kept as
// settings.json.bak at the first write, the warning "Settings could not be loaded" / "{error}. Using default
// settings in memory; the existing file will be kept as settings.json.bak."); the settings' language when it
// parses; the settings' theme with the application palette; the worker over the index folder, after the
// folder's stale scratch files were swept (a thread that cannot start fails app_new with the system's text and
// nothing else happens); the form with the settings' prefix and toggles; the first request, ListInterfaces
// with request id 1 and generation 1; then, with a capture path (any text, even empty), the startup screen
// hidden and the capture opened in generation 2.
Result<App> app_new(GuiContextHandle ctx, std::optional<std::string> capture_path,
                    WorkerDispatcher dispatch = dispatch_request);

// [SECTION] Session view

// Clears the view of one capture before another opens: the generation goes up by one (saturating), the undo
// history is emptied, the export outcome, rule preview, selected detail and fields, search and replay summary
// go, the filter is emptied, the query offset is 0, no packet is selected, the search hits and match counters
// are cleared, the replay progress copy is the empty record. A running replay is asked to stop (the client's
// stop flag) and is no longer shown as running; a query held for sending is dropped. Everything else stays
// until the worker's answer replaces it. Returns the new generation.
std::uint64_t reset_session_view(App& app);

// [SECTION] Settings

// Writes the settings of App to its settings file; when the file failed to load at start, first keeps it as
// settings.json.bak (a failed rename writes nothing and is the result).
SettingsResult<void> persist_settings(App& app);

// persist_settings, a failure shown as the warning "Could not save settings" with the error's text. On
// success the notice is left as it is.
void save_settings(App& app);

}  // namespace tindral
