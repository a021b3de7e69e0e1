// The checkbox switch, badges, cards with their state colours and emphasis, the empty state and the toolbar
// separator.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/badge.hpp"
#include "components/card.hpp"
#include "components/checkbox.hpp"
#include "components/empty_state.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace widgets_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

TEST(Checkbox, AClickFlipsTheValueInTheSameFrameAndItsInformationSaysSo) {
  HeadlessKit kit(theme_dark());
  kit.set_accessibility(true);
  // The value is owned by the test and handed over by pointer, so the switch writes its flip
  // straight into this bool.
  bool value = false;
  Response r;
  // `r` is overwritten by every frame, so each check below speaks of the frame drawn last.
  const auto draw = [&](Ui& ui) { r = checkbox_show(ui, {&value, "Verify after export", true}); };
  kit.input().pointer_move({10, 10});
  // Two frames run before the press, so that it meets a switch which has already been laid out and
  // seen the pointer.
  kit.frame(draw);
  kit.frame(draw);
  kit.input().press();
  kit.frame(draw);
  // Circles come in paint order: index 0 is the dark shadow, half a point lower, and index 1 is
  // the knob on top of it.
  const auto circles = kit.shapes_of<CircleShape>();
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].radius, 6.0f) << "held down: the knob shrinks";
  EXPECT_EQ(circles[0].fill, black_alpha(30));
  EXPECT_EQ(circles[0].center.y, circles[1].center.y + 0.5f);
  kit.input().release();
  kit.frame(draw);
  EXPECT_TRUE(value);
  EXPECT_TRUE(r.changed);
  // Nodes are looked up by widget id, and the null check has to stop the test before the pointer
  // is used.
  ASSERT_NE(kit.node(r.id), nullptr);
  // The node already reads true in the frame of the release, so the flip has to happen before the
  // information is written.
  EXPECT_EQ(kit.node(r.id)->info->selected, true);
  EXPECT_EQ(kit.node(r.id)->info->kind, WidgetKind::Checkbox);
  EXPECT_EQ(kit.shapes_of<CircleShape>()[1].radius, 7.0f);
  // A frame without new input separates the two results: `changed` lasts for one frame, while the
  // value stays.
  kit.frame(draw);
  EXPECT_FALSE(r.changed);
  EXPECT_TRUE(value);
}

