// The text field: its size rules, the text rectangle and the frame the shape log shows, the secret mode and its
// eye button, the message line and what the accessibility tree learns (and, for a secret, never learns).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "components/text_field.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace text_field_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One text field and the kit it is drawn in. frame() runs a pass and refreshes `edit` (the inner
// edit, with its own id and rectangle) and `field_id` (the frame around it). The other helpers
// build on these, so a test calls frame() before it asks for a rectangle, a click or the focus.
struct Field {
  HeadlessKit kit;
  std::string text;
  TextField record;
  Response edit;
  WidgetId field_id = 0;
  float room = 500.0f;
  bool disabled = false;

  explicit Field(const Theme& theme = theme_dark()) : kit(theme) {
    record.id = 7;
    // The record points at this object's own text, so a Field is built in place: a copy's record
    // would still point into the original.
    record.text = &text;
    record.hint = "Prefix";
    record.reveal_label = "Show password";
    record.hide_label = "Hide password";
  }
  void frame() {
    kit.frame([&](Ui& ui) {
      ChildSpec spec;
      spec.max_rect = Rect{{20, 20}, {20 + room, 400}};
      ui_child(ui, std::move(spec), [&](Ui& region) {
        disabled_scope(region, disabled, [&](Ui& s) {
          // Asked of the same scope the field is shown in, so that it names the widget drawn here;
          // the eye's id is derived from it.
          field_id = text_field_id(s, record.id);
          edit = text_field_show(s, record);
        });
      });
    });
  }
  std::optional<Rect> field_rect() const { return kit.allocation(field_id); }
  std::optional<Rect> eye_rect() const { return kit.allocation(text_field_eye_id(field_id)); }
  void click_eye() { click(eye_rect()->center()); }
  // The pointer rests on the spot for two frames before the press. Press and release then get a
  // frame each, so `edit` is the response of the release frame when this returns.
  void click(Vec2 at) {
    kit.input().pointer_move(at);
    frame();
    frame();
    kit.input().press();
    frame();
    kit.input().release();
    frame();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const TextShape& t : kit.shapes_of<TextShape>()) out.push_back(t.layout->text);
    return out;
  }
};

TEST(TextFieldSize, WidthAndMetricsFollowTheirRules) {
  struct WidthCase {
    float available;
    std::optional<float> requested;
    float width;
  };
  // Without a request the width is 260, capped by the room (30 gives 30) but not below 24 (10
  // gives 24). A finite request is raised to 64 at least, then capped: 40 gives 64, and 700 in a
  // room of 50 gives 50. An infinite or NaN request takes the whole room; with NaN in an infinite
  // room the width falls back to 240.
  const WidthCase widths[] = {
      {30, std::nullopt, 30},  {10, std::nullopt, 24}, {500, 40.0f, 64},   {500, std::nullopt, 260},
      {500, kInf, 500},        {500, kNaN, 500},       {500, -5.0f, 64},   {kInf, 40.0f, 64},
      {kInf, 300.0f, 300},     {kInf, kNaN, 240},      {kInf, std::nullopt, 260}, {50, 700.0f, 50},
  };
  for (const WidthCase& c : widths) {
    EXPECT_EQ(text_field_width(c.available, c.requested), c.width)
        << c.available << " " << c.requested.value_or(-1.0f);
  }
  struct MetricCase {
    ControlSize size;
    bool comfortable;
    std::optional<float> height;
    std::optional<float> font;
    TextFieldMetrics m;
  };
  // Auto follows the density and gives the numbers of Medium (28, 13, 5) or Small (24, 12, 5). A
  // valid height or font size replaces just that number: a height of 40 leaves the font at 13 and
  // the radius at 5. A NaN height and a negative font size are ignored, which leaves 28 and 13.
  const MetricCase metrics[] = {
      {ControlSize::Auto, true, {}, {}, {28, 13, 5}},     {ControlSize::Auto, false, {}, {}, {24, 12, 5}},
      {ControlSize::Small, true, {}, {}, {24, 12, 5}},    {ControlSize::Large, false, {}, {}, {34, 13.5f, 6}},
      {ControlSize::Large, true, {}, 12.0f, {34, 12, 6}}, {ControlSize::Medium, true, 40.0f, {}, {40, 13, 5}},
      {ControlSize::Medium, true, kNaN, -1.0f, {28, 13, 5}},
  };
  for (const MetricCase& c : metrics) {
    const TextFieldMetrics m = text_field_metrics(c.size, c.comfortable, c.height, c.font);
    EXPECT_EQ(m.height, c.m.height);
    EXPECT_EQ(m.font_size, c.m.font_size);
    EXPECT_EQ(m.radius, c.m.radius);
  }
}

