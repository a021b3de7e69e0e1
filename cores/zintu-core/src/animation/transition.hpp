// Transitions: a number that eases toward a target, remembered under the caller's id, without animation
// objects. The call restarts the movement from wherever the value is when the target changes, eases it over a
// duration, and asks for another frame while it moves; with `instant` (reduced motion) values jump.
#pragma once

#include <cstdint>

#include "primitives/ids.hpp"

namespace zintu {

class KitContext;

// How the eased value moves from its start to its target (the value is its byte).
enum class Easing : std::uint8_t {
  Linear = 0,        // t
  EaseOutCubic = 1,  // 1 - (1 - t)^3: quick start, gentle arrival
  Smoothstep = 2,    // t^2 (3 - 2t): gentle at both ends
};

// How a value moves: the easing, the duration in seconds, and whether the duration shrinks with the distance
// (times min(|target - from|, 1), so a half-finished hover fades back in half the time).
struct Transition {
  Easing easing = Easing::EaseOutCubic;
  float duration = 0.1f;
  bool scale_by_distance = true;
  friend bool operator==(const Transition&, const Transition&) = default;
};

// The kit widgets' movements: a hover tint, a focus ring, a knob or selection sliding.
inline constexpr Transition kHoverTransition{Easing::EaseOutCubic, 0.1f, true};
inline constexpr Transition kFocusTransition{Easing::EaseOutCubic, 0.14f, true};
inline constexpr Transition kSlideTransition{Easing::EaseOutCubic, 0.16f, true};

// The record kept under id / "zintu-transition" (temporary).
struct TransitionState {
  double start = 0.0;  // input time the current movement started, seconds
  float from = 0.0f;
  float to = 0.0f;
  float duration = 0.0f;  // as the caller gave it, before distance scaling
  Easing easing = Easing::Linear;
  bool scale_by_distance = false;
  friend bool operator==(const TransitionState&, const TransitionState&) = default;
};

// The eased progress for t in [0, 1]; a value past Smoothstep eases as Smoothstep.
double ease(Easing easing, double t);

// The current value of the transition under `id` toward `target`, moving as `how` says, over the context's
// input time. A non-finite target counts as 0; a duration that is not finite and positive makes the value
// jump; a clock earlier than the movement's start makes it jump too; so does `instant` (reduced motion).
// Requests a repaint while the value moves. UI thread only.
float transition_value(KitContext& ctx, WidgetId id, bool instant, const Transition& how, float target);

}  // namespace zintu
