// The search field: its width rules, the kit's Escape with the undoable clear, the clear button, the
// composition guard, the key cap and what the accessibility tree learns.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "components/search_field/search_field.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/input.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace search_field_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Runs one search field through frames of a headless kit and checks what each frame leaves behind.
// Search owns the kit, the query text and the field's record. Its draw shows the field inside a
// child region, and frame runs one such frame. A test queues input on the kit, runs a frame to
// deliver it, then reads text, the last response or the kit's focus, allocations and shapes. Ids
// are known only after a first frame, so each test draws before it aims at anything.
constexpr Modifiers kCtrl{false, true, false, false, true};

struct Search {
  HeadlessKit kit;
  std::string text;
  SearchField record;
  SearchFieldResponse out;
  // Stays 0 until draw has run; edit_id() and the clear button's id are derived from it.
  WidgetId field_id = 0;
  float room = 400.0f;
  bool disabled = false;

  Search() {
    record.id = 3;
    // Points into this same object, so a copied Search would go on editing the text of the one it
    // was copied from.
    record.text = &text;
    record.hint = "Find";
    record.clear_label = "Clear search";
  }
  void draw(Ui& ui) {
    ChildSpec spec;
    spec.max_rect = Rect{{20, 20}, {20 + room, 300}};
    ui_child(ui, std::move(spec), [&](Ui& region) {
      disabled_scope(region, disabled, [&](Ui& s) {
        // Taken from the same Ui that shows the field, inside the disabled scope, so that both
        // calls work from one id context.
        field_id = search_field_id(s, record.id);
        out = search_field_show(s, record);
      });
    });
  }
  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  WidgetId edit_id() const { return search_field_edit_id(field_id); }
  bool focused() const { return kit.focused() == std::optional<WidgetId>(edit_id()); }
  // The first frame fills field_id, without which the request would name an id derived from 0. The
  // later frames let the request take effect before a test sends keys.
  void focus() {
    frame();
    focus_request(kit.ctx(), edit_id());
    frame();
    frame();
  }
  // The second frame carries no new input and overwrites out, so a test that needs the response of
  // the input frame itself must call frame() once instead.
  void type(std::string_view s) {
    kit.input().text(s);
    frame();
    frame();
  }
  // Compares whole strings, so a text that was shortened to fit does not count as shown.
  bool shows_text(std::string_view s) const {
    for (const TextShape& t : kit.shapes_of<TextShape>()) {
      if (t.layout->text == s) return true;
    }
    return false;
  }
};

TEST(SearchFieldLayout, NarrowFieldsDropTheMagnifierAndThenTheClearButton) {
  struct Case {
    float room;
    float left_inset;
    bool clear;
  };
  // With 400 px of room the field stops at 280 and its edit starts 28 px in. At 60 the field takes
  // all the room and the inset falls to 4, and at 50 the clear button goes too.
  for (const Case& c : {Case{400, 28, true}, Case{60, 4, true}, Case{50, 4, false}}) {
    Search s;
    s.room = c.room;
    s.text = "abc";
    s.frame();
    const Rect field = *s.kit.allocation(s.field_id);
    EXPECT_EQ(field.width(), c.room == 400 ? 280.0f : c.room);
    EXPECT_EQ(s.out.response.rect.min.x, field.min.x + c.left_inset) << c.room;
    EXPECT_EQ(s.kit.allocation(search_field_clear_id(s.field_id)).has_value(), c.clear) << c.room;
  }
}

