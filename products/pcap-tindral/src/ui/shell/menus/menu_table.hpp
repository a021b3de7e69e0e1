// The application's five menus as one table: every row of File, Edit, Capture, View and Help in bar order, with
// its catalog key, icon, shortcut (an effect of the shortcut table, so a row shows the key that really does
// it), enabled rule, the separator before it and what choosing it does. The menus draw from this table and
// the tests read it, so a row cannot say one thing and do another.
//
// Sections: Table · Rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action_fwd.hpp"
#include "i18n/language.hpp"
#include "menu/menu_rows.hpp"

namespace tindral {

// [SECTION] Table

enum class AppMenu : std::uint8_t { File, Edit, Capture, View, Help };

inline constexpr std::array<AppMenu, 5> kAppMenus{AppMenu::File, AppMenu::Edit, AppMenu::Capture, AppMenu::View,
                                                  AppMenu::Help};

// Which catalog a key belongs to.
enum class MenuText : std::uint8_t { App, Kit };

// When a row is part of its menu.
enum class MenuRowShown : std::uint8_t { Always, WhileLiveCapture, WithoutLiveCapture };

// When a shown row can be chosen.
enum class MenuRowEnabled : std::uint8_t { Always, UndoHistory, RedoHistory };

// What choosing a row does (menu_row_choose).
enum class MenuEffect : std::uint8_t {
  OpenCapture,        // push OpenCaptureDialog
  ShowStartup,        // the startup screen with the recent captures shows again
  OpenSample,         // push OpenSampleIncident
  LoadRecipe,         // push LoadRecipeDialog
  SaveRecipe,         // push SaveRecipeDialog
  ExportPcap,         // push ExportPcap with the draft's write-manifest flag
  ExportPcapng,       // push ExportPcapng with the draft's write-manifest flag
  ExportManifest,     // push ExportManifestDialog
  CopyBrief,          // push CopyAiBrief
  SaveBrief,          // push SaveAiBriefDialog
  ExportPdf,          // push ExportPdfDialog
  Undo,               // push Undo
  Redo,               // push Redo
  Find,               // the find bar takes the focus; push SwitchWorkspace Workbench
  FindReplace,        // the same with the replace row open, Filter mode turned into Text
  Sanitize,           // the sanitise overlay opens
  ResetRules,         // push ResetRules
  Palette,            // the command palette opens
  Settings,           // the settings window opens with fresh copies of the settings
  StopCapture,        // push StopLiveCapture
  StartCapture,       // push StartLiveCapture on the selected interface with the draft's capture filter
  RefreshInterfaces,  // push RefreshInterfaces
  GoToDeliver,        // push SwitchWorkspace Deliver
  GoToWorkbench,      // push SwitchWorkspace Workbench
  ToggleLeftRail,     // push ToggleLeftRail
  ToggleRightRail,    // push ToggleRightInspector
  Shortcuts,          // the shortcuts overlay opens
  About,              // the about box opens
  Notices,            // the third-party notices open
};

struct AppMenuRow {
  std::string_view key;
  MenuText text = MenuText::App;
  zintu::Icon icon = zintu::Icon::House;
  std::optional<ShortcutEffect> shortcut;
  MenuRowEnabled enabled = MenuRowEnabled::Always;
  MenuEffect effect = MenuEffect::OpenCapture;
  MenuRowShown shown = MenuRowShown::Always;
  bool separator_before = false;  // a separator is drawn above the row
};

// The menu's title key and its catalog.
struct MenuTitleKey {
  std::string_view key;
  MenuText text = MenuText::App;
};
MenuTitleKey menu_title_key(AppMenu menu) noexcept;

// The menu's title in the language (English where the catalog lacks it). The text is static.
std::string_view menu_title(AppMenu menu, zintu::Language language) noexcept;

// The five titles in bar order, in the language.
std::array<std::string_view, 5> menu_titles(zintu::Language language) noexcept;

// The menu's rows in order, both variants of a row that changes with the state included.
std::span<const AppMenuRow> menu_rows(AppMenu menu) noexcept;

// [SECTION] Rows

// Whether the row is part of its menu while App is as it is.
bool menu_row_shown(const AppMenuRow& row, const App& app) noexcept;

// Whether the row can be chosen while App is as it is.
bool menu_row_enabled(const AppMenuRow& row, const App& app) noexcept;

// The row as the menu shows it: the label from its catalog in the language (About with "PCAP Tindral" for
// {product}), the shortcut from the shortcut table, the enabled flag, the icon; never checked, neutral, no
// attention marker.
zintu::MenuItem menu_row_item(const AppMenuRow& row, const App& app, zintu::Language language);

// Performs the row's effect: pushes its action onto `actions` or edits the draft `form`. Reads App only. Does
// not check that the row is enabled (the menu never lets a disabled row be chosen).
void menu_row_choose(const AppMenuRow& row, const App& app, EditorForm& form, UiActions& actions);

}  // namespace tindral
