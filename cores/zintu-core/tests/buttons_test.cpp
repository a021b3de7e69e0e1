// Buttons and icon buttons: sizes, the colour rules the shape log shows, the label's limits, keyboard
// activation and the icon button's tooltip.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "components/button.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace buttons_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Pairs a headless kit with a frame that holds a single button, so a test needs one call per frame
// and can still reach the kit for input and painted shapes. The dark theme is the default; a test
// about the light one has to pass it in.
struct Kit {
  HeadlessKit kit;
  explicit Kit(const Theme& theme = theme_dark()) : kit(theme) {}
  // Runs one whole frame and hands back the response made inside it, which is why r is declared
  // outside the lambda. Calling it again draws the same button at the same place, so a series of
  // calls follows one widget through hover and press.
  Response show(const Button& b, bool disabled = false) {
    Response r;
    kit.frame([&](Ui& ui) {
      // The fixed corner matters to the press test: its pointer at (20, 20) lies inside a button
      // that starts at (10, 10) and is at least 24 wide and high.
      ui.cursor = {10, 10};
      disabled_scope(ui, disabled, [&](Ui& s) { r = button_show(s, b); });
    });
    return r;
  }
};

TEST(Button, SizeFollowsTheMetricsContentAndMinimumWidth) {
  Kit k;
  HeadlessKit& kit = k.kit;
  // The label's width depends on the font, so it is measured with the same text layout instead of
  // being written down as a number. The size 13 has to match the one the medium button uses, or
  // the 24 + open_w case fails.
  float open_w = 0.0f;
  kit.frame([&](Ui& ui) {
    open_w = layout_text_galley(*ui.ctx, "Open", {"proportional", 13}, kPlaceholderColor)->width;
  });
  Theme compact = theme_dark();
  compact.comfortable = false;
  struct Case {
    const char* name;
    Button button;
    bool compact;
    Vec2 size;
  };
  const auto button = [](std::string_view label, ButtonSize size) {
    Button b;
    b.label = label;
    b.size = size;
    return b;
  };
  // With no label there is nothing to keep a gap from, so the width is the two paddings and the
  // icon: 2 * 15 + 17 = 47.
  Button lone_icon = button("", ButtonSize::Large);
  lone_icon.leading_icon = Icon::ArrowDown;
  Button below_height = button("", ButtonSize::Medium);
  below_height.min_width = 10;
  Button nan_min = button("", ButtonSize::Small);
  // NaN compares false with every number and infinity exceeds every width, so neither can go
  // through a plain maximum unnoticed. Both cases expect the 24 by 24 square that an unset minimum
  // gives.
  nan_min.min_width = NAN;
  Button inf_min = button("", ButtonSize::Small);
  inf_min.min_width = INFINITY;
  Button wide_min = button("Open", ButtonSize::Medium);
  wide_min.min_width = 300;
  Button full = button("Open", ButtonSize::Medium);
  full.full_width = true;
  // 2000 is more than the 1360 expected, so the result can only be 1360 if the full width wins
  // over the minimum.
  full.min_width = 2000;
  const Case cases[] = {
      {"empty: a square of the height", button("", ButtonSize::Small), false, {24, 24}},
      {"a minimum below the height", below_height, false, {28, 28}},
      {"a lone icon adds exactly S (no gap)", lone_icon, false, {2 * 15 + 17, 34}},
      {"a NaN minimum gives way", nan_min, false, {24, 24}},
      {"an infinite minimum gives way", inf_min, false, {24, 24}},
      {"a label", button("Open", ButtonSize::Medium), false, {24 + open_w, 28}},
      {"the minimum width", wide_min, false, {300, 28}},
      {"full width ignores the minimum", full, false, {1360, 28}},
      {"auto in a comfortable theme", button("", ButtonSize::Auto), false, {28, 28}},
      {"auto in a compact theme", button("", ButtonSize::Auto), true, {24, 24}},
  };
  for (const Case& c : cases) {
    // One kit serves all the cases, so the theme is installed again before each; otherwise the
    // compact metrics would carry over into any case placed after a compact one.
    install_theme(c.compact ? compact : theme_dark(), kit.ctx());
    const Response r = k.show(c.button);
    EXPECT_FLOAT_EQ(r.rect.width(), c.size.x) << c.name;
    EXPECT_FLOAT_EQ(r.rect.height(), c.size.y) << c.name;
  }
}