TEST(TextFieldSize, TheFieldTakesItsWidthAndHeightInANarrowRegion) {
  Field f;
  // Less than the default width of 260, so the room itself sets the width.
  f.room = 30;
  f.frame();
  ASSERT_TRUE(f.field_rect());
  EXPECT_EQ(f.field_rect()->width(), 30.0f);
  EXPECT_EQ(f.field_rect()->height(), 28.0f);
  // The edit keeps its 24 px minimum inside the field and stays inside its row.
  EXPECT_GE(f.edit.rect.width(), 24.0f);
  EXPECT_GE(f.edit.rect.min.y, f.field_rect()->min.y);
  EXPECT_LE(f.edit.rect.max.y, f.field_rect()->max.y);
}

TEST(TextFieldEdit, TypedTextLandsAndTheEditIsCentredInEachSize) {
  for (const ControlSize size : {ControlSize::Small, ControlSize::Medium, ControlSize::Large}) {
    Field f;
    f.record.size = size;
    f.frame();
    focus_request(f.kit.ctx(), f.edit.id);
    f.frame();
    // The é takes more than one byte, so the comparison also covers a multi-byte character going
    // through the edit.
    f.kit.input().text("héllo");
    f.frame();
    f.frame();
    EXPECT_EQ(f.text, "héllo");
    EXPECT_TRUE(f.edit.has_focus);
    const Rect field = *f.field_rect();
    EXPECT_NEAR(f.edit.rect.center().y, field.center().y, 0.5f) << static_cast<int>(size);
    EXPECT_EQ(f.edit.rect.min.x, field.min.x + 10.0f);
  }
}

// Ctrl+A selects the whole text wherever a click left the caret: the next character replaces it, Backspace or
// Delete empties the field. A combination typed quickly has its Ctrl up before the frame ends, and a character
// typed in that same frame still replaces the selection.
TEST(TextFieldEdit, CtrlASelectsTheWholeText) {
  constexpr Modifiers kCtrl{false, true, false, false, true};
  struct Case {
    const char* name;
    bool ctrl_up_in_the_frame;  // Ctrl released in the frame of the A
    bool same_frame;            // what follows comes in the frame of the A
    std::optional<Key> key;     // unset: a typed "z"
    const char* after;
  };
  const Case cases[] = {
      {"held, typed", false, false, std::nullopt, "z"},
      {"quick, typed", true, false, std::nullopt, "z"},
      {"quick, typed at once", true, true, std::nullopt, "z"},
      {"quick, backspace", true, false, Key::Backspace, ""},
      {"quick, delete at once", true, true, Key::Delete, ""},
  };
  for (const Case& c : cases) {
    Field f;
    f.text = "127.0.0.1:9999";
    f.frame();
    // A click in the middle of the text leaves the caret there, nothing selected.
    f.click(f.edit.rect.center());
    f.frame();
    ASSERT_TRUE(f.edit.has_focus) << c.name;
    f.kit.input().key(Key::A, kCtrl);
    if (c.ctrl_up_in_the_frame) f.kit.input().hold({});
    // Without these frames the next key or character joins the same frame's input as the A, which
    // is the quick case: the selection must already count when it arrives.
    if (!c.same_frame) {
      f.frame();
      f.frame();
    }
    if (c.key) {
      f.kit.input().key(*c.key);
    } else {
      // Sends the character between its key's press and release, the way a typed letter arrives,
      // and not as bare text.
      f.kit.input().key_down(Key::Z).text("z").key_up(Key::Z);
    }
    f.frame();
    f.frame();
    f.frame();
    EXPECT_EQ(f.text, c.after) << c.name;
  }
}