TEST(SearchFieldEscape, ClearsKeepingTheFocusUndoesWithCtrlZAndThenLeaves) {
  Search s;
  s.focus();
  s.type("abc");
  ASSERT_EQ(s.text, "abc");
  s.kit.input().key(Key::Escape);
  // One frame only: cleared is true just for the frame that clears, as the check after the next
  // frame shows.
  s.frame();
  EXPECT_EQ(s.text, "");
  EXPECT_TRUE(s.out.cleared);
  EXPECT_TRUE(s.out.response.changed);
  s.frame();
  EXPECT_FALSE(s.out.cleared);
  EXPECT_TRUE(s.focused());
  EXPECT_TRUE(text_edit_wants_keyboard(s.kit.ctx()));

  s.kit.input().key(Key::Z, kCtrl);
  s.frame();
  s.frame();
  EXPECT_EQ(s.text, "abc");
  // The restored query is live in the edit: typing goes on after it.
  s.type("d");
  EXPECT_EQ(s.text, "abcd");

  s.kit.input().key(Key::Escape);
  s.frame();
  EXPECT_EQ(s.text, "");
  // The text is already empty, so this second Escape gives up the focus instead of clearing.
  s.kit.input().key(Key::Escape);
  s.frame();
  s.frame();
  EXPECT_FALSE(s.focused());
  EXPECT_EQ(s.text, "");
}

TEST(SearchFieldEscape, ACompositionOrATabInTheSameFrameKeepsTheQuery) {
  {
    Search s;
    s.focus();
    s.type("abc");
    s.kit.input().preedit("ka");
    s.frame();
    // The composition from the frame before is still open, so this Escape must cost neither the
    // query nor the focus.
    s.kit.input().key(Key::Escape);
    s.frame();
    s.frame();
    EXPECT_EQ(s.text, "abc");
    EXPECT_TRUE(s.focused());
    EXPECT_FALSE(s.out.cleared);
  }
  {
    Search s;
    s.focus();
    s.type("abc");
    // Both keys are queued before the frame, so the field sees them together.
    s.kit.input().key(Key::Escape).key(Key::Tab);
    s.frame();
    EXPECT_FALSE(s.out.cleared);
  }
}

TEST(SearchFieldClear, TheButtonClearsAnUnfocusedFieldAndCtrlZBringsTheQueryBack) {
  Search s;
  s.kit.set_accessibility(true);
  s.text = "abc";
  s.frame();
  const Rect button = *s.kit.allocation(search_field_clear_id(s.field_id));
  // The pointer rests on the button for two frames before the press, and press and release go in
  // separate frames. The clear is reported in the release frame.
  s.kit.input().pointer_move(button.center());
  s.frame();
  s.frame();
  s.kit.input().press();
  s.frame();
  s.kit.input().release();
  s.frame();
  EXPECT_TRUE(s.out.cleared);
  EXPECT_EQ(s.text, "");
  s.frame();
  s.frame();
  // The field was not focused before the click. The focus it has now is what lets Ctrl+Z reach the
  // edit.
  EXPECT_TRUE(s.focused());
  s.kit.input().key(Key::Z, kCtrl);
  s.frame();
  s.frame();
  EXPECT_EQ(s.text, "abc");
  const A11yNode* node = s.kit.node(s.edit_id());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "Find");
}

TEST(SearchFieldClear, ADisabledLayoutIgnoresTheButton) {
  Search s;
  s.disabled = true;
  s.text = "abc";
  s.frame();
  // Relies on the disabled field still allocating its clear button; the click then lands on it and
  // must do nothing.
  const Rect button = *s.kit.allocation(search_field_clear_id(s.field_id));
  s.kit.click(button.center(), [&](Ui& ui) { s.draw(ui); });
  EXPECT_EQ(s.text, "abc");
  EXPECT_FALSE(s.focused());
}

TEST(SearchFieldHint, TheKeyCapShowsOnlyWhileEmptyAndUnfocused) {
  Search s;
  s.record.key_hint = "Ctrl+F";
  s.frame();
  EXPECT_TRUE(s.shows_text("Ctrl+F"));
  s.focus();
  EXPECT_FALSE(s.shows_text("Ctrl+F"));
  s.type("x");
  EXPECT_TRUE(s.kit.allocation(search_field_clear_id(s.field_id)));
  // Focus and text are both removed as well, so that the width is the only reason left for the cap
  // to be missing.
  s.room = 80;
  focus_drop(s.kit.ctx());
  s.text.clear();
  s.frame();
  EXPECT_FALSE(s.shows_text("Ctrl+F"));  // under 96 px there is no room for the cap
}

}  // namespace

}  // namespace search_field_test
