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
    // Given as two corners. The rectangle across the edge shares only a 20 x 10 corner with the
    // region's clip, and any overlap like that is enough to show.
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
    // The child spans the whole root, so its own bounds hide none of the cases; what differs
    // between them comes from the window and the clip set below.
    spec.max_rect = root.max_rect;
    ui_child(root, std::move(spec), [&](Ui& ui) {
      // Narrowed on the region alone, as a cell narrows its clip: Dear ImGui's clip stays the window's.
      ui.clip_rect = {{0, 0}, {300, 200}};
      for (const Case& c : cases) {
        // Each case has a fixed place and an id from its name, so no case depends on the ones
        // before it.
        const Response r = allocate_rect(ui, hash_id_str(c.name), c.rect, Sense::clicks());
        EXPECT_EQ(r.visible, c.expected) << c.name;
      }
    });
  });
  // Invisible is the default, so a widget that paints only when visible draws nothing from such a
  // response.
  EXPECT_FALSE(Response{}.visible) << "a response no allocation made";
}

TEST(WidgetVisuals, TheInteractionStatePicksTheSlot) {
  // Has to outlive the cases, which point into its slots.
  const KitVisuals v = default_visuals(true);
  struct Case {
    const char* name;
    Response r;
    bool open;
    WidgetState state;
    // Compared by address, because two slots may hold equal values and a wrong pick would then go
    // unnoticed.
    const WidgetVisuals* expected;
  };
  // The state depends only on these fields, so a response filled by hand will do and no frame is
  // needed.
  const auto response = [](Sense sense, bool enabled, bool hovered, bool pressed, bool focus = false) {
    Response r;
    r.sense = sense;
    r.enabled = enabled;
    r.hovered = hovered;
    r.pressed = pressed;
    r.has_focus = focus;
    return r;
  };
  using S = WidgetState;
  // The cases follow the order of precedence: disabled, then a sense without clicks or drags, then
  // open, pressed, hovered and rest. A focus-only widget stays noninteractive even while hovered
  // and pressed, and a drag stays active after the pointer has left the widget.
  const Case cases[] = {
      {"disabled wins over everything", response(Sense::clicks(), false, true, true), true, S::Noninteractive,
       &v.noninteractive},
      {"hover sense only", response(Sense::hover(), true, true, false), false, S::Noninteractive, &v.noninteractive},
      {"focus sense only", response(Sense::focusable(), true, true, true), false, S::Noninteractive,
       &v.noninteractive},
      {"open wins over pressed", response(Sense::clicks(), true, true, true), true, S::Open, &v.open},
      {"pressed", response(Sense::clicks(), true, true, true), false, S::Active, &v.active},
      {"dragged", response(Sense::drags(), true, false, true), false, S::Active, &v.active},
      {"hovered", response(Sense::click_and_focus(), true, true, false), false, S::Hovered, &v.hovered},
      {"at rest", response(Sense::clicks(), true, false, false), false, S::Inactive, &v.inactive},
      {"focus alone picks nothing", response(Sense::click_and_focus(), true, false, false, true), false, S::Inactive,
       &v.inactive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widget_state(c.r, c.open), c.state) << c.name;
    // The visuals have to agree with the state checked above, so that the two functions cannot
    // drift apart.
    EXPECT_EQ(&widget_visuals(v, c.r, c.open), c.expected) << c.name;
  }
}

TEST(WidgetState, LitAndTheStatesColours) {
  // Four distinct colours, so that each pick shows which slot it took.
  const Color rest = rgb_hex(0x101010), hovered = rgb_hex(0x202020), pressed = rgb_hex(0x303030),
              disabled = rgb_hex(0x404040);
  const StateColors all{rest, hovered, pressed, disabled};
  // Leaves out the last two colours to show the fallbacks: pressed falls back to hovered, disabled
  // to rest.
  const StateColors two{rest, hovered, {}, {}};
  struct Case {
    WidgetState state;
    // Focus makes a difference only at rest: a noninteractive widget is unlit even with focus, and
    // the hovered, active and open states are lit without it.
    bool lit_focused, lit_unfocused;
    // Open has no colour of its own in either set and takes the hovered one.
    Color all_picked, two_picked;
  };
  using S = WidgetState;
  const Case cases[] = {
      {S::Noninteractive, false, false, disabled, rest},
      {S::Inactive, true, false, rest, rest},
      {S::Hovered, true, true, hovered, hovered},
      {S::Active, true, true, pressed, hovered},
      {S::Open, true, true, hovered, hovered},
  };
  for (const Case& c : cases) {
    const int i = static_cast<int>(c.state);
    EXPECT_EQ(widget_lit(c.state, true), c.lit_focused) << i;
    EXPECT_EQ(widget_lit(c.state, false), c.lit_unfocused) << i;
    EXPECT_EQ(state_color(all, c.state), c.all_picked) << i;
    EXPECT_EQ(state_color(two, c.state), c.two_picked) << i;
  }
  // Eased: the states without a colour of their own mix rest toward hovered by the highlight.
  EXPECT_EQ(state_color(all, S::Hovered, 0.5f), color_mix(rest, hovered, 0.5f));
  // The expected value goes through color_mix as well, so any rounding in the mix is the same on
  // both sides.
  EXPECT_EQ(state_color(all, S::Inactive, 0.0f), color_mix(rest, hovered, 0.0f));
  // A colour given for the state is taken as it is, whatever the highlight.
  EXPECT_EQ(state_color(all, S::Active, 0.5f), pressed);
  EXPECT_EQ(state_color(all, S::Noninteractive, 0.5f), disabled);
  // With no pressed colour the active state joins the mix, here a quarter of the way to hovered,
  // instead of jumping to the full hovered colour it takes without a highlight.
  EXPECT_EQ(state_color(two, S::Active, 0.25f), color_mix(rest, hovered, 0.25f));
}

}  // namespace

}  // namespace widget_state_test
