// The keyboard shortcuts through scripted kit input: what each key pushes or asks of the draft, the exact
// modifiers, one shortcut per pass, the blocked flag, keys left to a focused text field, consumption before later
// widgets, and the shortcut list built from the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action.hpp"
#include "app/kit_gui_context.hpp"
#include "components/shortcut_text.hpp"
#include "support/headless_gui.hpp"
#include "primitives/ids.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/ui.hpp"

namespace shortcuts_test {

namespace {

using namespace tindral;
using tindral::KitGuiContext;
using zintu::Key;
using zintu::Modifiers;

// The pushed actions as short texts: the kind's tag and the payload the shortcuts set.
std::string describe(const std::vector<UiAction>& list) {
  std::string out;
  for (const UiAction& a : list) {
    if (!out.empty()) out += ' ';
    out += std::to_string(ui_action_tag(a));
    if (const auto* w = std::get_if<actions::SwitchWorkspace>(&a)) {
      out += w->workspace == Workspace::Deliver ? ":deliver" : ":workbench";
    } else if (const auto* step = std::get_if<actions::StepMatch>(&a)) {
      out += ":" + std::to_string(step->delta);
    } else if (const auto* move = std::get_if<actions::MoveSelection>(&a)) {
      out += ":" + std::to_string(move->delta);
    } else if (const auto* mark = std::get_if<actions::ToggleMark>(&a)) {
      out += ":" + std::to_string(mark->packet_number);
    }
  }
  return out;
}

struct Press {
  Key key;
  Modifiers modifiers;
};

struct Harness {
  zintutest::HeadlessKit kit;
  std::shared_ptr<KitGuiContext> gui = tindraltest::make_kit_context(kit);
  KitGuiContext& ctx = *gui;
  App app;
  EditorForm draft;
  std::vector<UiAction> actions;
  // Whether each press was still there for a widget drawn after the handler.
  std::vector<bool> left_for_later;