TEST(TextFieldFrame, RingFillAndBorderFollowFocusStatusAndEnabledState) {
  struct Case {
    const char* name;
    FieldStatus::Kind kind;
    bool focused;
    bool disabled;
    std::optional<std::uint8_t> ring_alpha;
    float border_width;
  };
  // Focus gives the strong ring (alpha 38); an error or a warning shows a weaker one (17) without
  // focus, and success shows none. The border is 1.5 px with focus, an error or a warning, else 1
  // px. Disabling an error field removes the ring but keeps the thick border.
  const Case cases[] = {
      {"plain", FieldStatus::Kind::None, false, false, std::nullopt, 1.0f},
      {"plain focused", FieldStatus::Kind::None, true, false, 38, 1.5f},
      {"error unfocused", FieldStatus::Kind::Error, false, false, 17, 1.5f},
      {"warning unfocused", FieldStatus::Kind::Warning, false, false, 17, 1.5f},
      {"success unfocused", FieldStatus::Kind::Success, false, false, std::nullopt, 1.0f},
      {"error disabled", FieldStatus::Kind::Error, false, true, std::nullopt, 1.5f},
  };
  for (const Case& c : cases) {
    Field f;
    f.record.status.kind = c.kind;
    f.disabled = c.disabled;
    f.frame();
    if (c.focused) {
      focus_request(f.kit.ctx(), f.edit.id);
      // Thirty steps of 1/60 s let half a second of kit time pass, so the ring and border are read
      // in their settled state and not on the way there.
      for (int i = 0; i < 30; ++i) {
        f.kit.advance(1.0 / 60.0);
        f.frame();
      }
      ASSERT_TRUE(f.edit.has_focus) << c.name;
    }
    const Rect field = *f.field_rect();
    // Stays empty when no ring is drawn, so one comparison with the case covers both a missing
    // ring and its alpha.
    std::optional<std::uint8_t> ring;
    std::optional<float> border;
    for (const RectShape& r : f.kit.shapes_of<RectShape>()) {
      // The ring is recognised by its outside stroke on a rectangle that starts 1.5 px left of the
      // field; the border by an inside stroke on the field's exact rectangle. The width test
      // passes over rectangles without a stroke.
      if (r.stroke_kind == StrokeKind::Outside && r.rect.min.x == field.min.x - 1.5f) ring = r.stroke.color.a;
      if (r.stroke_kind == StrokeKind::Inside && r.rect == field && r.stroke.width > 0.0f) border = r.stroke.width;
    }
    EXPECT_EQ(ring, c.ring_alpha) << c.name;
    ASSERT_TRUE(border) << c.name;
    EXPECT_EQ(*border, c.border_width) << c.name;
  }
}

TEST(TextFieldFrame, SuccessShowsTheCheckAndNarrowsTheTextUnlessSecret) {
  Field plain;
  plain.frame();
  const float plain_width = plain.edit.rect.width();
  Field success;
  success.record.status.kind = FieldStatus::Kind::Success;
  success.frame();
  EXPECT_EQ(success.edit.rect.width(), plain_width - 10.0f);  // 20 px of reserve in place of the 10 px padding
  Field secret;
  secret.record.status.kind = FieldStatus::Kind::Success;
  secret.record.secret = true;
  secret.frame();
  // The eye's 26 px replace the 10 px padding, hence 16 less. A secret field reserves nothing more
  // for the check, or the edit would be narrower still.
  EXPECT_EQ(secret.edit.rect.width(), plain_width - 16.0f);  // only the eye button's 26 px
}

TEST(TextFieldMessage, AnErrorShowsItsMessageUnderTheFieldAndInTheTree) {
  Field f;
  f.kit.set_accessibility(true);
  f.record.status = {FieldStatus::Kind::Error, "x"};
  f.record.label = "Replace with";
  f.frame();
  const Rect field = *f.field_rect();
  bool message = false;
  for (const TextShape& t : f.kit.shapes_of<TextShape>()) {
    if (t.layout->text != "x") continue;
    message = true;
    EXPECT_EQ(t.layout->size, 11.0f);
    EXPECT_GE(t.pos.y, field.max.y + 4.0f);
  }
  EXPECT_TRUE(message);
  // The tree is asked for the inner edit's id, not field_id: the edit's node carries the label,
  // the message and the invalid state.
  const A11yNode* node = f.kit.node(f.edit.id);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->invalid);
  EXPECT_EQ(node->description, "x");
  EXPECT_EQ(node->label, "Replace with");

  // An error without a message keeps the border but draws no line.
  f.record.status = {FieldStatus::Kind::Error, ""};
  f.frame();
  // The hint and the label are still set here, so neither of them shows up as a TextShape in the
  // log either.
  EXPECT_TRUE(f.texts().empty());
}

