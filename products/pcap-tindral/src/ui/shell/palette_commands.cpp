#include "ui/shell/palette_commands.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action.hpp"
#include "components/command_palette/widget.hpp"
#include "primitives/ids.hpp"

namespace tindral {

namespace {

// One palette row: its group, title, key hint and icon, and the command of the table it gives.
struct PaletteRow {
  std::string_view group;
  std::string_view title;
  std::optional<ShortcutEffect> key;
  zintu::Icon icon;
  Command command;
};

constexpr std::string_view kCapture = "Capture";
constexpr std::string_view kEdit = "Edit";
constexpr std::string_view kDeliver = "Replay & Export";
constexpr std::string_view kNavigate = "Navigate";

constexpr std::array<PaletteRow, 16> kPaletteRows{{
    {kCapture, "Start Live Packet Capture", std::nullopt, zintu::Icon::Record, Command::StartLiveCapture},
    {kCapture, "Open Capture (.pcap / .pcapng)…", ShortcutEffect::OpenCapture, zintu::Icon::FolderOpen, Command::OpenCapture},
    {kEdit, "Find in Packets (Text / Hex)", ShortcutEffect::Find, zintu::Icon::Magnifier, Command::Find},
    {kEdit, "Find & Replace in Packets", ShortcutEffect::FindReplace, zintu::Icon::Pencil, Command::FindReplace},
    {kEdit, "Reset All Edit Rules", std::nullopt, zintu::Icon::Trash, Command::ResetRules},
    {kDeliver, "Replay Packets to Target…", std::nullopt, zintu::Icon::Play, Command::Replay},
    // Ctrl+E goes to Replay & Export; it exports nothing, so the export rows show no key.
    {kDeliver, "Export Verified .pcap File…", std::nullopt, zintu::Icon::Export, Command::ExportPcap},
    {kDeliver, "Export Verified .pcapng File…", std::nullopt, zintu::Icon::Export, Command::ExportPcapng},
    {kNavigate, "Switch to Editor", ShortcutEffect::SwitchToWorkbench, zintu::Icon::Pencil, Command::GoToWorkbench},
    {kEdit, "Batch Transform & Rules…", ShortcutEffect::Sanitize, zintu::Icon::SlidersVertical, Command::BatchRules},
    {kNavigate, "Switch to Replay & Export", ShortcutEffect::SwitchToDeliver, zintu::Icon::Play, Command::GoToDeliver},
    {kCapture, "Load Example Capture (.pcap)", std::nullopt, zintu::Icon::DocumentCode, Command::OpenExampleCapture},
    // An earlier validation message of the settings window stays (only the menu clears it).
    {"App", "Open Preferences…", std::nullopt, zintu::Icon::Gear, Command::Preferences},
    {kDeliver, "Copy AI Brief", std::nullopt, zintu::Icon::Clipboard, Command::CopyAiBrief},
    {kDeliver, "Save AI Brief…", std::nullopt, zintu::Icon::Save, Command::SaveAiBrief},
    {kDeliver, "Export Review Report (.pdf)…", std::nullopt, zintu::Icon::DocumentText, Command::ExportReviewReport},
}};

std::array<zintu::PaletteCommand, kPaletteRows.size()> make_palette_commands() {
  std::array<zintu::PaletteCommand, kPaletteRows.size()> commands;
  for (std::size_t i = 0; i < kPaletteRows.size(); ++i) {
    const PaletteRow& row = kPaletteRows[i];
    commands[i].title = std::string(row.title);
    commands[i].group = std::string(row.group);
    if (row.key) commands[i].shortcut = std::string(shortcut_for(*row.key).label);
    commands[i].icon = row.icon;
  }
  return commands;
}

}  // namespace

std::span<const zintu::PaletteCommand> palette_commands() {
  static const std::array<zintu::PaletteCommand, kPaletteRows.size()> commands = make_palette_commands();
  return commands;
}

void run_palette_command(std::size_t index, const App& app, EditorForm& form, UiActions& actions) {
  if (index < kPaletteRows.size()) run_command(kPaletteRows[index].command, app, form, actions);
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
  form.palette_query.clear();
}

}  // namespace tindral
