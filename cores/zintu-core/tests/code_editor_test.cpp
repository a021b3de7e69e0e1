// The code editor: its size rules, the frame, ring and bar the shape log shows, Tab and typing through the
// kit's focus chain, the disabled layout, the message line and what the accessibility tree learns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "components/code_editor.hpp"
#include "components/text_field.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace code_editor_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr WidgetId kBefore = 0xb0;

struct Editor {
  HeadlessKit kit;
  std::string text;
  CodeEditor record;
  Response edit;
  Response before;  // a focusable widget drawn before the editor
  WidgetId editor_id = 0;
  float room = 500.0f;
  bool disabled = false;
  Rect used;
  float fade = 1.0f;

  explicit Editor(const Theme& theme = theme_dark()) : kit(theme) {
    record.id = 9;
    record.text = &text;
    record.hint = "Payload";
  }
  void frame() {
    kit.frame([&](Ui& ui) { draw(ui); });
  }
  void draw(Ui& ui) {
    {
      before = allocate_with_id(ui, kBefore, {40, 20}, Sense::click_and_focus());
      ChildSpec spec;
      spec.max_rect = Rect{{20, 40}, {20 + room, 800}};
      ui_child(ui, std::move(spec), [&](Ui& region) {
        disabled_scope(region, disabled, [&](Ui& s) {
          editor_id = code_editor_id(s, record.id);
          fade = s.painter.fade;
          const Vec2 start = s.cursor;
          edit = code_editor_show(s, record);
          used = Rect{start, {s.used.max.x, s.cursor.y}};
        });
      });
    }
  }
  void settle(int frames = 30) {
    for (int i = 0; i < frames; ++i) {
      kit.advance(1.0 / 60.0);
      frame();
    }
  }
  std::vector<RectShape> rects() const { return kit.shapes_of<RectShape>(); }
};

TEST(CodeEditorSize, RowsWidthAndMarginsFollowTheirRules) {
  EXPECT_EQ(code_editor_rows(CodeEditor{}, 0).rows, 1u);
  EXPECT_EQ(code_editor_rows(CodeEditor{}, 4).rows, 4u);
  struct Case {
    float room;
    std::optional<float> width;
    bool frameless;
    float outer;
  };
  const Case cases[] = {
      {500, std::nullopt, false, 500}, {80, std::nullopt, false, 120},  // overflows its layout
      {500, 300.0f, false, 300},       {500, 30.0f, true, 30},         // a request is used unchanged
      {500, kNaN, false, 500},         {500, -4.0f, false, 500},
      {500, kInf, true, 500},          {500, 0.0f, true, 500},
  };
  for (const Case& c : cases) {
    Editor e;
    e.room = c.room;
    e.record.width = c.width;
    e.record.frameless = c.frameless;
    e.record.rows = 4;
    e.frame();
    const Vec2 margin = c.frameless ? Vec2{8, 3} : Vec2{10, 8};
    const float text_width = std::max(c.outer - 2 * margin.x, 40.0f);
    EXPECT_EQ(e.edit.rect.width(), text_width + 2 * margin.x) << c.room << " " << c.outer;
    EXPECT_EQ(e.edit.rect.min.x, 20.0f);
    EXPECT_NEAR(e.edit.rect.height(), 4 * 13.0f + 2 * margin.y, 1.0f);  // four rows of the 13 pt font
  }
}

