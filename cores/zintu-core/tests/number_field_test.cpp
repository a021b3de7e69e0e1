// The number field: reading typed text, the shown decimals, the box's width, the own drag value (speed, Shift,
// the kept remainder), click-to-type and what typing commits or keeps, Escape, the buttons at and outside the
// limits, bad limits and steps, and the changed flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>
#include <cmath>
#include <optional>
#include <string>

#include "components/number_field.hpp"
#include "i18n/active_language.hpp"
#include "i18n/kit_catalog.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace number_field_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;
using zintutest::kNan;
using zintutest::kShift;

const WidgetId kField = hash_id_str("loop-count");

// One field in a region `column` wide at the window's top-left, drawn every frame.
struct Field {
  // The field edits this member directly, so the tests read the outcome of each interaction here.
  std::int32_t value = 10;
  std::int32_t min = 0;
  std::int32_t max = 100;
  double step = 1.0;
  std::optional<unsigned> decimals;
  float width = 160.0f;
  float column = 400.0f;
  bool update_while_typing = false;
  std::string_view suffix;
  Response response;
  // Known only after a draw, because it is derived inside the region; part() gives usable ids from
  // then on.
  WidgetId fid = 0;
  // Counts the draws that reported a change. Tests set it back to 0 after their setup frame so
  // that only the interaction counts.
  int changed_frames = 0;

  void draw(Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    ChildSpec spec;
    spec.id = hash_id_str("column");
    // The fixed rect makes `column` the available width, which is what the field's own width is
    // clamped to.
    spec.max_rect = Rect{{0, 0}, {column, 200}};
    ui_child(ui, std::move(spec), [&](Ui& region) {
      fid = number_field_id(region, kField);
      NumberField nf{.decimals = decimals, .id = kField, .value = value, .suffix = suffix, .prefix = {},
                     .step = step, .labels = {}, .hint = {}, .min = min, .max = max, .width = width,
                     .update_while_typing = update_while_typing, .size = ButtonSize::Auto};
      response = number_field_show(region, nf);
      if (response.changed) ++changed_frames;
    });
  }
  WidgetId part(std::string_view p) const { return number_field_part(fid, p); }
};

struct Rig {
  HeadlessKit kit{theme_dark()};
  Field f;
  // The first frame gives the field its id and its parts their rects, so rect(), click() and
  // drag() work right after construction.
  Rig() { frame(); }
  void frame() {
    kit.frame([&](Ui& ui) { f.draw(ui); });
  }
  // Dereferenced without a check, so the part must have been drawn before.
  Rect rect(std::string_view part) const { return *kit.allocation(f.part(part)); }
  void click(std::string_view part) {
    kit.click(rect(part).center(), [&](Ui& ui) { f.draw(ui); });
  }
  // A press on the value, moves of `step` pixels until `total`, and the release.
  void drag(float total, float step, Modifiers held = {}) {
    // Each event gets its own frame, and the modifiers are held again for each one. The loop adds
    // whole steps until `total` is reached: 100 by 10 makes ten moves, and a total that is no
    // multiple of the step is overshot.
    Vec2 at = rect("value").center();
    kit.input().pointer_move(at);
    frame();
    kit.input().hold(held).press();
    frame();
    for (float moved = 0; moved < total; moved += step) {
      at.x += step;
      kit.input().hold(held).pointer_move(at);
      frame();
    }
    kit.input().hold(held).release();
    frame();
  }
  // Selecting everything first makes the text replace the shown number instead of being inserted
  // into it. With an empty text the selection stays, so the old number is still there when the end
  // key arrives.
  void type(std::string_view text, Key end = Key::Enter) {
    click("value");
    kit.input().key(Key::A, {false, true, false, false, true});  // select all
    frame();
    kit.input().text(text);
    frame();
    kit.input().key(end);
    frame();
  }
  bool typing() const { return kit.focused() == f.part("value-text"); }
};

