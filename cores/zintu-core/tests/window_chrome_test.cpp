// The window chrome in HeadlessKit: the resize zones (which zone a point is in, the command and cursor a press
// gives, the zones written for the shell every pass), the maximised and full-screen states, the root hairline,
// the corner radius, the three window controls (commands, result, colours, glyphs, labels), the drag area and
// the measurement of the title bar's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "i18n/kit_catalog.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace window_chrome_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;
using zintutest::kNan;

// Has to agree with the window size HeadlessKit starts with: the pointer positions near the right
// and bottom edges and the expected hairline are written for 1360 by 860.
constexpr Vec2 kWindow{1360.0f, 860.0f};

// The hairline as it is painted: the window inset by 0.5, radius 10, 1 wide, white at alpha 26.
std::vector<RectShape> hairlines(const HeadlessKit& kit) {
  std::vector<RectShape> out;
  for (const RectShape& r : kit.shapes_of<RectShape>()) {
    // Colours are stored premultiplied, so white at alpha 26 is 26 in all four channels. The
    // hairline is found by this colour alone; another shape with the same stroke would be counted
    // too.
    if (r.stroke.color == Color{26, 26, 26, 26}) out.push_back(r);
  }
  return out;
}

// What the application calls last in every pass.
void chrome_pass(Ui& ui) {
  // Called without a handler, so a press in a zone goes out as a window command.
  handle_window_resize_edges(*ui.ctx);
  paint_root_hairline(ui);
}

