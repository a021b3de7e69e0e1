// The kit's containers: frames wrap their content with margins and paint behind it, layer areas stack by
// order, move-to-top and parent, and the kit tooltip waits for its delay.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/layer_area.hpp"
#include "components/palette_frame.hpp"
#include "components/panel.hpp"
#include "components/scroll_area.hpp"
#include "components/tooltip.hpp"
#include "primitives/context.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/persisted.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace containers_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// Gathers the text of each TextShape in paint order and skips other shapes, so an empty result
// means that no text was painted.
std::vector<std::string> texts_of(const HeadlessKit& kit) {
  std::vector<std::string> out;
  for (const Shape& s : kit.shapes()) {
    if (const auto* t = std::get_if<TextShape>(&s)) out.push_back(t->layout->text);
  }
  return out;
}

// Finds the first rectangle whose bounds equal the given ones exactly, without tolerance. The
// result points at the kit's shape itself, so the tests below finish reading it before they run
// another frame.
const RectShape* rect_with(const HeadlessKit& kit, const Rect& rect) {
  for (const Shape& s : kit.shapes()) {
    const auto* r = std::get_if<RectShape>(&s);
    if (r && r->rect == rect) return r;
  }
  return nullptr;
}

TEST(Frame, WrapsItsContentWithMarginsAndStrokeAndPaintsAfterIt) {
  HeadlessKit kit;
  FrameSettings f;
  // Four different values, so that a mix-up of sides shows: the expectations below read them as
  // left 10, right 12, top 6 and bottom 4.
  f.inner_margin = {10, 12, 6, 4};
  f.outer_margin = FrameMargin::same(3);
  f.stroke = {1.0f, {200, 200, 200, 255}};
  f.fill = {20, 30, 40, 255};
  f.corner_radius = CornerRadius::same(8);
  // The 4 moves the shadow's rectangle down and the 12 comes back as its blur; both are checked at
  // the end of the test.
  f.shadow = {black_alpha(60), 0, 4, 12, 0};
  Response frame;
  Response inner;
  Response after;
  float spacing = 0.0f;
  kit.frame([&](Ui& ui) {
    spacing = ui.style->spacing.item_spacing.y;
    // The region's room and its cursor move together, so the frame starts at (100, 50) and offsets
    // measured from the window's corner would not pass.
    ui.max_rect.min = {100, 50};
    ui.cursor = {100, 50};
    frame = frame_show(ui, f, [&](Ui& c) { inner = allocate(c, {50, 20}, Sense::hover()); });
    after = allocate(ui, {10, 10}, Sense::hover());
  });
  // From the outside in: outer margin 3, stroke 1, then the inner margin, which puts the content
  // at (114, 60).
  EXPECT_EQ(inner.rect.min, (Vec2{100 + 3 + 1 + 10, 50 + 3 + 1 + 6}));
  // The reported rectangle leaves out the outer margin but includes the stroke on both sides: 74
  // wide and 32 high, from (103, 53) to (177, 85).
  EXPECT_EQ(frame.rect, (Rect{{103, 53}, {103 + 1 + 10 + 50 + 12 + 1, 53 + 1 + 6 + 20 + 4 + 1}}));
  EXPECT_EQ(after.rect.min.y, frame.rect.max.y + 3 + spacing) << "the outer margin is allocated";
  const RectShape* body = rect_with(kit, frame.rect);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->fill, f.fill);
  EXPECT_EQ(body->stroke_kind, StrokeKind::Inside);
  // The body's rectangle moved down by 4, so it spans 57 to 89 vertically, while left and right
  // stay as they are.
  const RectShape* shadow = rect_with(kit, {{103, 57}, {frame.rect.max.x, frame.rect.max.y + 4}});
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->blur, 12.0f);
}

TEST(Frame, BadStrokeWidthsAndNoContentStayFinite) {
  HeadlessKit kit;
  // Each of these widths has to count as 0 in the layout. A NaN or infinity that got through would
  // spread into the frame's rectangle and from there into the cursor.
  for (const float width : {NAN, -3.0f, INFINITY}) {
    FrameSettings f;
    f.stroke = {width, {255, 255, 255, 255}};
    f.inner_margin = FrameMargin::same(4);
    Response r;
    kit.frame([&](Ui& ui) { r = frame_show(ui, f, [](Ui&) {}); });
    // With empty content just the margins remain: 4 + 4 in each direction.
    EXPECT_EQ(r.rect.size(), (Vec2{8, 8})) << width;
  }
}

// Shows one layer with 100 x 60 of content at the given position. Its id is the hash of the name,
// so a test can address the layer, or name it as a parent, by hashing the same string.
void layer(Ui& ui, std::string_view name, LayerOrder order, Vec2 pos, std::optional<WidgetId> parent = {}) {
  LayerSettings s;
  s.id = hash_id_str(name);
  s.order = order;
  s.pos = pos;
  s.parent = parent;
  layer_area_show(ui, s, [](Ui& c) { allocate(c, {100, 60}, Sense::hover()); });
}