// Too many digits saturate at the 32-bit limits, while an exponent or trailing letters make the
// text unreadable. Fractions are accepted only with decimals and the language's own separator, and
// are rounded half away from zero: 2.5 gives 3, -2.5 gives -3, and ",5" gives 1.
TEST(NumberField, ReadsTypedTextAsSignAndDigits) {
  struct Case {
    const char* text;
    unsigned decimals;
    Language language;
    std::optional<std::int32_t> out;
  };
  const Case cases[] = {
      {"42", 0, Language::en, 42},
      {"  -7 ", 0, Language::en, -7},
      {"+8", 0, Language::en, 8},
      {"\xE2\x88\x92" "3", 0, Language::en, -3},
      {"12abc", 0, Language::en, std::nullopt},
      {"1e99", 0, Language::en, std::nullopt},
      {"", 0, Language::en, std::nullopt},
      {"-", 0, Language::en, std::nullopt},
      {"99999999999", 0, Language::en, INT32_MAX},
      {"-99999999999", 0, Language::en, INT32_MIN},
      {"2.4", 0, Language::en, std::nullopt},  // no separator without decimals
      {"2.4", 1, Language::en, 2},
      {"2.5", 1, Language::en, 3},
      {"-2.5", 1, Language::en, -3},
      {"2,4", 1, Language::en, std::nullopt},
      {"2,4", 1, Language::de, 2},
      {"2,5", 1, Language::fr, 3},
      {"2.4", 1, Language::de, std::nullopt},
      {"1,2,3", 2, Language::de, std::nullopt},
      {",5", 1, Language::de, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_field_parse(c.text, c.decimals, c.language), c.out) << c.text;
  }
}

TEST(NumberField, ShowsAtMostItsDecimalsInTheLanguagesStyle) {
  // The places are capped by what one pixel of dragging, a fifth of the step, can show. Step 1
  // moves by 0.2 and needs one place, step 10 moves by 2 and needs none, step 0.1 moves by 0.02
  // and needs two. A NaN or zero step gives none.
  EXPECT_EQ(number_field_places(std::nullopt, 1.0), 0u);
  EXPECT_EQ(number_field_places(1u, 1.0), 1u);
  EXPECT_EQ(number_field_places(3u, 1.0), 1u);   // what 0.2 per pixel can show
  EXPECT_EQ(number_field_places(2u, 10.0), 0u);
  EXPECT_EQ(number_field_places(2u, 0.1), 2u);
  EXPECT_EQ(number_field_places(2u, kNan), 0u);
  EXPECT_EQ(number_field_places(2u, 0.0), 0u);
  EXPECT_EQ(number_field_format(Language::de, 2.0, 1), "2,0");
  EXPECT_EQ(number_field_format(Language::en, 2.0, 1), "2.0");
  EXPECT_EQ(number_field_format(Language::ru, -12.0, 0), "-12");
}

TEST(NumberField, WidthIsClampedToTheColumnAndAtLeast84) {
  struct Case {
    float width;
    float column;
    float expect;
  };
  // The column is the upper bound, so 500 in a column of 300 becomes 300. A NaN width takes the
  // whole column, and a negative one ends at the floor of 84 like any width that is too small.
  const Case cases[] = {{40, 400, 84}, {160, 400, 160}, {500, 300, 300}, {kNan, 250, 250}, {-5, 400, 84}};
  for (const Case& c : cases) {
    Rig rig;
    rig.f.width = c.width;
    rig.f.column = c.column;
    rig.frame();
    EXPECT_FLOAT_EQ(rig.kit.allocation(rig.f.fid)->width(), c.expect) << c.width;
  }
}

// 12 pixels × 0.2 = 2.4 steps, so 10 becomes 12 whether they come in one move or twelve. In single
// pixels each move is worth only 0.2, and without the kept remainder the value would never leave
// 10. With Shift, 60 × 0.02 = 1.2 gives 11.
TEST(NumberField, DragMovesAFifthOfAStepPerPixelAndATenthOfThatWithShift) {
  struct Case {
    float total;
    float step;
    Modifiers held;
    std::int32_t expect;
  };
  const Case cases[] = {
      {12, 12, {}, 12},      // one move
      {12, 1, {}, 12},       // slow: the remainder carries over
      {60, 60, kShift, 11},  // 60 × 0.02
      {60, 2, kShift, 11},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.drag(c.total, c.step, c.held);
    EXPECT_EQ(rig.f.value, c.expect) << c.total << " by " << c.step;
    EXPECT_FALSE(rig.typing()) << "a drag does not start typing";
  }
}

