// The text edit wrappers keep the caller's bytes until the user edits: a text Dear ImGui cannot hold as it is
// (invalid UTF-8, a character beyond U+FFFF, a NUL byte) comes back unchanged from an edit that was only
// focused, clicked into or left, in one line and over several.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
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

// An edit over several lines that is not being edited draws only what is in view: each line's whole characters
// inside the width, every line kept.
TEST(TextEditMultiline, WhatIsShownKeepsEveryLineCutAtTheWidth) {
  HeadlessKit kit;
  ScopedImGuiContext scope(kit.ctx().imgui);
  const ImFont& font = *ImGui::GetIO().Fonts->Fonts[0];
  const float a = font.GetCharAdvance('a');
  const std::string hundred(100, 'a');
  const std::string e_acute = "\xc3\xa9";
  std::string accents;
  for (int i = 0; i < 50; ++i) accents += e_acute;
  struct Row {
    const char* name;
    std::string text;
    float width;
    std::string shown;
  };
  const Row rows[] = {
      {"a long line", hundred, 10.5f * a, std::string(10, 'a')},
      {"a character ending on the edge stays", hundred, 10.0f * a + 0.01f, std::string(10, 'a')},
      {"a line that fits", "aaa", 10.5f * a, "aaa"},
      {"every line kept", hundred + "\n\n" + hundred + "\nb", 2.5f * a, "aa\n\naa\nb"},
      {"a trailing line feed", "aa\n", 10.0f * a, "aa\n"},
      {"two-byte characters", accents, 2.0f * font.GetCharAdvance(0xE9) - 0.01f, e_acute},
      {"carriage returns advance nothing", "\r\r\r" + hundred, 2.5f * a, "\r\r\raa"},
      {"a first character too wide stays", hundred, 0.5f * a, "a"},
      {"a NUL byte ends the text", std::string("aa\0bb", 5), 10.0f * a, "aa"},
      {"empty", "", 10.0f * a, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(text_edit_visible_lines(r.text, font, 1.0f, r.width), r.shown) << r.name;
  EXPECT_EQ(text_edit_visible_lines(hundred, font, 2.0f, 10.5f * a), std::string(5, 'a')) << "at twice the size";
}

// The copy is only what is drawn: a click into a long line, End and a character edit the whole text.
TEST(TextEditMultiline, ALongLineClickedIntoIsEditedWhole) {
  std::string line;
  for (int i = 0; i < 20000; ++i) line += "ab ";
  Edit e;
  e.multiline = true;
  e.text = line + "\nend";
  e.frames(3);
  EXPECT_TRUE(e.text == line + "\nend");
  // A click into the first row, a few characters in.
  e.kit.click(e.r.rect.min + Vec2{30.0f, 8.0f}, [&](Ui& ui) { e.draw(ui); });
  e.frames(2);
  ASSERT_TRUE(text_edit_wants_keyboard(e.kit.ctx()));
  e.kit.input().key(Key::Home);
  e.frames(1);
  e.kit.input().key(Key::End);
  e.frames(1);
  e.kit.input().text("x");
  e.frames(2);
  // Compared by a note of their own: the texts are too long to print.
  const std::string edited = line + "x\nend";
  const auto differ = [&] {
    const auto at = std::mismatch(e.text.begin(), e.text.end(), edited.begin(), edited.end());
    return "length " + std::to_string(e.text.size()) + ", first difference at " +
           std::to_string(at.first - e.text.begin()) + " of " + std::to_string(edited.size());
  };
  EXPECT_TRUE(e.text == edited) << differ();
  e.kit.click(e.kit.allocation(kOther)->center(), [&](Ui& ui) { e.draw(ui); });
  e.frames(3);
  EXPECT_FALSE(text_edit_wants_keyboard(e.kit.ctx()));
  EXPECT_TRUE(e.text == edited) << differ();
  EXPECT_EQ(e.changes, 1);
}

}  // namespace

}  // namespace text_edit_test
