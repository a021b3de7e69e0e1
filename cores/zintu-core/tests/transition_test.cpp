// Transitions over the injected clock: easing, retargeting, distance scaling, jumps, and repaint requests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "animation/transition.hpp"
#include "primitives/context.hpp"
#include "support/headless_kit.hpp"

namespace transition_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// One animated value driven frame by frame.
struct Animated {
  HeadlessKit kit;
  WidgetId id = hash_id_str("animated");
  // Linear over 0.2 s, so the elapsed time divided by 0.2 is the share of the way covered, unless
  // a test changes it.
  Transition how{Easing::Linear, 0.2f, false};
  bool instant = false;

  // Sets the clock before the frame, so the transition sees exactly this time. The first call puts
  // the value at rest at its target; a later call with another target starts a movement at that
  // call's time.
  float at(double time, float target) {
    kit.set_time(time);
    float v = 0.0f;
    kit.frame([&](Ui& ui) { v = transition_value(*ui.ctx, id, instant, how, target); });
    return v;
  }
};

TEST(Transition, FirstValueIsAtRestAtItsTarget) {
  Animated a;
  EXPECT_EQ(a.at(1.0, 1.0f), 1.0f);
  EXPECT_FALSE(a.kit.repaint_requested());
}

TEST(Transition, EasingsHalfAndQuarterWay) {
  struct Case {
    Easing easing;
    double elapsed;
    float expected;
  };
  // With t the elapsed time over 0.2: easing out at 0.5 gives 1 - 0.5³ = 0.875, and smoothstep at
  // 0.25 gives 3 · 0.0625 - 2 · 0.015625 = 0.15625. A value outside the enum behaves as
  // smoothstep.
  const Case cases[] = {{Easing::Linear, 0.1, 0.5f},
                        {Easing::EaseOutCubic, 0.1, 0.875f},
                        {Easing::Smoothstep, 0.1, 0.5f},
                        {Easing::Smoothstep, 0.05, 0.15625f},
                        {static_cast<Easing>(7), 0.05, 0.15625f}};
  for (const Case& c : cases) {
    // A fresh kit for each case, since the id is the same and an earlier movement would carry
    // over.
    Animated a;
    a.how.easing = c.easing;
    a.at(0.0, 0.0f);
    a.at(1.0, 1.0f);
    EXPECT_FLOAT_EQ(a.at(1.0 + c.elapsed, 1.0f), c.expected) << int(c.easing) << " " << c.elapsed;
    EXPECT_TRUE(a.kit.repaint_requested());
  }
}

TEST(Transition, TheKitMovementsEaseOutOverTheirDurations) {
  // Hover, focus and slide: 0.875 of the way at half their time, at rest at the end, half as long for half
  // the distance.
  struct Case {
    const char* name;
    Transition how;
    double duration;
  };
  const Case cases[] = {{"hover", kHoverTransition, 0.1}, {"focus", kFocusTransition, 0.14},
                        {"slide", kSlideTransition, 0.16}};
  for (const Case& c : cases) {
    Animated a;
    a.how = c.how;
    a.at(0.0, 0.0f);
    a.at(1.0, 1.0f);
    EXPECT_FLOAT_EQ(a.at(1.0 + c.duration / 2, 1.0f), 0.875f) << c.name;
    EXPECT_EQ(a.at(1.0 + c.duration, 1.0f), 1.0f) << c.name;
    EXPECT_FALSE(a.kit.repaint_requested()) << c.name;
    a.at(2.0, 0.5f);
    // Going from 1 to 0.5 is half the distance, so half the time is enough: hover arrives after
    // 0.05 s of its 0.1 s.
    EXPECT_EQ(a.at(2.0 + c.duration / 2, 0.5f), 0.5f) << c.name;
  }
}

TEST(Transition, EndsExactlyAtTheTargetAndStopsRepainting) {
  Animated a;
  a.at(0.0, 0.0f);
  a.at(1.0, 1.0f);
  // An exact comparison: the end has to be the target itself, not an eased value close to it, or
  // the repaints would go on.
  EXPECT_EQ(a.at(1.2, 1.0f), 1.0f);
  EXPECT_FALSE(a.kit.repaint_requested());
}

TEST(Transition, RetargetStartsFromTheCurrentValue) {
  Animated a;
  a.at(0.0, 0.0f);
  a.at(1.0, 1.0f);
  // The value reached, 0.5, becomes the new start. Distance scaling is off, so the way back takes
  // the full 0.2 s though it is only half as long.
  EXPECT_FLOAT_EQ(a.at(1.1, 0.0f), 0.5f);   // switched back half-way: no jump
  EXPECT_FLOAT_EQ(a.at(1.2, 0.0f), 0.25f);  // 0.5 → 0 over 0.2 s
}

TEST(Transition, DistanceScaling) {
  Animated a;
  a.how.scale_by_distance = true;
  a.at(0.0, 0.0f);
  a.at(1.0, 0.25f);
  EXPECT_EQ(a.at(1.05, 0.25f), 0.25f);  // 0.25 of the way takes 0.05 s
  Animated far;
  far.how.scale_by_distance = true;
  far.at(0.0, 0.0f);
  // The distance factor stops at 1; otherwise a way of 40 would last 8 s. Half the time gives half
  // of 40.
  far.at(1.0, 40.0f);
  EXPECT_FLOAT_EQ(far.at(1.1, 40.0f), 20.0f);  // a distance over 1 takes the full 0.2 s
}

TEST(Transition, JumpsInsteadOfMoving) {
  struct Case {
    const char* name;
    bool instant;
    float duration;
    double second_time;  // of the retarget, after a first call at 1.0
    float target;
    float expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case is first at rest at 0. A time of 0.5 lies before that first call and gives no usable
  // elapsed time, so the value jumps. A NaN target is taken as 0, where the value already rests.
  const Case cases[] = {
      {"instant", true, 0.2f, 1.1, 1.0f, 1.0f},
      {"negative duration", false, -1.0f, 1.1, 1.0f, 1.0f},
      {"NaN duration", false, nan, 1.1, 1.0f, 1.0f},
      {"clock went backwards", false, 0.2f, 0.5, 1.0f, 1.0f},
      {"NaN target is 0", false, 0.2f, 1.1, nan, 0.0f},
  };
  for (const Case& c : cases) {
    Animated a;
    a.instant = c.instant;
    a.how.duration = c.duration;
    a.at(1.0, 0.0f);
    EXPECT_EQ(a.at(c.second_time, c.target), c.expected) << c.name;
    // A jump leaves nothing to animate, so no further frame may be asked for.
    EXPECT_FALSE(a.kit.repaint_requested()) << c.name;
  }
}

}  // namespace

}  // namespace transition_test