// Order decides first, whatever the sequence of the calls: the tooltip is drawn first and ends on
// top, the background is drawn last and ends at the bottom. Within one order, layers stack as they
// first appeared, and a child sits directly above its parent.
TEST(Layers, StackByOrderMoveToTopAndParent) {
  HeadlessKit kit;
  const WidgetId a = hash_id_str("a");
  const WidgetId b = hash_id_str("b");
  const WidgetId back = hash_id_str("back");
  const WidgetId tip = hash_id_str("tip");
  const WidgetId child = hash_id_str("child");
  bool raise_a = false;
  const auto draw = [&](Ui& ui) {
    layer(ui, "tip", LayerOrder::Tooltip, {500, 500});
    layer(ui, "child", LayerOrder::Foreground, {20, 20}, a);  // drawn before its parent
    layer(ui, "a", LayerOrder::Foreground, {10, 10});
    layer(ui, "b", LayerOrder::Foreground, {10, 10});
    layer(ui, "back", LayerOrder::Background, {10, 10});
    // The move is asked for after the layers of the pass have been shown, and the stack read after
    // that same frame already reflects it.
    if (raise_a) layer_move_to_top(*ui.ctx, a);
  };
  kit.frame(draw);
  // The child goes directly above a, and so below b, although it was shown before both of them.
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{back, a, child, b, tip}));
  raise_a = true;
  kit.frame(draw);
  // Raising a takes its child along, so both pass b; the tooltip stays above them because a move
  // does not leave its order.
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{back, b, a, child, tip}));
  raise_a = false;
  kit.frame(draw);
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{back, b, a, child, tip})) << "the move lasts";

  // The pointer over a and b (and under the child's corner): the top-most is the child where it covers.
  kit.input().pointer_move({15, 15});
  kit.frame(draw);
  kit.frame(draw);
  // After the move a lies above b, and both cover (10, 10) to (110, 70). The child starts at (20,
  // 20), so it does not reach the pointer at (15, 15).
  EXPECT_EQ(layer_under_pointer(kit.ctx()), a);
  // The far corner of a and b, and well inside the child, which covers (20, 20) to (120, 80).
  kit.input().pointer_move({110, 70});
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(layer_under_pointer(kit.ctx()), child);
  // Outside every layer, the tooltip's 500 to 600 by 500 to 560 included, so the answer has to be
  // empty instead of the last layer found.
  kit.input().pointer_move({1000, 700});
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(layer_under_pointer(kit.ctx()), std::nullopt);
}

// Feeds the registry input that a parent lookup or a stale record could trip over, and checks that
// each drawn layer is listed once.
TEST(Layers, MissingParentsDuplicatesAndGoneLayersKeepTheRegistryWhole) {
  HeadlessKit kit;
  const WidgetId a = hash_id_str("a");
  const WidgetId b = hash_id_str("b");
  kit.frame([&](Ui& ui) {
    // A parent that is not drawn must not take its child out of the stack: a is still listed, as
    // if it had no parent.
    layer(ui, "a", LayerOrder::Middle, {0, 0}, hash_id_str("never drawn"));
    layer(ui, "a", LayerOrder::Middle, {300, 300});  // the same id again: one layer
    layer(ui, "b", LayerOrder::Middle, {0, 0}, b);   // its own parent
    layer_move_to_top(*ui.ctx, hash_id_str("gone"));
  });
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{a, b}));
  const auto reg = kit.ctx().memory.read<LayerRegistry>(layer_registry_id());
  // Stops the test here when the registry is missing, because the next line dereferences it.
  ASSERT_TRUE(reg);
  EXPECT_TRUE(reg->raised.empty()) << "a move of a layer that is gone is forgotten";
  // Following parents upwards would go round for ever here, so this frame also checks that the
  // stacking comes to an end.
  kit.frame([&](Ui& ui) {
    layer(ui, "a", LayerOrder::Middle, {0, 0}, b);
    layer(ui, "b", LayerOrder::Middle, {0, 0}, a);  // a cycle
  });
  // Neither layer can be above the other's parent and below it at once, so the test checks that
  // both are present and leaves their order open.
  EXPECT_EQ(layer_stack(kit.ctx()).size(), 2u);
  // A layer has to be shown in each frame to stay listed; one frame without them empties the
  // stack.
  kit.idle_frame();
  EXPECT_TRUE(layer_stack(kit.ctx()).empty());
}