// The origin lies on both the north and the west edge and must give NorthWest, so corners win over
// edges. Edges are thinner than corners: x = 7 still counts as west, x = 10 does not, while (12,
// 12) is still the corner. The far limits belong to the window, as (1360, 860) shows.
TEST(ResizeZones, APointIsInTheFirstZoneOfTheTable) {
  std::vector<ResizeZone> zones;
  window_resize_zones({{0, 0}, kWindow}, zones);
  ASSERT_EQ(zones.size(), 8u);
  struct Case {
    Vec2 at;
    std::optional<ResizeDirection> direction;
    std::optional<CursorShape> cursor;
  };
  using D = ResizeDirection;
  using C = CursorShape;
  const Case cases[] = {
      {{10, 300}, std::nullopt, std::nullopt},  // deeper than the edge, outside the corners
      {{5, 300}, D::West, C::ResizeHorizontal},
      {{7, 300}, D::West, C::ResizeHorizontal},
      {{1355, 300}, D::East, C::ResizeHorizontal},
      {{600, 3}, D::North, C::ResizeVertical},
      {{600, 856}, D::South, C::ResizeVertical},
      {{0, 0}, D::NorthWest, C::ResizeNwSe},
      {{12, 12}, D::NorthWest, C::ResizeNwSe},
      {{11, 850}, D::SouthWest, C::ResizeNeSw},
      {{1350, 10}, D::NorthEast, C::ResizeNeSw},
      {{1360, 860}, D::SouthEast, C::ResizeNwSe},
      {{13, 5}, D::North, C::ResizeVertical},  // past the corner's 12: the north edge
      {{680, 430}, std::nullopt, std::nullopt},
      {{kNan, 5}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
    // For a NaN coordinate no zone may be returned, just as for a point in the middle of the
    // window.
    const std::optional<ResizeZone> z = resize_zone_at(zones, c.at);
    // Comparing presence first, and stopping on a mismatch, is what makes it valid to dereference
    // both optionals below.
    ASSERT_EQ(z.has_value(), c.direction.has_value());
    if (!z) continue;
    EXPECT_EQ(z->direction, *c.direction);
    EXPECT_EQ(z->cursor, *c.cursor);
  }
  // A window of no size has no zones.
  std::vector<ResizeZone> none;
  window_resize_zones({{0, 0}, {0, 0}}, none);
  // The same vector goes through both calls, so neither a zero nor a NaN size may leave a zone
  // behind.
  window_resize_zones({{0, 0}, {kNan, 10}}, none);
  EXPECT_TRUE(none.empty());
}

TEST(ResizeEdges, APressInTheWestZoneBeginsAResizeWestWithTheHorizontalCursor) {
  HeadlessKit kit;
  kit.input().pointer_move({4, 400});
  // A frame with the pointer merely resting in the zone: it sets the cursor but sends nothing.
  kit.frame(chrome_pass);
  EXPECT_EQ(kit.cursor(), CursorShape::ResizeHorizontal);
  EXPECT_TRUE(kit.commands().empty()) << "hovering alone starts nothing";
  kit.input().press();
  kit.frame(chrome_pass);
  // The kit's commands are those of the latest frame, so the count is 1 here and back to 0 after
  // the release.
  ASSERT_EQ(kit.commands().size(), 1u);
  EXPECT_EQ(kit.commands()[0], (WindowCommand{WindowCommandKind::BeginResize, ResizeDirection::West}));
  kit.input().release();
  kit.frame(chrome_pass);
  EXPECT_TRUE(kit.commands().empty()) << "the press acts once";

  // With a resize handler the handler gets the direction and no command goes out.
  std::vector<ResizeDirection> handled;
  const auto handler = [&](ResizeDirection d) { handled.push_back(d); };
  const FnRef<void(ResizeDirection)> ref = handler;
  // Two points from the right edge and two from the bottom, hence the south-east corner and its
  // diagonal cursor.
  kit.input().pointer_move({1358, 858}).press();
  kit.frame([&](Ui& ui) { handle_window_resize_edges(*ui.ctx, &ref); });
  EXPECT_EQ(handled, std::vector<ResizeDirection>{ResizeDirection::SouthEast});
  EXPECT_TRUE(kit.commands().empty());
  // The handler replaces only the command; the cursor is set either way.
  EXPECT_EQ(kit.cursor(), CursorShape::ResizeNwSe);
}

// The zones are data for the shell, so they must be there whatever the pointer does: before it is
// seen, during a press and after it has left. Either window state is enough to empty them, and
// then a press at the edge gives no command and no resize cursor.
TEST(ResizeEdges, TheZonesAreWrittenEveryPassAndNothingActsWhileMaximisedOrFullScreen) {
  struct Case {
    bool maximized;
    bool fullscreen;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "maximized " << c.maximized << ", fullscreen " << c.fullscreen);
    HeadlessKit kit;
    kit.set_window(c.maximized, c.fullscreen);
    // Both flags must be off; every expectation below branches on this one value.
    const bool normal = !c.maximized && !c.fullscreen;
    // Before the pointer was ever seen, on a press at the west edge, after the pointer left the window.
    kit.frame(chrome_pass);
    EXPECT_EQ(kit.ctx().chrome.resize_zones.size(), normal ? 8u : 0u);
    kit.input().pointer_move({3, 400}).press();
    kit.frame(chrome_pass);
    EXPECT_EQ(kit.ctx().chrome.resize_zones.size(), normal ? 8u : 0u);
    EXPECT_EQ(kit.commands().size(), normal ? 1u : 0u);
    EXPECT_EQ(kit.cursor() == CursorShape::ResizeHorizontal, normal);
    // The release ends the press and the pointer leaves, so the last frame shows that zones do not
    // depend on a known position.
    kit.input().release().pointer_left();
    kit.frame(chrome_pass);
    EXPECT_EQ(kit.ctx().chrome.resize_zones.size(), normal ? 8u : 0u);

    // The hairline and the corner radius follow the same states.
    const std::vector<RectShape> lines = hairlines(kit);
    EXPECT_EQ(window_corner_radius(kit.ctx()), normal ? 10.0f : 0.0f);
    if (!normal) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    // The stroke is centred on this rectangle, so the inset of 0.5 puts its 1 point of width
    // exactly between 0 and 1 from the window's edge; without it half the line would fall outside.
    EXPECT_EQ(lines[0].rect, (Rect{{0.5f, 0.5f}, {1359.5f, 859.5f}}));
    EXPECT_EQ(lines[0].corner_radius, CornerRadius::same(10));
    EXPECT_EQ(lines[0].stroke.width, 1.0f);
    EXPECT_EQ(lines[0].stroke_kind, StrokeKind::Middle);
    // Only the stroke may show: a filled rectangle of this size would cover the whole window.
    EXPECT_EQ(lines[0].fill.a, 0);
    // The hairline lives on a layer of its own, and that layer has to be in the stack to be
    // painted.
    const std::vector<WidgetId> stack = layer_stack(kit.ctx());
    EXPECT_NE(std::find(stack.begin(), stack.end(), root_hairline_layer_id()), stack.end());
  }
}