TEST(CodeEditorFrame, FillRingBorderAndBarFollowFocusStatusAndEnabledState) {
  struct Case {
    const char* name;
    bool frameless;
    FieldStatus::Kind kind;
    bool focused;
    bool disabled;
    std::optional<std::uint8_t> ring_alpha;
    std::optional<float> border_width;
    bool fill;
    bool bar;
  };
  using K = FieldStatus::Kind;
  const Case cases[] = {
      {"plain", false, K::None, false, false, std::nullopt, 1.0f, true, false},
      {"focused", false, K::None, true, false, 34, 1.5f, true, false},
      {"error", false, K::Error, false, false, 15, 1.5f, true, false},
      {"warning focused", false, K::Warning, true, false, 34, 1.5f, true, false},
      {"error disabled", false, K::Error, false, true, std::nullopt, 1.5f, true, false},
      {"success", false, K::Success, false, false, std::nullopt, 1.0f, true, false},
      {"frameless", true, K::None, false, false, std::nullopt, std::nullopt, false, false},
      {"frameless focused", true, K::None, true, false, std::nullopt, std::nullopt, false, true},
      {"frameless error", true, K::Error, false, false, std::nullopt, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    Editor e;
    e.record.frameless = c.frameless;
    e.record.status.kind = c.kind;
    e.disabled = c.disabled;
    e.frame();
    if (c.focused) {
      focus_request(e.kit.ctx(), e.edit.id);
      e.settle();
      ASSERT_TRUE(e.edit.has_focus) << c.name;
    }
    const Rect area = e.edit.rect;
    std::optional<std::uint8_t> ring;
    std::optional<float> border;
    std::optional<Color> fill;
    std::optional<RectShape> bar;
    for (const RectShape& r : e.rects()) {
      if (r.stroke_kind == StrokeKind::Outside && r.rect.min.x == area.min.x - 1.5f) {
        ring = r.stroke.color.a;
        EXPECT_EQ(r.corner_radius, CornerRadius::same(8)) << c.name;
      }
      if (r.rect == area && r.stroke.width > 0.0f) border = r.stroke.width;
      if (r.rect == area && r.fill.a > 0) fill = r.fill;
      if (r.rect.width() == 2.5f && r.rect.min.x == area.min.x) bar = r;
    }
    EXPECT_EQ(ring, c.ring_alpha) << c.name;
    EXPECT_EQ(border, c.border_width) << c.name;
    EXPECT_EQ(fill.has_value(), c.fill) << c.name;
    EXPECT_EQ(bar.has_value(), c.bar) << c.name;
    const Theme t = theme_dark();
    if (c.disabled) {
      EXPECT_EQ(fill, std::optional<Color>(color_scale(t.surface, e.fade))) << c.name;  // under the disabled fading
    }
    if (bar) {
      EXPECT_EQ(bar->fill, c.kind == K::Error ? t.danger : t.accent) << c.name;
      EXPECT_EQ(bar->rect.min.y, area.min.y + 2.0f);
      EXPECT_EQ(bar->rect.max.y, area.max.y - 2.0f);
    }
  }
}

TEST(CodeEditorEdit, ATabOntoTheEditorLetsTypedLinesLandInIt) {
  Editor e;
  e.text = "ab";
  e.frame();
  focus_request(e.kit.ctx(), kBefore);
  e.frame();
  e.kit.input().key(Key::Tab);
  e.frame();
  e.kit.input().text("c");
  e.frame();
  e.frame();
  EXPECT_EQ(e.text, "cab");  // the cursor starts at the top, as the toolkit's multi-line edit puts it
  EXPECT_TRUE(e.edit.has_focus);
  EXPECT_TRUE(text_edit_wants_keyboard(e.kit.ctx()));
  EXPECT_EQ(e.kit.focused(), std::optional<WidgetId>(code_editor_edit_id(e.editor_id)));
  // Enter adds a line; the edit keeps the keyboard.
  e.kit.input().key(Key::Enter);
  e.frame();
  e.kit.input().text("d");
  e.frame();
  e.frame();
  EXPECT_EQ(e.text, "c\ndab");
  EXPECT_TRUE(text_edit_wants_keyboard(e.kit.ctx()));
  // Tab leaves for the next widget in the chain (here it wraps to the first).
  e.kit.input().key(Key::Tab);
  e.frame();
  e.frame();
  EXPECT_FALSE(e.edit.has_focus);
  EXPECT_FALSE(text_edit_wants_keyboard(e.kit.ctx()));
  EXPECT_EQ(e.text.find('\t'), std::string::npos);
}

TEST(CodeEditorEdit, AClickFocusesAndADisabledLayoutEditsNothing) {
  Editor e;
  e.frame();
  const Rect area = e.edit.rect;
  e.kit.click(area.center(), [&](Ui& ui) { e.draw(ui); });
  e.frame();
  EXPECT_TRUE(e.edit.has_focus);

  Editor d;
  d.disabled = true;
  d.text = "fixed";
  d.frame();
  focus_request(d.kit.ctx(), d.edit.id);
  d.frame();
  d.kit.input().text("x");
  d.frame();
  d.frame();
  EXPECT_EQ(d.text, "fixed");
  EXPECT_FALSE(text_edit_wants_keyboard(d.kit.ctx()));
}

// A read-only editor takes the focus (its text can be selected and copied) but typing, deleting and pasting
// change nothing, not even the bytes of a text the toolkit cannot hold, and it never reports a change.
TEST(CodeEditorEdit, AReadOnlyEditorTakesTheFocusAndKeepsItsBytes) {
  Editor e;
  e.record.read_only = true;
  const std::string binary = std::string("\xff\x00\xfe ab", 6);
  e.text = binary;
  e.frame();
  e.kit.click(e.edit.rect.center(), [&](Ui& ui) { e.draw(ui); });
  e.frame();
  EXPECT_TRUE(e.edit.has_focus);
  bool changed = false;
  e.kit.input().text("x");
  e.frame();
  changed |= e.edit.changed;
  e.kit.input().key(Key::Backspace).key(Key::Delete).key(Key::Enter);
  e.frame();
  changed |= e.edit.changed;
  e.kit.input().text("yz");
  e.frame();
  changed |= e.edit.changed;
  e.frame();
  changed |= e.edit.changed;
  EXPECT_EQ(e.text, binary);
  EXPECT_FALSE(changed);

  // The same steps in an editable editor change the text: the flag is what stops them.
  Editor w;
  w.text = "ab";
  w.frame();
  w.kit.click(w.edit.rect.center(), [&](Ui& ui) { w.draw(ui); });
  w.frame();
  w.kit.input().text("x");
  w.frame();
  w.frame();
  EXPECT_NE(w.text, "ab");
}

// Keys pressed faster than the frames come: two Backspaces within one frame each delete a character, since the
// second press waits until Dear ImGui has seen the first one's release.
TEST(CodeEditorEdit, TwoBackspacesInOneFrameDeleteTwoCharacters) {
  Editor e;
  e.text = "abcd";
  e.frame();
  e.kit.click(e.edit.rect.center(), [&](Ui& ui) { e.draw(ui); });
  e.frame();
  e.kit.input().key(Key::End);
  e.frame();
  e.frame();
  e.kit.input().key(Key::Backspace).key(Key::Backspace);
  int frames = 0;
  do {
    e.frame();
    ++frames;
  } while (input_pending(e.kit.ctx()) && frames < 10);
  e.frame();
  EXPECT_EQ(e.text, "ab");
  EXPECT_EQ(frames, 3);  // the first press and its release; the release handed over; the second press
}

TEST(CodeEditorStatus, AnErrorShowsItsMessageUnderTheEditorAndInTheTree) {
  Editor e;
  e.kit.set_accessibility(true);
  e.record.status = FieldStatus{FieldStatus::Kind::Error, "x"};
  e.record.label = "Raw bytes";
  e.frame();
  e.frame();
  bool message = false;
  for (const TextShape& t : e.kit.shapes_of<TextShape>()) {
    if (t.layout->text == "x") {
      message = true;
      EXPECT_GE(t.pos.y, e.edit.rect.max.y + 4.0f);
      EXPECT_EQ(t.fallback_color, theme_dark().danger);
    }
  }
  EXPECT_TRUE(message);
  const A11yNode* node = e.kit.node(code_editor_edit_id(e.editor_id));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "Raw bytes");
  EXPECT_EQ(node->description, "x");
  EXPECT_TRUE(node->invalid);
}

TEST(CodeEditorText, TwoHundredLinesAndHostileTextsStayInTheRowsAndInsideTheClip) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "0x" + std::to_string(i) + " mov eax, ebx\n";
  const std::string texts[] = {lines, std::string(1 << 20, 'a'), "\xff\xfe\xc3(\xe2\x82",
                               "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\n\xe4\xb8\xad\xe6\x96\x87"};
  for (const std::string& text : texts) {
    Editor e;
    e.text = text;
    e.record.monospace = true;
    e.frame();
    focus_request(e.kit.ctx(), e.edit.id);
    e.frame();
    e.frame();
    EXPECT_TRUE(e.edit.has_focus);
    EXPECT_EQ(e.text, text);  // focusing changes nothing
    EXPECT_NEAR(e.edit.rect.height(), 3 * 12.5f + 16.0f, 2.0f);
  }
}

}  // namespace

}  // namespace code_editor_test