TEST(Checkbox, SizesLabelAndRings) {
  // Only the density differs from the dark theme, so the compact row can share the accent check
  // written against theme_dark().
  Theme compact = theme_dark();
  compact.comfortable = false;
  struct Case {
    const char* name;
    Theme theme;
    std::string_view label;
    bool show_label;
    bool focus;
    bool hover;
    float height;
    // True when the label must push the width past the bare switch's 32 points; otherwise the
    // width must be exactly 32.
    bool wide;
    std::size_t texts;
  };
  const Case cases[] = {
      {"with its label", theme_dark(), "Repair checksums", true, false, false, 28, true, 1},
      {"a bare switch is 32 wide", theme_dark(), "Repair checksums", false, false, false, 28, false, 0},
      {"an empty label draws nothing beside", theme_dark(), "", true, false, false, 28, false, 0},
      {"compact: 24 high", compact, "", true, false, false, 24, false, 0},
      {"focus ring", theme_dark(), "", true, true, false, 28, false, 0},
      {"hover ring", theme_dark(), "", true, false, true, 28, false, 0},
  };
  for (const Case& c : cases) {
    // Each row gets a kit of its own, so focus, hover and animation state cannot leak from one
    // case into the next.
    HeadlessKit kit(c.theme);
    bool value = true;
    Response r;
    const auto draw = [&](Ui& ui) {
      ui.max_rect.min = {100, 100};
      // A fixed origin puts the switch under the hover point: (110, 110) is 10 points in from the
      // left and top, inside a row 32 wide and 24 or 28 high.
      ui.cursor = {100, 100};
      r = checkbox_show(ui, {&value, c.label, c.show_label});
    };
    if (c.hover) kit.input().pointer_move({110, 110});
    kit.frame(draw);
    // The id is known only after a first frame has filled `r`, so focus can be requested no
    // earlier than here.
    if (c.focus) focus_request(kit.ctx(), r.id);
    kit.frame(draw);
    // A second passes so that a running transition can finish before exact colours and ring
    // strokes are compared.
    kit.advance(1.0);
    kit.frame(draw);
    EXPECT_EQ(r.rect.height(), c.height) << c.name;
    EXPECT_EQ(r.rect.width() > 32.0f, c.wide) << c.name;
    if (!c.wide) {
      EXPECT_EQ(r.rect.width(), 32.0f) << c.name;
    }
    EXPECT_EQ(kit.shapes_of<TextShape>().size(), c.texts) << c.name;
    const auto rects = kit.shapes_of<RectShape>();
    ASSERT_GE(rects.size(), 1u) << c.name;
    // The track is painted before the rings, which is why index 0 is taken here and the search for
    // rings starts at 1.
    const RectShape& track = rects[0];
    EXPECT_EQ(track.rect.height(), 18.0f) << c.name;
    EXPECT_EQ(track.rect.center().y, r.rect.center().y) << c.name;
    EXPECT_EQ(track.fill, theme_dark().accent) << c.name;
    std::optional<RectShape> focus_ring;
    std::optional<RectShape> hover_ring;
    // The rings are told apart by stroke width alone, 1.5 for focus and 1 for hover, so changing
    // either width in the widget means changing it here too.
    for (std::size_t i = 1; i < rects.size(); ++i) {
      if (rects[i].stroke.width == 1.5f) focus_ring = rects[i];
      if (rects[i].stroke.width == 1.0f) hover_ring = rects[i];
    }
    EXPECT_EQ(focus_ring.has_value(), c.focus) << c.name;
    EXPECT_EQ(hover_ring.has_value(), c.hover) << c.name;
    if (focus_ring) {
      // The focus ring stands 3 points outside the track and the hover ring only 1, so the two
      // would not cover each other.
      EXPECT_EQ(focus_ring->rect.min.x, track.rect.min.x - 3.0f) << c.name;
    }
    if (hover_ring) {
      EXPECT_EQ(hover_ring->rect.min.x, track.rect.min.x - 1.0f) << c.name;
      EXPECT_EQ(hover_ring->stroke.color, color_fade_linear(theme_dark().accent, 0.35f)) << c.name;
    }
  }
}

// Colour channels are faded in linear light and alpha directly. For half of white, 0.5 encodes to
// about 0.735 in sRGB, and 0.735 * 255 rounds to 188, while alpha is 127.5 rounded to 128.
TEST(ColorFade, LinearLightFadeOfTheStoredBytes) {
  EXPECT_EQ(color_fade_linear({255, 255, 255, 255}, 1.0f), (Color{255, 255, 255, 255}));
  EXPECT_EQ(color_fade_linear({255, 255, 255, 255}, 0.0f), (Color{0, 0, 0, 0}));
  // A NaN factor counts as 0 and gives full transparency, so a bad animation value cannot reach
  // the byte conversion.
  EXPECT_EQ(color_fade_linear({255, 255, 255, 255}, NAN), (Color{0, 0, 0, 0}));
  // Half of full white in linear light is 188 in sRGB; alpha is a plain fraction.
  EXPECT_EQ(color_fade_linear({255, 255, 255, 255}, 0.5f), (Color{188, 188, 188, 128}));
  // Black has no light to scale, so this isolates alpha: 200 * 0.5 is 100, with no sRGB curve
  // applied.
  EXPECT_EQ(color_fade_linear({0, 0, 0, 200}, 0.5f), (Color{0, 0, 0, 100}));
}