TEST(Tooltip, ShowsAfterTheDelayOfHoverOnlyForEnabledWidgets) {
  for (const bool disabled : {false, true}) {
    // A fresh kit for each case, so no hover time carries over from the enabled widget to the
    // disabled one.
    HeadlessKit kit;
    install_theme(theme_dark(), kit.ctx());  // the kit themes' delay: 0.45 s
    const WidgetId id = hash_id_str("hover me");
    const auto draw = [&](Ui& ui) {
      disabled_scope(ui, disabled, [&](Ui& scope) {
        const Response r = allocate_with_id(scope, id, {80, 24}, Sense::click_and_focus());
        kit_tooltip_show(scope, r, "Open capture");
      });
    };
    // Inside the 80 x 24 widget. The frame that follows still runs at the old time, and the hover
    // counts from the next one, at 1.0.
    kit.input().pointer_move({20, 10});
    kit.frame(draw);
    kit.set_time(1.0);
    kit.frame(draw);  // the first frame the widget is found hovered
    const std::vector<std::string> before = texts_of(kit);
    EXPECT_EQ(std::count(before.begin(), before.end(), "Open capture"), 0) << disabled;
    if (!disabled) {
      ASSERT_TRUE(kit.repaint_deadline()) << "the tooltip asks for its deadline";
      // The hover was found at 1.0 and the delay is 0.45. Without this request a still pointer
      // would bring no new frame, and the tooltip would not appear until something else caused
      // one.
      EXPECT_NEAR(*kit.repaint_deadline(), 1.45, 1e-6);
    }
    // 0.3 s into the hover, short of the 0.45 s delay.
    kit.set_time(1.3);
    kit.frame(draw);
    EXPECT_EQ(texts_of(kit).size(), 0u) << disabled;
    // Exactly the deadline, which already counts as elapsed: a frame run at the requested moment
    // must show the tooltip and not ask to wait once more.
    kit.set_time(1.45);
    kit.frame(draw);
    const std::vector<std::string> after = texts_of(kit);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Open capture"), disabled ? 0 : 1) << disabled;
    // Leaving ends the hover; coming back waits the whole delay again.
    kit.input().pointer_move({600, 600});
    kit.frame(draw);
    kit.input().pointer_move({20, 10});
    // Far beyond the first deadline: had the old start of 1.0 been kept, the tooltip would show at
    // once. Both frames run at 5.0, so the new hover has lasted 0 s.
    kit.set_time(5.0);
    kit.frame(draw);
    kit.frame(draw);
    EXPECT_EQ(texts_of(kit).size(), 0u) << disabled;
  }
}

// Rows of 30 pixels in a scroll area under the given settings; returns the area's output.
ScrollOutput scrolled_rows(Ui& ui, const ScrollAreaSettings& settings, int rows, std::optional<int> show = {}) {
  // The rows are laid out from inside the area's content callback, and so is the request to
  // scroll, since it is the area around that region that has to move.
  return scroll_area_show(ui, settings, [&](Ui& c) {
    for (int i = 0; i < rows; ++i) {
      const Response r = allocate(c, {100, 30}, Sense::hover());
      if (show && *show == i) scroll_into_view(c, r.rect);
    }
  });
}

TEST(ScrollArea, HeightFollowsTheLimitsAndTheLastContent) {
  // The limit caps the height, shrinking lets shorter content lower it, and the minimum scrolled
  // size raises a limit that is too small, though not beyond the content. For a limit of 20 and a
  // minimum of 64, ten rows give 64, but one row gives its own 30.
  struct Case {
    const char* name;
    float max_height;
    bool shrink;
    float min_scrolled;
    int rows;
    float expected;  // from the second frame on
  };
  // Rows of 30 with the default spacing of 3: n rows are 33 n - 3 high.
  const Case cases[] = {
      {"capped", 100, true, 64, 10, 100},
      {"shrunk to two rows", 100, true, 64, 2, 63},
      {"not shrunk", 100, false, 64, 2, 100},
      {"at least the minimum scrolled size", 20, true, 64, 10, 64},
      {"the minimum no taller than the content", 20, true, 64, 1, 30},
      {"no limit: the room", INFINITY, false, 64, 40, 860},
      {"a NaN limit is none", NAN, false, NAN, 40, 860},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    ScrollAreaSettings s;
    s.id = hash_id_str("rows");
    s.max_size.y = c.max_height;
    s.shrink_to_content = c.shrink;
    s.min_scrolled_size = {64, c.min_scrolled};
    ScrollOutput out;
    const auto draw = [&](Ui& ui) { out = scrolled_rows(ui, s, c.rows); };
    // The first frame measures the content and the second one uses that measure, so the results
    // are read after two frames.
    kit.frame(draw);
    kit.frame(draw);
    EXPECT_FLOAT_EQ(out.inner_rect.height(), c.expected) << c.name;
    // The content size is the full height of the rows, whatever the area was cut to: ten rows
    // report 327 in an area 100 high.
    EXPECT_FLOAT_EQ(out.content_size.y, 33.0f * c.rows - 3.0f) << c.name;
  }
}

