// The command table's rows and their effects.
//
// Sections: Table · Running.
#include "app/commands.hpp"

#include <utility>

#include "app/app_state.hpp"
#include "app/ui_action.hpp"

namespace tindral {
namespace {

namespace a = tindral::actions;
using C = Command;
using En = CommandEnabled;

// Builds the list's element in place from the concrete action, so each row of the table names just
// the action it gives.
template <class Kind>
void push(UiActions& actions, Kind kind) {
  actions.emplace_back(std::move(kind));
}

// The form changes at once, whereas the workspace switch is only queued in the action list.
void open_find_bar(EditorForm& form, UiActions& actions, bool replace) {
  request_find_bar(form, replace);
  push(actions, a::SwitchWorkspace{.workspace = Workspace::Workbench});
}

// Copies of the current settings (prefix and the two flags) replace whatever was typed there and not saved.
void open_settings_window(const App& app, EditorForm& form) {
  form.anonymize_prefix_draft = app.settings.anonymize_prefix;
  form.auto_repair_draft = app.settings.auto_repair_checksums;
  form.verify_draft = app.settings.verify_after_export;
  form.overlay = Overlay::Settings;
}

// [SECTION] Table

constexpr std::array<CommandRow, kCommandCount> kCommands{{
    {C::StartLiveCapture, En::Always,
     [](const App& app, EditorForm& form, UiActions& actions) {
       // The interface comes from App but the filter from the form passed in, so text typed in the
       // draft counts without being committed first.
       push(actions, a::StartLiveCapture{.interface = app.capture_interface, .capture_filter = form.capture_filter});
     }},
    {C::StopLiveCapture, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::StopLiveCapture{}); }},
    {C::OpenCapture, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::OpenCaptureDialog{}); }},
    {C::OpenExampleCapture, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::OpenSampleIncident{}); }},
    {C::Find, En::Always,
     [](const App&, EditorForm& form, UiActions& actions) { open_find_bar(form, actions, false); }},
    {C::FindReplace, En::Always,
     [](const App&, EditorForm& form, UiActions& actions) { open_find_bar(form, actions, true); }},
    {C::ExportPcap, En::Always,
     [](const App&, EditorForm& form, UiActions& actions) {
       // The flag is read from the form when the command runs, so the action carries the choice as
       // it stands at that moment.
       push(actions, a::ExportPcap{.write_manifest = form.write_manifest});
     }},
    {C::ExportPcapng, En::Always,
     [](const App&, EditorForm& form, UiActions& actions) {
       push(actions, a::ExportPcapng{.write_manifest = form.write_manifest});
     }},
    {C::ExportManifest, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::ExportManifestDialog{}); }},
    {C::CopyAiBrief, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::CopyAiBrief{}); }},
    {C::SaveAiBrief, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::SaveAiBriefDialog{}); }},
    {C::ExportReviewReport, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::ExportPdfDialog{}); }},
    {C::Preferences, En::Always, [](const App& app, EditorForm& form, UiActions&) { open_settings_window(app, form); }},
    {C::GoToWorkbench, En::Always,
     [](const App&, EditorForm&, UiActions& actions) {
       push(actions, a::SwitchWorkspace{.workspace = Workspace::Workbench});
     }},
    {C::GoToDeliver, En::Always,
     [](const App&, EditorForm&, UiActions& actions) {
       push(actions, a::SwitchWorkspace{.workspace = Workspace::Deliver});
     }},
    {C::BatchRules, En::Always, [](const App&, EditorForm& form, UiActions&) { form.overlay = Overlay::Sanitize; }},
    {C::ResetRules, En::Always, [](const App&, EditorForm&, UiActions& actions) { push(actions, a::ResetRules{}); }},
    {C::Replay, En::Always,
     [](const App&, EditorForm&, UiActions& actions) {
       // Queues the same switch as GoToDeliver and starts nothing; the replay options are read
       // only by the StartReplay row.
       push(actions, a::SwitchWorkspace{.workspace = Workspace::Deliver});
     }},
    {C::StartReplay, En::Always,
     [](const App&, EditorForm& form, UiActions& actions) { push(actions, a::StartReplay{form.replay}); }},
    {C::StopReplay, En::Always, [](const App&, EditorForm&, UiActions& actions) { push(actions, a::StopReplay{}); }},
    {C::Undo, En::UndoHistory, [](const App&, EditorForm&, UiActions& actions) { push(actions, a::Undo{}); }},
    {C::Redo, En::RedoHistory, [](const App&, EditorForm&, UiActions& actions) { push(actions, a::Redo{}); }},
    {C::OpenPalette, En::Always, [](const App&, EditorForm& form, UiActions&) { form.palette_open = true; }},
    {C::ToggleLeftRail, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::ToggleLeftRail{}); }},
    {C::ToggleRightInspector, En::Always,
     [](const App&, EditorForm&, UiActions& actions) { push(actions, a::ToggleRightInspector{}); }},
}};

// Compares each row's command with its index at compile time. A row left out of the middle shifts
// the later ones, so the first of them fails; one left off the end leaves a zero-initialised
// element at index 24, whose command reads as 0 and whose effect is null, and that fails too.
constexpr bool rows_in_enum_order() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (static_cast<std::size_t>(kCommands[i].command) != i || kCommands[i].effect == nullptr) return false;
  }
  return true;
}
// Lookup goes by position without a search, so a misplaced row would run another command's effect;
// this stops the build instead.
static_assert(rows_in_enum_order(), "row i of the command table is Command i and has an effect");

}  // namespace

// The table is a constant with static storage, so references to it or its rows stay valid for the
// whole run.
const std::array<CommandRow, kCommandCount>& command_rows() noexcept { return kCommands; }

// The enum value is the index itself, StopReplay reading row 19 for example, so the argument must
// be one of the enumerators.
const CommandRow& command_row(Command command) noexcept { return kCommands[static_cast<std::size_t>(command)]; }

// [SECTION] Running

bool command_enabled(Command command, const App& app) noexcept {
  // The condition comes from the command's row, so giving a command a different one means editing
  // the table and not this switch. There is no default case, which lets a compiler warn here when
  // a new condition is left unhandled.
  switch (command_row(command).enabled) {
    case En::Always: return true;
    case En::UndoHistory: return !app.history.undo.empty();
    case En::RedoHistory: return !app.history.redo.empty();
  }
  return true;
}

// The effect pointer needs no null test, since the static_assert covers every row. Edits to the
// form are visible on return, while actions are only appended for the caller to pass on.
void run_command(Command command, const App& app, EditorForm& form, UiActions& actions) {
  command_row(command).effect(app, form, actions);
}

// Only raises flags. Without replace, a replace row that is already open stays open and the mode
// is left alone; with it, mode 0 becomes 1 and other modes are kept.
void request_find_bar(EditorForm& form, bool replace) {
  form.find_requested = true;
  if (replace) {
    form.replace_row_open = true;
    if (form.find_mode == 0) form.find_mode = 1;
  }
}

}  // namespace tindral
