// The shortcut tables' lookups and list, and the per-pass handler over them.
//
// Sections: Table · Handler.
#include "app/shortcuts.hpp"

#include <cstdlib>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/gui_context.hpp"
#include "app/ui_action.hpp"

namespace tindral {
namespace {

// Walks the table in order and returns the first row with the effect. Where two keys share an
// effect, as ArrowDown and J share SelectNext, the earlier row therefore supplies the label. Null
// means that this table has no such row. The pointer refers into the caller's table, so it lasts
// as long as the table does.
const Shortcut* find_effect(std::span<const Shortcut> table, ShortcutEffect effect) {
  for (const Shortcut& s : table) {
    if (s.effect == effect) return &s;
  }
  return nullptr;
}

// The press is already consumed when this runs, so a Ctrl+Z or Ctrl+Shift+Z whose command is
// disabled has no effect and is not offered to a later row.
void run_if_enabled(Command command, const App& app, EditorForm& draft, std::vector<UiAction>& actions) {
  if (command_enabled(command, app)) run_command(command, app, draft, actions);
}

std::string label_of(ShortcutEffect effect) { return std::string(shortcut_for(effect).label); }

// Finds an alternative key that the lookup by effect cannot reach, such as J, which stands behind
// ArrowDown. It compares the key alone, without modifiers, and searches only the workbench table,
// so asking for a key that is only in the global table, such as F3, ends the program.
std::string label_of(zintu::Key key) {
  for (const Shortcut& s : kWorkbenchKeys) {
    if (s.key == key) return std::string(s.label);
  }
  std::abort();  // every key the list names is in the table
}

}  // namespace

// [SECTION] Table

const Shortcut& shortcut_for(ShortcutEffect effect) {
  // The result refers to a row of a constant table, so callers may keep it. An effect added to the
  // enum without a row in either table aborts at its first lookup.
  if (const Shortcut* s = find_effect(kGlobalShortcuts, effect)) return *s;
  if (const Shortcut* s = find_effect(kWorkbenchKeys, effect)) return *s;
  std::abort();  // every effect has a row
}

std::vector<ShortcutRow> shortcut_rows() {
  using E = ShortcutEffect;
  using zintu::Key;
  // The rows are written by hand: a new table entry does not appear here by itself, while a
  // changed label does. The descriptions are views of string literals, so the rows can outlive
  // this call.
  return {
      {label_of(E::OpenCapture), "Open PCAP / PCAPNG capture"},
      {label_of(E::Find), "Focus Find / Filter bar"},
      {label_of(E::FindReplace), "Open Find & Replace in packets"},
      {label_of(E::Sanitize), "Open Batch Transform & Rules modal"},
      {label_of(E::NextMatch) + " / " + label_of(E::PreviousMatch), "Jump to next / previous search match"},
      {label_of(E::Undo) + " / " + label_of(E::Redo), "Undo / Redo edit rule"},
      {label_of(E::GoToDeliver), "Go to Replay & Export"},
      {label_of(E::OpenPalette), "Open Command Palette"},
      {label_of(Key::ArrowUp) + " / " + label_of(Key::ArrowDown) + " or " + label_of(Key::J) + " / " +
           label_of(Key::K),
       "Select previous / next packet"},
      {label_of(E::ToggleMark), "Toggle Drop / Keep on selected packet"},
      {label_of(E::SwitchToWorkbench) + " / " + label_of(E::SwitchToDeliver), "Switch Editor / Replay & Export"},
  };
}

// [SECTION] Handler

void global_shortcuts(GuiContext& ctx, std::vector<UiAction>& actions, const App& app, EditorForm& draft,
                      ShortcutRequests& requests) {
  // At most one global shortcut acts per pass. The order settles which row wins if a press could
  // match several, and for H, F3 and Z the row with Shift stands before the one without.
  for (const Shortcut& s : kGlobalShortcuts) {
    // A text field's own undo must get Ctrl+Z, so the press is left to it, not consumed.
    if (s.effect == ShortcutEffect::Undo && ctx.wants_keyboard_input()) continue;
    // This test takes the press away when it matches, so a condition that should leave the key to
    // others has to come before it, as the Undo check does.
    if (!ctx.consume_key(s.key, s.modifiers)) continue;
    switch (s.effect) {
      case ShortcutEffect::OpenPalette: requests.palette = true; break;
      case ShortcutEffect::OpenCapture: run_command(Command::OpenCapture, app, draft, actions); break;
      case ShortcutEffect::Find: requests.find = true; break;
      case ShortcutEffect::Sanitize: requests.sanitize = true; break;
      case ShortcutEffect::FindReplace:
        // Both flags are needed: handle_shortcuts branches on find and reads replace only inside
        // that branch, so replace alone would open nothing.
        requests.find = true;
        requests.replace = true;
        break;
      case ShortcutEffect::PreviousMatch: actions.emplace_back(actions::StepMatch{.delta = -1}); break;
      case ShortcutEffect::NextMatch: actions.emplace_back(actions::StepMatch{.delta = 1}); break;
      case ShortcutEffect::GoToDeliver: run_command(Command::GoToDeliver, app, draft, actions); break;
      case ShortcutEffect::Redo: run_if_enabled(Command::Redo, app, draft, actions); break;
      case ShortcutEffect::Undo: run_if_enabled(Command::Undo, app, draft, actions); break;
      default: break;  // the workbench's keys are not in this table
    }
    return;
  }
}

void workbench_keys(GuiContext& ctx, std::vector<UiAction>& actions, const App& app, EditorForm& draft) {
  for (const Shortcut& s : kWorkbenchKeys) {
    // 1 and 2 must stay at the head of the table. The first row that is not a workspace key ends
    // the loop outside the workbench, so a workspace key placed after it would never be tested
    // there.
    const bool workspace_key =
        s.effect == ShortcutEffect::SwitchToWorkbench || s.effect == ShortcutEffect::SwitchToDeliver;
    if (!workspace_key && app.workspace != Workspace::Workbench) return;
    if (!ctx.consume_key(s.key, s.modifiers)) continue;
    switch (s.effect) {
      case ShortcutEffect::SwitchToWorkbench: run_command(Command::GoToWorkbench, app, draft, actions); break;
      case ShortcutEffect::SwitchToDeliver: run_command(Command::GoToDeliver, app, draft, actions); break;
      case ShortcutEffect::SelectNext: actions.emplace_back(actions::MoveSelection{.delta = 1}); break;
      case ShortcutEffect::SelectPrevious: actions.emplace_back(actions::MoveSelection{.delta = -1}); break;
      // A page is a fixed step of 15, not a number measured from the visible rows.
      case ShortcutEffect::SelectPageDown: actions.emplace_back(actions::MoveSelection{.delta = 15}); break;
      case ShortcutEffect::SelectPageUp: actions.emplace_back(actions::MoveSelection{.delta = -15}); break;
      case ShortcutEffect::ToggleMark:
        // Without a selection, D is still consumed but pushes no action.
        if (app.selected_packet) actions.emplace_back(actions::ToggleMark{.packet_number = *app.selected_packet});
        break;
      default: break;  // the global shortcuts are not in this table
    }
    return;
  }
}

void handle_shortcuts(GuiContext& ctx, const App& app, EditorForm& draft, bool blocked,
                      std::vector<UiAction>& actions) {
  // Returning before any test leaves the keys unconsumed for whatever is blocking.
  if (blocked) return;
  ShortcutRequests requests;
  global_shortcuts(ctx, actions, app, draft, requests);
  // global_shortcuts stops after one match, so at most one of palette, sanitize and find is set,
  // and the order of these branches does not decide between competing requests.
  if (requests.palette) {
    run_command(Command::OpenPalette, app, draft, actions);
  } else if (requests.sanitize) {
    run_command(Command::BatchRules, app, draft, actions);
  } else if (requests.find) {
    // The keys switch to the workbench only from the Deliver page; the menus and the palette always ask.
    if (app.workspace == Workspace::Deliver) {
      run_command(requests.replace ? Command::FindReplace : Command::Find, app, draft, actions);
    } else {
      request_find_bar(draft, requests.replace);
    }
  } else if (!ctx.wants_keyboard_input()) {
    // Also reached when a global shortcut pushed its action without setting a request. The
    // workspace tested there is still the old one, since app is not changed during the pass.
    workbench_keys(ctx, actions, app, draft);
  }
}

}  // namespace tindral