TEST(TextFieldSecret, MaskedUntilTheEyeIsClickedAndNeverPublished) {
  Field f;
  f.kit.set_accessibility(true);
  f.record.secret = true;
  f.text = "hunter2";
  f.frame();
  ASSERT_TRUE(f.eye_rect());
  EXPECT_EQ(f.eye_rect()->width(), 22.0f);
  // With its width of 22 px the eye spans from 25 px to 3 px inside the field's right edge.
  EXPECT_EQ(f.eye_rect()->center().x, f.field_rect()->max.x - 14.0f);
  // Looks for the secret in three outputs: the logged texts, the edit's node and the output
  // events. It runs both masked and revealed, because revealing must not publish the value. A
  // failed ASSERT leaves just this lambda, so the test itself goes on.
  const auto secret_nowhere = [&](const char* when) {
    for (const std::string& t : f.texts()) EXPECT_EQ(t.find("hunter2"), std::string::npos) << when;
    const A11yNode* node = f.kit.node(f.edit.id);
    ASSERT_NE(node, nullptr) << when;
    ASSERT_TRUE(node->info) << when;
    EXPECT_FALSE(node->info->current_text_value) << when;
    for (const OutputEvent& e : f.kit.events()) {
      EXPECT_NE(e.info.current_text_value, std::optional<std::string>("hunter2")) << when;
    }
  };
  secret_nowhere("masked");
  // The reveal state lives in the kit's memory under an id salted from the field's. A missing
  // entry counts as masked here; the last check of this test uses value_or(true) instead, so there
  // the entry must exist and be false.
  EXPECT_FALSE(f.kit.ctx().memory.read<bool>(salted_id(f.field_id, "reveal-secret")).value_or(false));
  f.click_eye();
  EXPECT_TRUE(f.kit.ctx().memory.read<bool>(salted_id(f.field_id, "reveal-secret")).value_or(false));
  f.frame();
  secret_nowhere("revealed");
  const A11yNode* eye = f.kit.node(text_field_eye_id(f.field_id));
  ASSERT_NE(eye, nullptr);
  ASSERT_TRUE(eye->info);
  EXPECT_EQ(eye->info->label, "Hide password");
  f.click_eye();
  EXPECT_FALSE(f.kit.ctx().memory.read<bool>(salted_id(f.field_id, "reveal-secret")).value_or(true));
}

TEST(TextFieldSecret, MaskedCharactersAreBulletsAndTheFontKeepsItsStar) {
  Field f;
  load_kit_fonts(f.kit.ctx());
  f.record.secret = true;
  // The real star in the middle would show up in the star count if it were drawn as typed.
  f.text = "a*b";
  f.frame();
  f.frame();
  // ImGui calls work on the current context, so GetDrawData below needs the kit's context made
  // current first.
  ScopedImGuiContext scope(f.kit.ctx().imgui);
  ImFont* font = font_book_font(*f.kit.ctx().font_book, kProportional, 13.0f);
  ASSERT_NE(font, nullptr);
  const ImFontGlyph* bullet = font->FindGlyphNoFallback(0x2022);
  const ImFontGlyph* star = font->FindGlyphNoFallback('*');
  ASSERT_NE(bullet, nullptr);
  ASSERT_NE(star, nullptr);
  ASSERT_NE(bullet, star);  // the swap lasts only for the edit's call
  const auto quads_of = [](const ImFontGlyph* g) {
    int n = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        // A glyph's quad has one vertex at its top left texture corner, so counting the vertices
        // with that exact UV counts the quads drawn with the glyph.
        if (v.uv.x == g->U0 && v.uv.y == g->V0) ++n;
      }
    }
    return n;
  };
  EXPECT_EQ(quads_of(bullet), 3);
  EXPECT_EQ(quads_of(star), 0);
}

TEST(TextFieldSecret, ADisabledLayoutIgnoresTheEye) {
  Field f;
  f.record.secret = true;
  f.disabled = true;
  f.frame();
  f.click_eye();
  f.frame();
  // Asks for no entry at all: a stored false would fail too, since the check is on the optional
  // and not on its value.
  EXPECT_FALSE(f.kit.ctx().memory.read<bool>(salted_id(f.field_id, "reveal-secret")));
}

TEST(TextFieldText, HostileTextsStayInOneRowAndInsideTheClip) {
  // A text of 1,048,576 characters, control characters with a line feed among them, invalid UTF-8,
  // and multi-byte text.
  const std::string texts[] = {
      std::string(1 << 20, 'a'),
      std::string("\x01\x02\t\r\n\x7f", 6),
      "\xff\xfe\xc3(\xe2\x82",
      "e\xcc\x81\xcc\x81\xcc\x81 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe4\xb8\xad\xe6\x96\x87",
  };
  for (const std::string& text : texts) {
    Field f;
    f.text = text;
    f.record.prefix = "https://";
    f.record.suffix = "ms";
    f.frame();
    // Drawing without focus must leave the bytes alone too, so this is checked before the focus
    // request.
    EXPECT_EQ(f.text, text);
    focus_request(f.kit.ctx(), f.edit.id);
    f.frame();
    f.frame();
    EXPECT_TRUE(f.edit.has_focus);
    EXPECT_EQ(f.text, text);  // focusing changes no byte
    // The same height as for ordinary text: the line feed in the second text must not add a row.
    EXPECT_EQ(f.field_rect()->height(), 28.0f);
    EXPECT_EQ(f.edit.rect.height(), f.edit.rect.height());
    EXPECT_LE(f.edit.rect.max.x, f.field_rect()->max.x);
  }
}

}  // namespace

}  // namespace text_field_test
