// The text edit wrappers keep the caller's bytes until the user edits: a text Dear ImGui cannot hold as it is
// (invalid UTF-8, a character beyond U+FFFF, a NUL byte) comes back unchanged from an edit that was only
// focused, clicked into or left, in one line and over several.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/input.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace text_edit_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

constexpr WidgetId kEdit = 0x51;
constexpr WidgetId kOther = 0x52;
constexpr Modifiers kCtrl{false, true, false, false, true};

struct Edit {
  HeadlessKit kit;
  std::string text;
  bool multiline = false;
  Response r;
  int changes = 0;

  void draw(Ui& ui) {
    allocate_with_id(ui, kOther, {40, 20}, Sense::click_and_focus());
    TextEditOptions options;
    options.width = 300.0f;
    r = multiline ? text_edit_multiline(ui, kEdit, text, options, 3) : text_edit_singleline(ui, kEdit, text, options);
    if (r.changed) ++changes;
  }
  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Draws the edit holding `start` and gives it the focus.
  void focus_with(const std::string& start) {
    text = start;
    frame();
    focus_request(kit.ctx(), kEdit);
    frames(2);
  }
};

struct Case {
  const char* name;
  std::string text;
  std::string typed_at_start;  // ImGui's form of the text after an x typed at its start: whole, never cut short
};

const Case kCases[] = {
    {"invalid UTF-8", "\xff\xfe\xc3(\xe2\x82", "x\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"beyond U+FFFF", "a\xf0\x9f\x98\x80z", "xa\uFFFDz"},
    {"NUL byte", std::string("a\0b", 3), "xa"},
    {"plain", "abc", "xabc"},
};

TEST(TextEditPristine, FocusingClickingAndLeavingKeepTheCallersBytes) {
  for (const bool multiline : {false, true}) {
    for (const Case& c : kCases) {
      const std::string name = std::string(c.name) + (multiline ? " multi" : " single");
      Edit e;
      e.multiline = multiline;
      e.focus_with(c.text);
      e.frame();
      ASSERT_TRUE(text_edit_wants_keyboard(e.kit.ctx())) << name;
      EXPECT_EQ(e.text, c.text) << name;
      // Leaving by a click elsewhere, then coming back by a click.
      e.kit.click(e.kit.allocation(kOther)->center(), [&](Ui& ui) { e.draw(ui); });
      e.frames(2);
      EXPECT_FALSE(text_edit_wants_keyboard(e.kit.ctx())) << name;
      EXPECT_EQ(e.text, c.text) << name;
      e.kit.click(e.r.rect.center(), [&](Ui& ui) { e.draw(ui); });
      e.frames(2);
      EXPECT_TRUE(text_edit_wants_keyboard(e.kit.ctx())) << name;
      EXPECT_EQ(e.text, c.text) << name;
      EXPECT_EQ(e.changes, 0) << name;
    }
  }
}

TEST(TextEditPristine, AnEditHandsOnTheEditedTextAndUndoingItBringsTheBytesBack) {
  for (const bool multiline : {false, true}) {
    for (const Case& c : kCases) {
      const std::string name = std::string(c.name) + (multiline ? " multi" : " single");
      Edit e;
      e.multiline = multiline;
      e.focus_with(c.text);
      e.kit.input().text("x");
      e.frames(2);
      EXPECT_NE(e.text, c.text) << name;
      EXPECT_EQ(e.text, multiline ? c.typed_at_start : "x") << name;
      EXPECT_EQ(e.changes, 1) << name;
      // A focus request selects the whole line, so there the x replaced it: one undo for the x, one for what
      // it replaced. Over several lines the x went in at the start.
      const int undos = multiline ? 1 : 2;
      for (int i = 0; i < undos; ++i) {
        e.kit.input().key(Key::Z, kCtrl);
        e.frames(2);
      }
      EXPECT_EQ(e.text, c.text) << name;
      EXPECT_EQ(e.changes, 1 + undos) << name;
      e.frames(2);
      EXPECT_EQ(e.changes, 1 + undos) << name;
    }
  }
}

TEST(TextEditPristine, EscapeAfterAnEditRestoresTheBytesInOneLine) {
  for (const Case& c : kCases) {
    Edit e;
    e.focus_with(c.text);
    e.kit.input().text("x");
    e.frames(2);
    e.kit.input().key(Key::Escape);
    e.frames(2);
    EXPECT_FALSE(text_edit_wants_keyboard(e.kit.ctx())) << c.name;
    EXPECT_EQ(e.text, c.text) << c.name;
  }
}

}  // namespace

}  // namespace text_edit_test
