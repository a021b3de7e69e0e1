// The application's keyboard shortcuts: one table (key, modifiers, effect, label) that the shortcut handler
// reads once per layout pass and that the menus, the command palette, the buttons' hints and the shortcut list
// show, so what a screen says a key does is what the key does. Ctrl+E goes to the Replay & Export workspace, so
// no export command shows it.
//
// Sections: Table · Handler.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_action_fwd.hpp"
#include "primitives/input.hpp"

namespace tindral {

struct App;
struct EditorForm;
class GuiContext;

// [SECTION] Table

enum class ShortcutEffect : std::uint8_t {
  OpenPalette,         // Ctrl+K: the command palette opens
  OpenCapture,         // Ctrl+O: OpenCaptureDialog
  Find,                // Ctrl+F: the find bar opens and takes the focus
  Sanitize,            // Ctrl+Shift+H: the sanitise overlay opens
  FindReplace,         // Ctrl+H: the find bar opens with its replace row
  PreviousMatch,       // Shift+F3: StepMatch -1
  NextMatch,           // F3: StepMatch +1
  GoToDeliver,         // Ctrl+E: SwitchWorkspace Deliver
  Redo,                // Ctrl+Shift+Z: Redo, when there is something to redo
  Undo,                // Ctrl+Z: Undo, when there is something to undo and no text field has the keyboard
  SwitchToWorkbench,   // 1
  SwitchToDeliver,     // 2
  SelectNext,          // ArrowDown or J: MoveSelection +1
  SelectPrevious,      // ArrowUp or K: MoveSelection -1
  SelectPageDown,      // PageDown: MoveSelection +15
  SelectPageUp,        // PageUp: MoveSelection -15
  ToggleMark,          // D: ToggleMark on the selected packet
};

struct Shortcut {
  zintu::Key key;
  zintu::Modifiers modifiers;
  ShortcutEffect effect;
  std::string_view label;  // the key as the screens show it: "Ctrl+Shift+H", "F3", "↓", "J"
};

inline constexpr zintu::Modifiers kCtrl{.ctrl = true, .command = true};
inline constexpr zintu::Modifiers kCtrlShift{.ctrl = true, .shift = true, .command = true};
inline constexpr zintu::Modifiers kShift{.shift = true};

// The global shortcuts in the order they are tested: the first that matches acts.
inline constexpr std::array<Shortcut, 10> kGlobalShortcuts{{
    {zintu::Key::K, kCtrl, ShortcutEffect::OpenPalette, "Ctrl+K"},
    {zintu::Key::O, kCtrl, ShortcutEffect::OpenCapture, "Ctrl+O"},
    {zintu::Key::F, kCtrl, ShortcutEffect::Find, "Ctrl+F"},
    {zintu::Key::H, kCtrlShift, ShortcutEffect::Sanitize, "Ctrl+Shift+H"},
    {zintu::Key::H, kCtrl, ShortcutEffect::FindReplace, "Ctrl+H"},
    {zintu::Key::F3, kShift, ShortcutEffect::PreviousMatch, "Shift+F3"},
    {zintu::Key::F3, {}, ShortcutEffect::NextMatch, "F3"},
    {zintu::Key::E, kCtrl, ShortcutEffect::GoToDeliver, "Ctrl+E"},
    {zintu::Key::Z, kCtrlShift, ShortcutEffect::Redo, "Ctrl+Shift+Z"},
    {zintu::Key::Z, kCtrl, ShortcutEffect::Undo, "Ctrl+Z"},
}};

// The workbench's plain keys in the order they are tested; the movement keys and D act only in the workbench.
inline constexpr std::array<Shortcut, 9> kWorkbenchKeys{{
    {zintu::Key::Num1, {}, ShortcutEffect::SwitchToWorkbench, "1"},
    {zintu::Key::Num2, {}, ShortcutEffect::SwitchToDeliver, "2"},
    {zintu::Key::ArrowDown, {}, ShortcutEffect::SelectNext, "↓"},
    {zintu::Key::J, {}, ShortcutEffect::SelectNext, "J"},
    {zintu::Key::ArrowUp, {}, ShortcutEffect::SelectPrevious, "↑"},
    {zintu::Key::K, {}, ShortcutEffect::SelectPrevious, "K"},
    {zintu::Key::PageDown, {}, ShortcutEffect::SelectPageDown, "PgDn"},
    {zintu::Key::PageUp, {}, ShortcutEffect::SelectPageUp, "PgUp"},
    {zintu::Key::D, {}, ShortcutEffect::ToggleMark, "D"},
}};

// The first shortcut of the effect in the two tables (every effect has one), for a menu row's, a palette row's
// or a button's hint.
const Shortcut& shortcut_for(ShortcutEffect effect);

// One line of the shortcut list: the keys' text and what they do (fixed English texts).
struct ShortcutRow {
  std::string keys;
  std::string_view description;
};

// The shortcut list in its fixed order, the key texts built from the table's labels ("F3 / Shift+F3",
// "↑ / ↓ or J / K").
std::vector<ShortcutRow> shortcut_rows();

// [SECTION] Handler

// What the global shortcuts ask of handle_shortcuts, which owns them.
struct ShortcutRequests {
  bool palette = false;
  bool find = false;
  bool sanitize = false;
  bool replace = false;
};

// Reads this pass's shortcuts, once per pass, before the widgets: does nothing while `blocked` (an overlay,
// the command palette or the startup screen is shown). Otherwise runs global_shortcuts; a palette request opens
// the palette in the draft, else a sanitise request the sanitise overlay, else a find request asks the find bar
// to open (with the replace row, and Filter mode turned into Text, for a replace request) and, in the Deliver
// workspace, pushes SwitchWorkspace Workbench; with no request and no text field holding the keyboard, runs
// workbench_keys. A matched key is consumed, so no widget drawn later in the pass sees it.
void handle_shortcuts(GuiContext& ctx, const App& app, EditorForm& draft, bool blocked,
                      std::vector<UiAction>& actions);

// Tests kGlobalShortcuts in order and acts on the first that matches: runs its command of app/commands.hpp
// (Undo and Redo only while enabled) or sets its request.
// Ctrl+Z is not even tested while a text field holds the keyboard, so the field's own undo gets the press.
void global_shortcuts(GuiContext& ctx, std::vector<UiAction>& actions, const App& app, EditorForm& draft,
                      ShortcutRequests& requests);

// Tests kWorkbenchKeys in order and acts on the first that matches: 1 and 2 in both workspaces, the rest only
// in the workbench (otherwise nothing more is tested); D only with a selected packet.
void workbench_keys(GuiContext& ctx, std::vector<UiAction>& actions, const App& app, EditorForm& draft);

}  // namespace tindral