TEST(NumberField, DragStopsAtTheLimitsAndSetsChangedOnlyWhenTheValueMoves) {
  Rig rig;
  rig.f.value = 98;
  rig.frame();
  rig.f.changed_frames = 0;
  // 100 pixels are worth 20 steps, far past the limit: 98 + 20 would be 118. Most of the drag
  // therefore happens at the maximum, where `changed` must stay false.
  rig.drag(100, 10);
  EXPECT_EQ(rig.f.value, 100);
  // 98 → 100 takes one or two frames of movement; the frames at the limit change nothing.
  EXPECT_GE(rig.f.changed_frames, 1);
  EXPECT_LE(rig.f.changed_frames, 2);
}

TEST(NumberField, AClickWithoutMovementStartsTyping) {
  Rig rig;
  rig.click("value");
  EXPECT_TRUE(rig.typing());
  EXPECT_EQ(rig.f.value, 10);
}

// Readable text is clamped to 0 to 100 and then written; unreadable text leaves the 10 in place.
// Typing ends either way, and `changed` is reported exactly once for a new value and not at all
// for a kept one.
TEST(NumberField, TypingCommitsANumberAndKeepsTheValueOtherwise) {
  struct Case {
    const char* text;
    std::optional<unsigned> decimals;
    Language language;
    std::int32_t expect;
  };
  const Case cases[] = {
      {"42", std::nullopt, Language::en, 42},
      {"12abc", std::nullopt, Language::en, 10},
      {"", std::nullopt, Language::en, 10},
      {"1e99", std::nullopt, Language::en, 10},
      {"99999999999", std::nullopt, Language::en, 100},  // saturated, then clamped to max
      {"-5", std::nullopt, Language::en, 0},
      {"2,4", 1u, Language::de, 2},
      {"2.4", 1u, Language::de, 10},
  };
  for (const Case& c : cases) {
    Rig rig;
    set_language(rig.kit.ctx(), c.language);
    rig.f.decimals = c.decimals;
    rig.frame();
    rig.f.changed_frames = 0;
    rig.type(c.text);
    EXPECT_EQ(rig.f.value, c.expect) << c.text;
    EXPECT_FALSE(rig.typing()) << c.text;
    EXPECT_EQ(rig.f.changed_frames, c.expect != 10 ? 1 : 0) << c.text;
  }
}

// The value follows the text before Enter is pressed. Text that can't be read in between neither
// resets the value nor ends the typing.
TEST(NumberField, UpdateWhileTypingChangesAtEveryKeystroke) {
  Rig rig;
  rig.f.update_while_typing = true;
  rig.click("value");
  rig.kit.input().key(Key::A, {false, true, false, false, true});
  rig.frame();
  rig.kit.input().text("7");
  rig.frame();
  EXPECT_EQ(rig.f.value, 7);
  EXPECT_TRUE(rig.typing());
  rig.kit.input().text("x");  // "7x" reads as nothing: the value stays
  rig.frame();
  EXPECT_EQ(rig.f.value, 7);
}

TEST(NumberField, EscapeWhileTypingKeepsTheValue) {
  Rig rig;
  rig.type("55", Key::Escape);
  EXPECT_EQ(rig.f.value, 10);
  EXPECT_FALSE(rig.typing());
  // One more frame after the focus has gone, to make sure the abandoned 55 is not committed late.
  rig.frame();
  EXPECT_EQ(rig.f.value, 10);
}

// A step that would pass a limit stops there: 99 + 5 gives 100. From outside, the button goes to
// the nearest limit and not one step along, so 150 becomes 100 instead of 149. NaN and zero steps
// do nothing, while an infinite one goes straight to the limit.
TEST(NumberField, ButtonsStepClampAndDisableAtTheLimits) {
  struct Case {
    std::int32_t value;
    double step;
    const char* button;
    std::int32_t expect;
  };
  const Case cases[] = {
      {10, 1, "inc", 11},   {10, 1, "dec", 9},    {10, 5, "inc", 15},   {99, 5, "inc", 100},
      {0, 1, "dec", 0},     // disabled at min
      {100, 1, "inc", 100}, // disabled at max
      {150, 1, "dec", 100}, // outside the limits: to the nearest limit
      {-20, 1, "inc", 0},
      {10, kNan, "inc", 10}, {10, 0.0, "inc", 10},
      {10, static_cast<double>(zintutest::kInf), "inc", 100},
      {10, 0.5, "inc", 11},  // rounded half away from zero: a half step still moves
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.f.value = c.value;
    rig.f.step = c.step;
    rig.frame();
    rig.f.changed_frames = 0;
    rig.click(c.button);
    EXPECT_EQ(rig.f.value, c.expect) << c.value << " " << c.button << " " << c.step;
    EXPECT_EQ(rig.f.changed_frames, c.expect != c.value ? 1 : 0) << c.value << " " << c.button;
  }
}