TEST(ScrollArea, TheWheelScrollsAndScrollIntoViewStopsAtTheNearestEdge) {
  HeadlessKit kit;
  ScrollAreaSettings s;
  s.id = hash_id_str("rows");
  s.max_size.y = 100;
  std::optional<int> show;
  ScrollOutput out;
  const auto draw = [&](Ui& ui) { out = scrolled_rows(ui, s, 20, show); };
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(out.offset.y, 0.0f);
  show = 9;  // rows 297..327 of the content: the bottom edge goes to the area's bottom
  kit.frame(draw);
  // The request is dropped before the result is read: the frame that asks for the scroll is
  // followed by one that shows it.
  show.reset();
  kit.frame(draw);
  // Row 9 ends at 327, and 327 - 100 = 227 puts that end on the area's lower edge.
  EXPECT_FLOAT_EQ(out.offset.y, 9 * 33.0f + 30.0f - 100.0f);
  show = 9;  // already in view: no scrolling
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_FLOAT_EQ(out.offset.y, 9 * 33.0f + 30.0f - 100.0f);
  // Row 1 starts at 33, above the view that begins at 227, so this time the top edges are aligned
  // and the offset becomes 33.
  show = 1;  // above: its top edge goes to the top
  kit.frame(draw);
  show.reset();
  kit.frame(draw);
  EXPECT_FLOAT_EQ(out.offset.y, 33.0f);

  // The wheel goes to what lies under the pointer, so the pointer gets a frame to arrive before
  // the wheel turns.
  kit.input().pointer_move({50, 50});
  kit.frame(draw);
  kit.input().wheel({0, -1});
  kit.frame(draw);
  kit.frame(draw);
  // Checks the direction alone, so the test does not depend on how far one wheel step goes.
  EXPECT_GT(out.offset.y, 33.0f) << "the wheel scrolls down";
}

TEST(ScrollArea, AnAlwaysShownBarTakesItsWidthWhileTheContentFits) {
  for (const bool always : {false, true}) {
    HeadlessKit kit;
    ScrollAreaSettings s;
    s.id = hash_id_str("rows");
    // Two rows are 63 high and fit easily into 200, so any width that is lost here is due to the
    // always-shown setting and not to overflow.
    s.max_size = {300, 200};
    s.bars = solid_scroll_bars();
    s.always_show_vertical_bar = always;
    ScrollOutput out;
    const auto draw = [&](Ui& ui) { out = scrolled_rows(ui, s, 2); };
    kit.frame(draw);
    kit.frame(draw);
    // A solid bar's strip holds its inner margin too (4 + 6 + 0).
    const float bar = always ? 10.0f : 0.0f;
    EXPECT_FLOAT_EQ(out.inner_rect.width(), 300.0f - bar) << always;
  }
}

TEST(ScrollArea, AVerticalOnlyAreaNeverScrollsSideways) {
  for (const bool vertical_only : {false, true}) {
    HeadlessKit kit;
    ScrollAreaSettings s;
    s.id = hash_id_str("wide");
    // The content overflows both ways, 600 wide in 200 and 327 high in 100, so there is room to
    // scroll sideways in both cases and the setting alone makes the difference.
    s.max_size = {200, 100};
    s.vertical_only = vertical_only;
    ScrollOutput out;
    const auto draw = [&](Ui& ui) {
      out = scroll_area_show(ui, s, [&](Ui& c) {
        for (int i = 0; i < 10; ++i) allocate(c, {600, 30}, Sense::hover());
      });
    };
    kit.frame(draw);
    kit.input().pointer_move({50, 50});
    kit.frame(draw);
    // A sideways wheel step. With vertical_only it must be ignored altogether, and the offset is
    // compared with exactly 0.
    kit.input().wheel({-1, 0});
    kit.frame(draw);
    kit.frame(draw);
    if (vertical_only) {
      EXPECT_EQ(out.offset.x, 0.0f);
    } else {
      EXPECT_GT(out.offset.x, 0.0f) << "a sideways wheel scrolls a plain area";
    }
  }
}

// Where the vertices of one colour lie in this pass; nothing when no vertex has it.
std::optional<Rect> painted(Color c) {
  std::optional<Rect> box;
  // Goes through the draw lists of all windows, so a caller need not know into which window the
  // bar was painted.
  for (const ImGuiWindow* w : GImGui->Windows) {
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
      // Matches the packed colour exactly, alpha included. A fringe vertex faded to another alpha
      // does not count, and a test has to use colours that nothing else in its scene paints.
      if (v.col != to_imgui(c)) continue;
      const Vec2 p{v.pos.x, v.pos.y};
      // The first match starts the box as a single point and each later one widens it, so no
      // made-up starting bounds can leak into the result.
      box = box ? Rect{{std::min(box->min.x, p.x), std::min(box->min.y, p.y)},
                       {std::max(box->max.x, p.x), std::max(box->max.y, p.y)}}
                : Rect{p, p};
    }
  }
  return box;
}

