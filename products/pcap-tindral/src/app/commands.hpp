// The application's command table: every command the user can give from more than one place (a menu row, a
// palette row, a toolbar button, the startup screen, a keyboard shortcut, a screen's own button) is one row
// here, saying what it pushes or sets in the draft and when it can be given. Each place keeps its own titles,
// order, icons and key hints and looks the effect up here, so the same command cannot do two different things
// depending on where it was given. A new screen adds its rows here instead of building the action itself.
//
// Sections: Table · Running.
#pragma once

#include <array>
#include <cstdint>

#include "app/ui_action_fwd.hpp"

namespace tindral {

struct App;
struct EditorForm;

// [SECTION] Table

enum class Command : std::uint8_t {
  StartLiveCapture,      // push StartLiveCapture on the selected interface with the draft's capture filter
  StopLiveCapture,       // push StopLiveCapture
  OpenCapture,           // push OpenCaptureDialog
  OpenExampleCapture,    // push OpenSampleIncident
  Find,                  // the find bar is asked to open; push SwitchWorkspace Workbench
  FindReplace,           // the same with the replace row open, a Filter-mode bar turned into Text
  ExportPcap,            // push ExportPcap with the draft's write-manifest flag
  ExportPcapng,          // push ExportPcapng with the draft's write-manifest flag
  ExportManifest,        // push ExportManifestDialog
  CopyAiBrief,           // push CopyAiBrief
  SaveAiBrief,           // push SaveAiBriefDialog
  ExportReviewReport,    // push ExportPdfDialog
  Preferences,           // the settings window opens on fresh copies of the settings
  GoToWorkbench,         // push SwitchWorkspace Workbench
  GoToDeliver,           // push SwitchWorkspace Deliver
  BatchRules,            // the sanitise overlay (batch transform and rules) opens
  ResetRules,            // push ResetRules
  Replay,                // push SwitchWorkspace Deliver, where the replay is set up and started
  StartReplay,           // push StartReplay with the draft's replay options (the Deliver page's button)
  StopReplay,            // push StopReplay
  Undo,                  // push Undo; enabled with something to undo
  Redo,                  // push Redo; enabled with something to redo
  OpenPalette,           // the command palette opens
  ToggleLeftRail,        // push ToggleLeftRail
  ToggleRightInspector,  // push ToggleRightInspector
};

// When a command can be given.
enum class CommandEnabled : std::uint8_t { Always, UndoHistory, RedoHistory };

// What a command does: pushes its action onto `actions` or edits the draft; reads App only.
using CommandEffect = void (*)(const App& app, EditorForm& form, UiActions& actions);

struct CommandRow {
  Command command;
  CommandEnabled enabled = CommandEnabled::Always;
  CommandEffect effect = nullptr;
};

inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(Command::ToggleRightInspector) + 1;

// Every command's row, in the enum's order (row i is Command i).
const std::array<CommandRow, kCommandCount>& command_rows() noexcept;

// The command's row.
const CommandRow& command_row(Command command) noexcept;

// [SECTION] Running

// Whether the command can be given while App is as it is.
bool command_enabled(Command command, const App& app) noexcept;

// Performs the command's effect. Does not check command_enabled: a place that can be used while the command
// is disabled (a key) checks it first; a greyed row or button cannot be chosen.
void run_command(Command command, const App& app, EditorForm& form, UiActions& actions);

// The find bar's part of Find and Find & Replace, without the workspace switch: asks the bar to open and take
// the focus; with `replace`, also opens its replace row, where a Filter-mode bar becomes a Text-mode one (Hex
// stays Hex), since a filter query cannot be replaced in. The shortcuts switch to the workbench only from the
// Deliver page and use this directly.
void request_find_bar(EditorForm& form, bool replace);

}  // namespace tindral
