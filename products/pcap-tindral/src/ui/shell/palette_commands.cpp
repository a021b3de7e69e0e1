/*
 * Holds the sixteen rows of the command palette and carries out the one the user picks. The rows
 * are built once; while the palette is open they go to the kit on every pass, and it returns an
 * index when a row was chosen. That index is read as a PaletteRow, so the table, the enum and the
 * switch must agree. A command pushes an action, edits the draft form, or, for the two find
 * commands, does both. render_shell draws the overlays before the palette, so a window opened from
 * here first shows on the next pass.
 */
#include "ui/shell/palette_commands.hpp"

#include "ui/shell/settings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action.hpp"
#include "components/command_palette/widget.hpp"
#include "primitives/ids.hpp"

namespace tindral {

namespace {

// The rows, in the order of run_palette_command's cases.
enum class PaletteRow : std::size_t {
  // Values count up from 0 and must equal the row's position in make_palette_commands(). A row
  // inserted in one list but not at the same place in the other makes the later rows run their
  // neighbour's command.
  StartLiveCapture,
  OpenCapture,
  Find,
  FindReplace,
  ResetRules,
  Replay,
  ExportPcap,
  ExportPcapng,
  SwitchToEditor,
  BatchTransform,
  SwitchToDeliver,
  LoadExample,
  Preferences,
  CopyAiBrief,
  SaveAiBrief,
  ExportReviewReport,
};

// Without a `key` the shortcut text stays at its default. With one, the label comes from the
// shortcut table, so the palette shows whatever key that table currently binds.
zintu::PaletteCommand palette_row(std::string_view group, std::string_view title, std::optional<ShortcutEffect> key,
                                  zintu::Icon icon) {
  zintu::PaletteCommand command;
  command.title = std::string(title);
  command.group = std::string(group);
  if (key) command.shortcut = std::string(shortcut_for(*key).label);
  command.icon = icon;
  return command;
}

// The group is only a text on the row and does not set its position: index 9, Batch Transform,
// belongs to Edit yet stands between two Navigate rows. Keep the 16 in step with the list, since a
// shorter list would still compile and leave blank rows at the end.
std::array<zintu::PaletteCommand, 16> make_palette_commands() {
  constexpr std::string_view capture = "Capture";
  constexpr std::string_view edit = "Edit";
  constexpr std::string_view deliver = "Replay & Export";
  constexpr std::string_view navigate = "Navigate";
  return {
      palette_row(capture, "Start Live Packet Capture", std::nullopt, zintu::Icon::Record),
      palette_row(capture, "Open Capture (.pcap / .pcapng)…", ShortcutEffect::OpenCapture, zintu::Icon::FolderOpen),
      palette_row(edit, "Find in Packets (Text / Hex)", ShortcutEffect::Find, zintu::Icon::Magnifier),
      palette_row(edit, "Find & Replace in Packets", ShortcutEffect::FindReplace, zintu::Icon::Pencil),
      palette_row(edit, "Reset All Edit Rules", std::nullopt, zintu::Icon::Trash),
      palette_row(deliver, "Replay Packets to Target…", std::nullopt, zintu::Icon::Play),
      // Ctrl+E goes to Replay & Export; it exports nothing, so the export rows show no key.
      palette_row(deliver, "Export Verified .pcap File…", std::nullopt, zintu::Icon::Export),
      palette_row(deliver, "Export Verified .pcapng File…", std::nullopt, zintu::Icon::Export),
      palette_row(navigate, "Switch to Editor", ShortcutEffect::SwitchToWorkbench, zintu::Icon::Pencil),
      palette_row(edit, "Batch Transform & Rules…", ShortcutEffect::Sanitize, zintu::Icon::SlidersVertical),
      palette_row(navigate, "Switch to Replay & Export", ShortcutEffect::SwitchToDeliver, zintu::Icon::Play),
      palette_row(capture, "Load Example Capture (.pcap)", std::nullopt, zintu::Icon::DocumentCode),
      palette_row("App", "Open Preferences…", std::nullopt, zintu::Icon::Gear),
      palette_row(deliver, "Copy AI Brief", std::nullopt, zintu::Icon::Clipboard),
      palette_row(deliver, "Save AI Brief…", std::nullopt, zintu::Icon::Save),
      palette_row(deliver, "Export Review Report (.pdf)…", std::nullopt, zintu::Icon::DocumentText),
  };
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned span stays valid
// between passes.
std::span<const zintu::PaletteCommand> palette_commands() {
  static const std::array<zintu::PaletteCommand, 16> commands = make_palette_commands();
  return commands;
}

void run_palette_command(std::size_t index, const App& app, EditorForm& form, UiActions& actions) {
  // The enum's underlying type is std::size_t, so the cast loses nothing, and an index of 16 or
  // more matches no case and falls out of the switch.
  switch (static_cast<PaletteRow>(index)) {
    case PaletteRow::StartLiveCapture:
      // The interface comes from the application's state, but the filter comes from the draft, as
      // it stands when the row is chosen.
      actions.push_back(actions::StartLiveCapture{app.capture_interface, form.capture_filter});
      return;
    case PaletteRow::OpenCapture: actions.push_back(actions::OpenCaptureDialog{}); return;
    case PaletteRow::Find: open_find_bar(form, actions, false); return;
    case PaletteRow::FindReplace: open_find_bar(form, actions, true); return;
    case PaletteRow::ResetRules: actions.push_back(actions::ResetRules{}); return;
    // Replay only takes the user to the Deliver workspace, exactly as the switch row does;
    // choosing it sends no packets.
    case PaletteRow::Replay:
    case PaletteRow::SwitchToDeliver: actions.push_back(actions::SwitchWorkspace{Workspace::Deliver}); return;
    case PaletteRow::ExportPcap: actions.push_back(actions::ExportPcap{form.write_manifest}); return;
    case PaletteRow::ExportPcapng: actions.push_back(actions::ExportPcapng{form.write_manifest}); return;
    case PaletteRow::SwitchToEditor: actions.push_back(actions::SwitchWorkspace{Workspace::Workbench}); return;
    case PaletteRow::BatchTransform: form.overlay = Overlay::Sanitize; return;
    case PaletteRow::LoadExample: actions.push_back(actions::OpenSampleIncident{}); return;
    case PaletteRow::Preferences:
      // An earlier validation message stays (only the menu clears it).
      open_settings_window(app, form);
      return;
    case PaletteRow::CopyAiBrief: actions.push_back(actions::CopyAiBrief{}); return;
    case PaletteRow::SaveAiBrief: actions.push_back(actions::SaveAiBriefDialog{}); return;
    case PaletteRow::ExportReviewReport: actions.push_back(actions::ExportPdfDialog{}); return;
  }
}

void render_command_palette(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  if (!form.palette_open) return;
  zintu::PaletteOptions options;
  options.id = zintu::hash_id_str("pcap-tindral-palette");
  options.query = &form.palette_query;
  options.placeholder = "Type a command, search action, or workspace…";
  options.empty_text = "No matching commands";
  options.navigate_label = "Navigate";
  options.run_label = "Run";
  options.escape_key_label = "Esc";
  options.enter_key_label = "Enter";
  options.width = 540.0f;
  options.plain_match = false;
  const std::optional<std::size_t> chosen =
      zintu::command_palette_show(ui, options, form.palette_open, palette_commands());
  if (!chosen) return;
  run_palette_command(*chosen, frame.app, form, actions);
  // Reached only after a command has run, so the next opening starts with an empty search.
  form.palette_query.clear();
}

}  // namespace tindral