// A solid bar shows in its own colours at full strength in every state, 6 wide and 4 in from the content, in
// a plain window and inside a modal dialog's layer as the Batch Rules list has it; pointing at it gives the
// hovered colour, holding it the dragged one, and a drag on the painted handle scrolls.
TEST(ScrollArea, ASolidBarShowsAtRestHoveredAndDraggedAndADragOnItScrolls) {
  const Theme t = theme_dark();
  for (const bool in_layer : {false, true}) {
    HeadlessKit kit;
    ScrollAreaSettings s;
    s.id = hash_id_str("rows");
    s.max_size = {300, 100};
    s.bars = solid_scroll_bars();
    // One theme colour for each part or state, so the colour found in the draw lists tells which
    // state was painted: track, handle at rest, handle hovered, handle dragged.
    s.bar_colours = ScrollBarColours{t.danger, t.accent, t.success, t.warning};
    ScrollOutput out;
    struct Seen {
      // An empty entry means that the colour was not painted in this pass.
      std::optional<Rect> track, handle, hovered, dragged;
    } seen;
    const auto rows = [&](Ui& ui) {
      out = scrolled_rows(ui, s, 20);
      // Read inside the pass and after the area has been shown, when the draw lists hold the bar
      // of this very pass.
      seen = {painted(t.danger), painted(t.accent), painted(t.success), painted(t.warning)};
    };
    const auto draw = [&](Ui& ui) {
      if (!in_layer) return rows(ui);
      LayerSettings l;
      l.id = hash_id_str("dialog");
      l.pos = {200, 150};
      l.order = LayerOrder::Foreground;
      layer_area_show(ui, l, rows);
    };
    const std::string where = in_layer ? "in a layer" : "in the window";
    kit.frame(draw);
    kit.frame(draw);
    ASSERT_TRUE(seen.track && seen.handle) << where << ": the bar shows at rest";
    EXPECT_FALSE(seen.hovered || seen.dragged) << where;
    // The content ends where the bar's strip begins: first the margin of 4, then the bar from 4 to
    // 10.
    const float strip = out.inner_rect.max.x;
    // The fill's solid vertices lie half a pixel inside its edge (the anti-aliased fringe fades out beyond).
    EXPECT_NEAR(seen.track->min.x, strip + 4.0f, 0.51f) << where;
    EXPECT_NEAR(seen.track->max.x, strip + 10.0f, 0.51f) << where;
    // Both edges may lie half a pixel inside, so the tolerance is twice that of a single edge.
    EXPECT_NEAR(seen.handle->width(), 6.0f, 1.01f) << where;
    EXPECT_GE(seen.handle->height(), 12.0f) << where;
    EXPECT_LT(seen.handle->height(), seen.track->height()) << where;

    // Near the bar's outer edge, where Dear ImGui's own sensing of its bar stops short.
    const Vec2 on_handle{seen.handle->max.x - 1.0f, seen.handle->center().y};
    kit.input().pointer_move(on_handle);
    kit.frame(draw);
    kit.frame(draw);
    // The hovered colour has to replace the resting one and not be painted on top of it, so the
    // resting colour must be gone.
    EXPECT_TRUE(seen.hovered && !seen.handle) << where << ": pointing at the bar";
    // The press gets a frame of its own before the pointer moves, so the handle is held at the
    // point where the drag starts.
    kit.input().press();
    kit.frame(draw);
    kit.input().pointer_move({on_handle.x, on_handle.y + 30.0f});
    kit.frame(draw);
    EXPECT_TRUE(out.bar_dragged) << where;
    EXPECT_TRUE(seen.dragged) << where << ": held";
    // The 557 of scrolling (657 of content less 100 of view) is spread over a handle travel of
    // less than 100, so each pixel counts for more than 5.5 and the 30 pixels for more than 165.
    EXPECT_GT(out.offset.y, 100.0f) << where << ": the drag scrolls by more than it moved";
    kit.input().release();
    kit.frame(draw);
    EXPECT_FALSE(out.bar_dragged) << where;
  }
}

// A floating bar keeps the style's opacities: nothing at rest with the solid look's zeros, the active ones
// with the pointer over the area; the pass after the pointer arrives is asked for, so a still pointer sees it.
TEST(ScrollArea, AFloatingBarFadesWithTheStylesOpacities) {
  HeadlessKit kit;
  const Theme t = theme_dark();
  ScrollAreaSettings s;
  s.id = hash_id_str("rows");
  s.max_size = {300, 100};
  s.bars = solid_scroll_bars();
  // Changes this one setting and keeps the rest of the solid look, its opacities at rest included.
  s.bars->floating = true;
  s.bar_colours = ScrollBarColours{t.danger, t.accent, t.success, t.warning};
  std::optional<Rect> track, handle;
  const auto draw = [&](Ui& ui) {
    scrolled_rows(ui, s, 20);
    // Looks for the colours as scaled by the active opacities, so a hit means that the active look
    // was painted and not merely that there is a bar.
    track = painted(color_scale(t.danger, s.bars->active_background_opacity));
    handle = painted(color_scale(t.accent, s.bars->active_handle_opacity));
  };
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_FALSE(painted(t.accent) || handle) << "at rest";
  kit.input().pointer_move({50, 50});
  // The pass in which the pointer arrives still has the old look; it has to ask for the next one,
  // which is checked first, and then the bar shows.
  kit.frame(draw);
  EXPECT_TRUE(kit.repaint_requested()) << "the look changes in the next pass";
  kit.frame(draw);
  EXPECT_TRUE(track && handle);
}

