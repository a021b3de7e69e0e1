/*
 * Keeps the rows of the five menus as constant tables and turns a row into what is drawn and what
 * a click does. A menu takes its table from menu_rows, drops the rows menu_row_shown rejects,
 * draws the item built by menu_row_item and hands the clicked row to menu_row_choose.
 * menu_row_command links the last two: where an effect has a Command, that one value decides both
 * whether the row is enabled and what runs. Nothing here holds state between calls; App is only
 * read, and changes go to the draft form or the action list.
 */
#include "ui/shell/menus/menu_table.hpp"

#include <utility>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "i18n/kit_catalog.hpp"

namespace tindral {

namespace {

using E = MenuEffect;
using S = ShortcutEffect;
using zintu::Icon;
using zintu::kit_key;
constexpr MenuText kApp = MenuText::App;
constexpr MenuText kKit = MenuText::Kit;
constexpr MenuRowShown kShown = MenuRowShown::Always;

// Export Verified PCAP shows no shortcut: Ctrl+E switches to Replay & Export. The AI brief and the review
// report have no other way in from the window, so File carries them after the manifest.
constexpr std::array<AppMenuRow, 11> kFileRows{{
    {app_key("menu.open_capture"), kApp, zintu::Icon::FolderOpen, S::OpenCapture, E::OpenCapture, kShown, false},
    {app_key("menu.recents"), kApp, zintu::Icon::Clock, std::nullopt, E::ShowStartup, kShown, false},
    {app_key("menu.open_sample"), kApp, zintu::Icon::DocumentCode, std::nullopt, E::OpenSample, kShown, false},
    {app_key("menu.load_recipe"), kApp, zintu::Icon::Import, std::nullopt, E::LoadRecipe, kShown, true},
    {app_key("menu.save_recipe"), kApp, zintu::Icon::Save, std::nullopt, E::SaveRecipe, kShown, false},
    {app_key("menu.export_pcap"), kApp, zintu::Icon::Export, std::nullopt, E::ExportPcap, kShown, true},
    {app_key("menu.export_pcapng"), kApp, zintu::Icon::Export, std::nullopt, E::ExportPcapng, kShown, false},
    {app_key("menu.export_manifest"), kApp, zintu::Icon::DocumentCheck, std::nullopt, E::ExportManifest, kShown, false},
    {app_key("menu.copy_brief"), kApp, zintu::Icon::Clipboard, std::nullopt, E::CopyBrief, kShown, true},
    {app_key("menu.export_brief"), kApp, zintu::Icon::Save, std::nullopt, E::SaveBrief, kShown, false},
    {app_key("menu.export_pdf"), kApp, zintu::Icon::DocumentText, std::nullopt, E::ExportPdf, kShown, false},
}};

// Key and catalog must be set together, because the lookup uses only the catalog the row names:
// undo, redo and settings.open are kit keys, the rest app keys. The separator flags split the list
// into undo and redo, the search and rule rows, then palette and settings.
constexpr std::array<AppMenuRow, 8> kEditRows{{
    {kit_key("action.undo"), kKit, zintu::Icon::Undo, S::Undo, E::Undo, kShown, false},
    {kit_key("action.redo"), kKit, zintu::Icon::Redo, S::Redo, E::Redo, kShown, false},
    {app_key("menu.find"), kApp, zintu::Icon::Magnifier, S::Find, E::Find, kShown, true},
    {app_key("menu.replace"), kApp, zintu::Icon::Pencil, S::FindReplace, E::FindReplace, kShown, false},
    {app_key("menu.ws_sanitize"), kApp, zintu::Icon::SlidersVertical, S::Sanitize, E::Sanitize, kShown, false},
    {app_key("menu.reset_plan"), kApp, zintu::Icon::Trash, std::nullopt, E::ResetRules, kShown, false},
    {app_key("menu.command_palette"), kApp, zintu::Icon::Command, S::OpenPalette, E::Palette, kShown, true},
    {kit_key("settings.open"), kKit, zintu::Icon::Gear, std::nullopt, E::Settings, kShown, false},
}};

// Stop and Start share one place in the menu. Their conditions test the same flag in opposite
// senses, so exactly one of them passes menu_row_shown and three of the four rows are drawn.
constexpr std::array<AppMenuRow, 4> kCaptureRows{{
    {app_key("toolbar.stop_capture"), kApp, zintu::Icon::Stop, std::nullopt, E::StopCapture,
     MenuRowShown::WhileLiveCapture, false},
    {app_key("menu.start_capture"), kApp, zintu::Icon::Record, std::nullopt, E::StartCapture,
     MenuRowShown::WithoutLiveCapture, false},
    {app_key("menu.refresh_ifaces"), kApp, zintu::Icon::Refresh, std::nullopt, E::RefreshInterfaces, kShown, false},
    {app_key("menu.ws_deliver"), kApp, zintu::Icon::Play, std::nullopt, E::GoToDeliver, kShown, true},
}};

// The Deliver row repeats the one in the Capture table with the same key and effect, so a change
// to that effect reaches both menus.
constexpr std::array<AppMenuRow, 4> kViewRows{{
    {app_key("menu.ws_workbench"), kApp, zintu::Icon::Pencil, std::nullopt, E::GoToWorkbench, kShown, false},
    {app_key("menu.ws_deliver"), kApp, zintu::Icon::Play, std::nullopt, E::GoToDeliver, kShown, false},
    {app_key("menu.toggle_left"), kApp, zintu::Icon::SidebarLeft, std::nullopt, E::ToggleLeftRail, kShown, true},
    {app_key("menu.toggle_right"), kApp, zintu::Icon::SidebarRight, std::nullopt, E::ToggleRightRail, kShown, false},
}};

// The About row is the one whose label takes an argument; menu_row_item recognises it by its
// effect, not by its key.
constexpr std::array<AppMenuRow, 3> kHelpRows{{
    {app_key("menu.shortcuts"), kApp, zintu::Icon::Keyboard, std::nullopt, E::Shortcuts, kShown, false},
    {kit_key("about.title"), kKit, zintu::Icon::Info, std::nullopt, E::About, kShown, true},
    {kit_key("about.notices"), kKit, zintu::Icon::DocumentCheck, std::nullopt, E::Notices, kShown, false},
}};

constexpr std::string_view kProductName = "PCAP Tindral";

zintu::Catalog catalog_of(MenuText text, zintu::Language language) noexcept {
  return text == MenuText::Kit ? zintu::kit_catalog(language) : app_catalog(language);
}

// Builds the list's element in place from one action struct and appends it, so actions stay in the
// order they were pushed.
template <class Kind>
void push(UiActions& actions, Kind kind) {
  actions.emplace_back(std::move(kind));
}

}  // namespace

MenuTitleKey menu_title_key(AppMenu menu) noexcept {
  switch (menu) {
    case AppMenu::File: return {kit_key("menu.file"), kKit};
    case AppMenu::Edit: return {kit_key("menu.edit"), kKit};
    case AppMenu::Capture: return {app_key("menu.capture"), kApp};
    case AppMenu::View: return {app_key("menu.view"), kApp};
    case AppMenu::Help: return {kit_key("menu.help"), kKit};
  }
  // Reached only by a value outside the enumeration; such a menu gets the Help title, while
  // menu_rows gives it no rows.
  return {kit_key("menu.help"), kKit};
}

// The Catalog is a temporary that is gone on return, so the view stays valid only because the
// catalog text is static.
std::string_view menu_title(AppMenu menu, zintu::Language language) noexcept {
  const MenuTitleKey title = menu_title_key(menu);
  return catalog_of(title.text, language).tr(title.key);
}

// Index i is the menu's place in kAppMenus. The result's length is written out as 5, so it must
// grow together with kAppMenus or the loop writes past its end.
std::array<std::string_view, 5> menu_titles(zintu::Language language) noexcept {
  std::array<std::string_view, 5> titles;
  for (std::size_t i = 0; i < kAppMenus.size(); ++i) titles[i] = menu_title(kAppMenus[i], language);
  return titles;
}

// The span points into the constant tables above, so it stays valid for the whole run and callers
// may keep references to its rows.
std::span<const AppMenuRow> menu_rows(AppMenu menu) noexcept {
  switch (menu) {
    case AppMenu::File: return kFileRows;
    case AppMenu::Edit: return kEditRows;
    case AppMenu::Capture: return kCaptureRows;
    case AppMenu::View: return kViewRows;
    case AppMenu::Help: return kHelpRows;
  }
  return {};
}

// Reads the live flag on each call, so Stop and Start swap in the first pass after App changes.
bool menu_row_shown(const AppMenuRow& row, const App& app) noexcept {
  switch (row.shown) {
    case MenuRowShown::Always: return true;
    case MenuRowShown::WhileLiveCapture: return app.live.running;
    case MenuRowShown::WithoutLiveCapture: return !app.live.running;
  }
  return true;
}

bool menu_row_enabled(const AppMenuRow& row, const App& app) noexcept {
  const std::optional<Command> command = menu_row_command(row);
  // A row without a Command, such as Load Recipe, is enabled in every state. The empty case must
  // be tested first, since the right side dereferences the optional.
  return !command || command_enabled(*command, app);
}

zintu::MenuItem menu_row_item(const AppMenuRow& row, const App& app, zintu::Language language) {
  const zintu::Catalog catalog = catalog_of(row.text, language);
  zintu::MenuItem item;
  // tr returns a view, so it is copied into a string to give both branches a common type and let
  // the item own its label.
  item.label = row.effect == MenuEffect::About ? catalog.tr_args(row.key, {{"product", kProductName}})
                                               : std::string(catalog.tr(row.key));
  if (row.shortcut) {
    // The keys are looked up by effect instead of being stored in the row, so a change in the
    // shortcut table shows up here without touching the menus.
    const Shortcut& keys = shortcut_for(*row.shortcut);
    item.shortcut = zintu::KeyboardShortcut{keys.modifiers, keys.key};
  }
  item.enabled = menu_row_enabled(row, app);
  item.icon = row.icon;
  return item;
}

std::optional<Command> menu_row_command(const AppMenuRow& row) noexcept {
  switch (row.effect) {
    case E::OpenCapture: return Command::OpenCapture;
    case E::OpenSample: return Command::OpenExampleCapture;
    case E::ExportPcap: return Command::ExportPcap;
    case E::ExportPcapng: return Command::ExportPcapng;
    case E::ExportManifest: return Command::ExportManifest;
    case E::CopyBrief: return Command::CopyAiBrief;
    case E::SaveBrief: return Command::SaveAiBrief;
    case E::ExportPdf: return Command::ExportReviewReport;
    case E::Undo: return Command::Undo;
    case E::Redo: return Command::Redo;
    case E::Find: return Command::Find;
    case E::FindReplace: return Command::FindReplace;
    case E::Sanitize: return Command::BatchRules;
    case E::ResetRules: return Command::ResetRules;
    case E::Palette: return Command::OpenPalette;
    case E::Settings: return Command::Preferences;
    case E::StopCapture: return Command::StopLiveCapture;
    case E::StartCapture: return Command::StartLiveCapture;
    case E::GoToDeliver: return Command::GoToDeliver;
    case E::GoToWorkbench: return Command::GoToWorkbench;
    case E::ToggleLeftRail: return Command::ToggleLeftRail;
    case E::ToggleRightRail: return Command::ToggleRightInspector;
    // These effects have no Command and are listed by name instead of under a default, which lets
    // a compiler warn when a new effect is left out of this switch. An effect added here also
    // needs its own case in menu_row_choose.
    case E::ShowStartup:
    case E::LoadRecipe:
    case E::SaveRecipe:
    case E::RefreshInterfaces:
    case E::Shortcuts:
    case E::About:
    case E::Notices: break;
  }
  return std::nullopt;
}

void menu_row_choose(const AppMenuRow& row, const App& app, EditorForm& form, UiActions& actions) {
  namespace a = tindral::actions;
  // A row with a Command is finished in this block, so the switch below only meets effects for
  // which menu_row_command returned nothing.
  if (const std::optional<Command> command = menu_row_command(row)) {
    run_command(*command, app, form, actions);
    // From the menu the settings window also starts without an earlier validation message.
    if (*command == Command::Preferences) form.settings_error.reset();
    return;
  }
  // Two kinds of result: a pushed action waits in the list for whoever processes it, while an edit
  // of the form is visible at once to code that reads the draft later in the pass.
  switch (row.effect) {
    // Setting the flag does not guarantee the screen appears: render_overlays draws it only while
    // no overlay is set and the palette is closed.
    case E::ShowStartup: form.startup_visible = true; break;
    case E::LoadRecipe: push(actions, a::LoadRecipeDialog{}); break;
    case E::SaveRecipe: push(actions, a::SaveRecipeDialog{}); break;
    case E::RefreshInterfaces: push(actions, a::RefreshInterfaces{}); break;
    case E::Shortcuts: form.overlay = Overlay::Shortcuts; break;
    case E::About: form.overlay = Overlay::About; break;
    case E::Notices: form.overlay = Overlay::Notices; break;
    // This default also hides omissions: an effect with neither a Command nor a case here would do
    // nothing when clicked, with no compiler warning.
    default: break;  // the rows of the command table ran above
  }
}

}  // namespace tindral
