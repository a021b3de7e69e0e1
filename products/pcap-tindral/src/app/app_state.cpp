// The state's start values, the session view reset and the settings writes of App.
//
// Sections: Form · State · Construction · Session view · Settings.
#include "app/app_state.hpp"

#include <chrono>
#include <limits>

#include "app/app_theme.hpp"
#include "app/controller_requests.hpp"
#include "app/pending_dialog.hpp"
#include "app/worker_client.hpp"
#include "backend/scratch_files.hpp"
#include "i18n/catalog_language.hpp"

namespace tindral {

// [SECTION] Form

EditorForm editor_form_default() { return EditorForm{}; }

// [SECTION] State

AppState::AppState() = default;
AppState::AppState(const AppState& other) = default;
AppState::AppState(AppState&& other) noexcept = default;
AppState& AppState::operator=(const AppState& other) = default;
AppState& AppState::operator=(AppState&& other) noexcept = default;
AppState::~AppState() = default;

AppState initial_app_state() { return AppState{}; }

std::uint64_t system_wall_clock_secs() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

// [SECTION] Construction

Result<App> app_new(GuiContextHandle ctx, std::optional<std::string> capture_path, WorkerDispatcher dispatch) {
  ctx->load_kit_fonts();
  ctx->resolve_startup_language();
  AppPaths paths = app_paths();
  AppState state = initial_app_state();

  bool keep_broken_file = false;
  auto loaded = load_settings(paths.settings_file);
  if (!loaded) {
    state.notice = StatusNotice::warning(
        kSettingsUnreadableTitle,
        settings_error_text(loaded.error()) +
            ". Using default settings in memory; the existing file will be kept as settings.json.bak.");
    keep_broken_file = true;
  } else if (*loaded) {
    state.settings = std::move(**loaded);
  }

  if (state.settings.language) {
    const zintu::Language language = zintu::parse_locale_tag(*state.settings.language);
    if (language != zintu::Language::none) ctx->set_language(language);
  }
  apply_theme(*ctx, state.settings.theme);

  // What crashed or killed runs left in the index folder goes before a new worker adds its own.
  sweep_stale_scratch_files(paths.index_dir);
  Result<WorkerClient> worker = spawn_worker(paths.index_dir, ctx, std::move(dispatch));
  if (!worker) return fail(std::move(worker.error()));

  EditorForm form = editor_form_default();
  form.anonymize_prefix_draft = state.settings.anonymize_prefix;
  form.auto_repair_draft = state.settings.auto_repair_checksums;
  form.verify_draft = state.settings.verify_after_export;

  App app;
  static_cast<AppState&>(app) = std::move(state);
  app.form = std::move(form);
  *app.worker = std::move(*worker);
  app.paths = std::move(paths);
  app.ctx = std::move(ctx);
  app.settings_backup_pending = keep_broken_file;

  send_worker_request(app, requests::ListInterfaces{take_ticket(app)});
  if (capture_path) {
    app.form.startup_visible = false;
    open_capture_path(app, std::move(*capture_path));
  }
  return app;
}

platform::Waker dialog_waker(GuiContextHandle ctx) { return repaint_callback(std::move(ctx)); }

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
  if (app.worker->replay_stop) app.worker->replay_stop->store(true);
  app.replay_running = false;
  app.worker->held_query.reset();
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