TEST(ScrollArea, AnOffsetSetThisPassShowsInThisPassClamped) {
  struct Case {
    const char* name;
    float wanted;
    float expected;
  };
  // 20 rows of 30 with spacing 3: 657 high in a 100 high area, so the end is at 557.
  const Case cases[] = {
      {"inside", 200.0f, 200.0f},  {"negative", -40.0f, 0.0f},       {"past the end", 1e9f, 557.0f},
      {"infinite", INFINITY, 557.0f}, {"minus infinite", -INFINITY, 0.0f}, {"NaN: left as it was", NAN, 0.0f},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    ScrollAreaSettings s;
    s.id = hash_id_str("rows");
    s.max_size.y = 100;
    ScrollOutput out;
    const auto draw = [&](Ui& ui) { out = scrolled_rows(ui, s, 20); };
    kit.frame(draw);
    kit.frame(draw);
    // The offset is set after two settled frames and read after a single one, so an area that
    // applied it a pass late would fail here.
    s.vertical_offset = c.wanted;
    kit.frame(draw);
    EXPECT_FLOAT_EQ(out.offset.y, c.expected) << c.name;
    // Without a wish the area keeps the clamped offset. For 1e9 that is 557, so the raw value must
    // not have been stored.
    s.vertical_offset.reset();
    kit.frame(draw);
    EXPECT_FLOAT_EQ(out.offset.y, c.expected) << c.name << ": kept after";
  }
}

TEST(ScrollArea, StickingToTheEndFollowsNewRowsUntilTheUserScrollsUp) {
  HeadlessKit kit;
  ScrollAreaSettings s;
  s.id = hash_id_str("feed");
  s.max_size.y = 100;
  s.shrink_to_content = false;
  s.stick_to_end = true;
  int rows = 1;
  ScrollOutput out;
  const auto draw = [&](Ui& ui) { out = scrolled_rows(ui, s, rows); };
  // The offset at which the last of n rows touches the lower edge of the area: 5 rows are 162
  // high, which gives 62, and 20 rows give 557.
  const auto end_of = [](int n) { return 33.0f * n - 3.0f - 100.0f; };
  kit.frame(draw);
  kit.frame(draw);
  for (rows = 5; rows <= 20; rows += 5) {
    kit.frame(draw);  // the rows arrive; the area moves to the new end
    kit.frame(draw);
    EXPECT_FLOAT_EQ(out.offset.y, end_of(rows)) << rows << " rows";
  }
  // The loop leaves rows at 25, so the next frame brings five more rows as well, and the end to
  // compare with is 33 x 25 - 103 = 722.
  kit.input().pointer_move({50, 50});
  kit.frame(draw);
  kit.input().wheel({0, 1});  // up
  kit.frame(draw);
  kit.frame(draw);
  const float left_at = out.offset.y;
  EXPECT_LT(left_at, end_of(rows));
  // More rows arrive while the view is away from the end; following them now would pull the reader
  // away from what is on the screen.
  rows += 5;
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_FLOAT_EQ(out.offset.y, left_at) << "scrolled up, it stays where the user left it";

  // Without sticking, new rows leave the view where it was.
  ScrollAreaSettings plain = s;
  // An id of its own, so that the area does not share the scroll state of the feed.
  plain.id = hash_id_str("plain");
  plain.stick_to_end = false;
  HeadlessKit other;
  rows = 5;
  const auto draw_plain = [&](Ui& ui) { out = scrolled_rows(ui, plain, rows); };
  other.frame(draw_plain);
  other.frame(draw_plain);
  // Infinity is clamped to the end, which puts the plain area at 62, just where a sticking one
  // would be.
  plain.vertical_offset = INFINITY;
  other.frame(draw_plain);
  // The wish must go before the rows are added; if it stayed, it would send the area to the new
  // end in each frame and hide the difference.
  plain.vertical_offset.reset();
  rows = 10;
  other.frame(draw_plain);
  other.frame(draw_plain);
  // Still 62, while the end for ten rows would be 227.
  EXPECT_FLOAT_EQ(out.offset.y, end_of(5));
}

