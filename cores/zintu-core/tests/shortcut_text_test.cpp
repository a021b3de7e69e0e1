// Shortcut texts and the consumption of the key that activated a focused widget.
#include <gtest/gtest.h>

#include "components/activation.hpp"
#include "components/shortcut_text.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace shortcut_text_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Compares shortcuts with the text shown for them, then plays key and pointer input through
// headless frames to see which keys are left once a widget has reacted. The draw callbacks record
// what they see in one struct, because the pressed keys change in the middle of a frame. Order
// inside a callback matters: allocate a widget, consume its keys, then go on to the next.
TEST(ShortcutText, ModifiersThenTheKeyWithArrowsAsSymbols) {
  const Modifiers ctrl{.ctrl = true, .command = true};
  const Modifiers command_only{.command = true};
  const Modifiers ctrl_only{.ctrl = true};
  const Modifiers ctrl_shift{.ctrl = true, .shift = true, .command = true};
  // mac_cmd adds no word of its own to the text, and the modifiers come out as Ctrl, Shift, Alt
  // whatever the order of the fields.
  const Modifiers everything{.alt = true, .ctrl = true, .shift = true, .mac_cmd = true, .command = true};
  struct Case {
    KeyboardShortcut shortcut;
    const char* text;
  };
  const Case cases[] = {
      {{command_only, Key::O}, "Ctrl+O"},
      {{ctrl_only, Key::O}, "Ctrl+O"},
      {{ctrl, Key::O}, "Ctrl+O"},  // both flags, as Linux sets them: written once
      {{{}, Key::ArrowDown}, "↓"},
      {{{}, Key::ArrowLeft}, "←"},
      {{{}, Key::ArrowRight}, "→"},
      {{{}, Key::ArrowUp}, "↑"},
      {{ctrl_shift, Key::Z}, "Ctrl+Shift+Z"},
      {{{.shift = true}, Key::F3}, "Shift+F3"},
      {{{}, Key::F12}, "F12"},
      {{{.alt = true}, Key::Num1}, "Alt+1"},
      {{everything, Key::PageDown}, "Ctrl+Shift+Alt+PageDown"},
      {{ctrl, Key::Enter}, "Ctrl+Enter"},
  };
  HeadlessKit kit;
  for (const Case& c : cases) EXPECT_EQ(shortcut_text(kit.ctx(), c.shortcut), c.text) << c.text;
}

TEST(ActivationKeys, AFocusedWidgetActivatedBySpaceTakesSpaceAndEnter) {
  HeadlessKit kit;
  const WidgetId first = hash_id_str("first");
  const WidgetId second = hash_id_str("second");
  struct Seen {
    Response first, second;
    bool space_before = false, space_after = false, enter_after = false;
  } seen;
  const auto draw = [&](Ui& ui) {
    seen.space_before = key_pressed(*ui.ctx, Key::Space);
    seen.first = allocate_with_id(ui, first, {80, 24}, Sense::click_and_focus());
    // Has to run before the second widget is allocated, or that widget, focused a moment later,
    // could take the same key press as its own click.
    consume_activation_keys(ui, seen.first);
    seen.space_after = key_pressed(*ui.ctx, Key::Space);
    seen.enter_after = key_pressed(*ui.ctx, Key::Enter);
    if (seen.first.clicked) focus_request(*ui.ctx, second);  // even the widget that gets the focus now
    seen.second = allocate_with_id(ui, second, {80, 24}, Sense::click_and_focus());
    consume_activation_keys(ui, seen.second);
  };
  kit.frame(draw);
  focus_request(kit.ctx(), first);
  // Both keys arrive in one frame, so consuming just the one that activated the widget would leave
  // the other for the second widget.
  kit.input().key(Key::Space).key(Key::Enter);
  kit.frame(draw);
  EXPECT_TRUE(seen.space_before);
  EXPECT_TRUE(seen.first.clicked);
  EXPECT_TRUE(seen.first.activated_by_key);
  EXPECT_FALSE(seen.space_after);
  EXPECT_FALSE(seen.enter_after);
  // Shows that focus moved within this same frame, so the missing click below is due to the
  // consumed keys and not to a lack of focus.
  EXPECT_TRUE(seen.second.has_focus);
  EXPECT_FALSE(seen.second.clicked) << "the second widget saw the key that activated the first";

  // An unfocused widget clicked with the pointer leaves the keys alone.
  focus_drop(kit.ctx());
  const auto pointer_draw = [&](Ui& ui) {
    seen.first = allocate_with_id(ui, first, {80, 24}, Sense::clicks());
    consume_activation_keys(ui, seen.first);
    seen.space_after = key_pressed(*ui.ctx, Key::Space);
  };
  kit.input().pointer_move({10, 10});
  kit.frame(pointer_draw);
  kit.input().press();
  kit.frame(pointer_draw);
  // The click completes on release, so Space is queued for that very frame: the widget is clicked
  // while the key is pending, and a pointer click must not take it.
  kit.input().release().key(Key::Space);
  kit.frame(pointer_draw);
  EXPECT_TRUE(seen.first.clicked);
  EXPECT_TRUE(seen.space_after);
}

}  // namespace

}  // namespace shortcut_text_test