TEST(ResizeEdges, AnUnknownPointerOrAWindowOfNoSizeSendsNothing) {
  HeadlessKit kit;
  kit.input().pointer_move({kNan, kNan}).press();
  kit.frame(chrome_pass);
  EXPECT_TRUE(kit.commands().empty());
  // A NaN pointer only stops the press from matching; the zones come from the window's size and
  // stay complete.
  EXPECT_EQ(kit.ctx().chrome.resize_zones.size(), 8u);
  // Ends the first press, so that the one below is a new press and not the old one still held.
  kit.input().release();
  kit.frame(chrome_pass);

  // The zones were written for a real size just before, so finding them empty afterwards proves
  // that old ones are cleared and not kept.
  kit.ctx().display_size = {0, 0};
  kit.input().pointer_move({0, 0}).press();
  kit.frame(chrome_pass);
  EXPECT_TRUE(kit.commands().empty());
  EXPECT_TRUE(kit.ctx().chrome.resize_zones.empty());
  EXPECT_TRUE(hairlines(kit).empty());
}

// [SECTION] Window controls

struct Controls {
  HeadlessKit kit{theme_dark()};
  bool maximized = false;
  bool colored = true;
  // Latches once close has been clicked; a test that clicks again has to reset it first.
  bool closed = false;

  void draw(Ui& ui) {
    ChildSpec bar;
    // All expected positions count from this corner: the middle control is centred at 100 + 21 +
    // 6.5 = 127.5, and 53 is 13 below the bar's top.
    bar.max_rect = Rect{{100, 40}, {400, 80}};
    ui_child(ui, std::move(bar), [&](Ui& b) {
      const WindowControlLabels labels = window_control_label(Language::en);
      // The call stands on the left of `||` on purpose: with `closed` first, short-circuiting
      // would skip drawing the controls once close had been clicked.
      closed = window_controls_show(b, window_control_colors(*b.ctx), maximized, colored, labels) || closed;
    });
  }
  // The centre of the control at screen position i (0 minimise, 1 maximise/restore, 2 close).
  static Vec2 centre(int i) { return {100.0f + 21.0f * static_cast<float>(i) + 6.5f, 53.0f}; }
  // Keeps only filled circles, since each control also has an unfilled outline. Paint order
  // follows the screen, so index 0 is minimise and 2 is close.
  std::vector<CircleShape> dots() const {
    std::vector<CircleShape> out;
    for (const CircleShape& c : kit.shapes_of<CircleShape>()) {
      if (c.fill.a > 0) out.push_back(c);
    }
    return out;
  }
};

// Controls act on the release, not on the press. Minimise and maximise send a command themselves;
// for close the returned true is the only signal, so the caller has to act on it.
TEST(WindowControls, EachControlSendsItsCommandInTheClickFrameAndOnlyCloseReturnsTrue) {
  for (const bool maximized : {false, true}) {
    Controls s;
    s.maximized = maximized;
    const auto draw = [&](Ui& ui) { s.draw(ui); };
    s.kit.input().pointer_move(Controls::centre(1));
    s.kit.frame(draw);
    s.kit.frame(draw);
    s.kit.input().press();
    s.kit.frame(draw);
    EXPECT_TRUE(s.kit.commands().empty()) << "a press alone does not act";
    s.kit.input().release();
    s.kit.frame(draw);
    ASSERT_EQ(s.kit.commands().size(), 1u);
    // The command carries the state wanted, the opposite of the current one. The direction has no
    // meaning here but takes part in the comparison, so it is spelled out as North.
    EXPECT_EQ(s.kit.commands()[0], (WindowCommand{WindowCommandKind::SetMaximized, ResizeDirection::North, !maximized}));
    EXPECT_FALSE(s.closed);
  }
  Controls s;
  const auto draw = [&](Ui& ui) { s.draw(ui); };
  for (const int i : {0, 2}) {
    // The kit is shared by both rounds, so the latched result of an earlier one must not count for
    // this one.
    s.closed = false;
    s.kit.input().pointer_move(Controls::centre(i));
    s.kit.frame(draw);
    s.kit.frame(draw);
    s.kit.input().press();
    s.kit.frame(draw);
    s.kit.input().release();
    s.kit.frame(draw);
    if (i == 0) {
      ASSERT_EQ(s.kit.commands().size(), 1u);
      EXPECT_EQ(s.kit.commands()[0].kind, WindowCommandKind::Minimize);
      EXPECT_FALSE(s.closed);
    } else {
      EXPECT_TRUE(s.kit.commands().empty()) << "close sends no command";
      EXPECT_TRUE(s.closed);
    }
  }
}