  void pass(const std::vector<Press>& presses, bool blocked = false) {
    for (const Press& p : presses) kit.input().key(p.key, p.modifiers);
    left_for_later.clear();
    tindraltest::gui_frame(kit, [&](zintu::Ui&) {
      handle_shortcuts(ctx, app, draft, blocked, actions);
      for (const Press& p : presses) left_for_later.push_back(ctx.consume_key(p.key, p.modifiers));
    });
  }
};

TEST(Shortcuts, EachKeyPushesItsActionOrAsksTheDraft) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
    Workspace workspace;
    std::string actions;
    bool palette = false;
    bool find = false;
    bool replace = false;
    Overlay overlay = Overlay::None;
    std::uint8_t find_mode = 0;
  };
  const Case cases[] = {
      {"Ctrl+K", {{Key::K, kCtrl}}, Workspace::Workbench, "", true},
      {"Ctrl+O", {{Key::O, kCtrl}}, Workspace::Workbench, "12"},
      {"Ctrl+F", {{Key::F, kCtrl}}, Workspace::Workbench, "", false, true},
      {"Ctrl+F on Deliver", {{Key::F, kCtrl}}, Workspace::Deliver, "2:workbench", false, true},
      {"Ctrl+Shift+H", {{Key::H, kCtrlShift}}, Workspace::Workbench, "", false, false, false, Overlay::Sanitize},
      {"Ctrl+H on Deliver", {{Key::H, kCtrl}}, Workspace::Deliver, "2:workbench", false, true, true,
       Overlay::None, 1},
      {"Shift+F3", {{Key::F3, kShift}}, Workspace::Workbench, "21:-1"},
      {"F3", {{Key::F3, {}}}, Workspace::Deliver, "21:1"},
      {"Ctrl+E", {{Key::E, kCtrl}}, Workspace::Workbench, "2:deliver"},
      {"Ctrl+Shift+Z", {{Key::Z, kCtrlShift}}, Workspace::Workbench, "49"},
      {"Ctrl+Z", {{Key::Z, kCtrl}}, Workspace::Workbench, "48"},
      {"Alt+Ctrl+Z is no shortcut", {{Key::Z, {.alt = true, .ctrl = true, .command = true}}}, Workspace::Workbench,
       ""},
      // At most one shortcut per pass: the first in the table's order.
      {"Ctrl+O then Ctrl+K", {{Key::O, kCtrl}, {Key::K, kCtrl}}, Workspace::Workbench, "", true},
      {"1 on Deliver", {{Key::Num1, {}}}, Workspace::Deliver, "2:workbench"},
      {"2", {{Key::Num2, {}}}, Workspace::Workbench, "2:deliver"},
      {"ArrowDown", {{Key::ArrowDown, {}}}, Workspace::Workbench, "36:1"},
      {"J", {{Key::J, {}}}, Workspace::Workbench, "36:1"},
      {"Shift+J", {{Key::J, kShift}}, Workspace::Workbench, ""},
      {"ArrowUp", {{Key::ArrowUp, {}}}, Workspace::Workbench, "36:-1"},
      {"K", {{Key::K, {}}}, Workspace::Workbench, "36:-1"},
      {"PageDown", {{Key::PageDown, {}}}, Workspace::Workbench, "36:15"},
      {"PageUp", {{Key::PageUp, {}}}, Workspace::Workbench, "36:-15"},
      {"D", {{Key::D, {}}}, Workspace::Workbench, "37:42"},
      {"J on Deliver", {{Key::J, {}}}, Workspace::Deliver, ""},
      {"D on Deliver", {{Key::D, {}}}, Workspace::Deliver, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.app.workspace = c.workspace;
    h.app.selected_packet = 42;
    h.app.history.undo.push_back({});
    h.app.history.redo.push_back({});
    h.pass(c.presses);
    EXPECT_EQ(describe(h.actions), c.actions);
    EXPECT_EQ(h.draft.palette_open, c.palette);
    EXPECT_EQ(h.draft.find_requested, c.find);
    EXPECT_EQ(h.draft.replace_row_open, c.replace);
    EXPECT_EQ(h.draft.overlay, c.overlay);
    EXPECT_EQ(h.draft.find_mode, c.find_mode);
  }
}

TEST(Shortcuts, GuardsOfUndoRedoMarkAndFindMode) {
  Harness h;
  h.pass({{Key::Z, kCtrl}});
  h.pass({{Key::Z, kCtrlShift}});
  h.pass({{Key::D, {}}});
  EXPECT_EQ(describe(h.actions), "");  // empty history lists, no selected packet
  h.draft.find_mode = 2;  // Hex stays Hex
  h.pass({{Key::H, kCtrl}});
  EXPECT_EQ(h.draft.find_mode, 2);
  EXPECT_TRUE(h.draft.replace_row_open);
}

TEST(Shortcuts, BlockedDoesNothingAndLeavesTheKeys) {
  Harness h;
  h.app.selected_packet = 1;
  h.app.history.undo.push_back({});
  const std::vector<Press> presses = {{Key::K, kCtrl}, {Key::Z, kCtrl}, {Key::F3, {}}, {Key::J, {}}};
  h.pass(presses, true);
  EXPECT_EQ(describe(h.actions), "");
  EXPECT_FALSE(h.draft.palette_open);
  EXPECT_EQ(h.left_for_later, std::vector<bool>(presses.size(), true));
}

TEST(Shortcuts, AMatchedKeyIsConsumedBeforeLaterWidgets) {
  Harness h;
  h.pass({{Key::F3, {}}, {Key::E, kCtrl}, {Key::J, {}}});
  // One global shortcut acts per pass: F3 is taken and Ctrl+E, later in the table, is never tested. F3 asks
  // nothing of the draft, so the workbench's keys are read too.
  EXPECT_EQ(describe(h.actions), "21:1 36:1");
  EXPECT_EQ(h.left_for_later, (std::vector<bool>{false, true, false}));
}

// While a text field has the keyboard, Ctrl+Z is the field's own undo and plain keys are typing; Ctrl+Shift+Z
// still redoes the rules.
TEST(Shortcuts, ATextFieldKeepsCtrlZAndPlainKeys) {
  Harness h;
  h.app.history.undo.push_back({});
  h.app.history.redo.push_back({});
  h.app.selected_packet = 3;
  const zintu::WidgetId field = zintu::hash_id_str("find");
  std::string text;
  const auto draw = [&](zintu::Ui& ui) {
    handle_shortcuts(h.ctx, h.app, h.draft, false, h.actions);
    zintu::text_edit_singleline(ui, field, text, {});
  };
  tindraltest::gui_frame(h.kit, draw);
  zintu::focus_request(h.kit.ctx(), field);
  tindraltest::gui_frame(h.kit, draw);
  h.kit.input().text("ab");
  tindraltest::gui_frame(h.kit, draw);
  tindraltest::gui_frame(h.kit, draw);
  ASSERT_EQ(text, "ab");
  ASSERT_TRUE(h.ctx.wants_keyboard_input());

  h.kit.input().key(Key::Z, kCtrl);
  tindraltest::gui_frame(h.kit, draw);
  tindraltest::gui_frame(h.kit, draw);
  EXPECT_NE(text, "ab");  // the field undid its typing
  h.kit.input().key(Key::J).text("j").key(Key::Num2).text("2");
  tindraltest::gui_frame(h.kit, draw);
  tindraltest::gui_frame(h.kit, draw);
  EXPECT_EQ(text.back(), '2');
  EXPECT_EQ(describe(h.actions), "");
  h.kit.input().key(Key::Z, kCtrlShift);
  tindraltest::gui_frame(h.kit, draw);
  EXPECT_EQ(describe(h.actions), "49");
}

TEST(Shortcuts, TheListAndTheHintsComeFromTheTable) {
  const std::vector<ShortcutRow> rows = shortcut_rows();
  ASSERT_EQ(rows.size(), 11u);
  const char* keys[] = {"Ctrl+O", "Ctrl+F", "Ctrl+H", "Ctrl+Shift+H", "F3 / Shift+F3", "Ctrl+Z / Ctrl+Shift+Z",
                        "Ctrl+E", "Ctrl+K", "↑ / ↓ or J / K", "D", "1 / 2"};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].keys, keys[i]) << i;
  EXPECT_EQ(rows[6].description, "Go to Replay & Export");
  EXPECT_EQ(shortcut_for(ShortcutEffect::GoToDeliver).label, "Ctrl+E");
  EXPECT_EQ(shortcut_for(ShortcutEffect::SelectPrevious).key, Key::ArrowUp);
}

// The kit writes a shortcut's text from its key and modifiers; menus, palette rows and button hints show that
// text, so it must be the label the table gives each global shortcut.
TEST(Shortcuts, TheKitWritesEachGlobalShortcutAsItsLabel) {
  zintutest::HeadlessKit kit;
  for (const Shortcut& s : kGlobalShortcuts) {
    EXPECT_EQ(zintu::shortcut_text(kit.ctx(), {s.modifiers, s.key}), s.label) << s.label;
  }
}

}  // namespace

}  // namespace shortcuts_test