// What a button paints at rest: its body (the fill rectangle), its shadow (a blurred rectangle) and its label.
struct Painted {
  // An empty optional means that the shape was not painted, which is itself an expected result: a
  // ghost button at rest has neither body nor shadow.
  std::optional<RectShape> body;
  std::optional<RectShape> shadow;
  std::optional<Color> label;
};

// Sorts the frame's rectangles by their look, since the log does not say which part of the button
// each belongs to. The first unblurred rectangle with a visible fill becomes the body, and a
// blurred one the shadow.
Painted painted(const HeadlessKit& kit) {
  Painted p;
  for (const RectShape& r : kit.shapes_of<RectShape>()) {
    // Blur is tested before fill, because a shadow with a visible fill would otherwise be taken
    // for the body.
    if (r.blur > 0.0f) {
      p.shadow = r;
    } else if (r.fill.a > 0 && !p.body) {
      p.body = r;
    }
  }
  // Only the first text counts as the label, so this suits buttons without a shortcut hint.
  if (const auto texts = kit.shapes_of<TextShape>(); !texts.empty()) p.label = texts[0].fallback_color;
  return p;
}

TEST(Button, BodyShadowAndContentColoursByVariantAndState) {
  const Theme dark = theme_dark();
  struct Case {
    const char* name;
    ButtonVariant variant;
    bool disabled;
    bool body;
    bool shadow;
    Color content;
  };
  const Case cases[] = {
      {"primary", ButtonVariant::Primary, false, true, true, dark.on_accent},
      {"primary disabled: muted content, no shadow", ButtonVariant::Primary, true, true, false, dark.text_muted},
      {"secondary", ButtonVariant::Secondary, false, true, true, dark.text},
      {"secondary disabled keeps its text", ButtonVariant::Secondary, true, true, false, dark.text},
      {"ghost at rest paints only its content", ButtonVariant::Ghost, false, false, false, dark.text},
      {"soft danger: never a shadow", ButtonVariant::SoftDanger, false, true, false, dark.danger},
      {"danger", ButtonVariant::Danger, false, true, true, rgb_hex(0xFFFFFF)},
      {"danger disabled", ButtonVariant::Danger, true, true, false, dark.text_muted},
  };
  for (const Case& c : cases) {
    // A fresh kit for each case keeps hover, focus and painted shapes of one variant out of the
    // next.
    Kit k;
    Button b;
    b.label = "Export";
    b.variant = c.variant;
    const Response r = k.show(b, c.disabled);
    const Painted p = painted(k.kit);
    EXPECT_EQ(p.body.has_value(), c.body) << c.name;
    EXPECT_EQ(p.shadow.has_value(), c.shadow) << c.name;
    // The two presence checks above do not stop the test, so the optionals are tested again before
    // they are read.
    if (p.body) {
      EXPECT_EQ(p.body->rect, r.rect) << c.name;
    }
    if (p.shadow) {
      EXPECT_EQ(p.shadow->rect.min.y, r.rect.min.y + 1.0f) << c.name;
      EXPECT_EQ(p.shadow->blur, 4.0f) << c.name;
    }
    ASSERT_TRUE(p.label) << c.name;
    // Disabled colours are further faded by the region's painter.
    const Color expected =
        c.disabled ? color_scale(c.content, k.kit.ctx().styles.dark->visuals.disabled_alpha) : c.content;
    EXPECT_EQ(*p.label, expected) << c.name;
  }
}