TEST(WindowControls, ColoursOutlinesAndThePressedShade) {
  for (const bool colored : {true, false}) {
    SCOPED_TRACE(colored ? "colored" : "plain");
    Controls s;
    s.colored = colored;
    // The pointer has not entered the window yet, so these are the resting colours.
    s.kit.frame([&](Ui& ui) { s.draw(ui); });
    const std::vector<CircleShape> dots = s.dots();
    ASSERT_EQ(dots.size(), 3u);
    const Color expected[3] = {colored ? kMinimizeColor : kPlainControlColor,
                               colored ? kMaximizeColor : kPlainControlColor,
                               colored ? kCloseColor : kPlainControlColor};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(dots[i].fill, expected[i]);
      EXPECT_EQ(dots[i].center, Controls::centre(i));
      EXPECT_EQ(dots[i].radius, 6.5f);
    }
    int outlines = 0;
    for (const CircleShape& c : s.kit.shapes_of<CircleShape>()) {
      // An outline is a circle with a transparent fill and a 0.75 stroke; it is darker over the
      // coloured dots, alpha 36 against 24.
      if (c.fill.a == 0 && c.stroke.width == 0.75f) {
        ++outlines;
        EXPECT_EQ(c.stroke.color, black_alpha(colored ? 36 : 24));
      }
    }
    EXPECT_EQ(outlines, 3);
  }
  // Held down on close: red, green and blue times 0.8, alpha 204.
  Controls s;
  const auto draw = [&](Ui& ui) { s.draw(ui); };
  s.kit.input().pointer_move(Controls::centre(2));
  s.kit.frame(draw);
  s.kit.frame(draw);
  s.kit.input().press();
  s.kit.frame(draw);
  s.kit.frame(draw);
  // Alpha is scaled with the channels, as premultiplied colours need: 255 * 0.8 = 204 for both red
  // and alpha. Index 0 is checked next to show that only the held control is shaded.
  EXPECT_EQ(s.dots()[2].fill, (Color{204, 76, 70, 204}));
  EXPECT_EQ(s.dots()[0].fill, kMinimizeColor);
}

TEST(WindowControls, GlyphsShowWhileTheAreaIsHoveredAndTheMiddleOneFollowsTheMaximisedState) {
  Controls s;
  const auto draw = [&](Ui& ui) { s.draw(ui); };
  s.kit.input().pointer_move({600, 600});
  s.kit.frame(draw);
  s.kit.frame(draw);
  EXPECT_TRUE(s.kit.shapes_of<LineSegmentShape>().empty());
  EXPECT_TRUE(s.kit.shapes_of<PathShape>().empty());

  // Over the area: the minimise bar, the two outward triangles and the close cross.
  s.kit.input().pointer_move({128, 53});
  s.kit.frame(draw);
  s.kit.frame(draw);
  const std::vector<LineSegmentShape> lines = s.kit.shapes_of<LineSegmentShape>();
  // One line for the minimise bar and two for the cross, in paint order; the triangles are paths
  // and are counted separately.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].stroke.width, 1.2f);
  EXPECT_EQ(lines[0].from, (Vec2{106.5f - 2.65f, 53.0f}));
  EXPECT_EQ(lines[1].stroke.width, 1.1f);
  EXPECT_EQ(lines[1].stroke.color, black_alpha(145));
  const std::vector<PathShape> outward = s.kit.shapes_of<PathShape>();
  ASSERT_EQ(outward.size(), 2u);
  // The outward tip lies 2.45 up and left of the centre at (127.5, 53). In the maximised state the
  // same point is only 0.55 away, so the triangles point inwards.
  EXPECT_EQ(outward[0].points[1], (Vec2{127.5f - 2.45f, 53.0f - 2.45f}));

  s.maximized = true;
  // The pointer has not moved, so the glyphs still show; accessibility is switched on only now,
  // because the label is read from the node.
  s.kit.set_accessibility(true);
  s.kit.frame(draw);
  const std::vector<PathShape> inward = s.kit.shapes_of<PathShape>();
  ASSERT_EQ(inward.size(), 2u);
  EXPECT_EQ(inward[0].points[1], (Vec2{127.5f - 0.55f, 53.0f - 0.55f}));
  const A11yNode* middle = s.kit.node(window_control_id(WindowControl::Maximize));
  // Node, information and label may each be absent, so all three are checked before the label is
  // dereferenced.
  ASSERT_TRUE(middle && middle->info && middle->info->label);
  EXPECT_EQ(*middle->info->label, "Restore");
}