TEST(ScrollArea, ReportsItsBarsIdAndWhetherTheBarIsDragged) {
  HeadlessKit kit;
  ScrollAreaSettings s;
  s.id = hash_id_str("rows");
  s.max_size = {300, 100};
  s.bars = solid_scroll_bars();
  ScrollOutput out;
  const auto draw = [&](Ui& ui) { out = scrolled_rows(ui, s, 20); };
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(out.bar_id, salted_id(s.id, "zintu-scroll-bar"));
  EXPECT_FALSE(out.bar_dragged);
  // Near the top, where the handle is at offset 0. Being 3 past the content, the point lies in the
  // margin of 4 before the painted bar, so a drag has to start from that part of the strip too.
  const Vec2 handle{out.inner_rect.max.x + 3.0f, out.inner_rect.min.y + 4.0f};
  kit.input().pointer_move(handle);
  kit.frame(draw);
  kit.input().press();
  kit.frame(draw);
  kit.input().pointer_move({handle.x, handle.y + 40.0f});
  kit.frame(draw);
  EXPECT_TRUE(out.bar_dragged);
  EXPECT_GT(out.offset.y, 0.0f) << "dragging the handle scrolls";
  kit.input().release();
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_FALSE(out.bar_dragged);
}

// A resizable panel that starts at 200 and is kept between 120 and 420; the clamping test puts its
// own limits in place of these.
PanelSettings left_panel() {
  PanelSettings p;
  p.id = hash_id_str("rail");
  p.side = PanelSide::Left;
  p.size = 200;
  p.resizable = true;
  p.min_size = 120;
  p.max_size = 420;
  return p;
}

// Drags the panel's edge, saves the memory as text and restores it into a second kit. That text is
// all that links the two kits.
TEST(Panels, AResizedSidePanelKeepsItsWidthAfterARestart) {
  std::string snapshot;
  const PanelSettings rail = left_panel();
  PanelResult result;
  Rect after;
  const auto draw = [&](Ui& ui) {
    result = panel_show(ui, rail, [](Ui& c) { allocate(c, {50, 50}, Sense::hover()); });
    // Allocated after the panel, so its position shows where the room left over by the panel
    // begins.
    after = allocate(ui, {10, 10}, Sense::hover()).rect;
  };
  {
    HeadlessKit kit;
    // Exactly on the panel's right edge, where the resize cursor has to appear before any button
    // is pressed.
    kit.input().pointer_move({200, 300});
    kit.frame(draw);
    kit.frame(draw);
    EXPECT_EQ(result.size, 200.0f);
    EXPECT_EQ(after.min.x, 200.0f) << "the region's room starts beside the panel";
    EXPECT_EQ(kit.cursor(), CursorShape::ResizeHorizontal);
    kit.input().press();
    kit.frame(draw);
    kit.input().pointer_move({230, 300});
    kit.frame(draw);
    kit.input().pointer_move({262, 300});
    kit.frame(draw);
    kit.input().release();
    kit.frame(draw);
    // The pointer went from 200 to 262 with the edge held, and the width follows by the same 62.
    EXPECT_FLOAT_EQ(result.size, 262.0f);
    kit.input().pointer_move({900, 300});  // dragged past the maximum
    kit.frame(draw);
    EXPECT_FLOAT_EQ(result.size, 262.0f) << "released: no more resizing";
    snapshot = persisted_snapshot(kit.ctx().memory);
  }
  HeadlessKit restarted;
  ASSERT_TRUE(restore_persisted(restarted.ctx().memory, snapshot)) << snapshot;
  restarted.frame(draw);
  EXPECT_FLOAT_EQ(result.size, 262.0f);

  // The same snapshot with an unknown entry beside it restores nothing.
  HeadlessKit refused;
  std::string bad = snapshot;
  // Position 1 is just inside the snapshot's opening character, so the unknown entry comes ahead
  // of the valid one. Restoring entry by entry would have taken over the width before noticing a
  // problem.
  bad.insert(1, "\"00000000000000ab\":\"x\",");
  EXPECT_FALSE(restore_persisted(refused.ctx().memory, bad)) << bad;
  refused.frame(draw);
  // Back at the default of 200, not 262: a refused snapshot leaves nothing of itself behind.
  EXPECT_FLOAT_EQ(result.size, 200.0f);
}

TEST(Panels, StoredSizesAndLimitsAreClamped) {
  struct Case {
    const char* name;
    float stored;
    float min_size, max_size;
    float expected;
  };
  // The minimum wins over the maximum, so 500 over 420 gives 500. A NaN minimum sets no lower
  // limit, and a NaN maximum leaves the panel at its minimum. A stored NaN becomes the minimum of
  // 120 and not the default of 200. Without limits the window's width of 1360 still holds.
  const Case cases[] = {
      {"in range", 300, 120, 420, 300},
      {"negative", -40, 120, 420, 120},
      {"10^30", 1e30f, 120, 420, 420},
      {"NaN", NAN, 120, 420, 120},
      {"a minimum above the maximum", 300, 500, 420, 500},
      {"a NaN minimum", 30, NAN, 420, 30},
      {"a NaN maximum", 300, 120, NAN, 120},
      {"wider than the window", 5000, 0, INFINITY, 1360},
  };
  for (const Case& c : cases) {
    HeadlessKit kit;
    PanelSettings p = left_panel();
    p.min_size = c.min_size;
    p.max_size = c.max_size;
    // Written before the first frame and under the id the panel itself reads, so the value is met
    // as one left by an earlier run.
    kit.ctx().memory.write_persisted(panel_size_id(p.id), PanelSize{c.stored});
    PanelResult r;
    kit.frame([&](Ui& ui) { r = panel_show(ui, p, [](Ui&) {}); });
    EXPECT_FLOAT_EQ(r.size, c.expected) << c.name;
    EXPECT_FLOAT_EQ(r.rect.width(), c.expected) << c.name;
  }
}