TEST(NumberField, APointerLightsAStepButtonOnlyWhileItCanStep) {
  // The hovered button's plate is the theme's hover fill; at the maximum the increase button has none.
  for (const std::int32_t value : {10, 100}) {
    Rig rig;
    rig.f.value = value;
    rig.frame();
    const Rect inc = rig.rect("inc");
    rig.kit.input().pointer_move(inc.center());
    rig.frame();
    rig.frame();
    std::size_t plates = 0;
    for (const RectShape& r : rig.kit.shapes_of<RectShape>()) {
      // The plate is recognised by its fill and by its centre lying in the button, so hover fills
      // elsewhere in the field are not counted.
      if (r.fill == theme_dark().hover && inc.contains(r.rect.center())) ++plates;
    }
    EXPECT_EQ(plates, value < 100 ? 1u : 0u) << value;
  }
}

// With min above max there is no valid range to clamp into, so steps, drags and click-to-type are
// all refused and the 30 stays as it is.
TEST(NumberField, BadLimitsDisableEverythingAndNeverWrite) {
  Rig rig;
  rig.f.min = 50;
  rig.f.max = 10;
  rig.f.value = 30;
  rig.frame();
  rig.click("inc");
  rig.click("dec");
  rig.drag(40, 10);
  rig.click("value");
  EXPECT_EQ(rig.f.value, 30);
  EXPECT_FALSE(rig.typing());
}

TEST(NumberField, ButtonsStayEnabledWhileTypingAndAClickEndsTheTyping) {
  Rig rig;
  rig.f.value = 100;
  rig.frame();
  rig.click("value");
  ASSERT_TRUE(rig.typing());
  rig.kit.input().key(Key::A, {false, true, false, false, true});
  rig.frame();
  rig.kit.input().text("40");
  rig.frame();
  // The order matters: 40 has to be committed before the step, giving 40 - 1 = 39. A step from the
  // value before the typing would give 99.
  rig.click("dec");  // the press ends the typing (40 committed), the release steps
  EXPECT_FALSE(rig.typing());
  EXPECT_EQ(rig.f.value, 39);
}

// The texts a pass painted, in order.
std::vector<std::string> painted_texts(const HeadlessKit& kit) {
  std::vector<std::string> out;
  for (const TextShape& t : kit.shapes_of<TextShape>()) out.push_back(t.layout->text);
  return out;
}

TEST(NumberField, HoverShowsTheHintAndTheValueOnlyWithExplanationTooltips) {
  for (const bool explain : {false, true}) {
    Rig rig;
    set_language(rig.kit.ctx(), Language::de);
    rig.f.decimals = 1;
    if (explain) {
      // The current style is copied and the copy is changed and installed, which leaves the style
      // object in use unmodified.
      auto style = std::make_shared<KitStyle>(*current_style(rig.kit.ctx()));
      style->explanation_tooltips = true;
      set_current_style(rig.kit.ctx(), style);
    }
    rig.kit.input().pointer_move(rig.rect("value").center());
    rig.frame();
    rig.kit.advance(1.0);
    rig.frame();
    rig.frame();
    const std::vector<std::string> texts = painted_texts(rig.kit);
    // Compares whole painted texts, so a hint broken up into several texts would not be found.
    const auto has = [&](std::string_view t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has(kit_tr(rig.kit.ctx(), "value.edit_hint"))) << "the hint, on one line";
    // The field itself paints "10,0" once, with the German comma and one decimal. The second one
    // comes from the tooltip and appears only with explanation tooltips on.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "10,0"), explain ? 2 : 1) << explain;
  }
}

}  // namespace

}  // namespace number_field_test
