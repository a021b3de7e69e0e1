// Transitions: a number that eases toward a target, remembered under the caller's id, without animation
// objects. The call restarts the movement from wherever the value is when the target changes, eases it over a
// duration, and asks for another frame while it moves; with `instant` (reduced motion) values jump.
#pragma once

#include <cstdint>

#include "primitives/ids.hpp"

namespace zintu {

class KitContext;

// The record kept under id / "zintu-transition" (temporary).
struct TransitionState {
  double start = 0.0;  // input time the current movement started, seconds
  float from = 0.0f;
  float to = 0.0f;
  float duration = 0.0f;  // as the caller gave it, before distance scaling
  std::uint8_t easing = 0;
  bool scale_by_distance = false;
  friend bool operator==(const TransitionState&, const TransitionState&) = default;
};

// Easing kinds: 0 linear, 1 ease-out cubic, any other smoothstep.
double ease(std::uint8_t easing, double t);

// The current value of the transition under `id` toward `target`, over the context's input time. A
// non-finite target counts as 0; a duration that is not finite and positive makes the value jump; a clock
// earlier than the movement's start makes it jump too. With distance scaling, the duration is multiplied by
// min(|target - from|, 1). Requests a repaint while the value moves. UI thread only.
float transition_value(std::uint8_t easing, KitContext& ctx, WidgetId id, bool instant, bool scale_by_distance,
                       float duration, float target);

}  // namespace zintu