TEST(Panels, AnExactHeightPanelKeepsItsHeightWhateverItsContent) {
  HeadlessKit kit;
  PanelResult bottom;
  PanelResult top;
  Response below_top;
  Rect content;
  kit.frame([&](Ui& ui) {
    bottom = bottom_panel_show(ui, hash_id_str("status"), 29, [&](Ui& c) {
      // 300 of content in a panel 29 high: it keeps its own size and must not push the panel's
      // upper edge up.
      content = allocate(c, {40, 300}, Sense::hover()).rect;
    });
    PanelSettings t;
    t.id = hash_id_str("title");
    t.side = PanelSide::Top;
    t.size = 40;
    t.fill = {30, 30, 30, 255};
    t.separator = Stroke{1.0f, {90, 90, 90, 255}};
    // The margins and the separator have to fit inside the 40; the expected height below does not
    // grow by them.
    t.inner_margin = FrameMargin::symmetric(8, 4);
    top = panel_show(ui, t, [](Ui& c) { allocate(c, {40, 10}, Sense::hover()); });
    below_top = allocate(ui, {10, 10}, Sense::hover());
  });
  // Measured from the window's lower edge: 860 - 29 = 831.
  EXPECT_EQ(bottom.rect, (Rect{{0, 860 - 29}, {1360, 860}}));
  EXPECT_GT(content.height(), bottom.rect.height()) << "the content is clipped, not the panel grown";
  EXPECT_EQ(top.rect, (Rect{{0, 0}, {1360, 40}}));
  EXPECT_EQ(below_top.rect.min.y, 40.0f);
  ASSERT_NE(rect_with(kit, top.rect), nullptr);
  bool line = false;
  for (const Shape& s : kit.shapes()) {
    if (const auto* l = std::get_if<LineSegmentShape>(&s)) line = line || (l->from.y == 39.5f && l->to.x == 1360.0f);
  }
  EXPECT_TRUE(line) << "the separator along the inner edge";
}

TEST(PaletteFrame, ScrimTakesTheClickAtAlphaZeroAndTheShadowFollowsTheTheme) {
  HeadlessKit kit;
  const WidgetId palette = hash_id_str("pcap-tindral-palette");
  Response scrim;
  std::uint8_t alpha = 0;
  const auto draw = [&](Ui& ui) { scrim = palette_scrim(ui, palette, alpha, 10); };
  // At alpha 0 the scrim has nothing to paint, yet it must still cover the window for input,
  // because a click beside the palette has to arrive here.
  kit.click({300, 300}, draw);
  EXPECT_TRUE(scrim.clicked);
  EXPECT_EQ(rect_with(kit, scrim.rect), nullptr) << "alpha 0 paints nothing";
  alpha = 126;
  kit.frame(draw);
  const RectShape* painted = rect_with(kit, {{0, 0}, {1360, 860}});
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(painted->fill, black_alpha(126));
  EXPECT_EQ(painted->corner_radius, CornerRadius::same(10));

  EXPECT_EQ(palette_panel_frame(theme_dark()).shadow, (Shadow{black_alpha(168), 0, 18, 44, 0}));
  EXPECT_EQ(palette_panel_frame(theme_light()).shadow, (Shadow{black_alpha(36), 0, 14, 36, 0}));
  LayerSettings area;
  area.id = salted_id(palette, "palette");
  area.order = LayerOrder::Foreground;
  area.pos = {400, 100};
  Response body;
  kit.frame([&](Ui& ui) {
    command_palette_frame(ui, area, theme_light(), [&](Ui& c) { body = allocate(c, {540, 200}, Sense::hover()); });
  });
  // The content must start 1 inside the area's position, and the panel is 1 larger on each side:
  // 400 + 1 + 540 + 1 = 942 and 100 + 1 + 200 + 1 = 302. If the content lies elsewhere, an empty
  // rectangle is looked for, and the failure message prints where it started.
  const RectShape* panel = rect_with(kit, body.rect.min == Vec2{401, 101} ? Rect{{400, 100}, {942, 302}} : Rect{});
  ASSERT_NE(panel, nullptr) << body.rect.min.x;
  EXPECT_EQ(panel->fill, theme_light().surface_raised);
  EXPECT_EQ(panel->corner_radius, CornerRadius::same(12));
}

}  // namespace

}  // namespace containers_test
