// The two things every widget reads from its response before it paints: whether it shows at all, and the
// visuals its interaction state picks.
#include <gtest/gtest.h>

#include <string>

#include "primitives/context.hpp"
#include "primitives/style.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace widget_state_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

TEST(Visible, NeedsTheWindowAndTheRegionClip) {
  struct Case {
    const char* name;
    Rect rect;
    bool expected;
  };
  // The window is 1360 x 860; the region's own clip rectangle is its top-left 300 x 200.
  const Case cases[] = {
      {"inside both", {{10, 10}, {60, 30}}, true},
      {"across the region's edge", {{280, 190}, {340, 220}}, true},
      {"in the window, outside the region", {{400, 400}, {460, 420}}, false},
      {"below the window", {{10, 900}, {60, 920}}, false},
  };
  HeadlessKit kit;
  kit.frame([&](Ui& root) {
    ChildSpec spec;
    spec.max_rect = root.max_rect;
    ui_child(root, std::move(spec), [&](Ui& ui) {
      // Narrowed on the region alone, as a cell narrows its clip: Dear ImGui's clip stays the window's.
      ui.clip_rect = {{0, 0}, {300, 200}};
      for (const Case& c : cases) {
        const Response r = allocate_rect(ui, hash_id_str(c.name), c.rect, Sense::clicks());
        EXPECT_EQ(r.visible, c.expected) << c.name;
      }
    });
  });
  EXPECT_FALSE(Response{}.visible) << "a response no allocation made";
}

TEST(WidgetVisuals, TheInteractionStatePicksTheSlot) {
  const KitVisuals v = default_visuals(true);
  struct Case {
    const char* name;
    Response r;
    bool open;
    const WidgetVisuals* expected;
  };
  const auto response = [](Sense sense, bool enabled, bool hovered, bool pressed, bool focus = false) {
    Response r;
    r.sense = sense;
    r.enabled = enabled;
    r.hovered = hovered;
    r.pressed = pressed;
    r.has_focus = focus;
    return r;
  };
  const Case cases[] = {
      {"disabled wins over everything", response(Sense::clicks(), false, true, true), true, &v.noninteractive},
      {"hover sense only", response(Sense::hover(), true, true, false), false, &v.noninteractive},
      {"focus sense only", response(Sense::focusable(), true, true, true), false, &v.noninteractive},
      {"open wins over pressed", response(Sense::clicks(), true, true, true), true, &v.open},
      {"pressed", response(Sense::clicks(), true, true, true), false, &v.active},
      {"dragged", response(Sense::drags(), true, false, true), false, &v.active},
      {"hovered", response(Sense::click_and_focus(), true, true, false), false, &v.hovered},
      {"at rest", response(Sense::clicks(), true, false, false), false, &v.inactive},
      {"focus alone picks nothing", response(Sense::click_and_focus(), true, false, false, true), false, &v.inactive},
  };
  for (const Case& c : cases) EXPECT_EQ(&widget_visuals(v, c.r, c.open), c.expected) << c.name;
}

}  // namespace

}  // namespace widget_state_test
