#include "ui/shell/menus/menu_table.hpp"

#include <utility>

#include "app/app_catalog.hpp"
#include "app/ui_action.hpp"
#include "i18n/kit_catalog.hpp"
#include "ui/shell/settings.hpp"

namespace tindral {

namespace {

using E = MenuEffect;
using S = ShortcutEffect;
using zintu::Icon;
using zintu::kit_key;
constexpr MenuText kApp = MenuText::App;
constexpr MenuText kKit = MenuText::Kit;
constexpr MenuRowEnabled kAlways = MenuRowEnabled::Always;
constexpr MenuRowShown kShown = MenuRowShown::Always;

// Export Verified PCAP shows no shortcut: Ctrl+E switches to Replay & Export. The AI brief and the review
// report have no other way in from the window, so File carries them after the manifest.
constexpr std::array<AppMenuRow, 11> kFileRows{{
    {app_key("menu.open_capture"), kApp, Icon::FolderOpen, S::OpenCapture, kAlways, E::OpenCapture, kShown, false},
    {app_key("menu.recents"), kApp, Icon::Clock, std::nullopt, kAlways, E::ShowStartup, kShown, false},
    {app_key("menu.open_sample"), kApp, Icon::DocumentCode, std::nullopt, kAlways, E::OpenSample, kShown, false},
    {app_key("menu.load_recipe"), kApp, Icon::Import, std::nullopt, kAlways, E::LoadRecipe, kShown, true},
    {app_key("menu.save_recipe"), kApp, Icon::Save, std::nullopt, kAlways, E::SaveRecipe, kShown, false},
    {app_key("menu.export_pcap"), kApp, Icon::Export, std::nullopt, kAlways, E::ExportPcap, kShown, true},
    {app_key("menu.export_pcapng"), kApp, Icon::Export, std::nullopt, kAlways, E::ExportPcapng, kShown, false},
    {app_key("menu.export_manifest"), kApp, Icon::DocumentCheck, std::nullopt, kAlways, E::ExportManifest, kShown, false},
    {app_key("menu.copy_brief"), kApp, Icon::Clipboard, std::nullopt, kAlways, E::CopyBrief, kShown, true},
    {app_key("menu.export_brief"), kApp, Icon::Save, std::nullopt, kAlways, E::SaveBrief, kShown, false},
    {app_key("menu.export_pdf"), kApp, Icon::DocumentText, std::nullopt, kAlways, E::ExportPdf, kShown, false},
}};

constexpr std::array<AppMenuRow, 8> kEditRows{{
    {kit_key("action.undo"), kKit, Icon::Undo, S::Undo, MenuRowEnabled::UndoHistory, E::Undo, kShown, false},
    {kit_key("action.redo"), kKit, Icon::Redo, S::Redo, MenuRowEnabled::RedoHistory, E::Redo, kShown, false},
    {app_key("menu.find"), kApp, Icon::Magnifier, S::Find, kAlways, E::Find, kShown, true},
    {app_key("menu.replace"), kApp, Icon::Pencil, S::FindReplace, kAlways, E::FindReplace, kShown, false},
    {app_key("menu.ws_sanitize"), kApp, Icon::SlidersVertical, S::Sanitize, kAlways, E::Sanitize, kShown, false},
    {app_key("menu.reset_plan"), kApp, Icon::Trash, std::nullopt, kAlways, E::ResetRules, kShown, false},
    {app_key("menu.command_palette"), kApp, Icon::Command, S::OpenPalette, kAlways, E::Palette, kShown, true},
    {kit_key("settings.open"), kKit, Icon::Gear, std::nullopt, kAlways, E::Settings, kShown, false},
}};

constexpr std::array<AppMenuRow, 4> kCaptureRows{{
    {app_key("toolbar.stop_capture"), kApp, Icon::Stop, std::nullopt, kAlways, E::StopCapture,
     MenuRowShown::WhileLiveCapture, false},
    {app_key("menu.start_capture"), kApp, Icon::Record, std::nullopt, kAlways, E::StartCapture,
     MenuRowShown::WithoutLiveCapture, false},
    {app_key("menu.refresh_ifaces"), kApp, Icon::Refresh, std::nullopt, kAlways, E::RefreshInterfaces, kShown, false},
    {app_key("menu.ws_deliver"), kApp, Icon::Play, std::nullopt, kAlways, E::GoToDeliver, kShown, true},
}};

constexpr std::array<AppMenuRow, 4> kViewRows{{
    {app_key("menu.ws_workbench"), kApp, Icon::Pencil, std::nullopt, kAlways, E::GoToWorkbench, kShown, false},
    {app_key("menu.ws_deliver"), kApp, Icon::Play, std::nullopt, kAlways, E::GoToDeliver, kShown, false},
    {app_key("menu.toggle_left"), kApp, Icon::SidebarLeft, std::nullopt, kAlways, E::ToggleLeftRail, kShown, true},
    {app_key("menu.toggle_right"), kApp, Icon::SidebarRight, std::nullopt, kAlways, E::ToggleRightRail, kShown, false},
}};

constexpr std::array<AppMenuRow, 3> kHelpRows{{
    {app_key("menu.shortcuts"), kApp, Icon::Keyboard, std::nullopt, kAlways, E::Shortcuts, kShown, false},
    {kit_key("about.title"), kKit, Icon::Info, std::nullopt, kAlways, E::About, kShown, true},
    {kit_key("about.notices"), kKit, Icon::DocumentCheck, std::nullopt, kAlways, E::Notices, kShown, false},
}};

constexpr std::string_view kProductName = "PCAP Tindral";

zintu::Catalog catalog_of(MenuText text, zintu::Language language) noexcept {
  return text == MenuText::Kit ? zintu::kit_catalog(language) : app_catalog(language);
}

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
  return {kit_key("menu.help"), kKit};
}

std::string_view menu_title(AppMenu menu, zintu::Language language) noexcept {
  const MenuTitleKey title = menu_title_key(menu);
  return catalog_of(title.text, language).tr(title.key);
}

std::array<std::string_view, 5> menu_titles(zintu::Language language) noexcept {
  std::array<std::string_view, 5> titles;
  for (std::size_t i = 0; i < kAppMenus.size(); ++i) titles[i] = menu_title(kAppMenus[i], language);
  return titles;
}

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

bool menu_row_shown(const AppMenuRow& row, const App& app) noexcept {
  switch (row.shown) {
    case MenuRowShown::Always: return true;
    case MenuRowShown::WhileLiveCapture: return app.live.running;
    case MenuRowShown::WithoutLiveCapture: return !app.live.running;
  }
  return true;
}

bool menu_row_enabled(const AppMenuRow& row, const App& app) noexcept {
  switch (row.enabled) {
    case MenuRowEnabled::Always: return true;
    case MenuRowEnabled::UndoHistory: return !app.history.undo.empty();
    case MenuRowEnabled::RedoHistory: return !app.history.redo.empty();
  }
  return true;
}

zintu::MenuItem menu_row_item(const AppMenuRow& row, const App& app, zintu::Language language) {
  const zintu::Catalog catalog = catalog_of(row.text, language);
  zintu::MenuItem item;
  item.label = row.effect == MenuEffect::About ? catalog.tr_args(row.key, {{"product", kProductName}})
                                               : std::string(catalog.tr(row.key));
  if (row.shortcut) {
    const Shortcut& keys = shortcut_for(*row.shortcut);
    item.shortcut = zintu::KeyboardShortcut{keys.modifiers, keys.key};
  }
  item.enabled = menu_row_enabled(row, app);
  item.icon = row.icon;
  return item;
}

void menu_row_choose(const AppMenuRow& row, const App& app, EditorForm& form, UiActions& actions) {
  namespace a = tindral::actions;
  switch (row.effect) {
    case E::OpenCapture: push(actions, a::OpenCaptureDialog{}); break;
    case E::ShowStartup: form.startup_visible = true; break;
    case E::OpenSample: push(actions, a::OpenSampleIncident{}); break;
    case E::LoadRecipe: push(actions, a::LoadRecipeDialog{}); break;
    case E::SaveRecipe: push(actions, a::SaveRecipeDialog{}); break;
    case E::ExportPcap: push(actions, a::ExportPcap{.write_manifest = form.write_manifest}); break;
    case E::ExportPcapng: push(actions, a::ExportPcapng{.write_manifest = form.write_manifest}); break;
    case E::ExportManifest: push(actions, a::ExportManifestDialog{}); break;
    case E::CopyBrief: push(actions, a::CopyAiBrief{}); break;
    case E::SaveBrief: push(actions, a::SaveAiBriefDialog{}); break;
    case E::ExportPdf: push(actions, a::ExportPdfDialog{}); break;
    case E::Undo: push(actions, a::Undo{}); break;
    case E::Redo: push(actions, a::Redo{}); break;
    case E::Find: open_find_bar(form, actions, false); break;
    case E::FindReplace: open_find_bar(form, actions, true); break;
    case E::Sanitize: form.overlay = Overlay::Sanitize; break;
    case E::ResetRules: push(actions, a::ResetRules{}); break;
    case E::Palette: form.palette_open = true; break;
    case E::Settings:
      // From the menu the window also starts without an earlier validation message.
      open_settings_window(app, form);
      form.settings_error.reset();
      break;
    case E::StopCapture: push(actions, a::StopLiveCapture{}); break;
    case E::StartCapture:
      push(actions, a::StartLiveCapture{.interface = app.capture_interface, .capture_filter = form.capture_filter});
      break;
    case E::RefreshInterfaces: push(actions, a::RefreshInterfaces{}); break;
    case E::GoToDeliver: push(actions, a::SwitchWorkspace{.workspace = Workspace::Deliver}); break;
    case E::GoToWorkbench: push(actions, a::SwitchWorkspace{.workspace = Workspace::Workbench}); break;
    case E::ToggleLeftRail: push(actions, a::ToggleLeftRail{}); break;
    case E::ToggleRightRail: push(actions, a::ToggleRightInspector{}); break;
    case E::Shortcuts: form.overlay = Overlay::Shortcuts; break;
    case E::About: form.overlay = Overlay::About; break;
    case E::Notices: form.overlay = Overlay::Notices; break;
  }
}

}  // namespace tindral