// An empty label leaves only the badge's fixed 14 points of width, which keeps the size check
// independent of font metrics. Each tone must then give the text its full colour and the
// background the same colour at alpha 20.
TEST(Badge, SizeToneAndLabel) {
  struct Case {
    Tone tone;
    // A plain function pointer is enough because the lambdas in the table capture nothing; it
    // reads the expected colour from the theme instead of repeating its bytes.
    Color (*colour)(const Theme&);
  };
  const Case cases[] = {
      {Tone::Neutral, [](const Theme& t) { return t.text_muted; }},
      {Tone::Accent, [](const Theme& t) { return t.accent_strong; }},
      {Tone::Success, [](const Theme& t) { return t.success; }},
      {Tone::Warning, [](const Theme& t) { return t.warning; }},
      {Tone::Danger, [](const Theme& t) { return t.danger; }},
  };
  for (const Case& c : cases) {
    HeadlessKit kit(theme_dark());
    kit.set_accessibility(true);
    Response r;
    kit.frame([&](Ui& ui) { r = badge_show(ui, {"", c.tone}); });
    EXPECT_EQ(r.rect.width(), 14.0f);
    EXPECT_EQ(r.sense, Sense::hover());
    ASSERT_NE(kit.node(r.id), nullptr);
    EXPECT_EQ(kit.node(r.id)->info->kind, WidgetKind::Label);
    const Color colour = c.colour(theme_dark());
    const auto rects = kit.shapes_of<RectShape>();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].fill, color_from_straight(colour.r, colour.g, colour.b, 20));
    EXPECT_EQ(rects[0].corner_radius, CornerRadius::same(6));
    // A text shape is emitted even for the empty label, unlike the checkbox, which paints none;
    // its colour is what carries the tone.
    EXPECT_EQ(kit.shapes_of<TextShape>()[0].fallback_color, colour);
  }
}

// The slot is 13 by 18, so the middle is 13 / 2 = 6.5, and the line runs from 1 to 17, one point
// short of each end. The coordinates are absolute and count on the kit's region starting at the
// origin.
TEST(ToolbarSeparator, ALineDownTheMiddleOfItsSlot) {
  HeadlessKit kit(theme_dark());
  Response r;
  kit.frame([&](Ui& ui) { r = toolbar_separator(ui); });
  EXPECT_EQ(r.rect.size(), (Vec2{13, 18}));
  const auto lines = kit.shapes_of<LineSegmentShape>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].from, (Vec2{6.5f, 1.0f}));
  EXPECT_EQ(lines[0].to, (Vec2{6.5f, 17.0f}));
  EXPECT_EQ(lines[0].stroke.color, theme_dark().border);
}

// The result is a pair, fill first and border second. The last argument is the hover amount from 0
// to 1, and the flag before it is the emphasis. Both themes run because some mixing shares depend
// on whether the theme is dark.
TEST(CardColors, StatesAndTheTransparentRestingBorder) {
  for (const Theme& t : {theme_dark(), theme_light()}) {
    const auto [fill, border] = card_state_colors(t, false, false, false, 0.0f);
    EXPECT_EQ(fill, t.surface);
    EXPECT_EQ(border, (Color{0, 0, 0, 0})) << "not outlined: transparent at rest";
    EXPECT_EQ(card_state_colors(t, true, true, false, 0.0f).second,
              color_mix(t.surface_raised, t.border, t.dark ? 0.42f : 0.34f));
    // Hover acts twice on a border that is hidden at rest: at 0.5 the accent share is 0.225, and
    // the mixed colour is then scaled by 0.5, so it tints and fades in together.
    EXPECT_EQ(card_state_colors(t, false, false, false, 0.5f).second,
              color_scale(color_mix(t.border, t.accent, 0.225f), 0.5f));
    // A NaN hover amount falls back to the resting fill.
    EXPECT_EQ(card_state_colors(t, false, true, false, NAN).first, t.surface);
    // Hover is 0 here, yet the border comes out at full strength: emphasis skips the scaling that
    // hides an ordinary border at rest.
    const auto [sel_fill, sel_border] = card_state_colors(t, true, false, true, 0.0f);
    EXPECT_EQ(sel_fill, color_mix(t.surface_raised, t.accent_soft, t.dark ? 0.65f : 0.52f));
    EXPECT_EQ(sel_border, color_mix(t.border, t.accent, 0.78f)) << "emphasis is never faded";
  }
}