TEST(Button, PressingShadesTheHoverFillByTheThemeAndActiveShowsSelected) {
  for (const bool dark : {true, false}) {
    const Theme t = dark ? theme_dark() : theme_light();
    Kit k(t);
    Button b;
    b.label = "Apply";
    b.variant = ButtonVariant::Primary;
    // The pointer rests on the button for two frames before the press, so the press meets a button
    // that has already been laid out there.
    k.kit.input().pointer_move({20, 20});
    k.show(b);
    k.show(b);
    k.kit.input().press();
    k.show(b);
    const ToneColors tone = widget_tone_colors(t, ButtonVariant::Primary, false);
    const Painted p = painted(k.kit);
    ASSERT_TRUE(p.body);
    // The pressed fill derives from the hover fill, not from the resting one, and the dark flag
    // picks the direction of the shade.
    EXPECT_EQ(p.body->fill, color_shade(tone.hover_fill, dark, 0.08f)) << dark;
    // Adding up the channels gives a rough brightness that does not depend on color_shade: the sum
    // must fall in the dark theme and must not fall in the light one.
    const int sum_pressed = p.body->fill.r + p.body->fill.g + p.body->fill.b;
    const int sum_hover = tone.hover_fill.r + tone.hover_fill.g + tone.hover_fill.b;
    EXPECT_EQ(sum_pressed < sum_hover, dark) << "darker in the dark theme, lighter in the light one";
  }
  Kit k;
  // Switched on before the toggle is drawn, as the checks below read the accessibility node
  // recorded for it.
  k.kit.set_accessibility(true);
  Button toggle;
  toggle.label = "Live";
  toggle.active = true;
  const Response r = k.show(toggle);
  ASSERT_NE(k.kit.node(r.id), nullptr);
  EXPECT_EQ(k.kit.node(r.id)->info->selected, true);
  EXPECT_EQ(k.kit.node(r.id)->info->kind, WidgetKind::Button);
  toggle.active = false;
  const Response plain = k.show(toggle);
  // An inactive button reports no selected state at all instead of false, so an ordinary button is
  // not presented as a toggle that is switched off.
  EXPECT_EQ(k.kit.node(plain.id)->info->selected, std::nullopt);
}

