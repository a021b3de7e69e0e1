// The state's start values, the session view reset and the settings writes of App.
//
// Sections: form · state · session view · settings.
#include "app/app_state.hpp"

#include <chrono>
#include <limits>

namespace tindral {

// [SECTION] Form

EditorForm editor_form_default() { return EditorForm{}; }

// [SECTION] State

AppState initial_app_state() { return AppState{}; }

std::uint64_t system_wall_clock_secs() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

// [SECTION] Session view

std::uint64_t reset_session_view(App& app) {
  if (app.generation != std::numeric_limits<std::uint64_t>::max()) ++app.generation;
  clear_history(app.history);
  app.last_export.reset();
  app.rule_preview.reset();
  app.selected_detail.reset();
  app.search.reset();
  app.replay_summary.reset();
  app.selected_fields.reset();
  app.filter = pcap::PacketFilter{};
  app.query_offset = 0;
  app.selected_packet.reset();
  app.search_hits.clear();
  app.match_count = 0;
  app.match_index = 0;
  app.replay_progress = ReplayProgress{};
  // A new view ends a replay of the old one: its answer belongs to the old generation and would never clear
  // the running state, and the worker would serve nothing else until every pass had gone out.
  if (app.worker.replay_stop) app.worker.replay_stop->store(true);
  app.replay_running = false;
  app.worker.held_query.reset();
  return app.generation;
}

// [SECTION] Settings

SettingsResult<void> persist_settings(App& app) {
  if (app.settings_backup_pending) {
    if (auto kept = keep_settings_backup(app.paths.settings_file); !kept) return kept;
    app.settings_backup_pending = false;
  }
  return write_settings(app.paths.settings_file, app.settings);
}

void save_settings(App& app) {
  if (auto written = persist_settings(app); !written) {
    app.notice = StatusNotice::warning("Could not save settings", settings_error_text(written.error()));
  }
}

}  // namespace tindral