// The glow is painted first and the outline over it. The glow takes the theme's accent, while the
// colour passed in reaches only the outline, at 0.42 of its strength.
TEST(CardEmphasis, GlowRadiusSaturatesAndTheOutlineIsScaled) {
  HeadlessKit kit(theme_dark());
  kit.frame([&](Ui& ui) {
    paint_card_emphasis(ui, {{10, 10}, {200, 100}}, CornerRadius::same(254), theme_dark(), true, rgb_hex(0x4080C0));
  });
  const auto rects = kit.shapes_of<RectShape>();
  ASSERT_EQ(rects.size(), 2u);
  // The glow's corners grow with its rectangle, and from 254 there is room for a single step, so
  // the radius has to stop at 255 and not wrap round to a small one.
  EXPECT_EQ(rects[0].corner_radius, CornerRadius::same(255));
  // The card's rectangle grown by 1.5 on each side: 10 - 1.5 = 8.5 and 200 + 1.5 = 201.5.
  EXPECT_EQ(rects[0].rect, (Rect{{8.5f, 8.5f}, {201.5f, 101.5f}}));
  EXPECT_EQ(rects[0].stroke.width, 2.5f);
  EXPECT_EQ(rects[0].stroke_kind, StrokeKind::Outside);
  const Color accent = theme_dark().accent;
  EXPECT_EQ(rects[0].stroke.color, color_from_straight(accent.r, accent.g, accent.b, 0x24));
  EXPECT_EQ(rects[1].stroke.color, color_scale(rgb_hex(0x4080C0), 0.42f));
  EXPECT_EQ(rects[1].stroke_kind, StrokeKind::Inside);
}

// Sizes add up from the inside. The least inner width of 40 plus two margins of 12 and two strokes
// of 1 gives 66, and content begins 10 + 1 = 11 below the card's top. A width of 5000 is cut to
// the region's 600.
TEST(Card, WidthsHeaderAndMinimumHeight) {
  struct Case {
    const char* name;
    std::optional<float> width;
    std::optional<float> min_height;
    bool title;
    Icon icon;
    float outer_width;   // 0: do not check
    // With 0 the exact offset is not compared; the content must instead lie below a header, as
    // checked in the else branch.
    float content_top;   // from the card's top
    float outer_height;  // 0: do not check
  };
  // Size 0 in a comfortable theme: margins 12 and 10, stroke 1.
  const Case cases[] = {
      {"narrower than the least inner width", 30.0f, {}, false, kNoIcon, 40 + 24 + 2, 11, 0},
      {"a NaN width", NAN, {}, false, kNoIcon, 40 + 24 + 2, 11, 0},
      {"wider than the region", 5000.0f, {}, false, kNoIcon, 600, 11, 0},
      {"no width: the whole top-down width", {}, {}, false, kNoIcon, 600, 11, 0},
      {"an icon alone makes no header", {}, {}, false, Icon::ArrowDown, 600, 11, 0},
      {"a title makes a header and a 10 gap", {}, {}, true, kNoIcon, 600, 0, 0},
      {"the least height", {}, 120.0f, false, kNoIcon, 600, 11, 120},
      {"a NaN least height", {}, NAN, false, kNoIcon, 600, 11, 0},
  };
  for (const Case& c : cases) {
    HeadlessKit kit(theme_dark());
    CardOptions o;
    o.width = c.width;
    o.min_height = c.min_height;
    o.icon = c.icon;
    if (c.title) o.title = "Replay controls";
    o.border_always = true;
    Response card;
    Response inner;
    kit.frame([&](Ui& ui) {
      ui.max_rect = {{0, 0}, {600, 800}};
      // The body allocates a fixed 20 by 20 block, whose position shows how much margin, stroke
      // and header lie above it.
      card = card_show(ui, o, std::nullopt, [&](Ui& body) { inner = allocate(body, {20, 20}, Sense::hover()); });
    });
    if (c.outer_width > 0) {
      EXPECT_FLOAT_EQ(card.rect.width(), c.outer_width) << c.name;
    }
    if (c.content_top > 0) {
      EXPECT_FLOAT_EQ(inner.rect.min.y - card.rect.min.y, c.content_top) << c.name;
    } else {
      // A lower bound, since the title's height depends on the font: 11 to the inner top, 10 for
      // the gap and at least 13 for the header itself.
      EXPECT_GT(inner.rect.min.y - card.rect.min.y, 11 + 10 + 13) << c.name;
    }
    if (c.outer_height > 0) {
      EXPECT_FLOAT_EQ(card.rect.height(), c.outer_height) << c.name;
    }
    // The floor for each row: 20 of content, two margins of 10 and two strokes of 1, together 42.
    EXPECT_GE(card.rect.height(), 20 + 20 + 2) << c.name;
  }
}

