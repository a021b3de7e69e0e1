// The kit's containers: frames wrap their content with margins and paint behind it, layer areas stack by
// order, move-to-top and parent, and the kit tooltip waits for its delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/layer_area.hpp"
#include "components/tooltip.hpp"
#include "primitives/context.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace containers_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

std::vector<std::string> texts_of(const HeadlessKit& kit) {
  std::vector<std::string> out;
  for (const Shape& s : kit.shapes()) {
    if (const auto* t = std::get_if<TextShape>(&s)) out.push_back(t->layout->text);
  }
  return out;
}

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
  f.inner_margin = {10, 12, 6, 4};
  f.outer_margin = FrameMargin::same(3);
  f.stroke = {1.0f, {200, 200, 200, 255}};
  f.fill = {20, 30, 40, 255};
  f.corner_radius = CornerRadius::same(8);
  f.shadow = {black_alpha(60), 0, 4, 12, 0};
  Response frame;
  Response inner;
  Response after;
  float spacing = 0.0f;
  kit.frame([&](Ui& ui) {
    spacing = ui.style->spacing.item_spacing.y;
    ui.max_rect.min = {100, 50};
    ui.cursor = {100, 50};
    frame = frame_show(ui, f, [&](Ui& c) { inner = allocate(c, {50, 20}, Sense::hover()); });
    after = allocate(ui, {10, 10}, Sense::hover());
  });
  EXPECT_EQ(inner.rect.min, (Vec2{100 + 3 + 1 + 10, 50 + 3 + 1 + 6}));
  EXPECT_EQ(frame.rect, (Rect{{103, 53}, {103 + 1 + 10 + 50 + 12 + 1, 53 + 1 + 6 + 20 + 4 + 1}}));
  EXPECT_EQ(after.rect.min.y, frame.rect.max.y + 3 + spacing) << "the outer margin is allocated";
  const RectShape* body = rect_with(kit, frame.rect);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->fill, f.fill);
  EXPECT_EQ(body->stroke_kind, StrokeKind::Inside);
  const RectShape* shadow = rect_with(kit, {{103, 57}, {frame.rect.max.x, frame.rect.max.y + 4}});
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->blur, 12.0f);
}

TEST(Frame, BadStrokeWidthsAndNoContentStayFinite) {
  HeadlessKit kit;
  for (const float width : {NAN, -3.0f, INFINITY}) {
    FrameSettings f;
    f.stroke = {width, {255, 255, 255, 255}};
    f.inner_margin = FrameMargin::same(4);
    Response r;
    kit.frame([&](Ui& ui) { r = frame_show(ui, f, [](Ui&) {}); });
    EXPECT_EQ(r.rect.size(), (Vec2{8, 8})) << width;
  }
}

void layer(Ui& ui, std::string_view name, LayerOrder order, Vec2 pos, std::optional<WidgetId> parent = {}) {
  LayerSettings s;
  s.id = hash_id_str(name);
  s.order = order;
  s.pos = pos;
  s.parent = parent;
  layer_area_show(ui, s, [](Ui& c) { allocate(c, {100, 60}, Sense::hover()); });
}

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
    if (raise_a) layer_move_to_top(*ui.ctx, a);
  };
  kit.frame(draw);
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{back, a, child, b, tip}));
  raise_a = true;
  kit.frame(draw);
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{back, b, a, child, tip}));
  raise_a = false;
  kit.frame(draw);
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{back, b, a, child, tip})) << "the move lasts";

  // The pointer over a and b (and under the child's corner): the top-most is the child where it covers.
  kit.input().pointer_move({15, 15});
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(layer_under_pointer(kit.ctx()), a);
  kit.input().pointer_move({110, 70});
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(layer_under_pointer(kit.ctx()), child);
  kit.input().pointer_move({1000, 700});
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(layer_under_pointer(kit.ctx()), std::nullopt);
}

TEST(Layers, MissingParentsDuplicatesAndGoneLayersKeepTheRegistryWhole) {
  HeadlessKit kit;
  const WidgetId a = hash_id_str("a");
  const WidgetId b = hash_id_str("b");
  kit.frame([&](Ui& ui) {
    layer(ui, "a", LayerOrder::Middle, {0, 0}, hash_id_str("never drawn"));
    layer(ui, "a", LayerOrder::Middle, {300, 300});  // the same id again: one layer
    layer(ui, "b", LayerOrder::Middle, {0, 0}, b);    // its own parent
    layer_move_to_top(*ui.ctx, hash_id_str("gone"));
  });
  EXPECT_EQ(layer_stack(kit.ctx()), (std::vector<WidgetId>{a, b}));
  const auto reg = kit.ctx().memory.read<LayerRegistry>(layer_registry_id());
  ASSERT_TRUE(reg);
  EXPECT_TRUE(reg->raised.empty()) << "a move of a layer that is gone is forgotten";
  kit.frame([&](Ui& ui) {
    layer(ui, "a", LayerOrder::Middle, {0, 0}, b);
    layer(ui, "b", LayerOrder::Middle, {0, 0}, a);  // a cycle
  });
  EXPECT_EQ(layer_stack(kit.ctx()).size(), 2u);
  kit.idle_frame();
  EXPECT_TRUE(layer_stack(kit.ctx()).empty());
}

TEST(Tooltip, ShowsAfterTheDelayOfHoverOnlyForEnabledWidgets) {
  for (const bool disabled : {false, true}) {
    HeadlessKit kit;
    install_theme(theme_dark(), kit.ctx());  // the kit themes' delay: 0.45 s
    const WidgetId id = hash_id_str("hover me");
    const auto draw = [&](Ui& ui) {
      disabled_scope(ui, disabled, [&](Ui& scope) {
        const Response r = allocate_with_id(scope, id, {80, 24}, Sense::click_and_focus());
        kit_tooltip_show(scope, r, "Open capture");
      });
    };
    kit.input().pointer_move({20, 10});
    kit.frame(draw);
    kit.set_time(1.0);
    kit.frame(draw);  // the first frame the widget is found hovered
    const std::vector<std::string> before = texts_of(kit);
    EXPECT_EQ(std::count(before.begin(), before.end(), "Open capture"), 0) << disabled;
    if (!disabled) {
      ASSERT_TRUE(kit.repaint_deadline()) << "the tooltip asks for its deadline";
      EXPECT_NEAR(*kit.repaint_deadline(), 1.45, 1e-6);
    }
    kit.set_time(1.3);
    kit.frame(draw);
    EXPECT_EQ(texts_of(kit).size(), 0u) << disabled;
    kit.set_time(1.45);
    kit.frame(draw);
    const std::vector<std::string> after = texts_of(kit);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Open capture"), disabled ? 0 : 1) << disabled;
    // Leaving ends the hover; coming back waits the whole delay again.
    kit.input().pointer_move({600, 600});
    kit.frame(draw);
    kit.input().pointer_move({20, 10});
    kit.set_time(5.0);
    kit.frame(draw);
    kit.frame(draw);
    EXPECT_EQ(texts_of(kit).size(), 0u) << disabled;
  }
}

}  // namespace

}  // namespace containers_test