TEST(WindowControls, LabelsComeFromTheKitCatalogInEveryLanguage) {
  const WindowControlLabels en = window_control_label(Language::en);
  EXPECT_EQ(en, (WindowControlLabels{"Close", "Minimize", "Maximize", "Restore"}));
  // Without a chosen language the labels fall back to English.
  EXPECT_EQ(window_control_label(Language::none), en);
  // The range is written by hand, so a language with a value above 9 is not covered until this
  // bound is raised.
  for (int i = 1; i <= 9; ++i) {
    const auto language = static_cast<Language>(i);
    const WindowControlLabels l = window_control_label(language);
    EXPECT_EQ(l.close, kit_catalog(language).tr("window.close"));
    // Catches a lookup that hands back the key itself because the text is missing.
    EXPECT_NE(l.close, "window.close");
    EXPECT_NE(l.restore, "window.restore");
  }
}

TEST(WindowControls, ColoursComeFromTheInstalledTheme) {
  HeadlessKit kit(theme_light());
  const Theme t = theme_light();
  // The expected colours are given in the struct's field order: background, text, muted text,
  // accent and border.
  EXPECT_EQ(window_control_colors(kit.ctx()), (WindowControlColors{t.background, t.text, t.text_muted, t.accent, t.border}));
}

// [SECTION] Drag area and measuring

TEST(DragArea, ADragStartsTheMoveWhileClicksAndDoubleClicksStayTheCallers) {
  HeadlessKit kit;
  const Rect bar{{0, 0}, {800, 40}};
  Response r;
  const auto draw = [&](Ui& ui) { r = window_drag_area(ui, hash_id_str("korvel-window-titlebar"), bar); };
  // A whole click inside the bar must send nothing, so that the caller can give clicks a meaning
  // of its own.
  kit.click({400, 20}, draw);
  EXPECT_TRUE(kit.commands().empty());
  // The rectangle is left in the context for the shell, whether or not a drag is under way.
  ASSERT_TRUE(kit.ctx().chrome.drag_rect);
  EXPECT_EQ(*kit.ctx().chrome.drag_rect, bar);

  kit.input().press();
  kit.frame(draw);
  kit.input().pointer_move({430, 30});
  kit.frame(draw);
  bool started = false;
  // A drag may be recognised only some movement after the press, so the pointer goes on in steps
  // of 10. The loop stops at the first frame with the command, because the next frame would
  // replace the list.
  for (int i = 0; i < 3 && !started; ++i) {
    started = std::find(kit.commands().begin(), kit.commands().end(), WindowCommand{WindowCommandKind::StartDrag}) !=
              kit.commands().end();
    if (!started) {
      kit.input().pointer_move({440.0f + 10.0f * static_cast<float>(i), 30});
      kit.frame(draw);
    }
  }
  EXPECT_TRUE(started);
  kit.input().release();
  kit.frame(draw);

  // A rectangle that is not finite declares nothing.
  kit.frame([&](Ui& ui) { window_drag_area(ui, hash_id_str("x"), {{kNan, 0}, {10, 10}}); });
  // The bar declared in earlier frames must be gone too: a bad rectangle clears the area instead
  // of leaving the last good one.
  EXPECT_FALSE(kit.ctx().chrome.drag_rect);
}

TEST(MeasureTexts, TheTotalAddsSevenPointsEachSideAndAPointBetweenPieces) {
  HeadlessKit kit;
  kit.frame([&](Ui& ui) {
    // With no texts both results are 0, so neither padding nor a gap is counted.
    EXPECT_EQ(measure_texts_width(ui, {}), (std::pair<float, float>{0.0f, 0.0f}));
    // Has to be the font the measured function uses, the style's button font with the same
    // fallback, or the widths below would not compare.
    const FontSelection font = ui.style->text.text_styles[static_cast<std::size_t>(TextStyle::Button)].value_or(
        FontSelection{"proportional", 14.0f});
    const float a = layout_text_galley(*ui.ctx, "capture.pcapng", font, kPlaceholderColor)->width;
    const float b = layout_text_galley(*ui.ctx, "PCAP Tindral", font, kPlaceholderColor)->width;
    const std::string_view texts[] = {"capture.pcapng", "PCAP Tindral"};
    const auto [total, sum] = measure_texts_width(ui, texts);
    EXPECT_FLOAT_EQ(sum, a + b);
    // Two texts with 7 points on both sides make 4 * 7 = 28, and the single gap between them adds
    // 1. The second value of the pair stays the bare text width.
    EXPECT_FLOAT_EQ(total, a + b + 28.0f + 1.0f);
  });
}

}  // namespace

}  // namespace window_chrome_test