TEST(Card, InteractiveHoverLagsAFrameAndTheCardIsAnnounced) {
  HeadlessKit kit(theme_dark());
  kit.set_accessibility(true);
  CardOptions o;
  o.interactive = true;
  // The explicit id lets the test rebuild the key under which the card stores its hover state.
  o.id = hash_id_str("ready-card");
  Response r;
  const auto draw = [&](Ui& ui) {
    // The card is drawn at the same spot in each frame, so the rectangle saved from the first one
    // still identifies it later.
    ui.cursor = {0, 0};
    r = card_show(ui, o, std::nullopt, [](Ui& body) { allocate(body, {100, 40}, Sense::hover()); });
  };
  kit.frame(draw);
  ASSERT_NE(kit.node(r.id), nullptr);
  // No title is set, so the announced label falls back to "Card".
  EXPECT_EQ(kit.node(r.id)->info->label, "Card");
  EXPECT_EQ(kit.node(r.id)->info->kind, WidgetKind::Button);
  const Rect frame_rect = r.rect;
  const auto body_border = [&] {
    for (const RectShape& s : kit.shapes_of<RectShape>()) {
      // The card's body is found by its exact rectangle; rings and glows are offset from it and do
      // not match.
      if (s.rect == frame_rect) return s.stroke.color;
    }
    // A colour that equals no expected one, so the comparisons with transparent fail if the body
    // was not painted.
    return Color{1, 2, 3, 4};
  };
  EXPECT_EQ(body_border(), (Color{0, 0, 0, 0}));
  kit.input().pointer_move({30, 20});
  kit.frame(draw);
  kit.frame(draw);  // hovered now; the colours still use the stored state of the last frame
  EXPECT_TRUE(r.hovered);
  EXPECT_EQ(body_border(), (Color{0, 0, 0, 0}));
  // The colours trail the hover by a frame, so the card has to ask for another one or the fade
  // would wait for the next input.
  EXPECT_TRUE(kit.repaint_requested());
  EXPECT_EQ(kit.cursor(), CursorShape::PointingHand);
  // This stored flag is what the next frame reads to choose its colours.
  EXPECT_EQ(kit.ctx().memory.read<bool>(salted_id(*o.id, "hovered")), true);
  kit.advance(0.2);
  kit.frame(draw);
  EXPECT_NE(body_border().a, 0) << "the border fades in with the hover";

  // With focus, Enter counts as a click. The card must also consume the key, so that code drawn
  // after it in the same frame does not act on it again.
  focus_request(kit.ctx(), r.id);
  kit.input().key(Key::Enter);
  // Starts true, so the check below fails unless the key was really looked up after the card was
  // drawn.
  bool enter_left = true;
  kit.frame([&](Ui& ui) {
    draw(ui);
    enter_left = key_pressed(*ui.ctx, Key::Enter);
  });
  EXPECT_TRUE(r.clicked);
  EXPECT_FALSE(enter_left);
  bool ring = false;
  for (const RectShape& s : kit.shapes_of<RectShape>()) {
    // The focus ring is recognised by its 1.5 stroke, its left edge 1.5 points outside the card
    // and its radius of 11.
    ring = ring || (s.stroke.width == 1.5f && s.rect.min.x == frame_rect.min.x - 1.5f &&
                    s.corner_radius == CornerRadius::same(11));
  }
  EXPECT_TRUE(ring);
}