TEST(Button, ALongLabelNeverCoversTheShortcutOrTheTrailingIcon) {
  Kit k;
  const std::string long_label(10'000, 'W');
  Button b;
  b.label = long_label;
  b.full_width = true;
  // Both ctrl and command are set, yet the hint is expected to name Ctrl only once.
  b.shortcut = KeyboardShortcut{{.ctrl = true, .command = true}, Key::E};
  b.trailing_icon = Icon::Tree;
  b.size = ButtonSize::Medium;
  Response r;
  k.kit.frame([&](Ui& ui) {
    // Narrows the region so that full width means 400. The cursor stays at its starting point, so
    // the button's left edge is at 0 and the positions below can be read as distances from it.
    ui.max_rect.max.x = 400;
    r = button_show(ui, b);
  });
  EXPECT_FLOAT_EQ(r.rect.width(), 400.0f);
  const auto texts = k.kit.shapes_of<TextShape>();
  // The icon is not logged as text, so exactly two texts remain: the label first, then the
  // shortcut hint. The indexes below rely on that order.
  ASSERT_EQ(texts.size(), 2u);
  const TextShape& hint = texts[1];
  EXPECT_EQ(hint.layout->text, "Ctrl+E");
  // The trailing icon sits at the right edge (right − P − S/2) and the hint 6 left of it.
  const float icon_left = 400.0f - 12.0f - 16.0f;
  // The icon starts at 400 - 12 - 16 = 372, so the hint has to end at 366. Checking its right edge
  // works for any measured hint width.
  EXPECT_FLOAT_EQ(hint.pos.x + hint.layout->width, icon_left - 6.0f);
  EXPECT_EQ(texts[0].pos.x, 12.0f) << "the label stays at the left padding";
  EXPECT_EQ(hint.fallback_color, color_scale(theme_dark().text, 0.72f));
}

TEST(Button, AFocusedButtonActivatedBySpaceTakesTheKeyFromLaterWidgets) {
  // The text button and the icon button alike, painted or scrolled out of the window.
  for (const bool icon : {false, true}) {
    Kit k;
    HeadlessKit& kit = k.kit;
    Response first;
    Response second;
    // Starts as true so that the check fails if the drawing code never gets to its key query.
    bool shortcut_saw_enter = true;
    bool scrolled_out = false;
    const auto draw = [&](Ui& ui) {
      if (scrolled_out) ui.cursor.y = 2000;  // below the window: paints nothing, still takes the key
      if (icon) {
        IconButton a;
        a.icon = Icon::Plus;
        first = icon_button_show(ui, a);
      } else {
        Button a;
        a.label = "First";
        first = button_show(ui, a);
      }
      // Puts the second button back inside the window in both rounds, even when the first was
      // moved down to 2000.
      ui.cursor.y = 100;
      Button b;
      b.label = "Second";
      second = button_show(ui, b);
      // Asked after both widgets, as an application shortcut would be: a key taken by the focused
      // button must no longer be seen here.
      shortcut_saw_enter = key_pressed(*ui.ctx, Key::Enter) || key_pressed(*ui.ctx, Key::Space);
    };
    for (const bool out : {false, true}) {
      scrolled_out = out;
      // The first frame supplies the id that the focus request needs; the keys are queued after
      // it, so the next frame sees both the focus and the keys.
      kit.frame(draw);
      focus_request(kit.ctx(), first.id);
      // Both activation keys arrive in one frame. A button that took only one of them would leave
      // the other for the shortcut query.
      kit.input().key(Key::Space).key(Key::Enter);
      kit.frame(draw);
      EXPECT_TRUE(first.clicked && first.activated_by_key) << icon << out;
      EXPECT_FALSE(second.clicked) << icon << out;
      EXPECT_FALSE(shortcut_saw_enter) << icon << out;
      EXPECT_EQ(first.visible, !out) << icon;
    }
  }
}

TEST(IconButton, SizesRadiiAndTheBadgeDot) {
  struct Case {
    IconButtonSize size;
    Vec2 wh;
    std::uint8_t radius;
  };
  const Case cases[] = {{IconButtonSize::Small, {24, 24}, 6},
                        {IconButtonSize::Medium, {28, 28}, 6},
                        {IconButtonSize::Toolbar, {30, 26}, 6},
                        {IconButtonSize::Large, {34, 34}, 7}};
  for (const Case& c : cases) {
    Kit k;
    IconButton b;
    b.icon = Icon::Move;
    // A secondary button has a body at rest, which gives the corner radius check a rectangle to
    // look at.
    b.variant = ButtonVariant::Secondary;
    b.size = c.size;
    b.dot = Tone::Warning;
    Response r;
    k.kit.frame([&](Ui& ui) { r = icon_button_show(ui, b); });
    EXPECT_EQ(r.rect.size(), c.wh);
    const auto rects = k.kit.shapes_of<RectShape>();
    ASSERT_GE(rects.size(), 1u);
    EXPECT_EQ(rects[0].corner_radius, CornerRadius::same(c.radius));
    const auto circles = k.kit.shapes_of<CircleShape>();
    ASSERT_GE(circles.size(), 2u);
    // Counted from the end, so circles painted earlier do not shift the result: the ring comes
    // next to last and the dot lies on top of it, leaving a rim of 4 - 2.75 = 1.25.
    const CircleShape& ring = circles[circles.size() - 2];
    const CircleShape& dot = circles.back();
    EXPECT_EQ(ring.radius, 4.0f);
    EXPECT_EQ(dot.radius, 2.75f);
    EXPECT_EQ(dot.fill, theme_dark().warning);
    // The centre stays at least the ring's radius of 4 away from the right and top edges, so the
    // badge does not stick out there. In the small button, 24 wide, that puts it no further right
    // than 20.
    EXPECT_LE(dot.center.x, r.rect.max.x - 4.0f);
    EXPECT_GE(dot.center.y, r.rect.min.y + 4.0f);
  }
}

TEST(IconButton, TheTooltipShowsAfterTheDelayOnlyWhenEnabled) {
  for (const bool disabled : {false, true}) {
    Kit k;
    HeadlessKit& kit = k.kit;
    IconButton b;
    b.icon = Icon::DoubleChevronRight;
    b.tooltip = "Open capture";
    const auto draw = [&](Ui& ui) { disabled_scope(ui, disabled, [&](Ui& s) { icon_button_show(s, b); }); };
    kit.input().pointer_move({10, 10});
    kit.frame(draw);
    kit.frame(draw);
    // Reads the shapes anew at each call, so the same check serves every frame. It compares the
    // laid-out text because the tooltip has no id to look for.
    const auto has_tooltip = [&] {
      for (const TextShape& t : kit.shapes_of<TextShape>()) {
        if (t.layout->text == "Open capture") return true;
      }
      return false;
    };
    EXPECT_FALSE(has_tooltip());
    if (!disabled) {
      // With a resting pointer no input would trigger another frame, so the hovered button has to
      // ask for a repaint at the moment the tooltip falls due.
      ASSERT_TRUE(kit.repaint_deadline());
      EXPECT_NEAR(*kit.repaint_deadline(), 0.45, 1e-6);
    }
    // Exactly the delay, so the limit itself already counts as elapsed.
    kit.set_time(0.45);
    kit.frame(draw);
    EXPECT_EQ(has_tooltip(), !disabled);
    // Much later the tooltip is still there, and a disabled button has still not gained one.
    kit.set_time(3.0);
    kit.frame(draw);
    EXPECT_EQ(has_tooltip(), !disabled);
  }
}

}  // namespace

}  // namespace buttons_test