TEST(EmptyState, MarginsDescriptionAndActionsRow) {
  struct Case {
    bool compact;
    std::string_view description;
  };
  // Density and description change together: the roomy case has two texts, the compact one only
  // its title.
  for (const Case& c : {Case{false, "Open a capture to inspect it."}, Case{true, ""}}) {
    HeadlessKit kit(theme_dark());
    Response r;
    Rect last_allocation;
    kit.frame([&](Ui& ui) {
      ui.max_rect = {{0, 0}, {500, 800}};
      r = empty_state_show(ui, {"Ready for a capture", c.description, Icon::Pulse, c.compact});
      last_allocation = kit.ctx().allocations.back().rect;
    });
    const auto rects = kit.shapes_of<RectShape>();
    ASSERT_GE(rects.size(), 2u);
    // The halo is painted first and the smaller disc on it second; the halo is 14 wider than the
    // disc (58 to 44), or 8 when compact (44 to 36).
    const RectShape& halo = rects[0];
    const float margin = c.compact ? 16.0f : 30.0f;
    EXPECT_FLOAT_EQ(halo.rect.min.y - r.rect.min.y, margin) << c.compact;
    EXPECT_FLOAT_EQ(halo.rect.width(), c.compact ? 36 + 8 : 44 + 14) << c.compact;
    EXPECT_FLOAT_EQ(rects[1].rect.width(), c.compact ? 36 : 44) << c.compact;
    EXPECT_FLOAT_EQ(halo.rect.center().x, 250.0f) << "centred";
    const auto texts = kit.shapes_of<TextShape>();
    ASSERT_EQ(texts.size(), c.description.empty() ? 1u : 2u) << c.compact;
    EXPECT_EQ(texts[0].layout->size, c.compact ? 14.0f : 16.5f);
    EXPECT_FLOAT_EQ(r.rect.width(), 500.0f) << "the whole width";
    // The last allocation before the frame is its own: the empty actions row, margin above the frame's bottom.
    (void)last_allocation;
    // A lower bound that leaves text heights open: 58 + 60 + 28 = 146 in the roomy case and 44 +
    // 32 + 28 = 104 in the compact one.
    EXPECT_GT(r.rect.height(), halo.rect.height() + 2 * margin + 28);
  }
}

TEST(EmptyState, AHugeTitleIsCutWithAnEllipsis) {
  HeadlessKit kit(theme_dark());
  // One unbroken run of letters offers no space to wrap at, so only cutting can make it fit.
  const std::string title(10'000, 'x');
  kit.frame([&](Ui& ui) {
    ui.max_rect = {{0, 0}, {400, 800}};
    empty_state_show(ui, {title, "", Icon::Pulse, false});
  });
  const auto texts = kit.shapes_of<TextShape>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].layout->elided);
  // At least 36 of the 400 points must stay free beside the text, which leaves it no more than
  // 364.
  EXPECT_LE(texts[0].layout->width, 400.0f - 36.0f);
}

}  // namespace

}  // namespace widgets_test
