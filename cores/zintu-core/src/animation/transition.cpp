/*
 * Moves a widget's float toward its target, one step per call. transition_value keeps the run's
 * start, origin and settings in the context's memory under an id derived from the widget's, and
 * computes the value from the input time. A changed target or setting begins a new run at the
 * value reached so far.
 */
#include "animation/transition.hpp"

#include <algorithm>
#include <cmath>

#include "primitives/context.hpp"

namespace zintu {
namespace {

// 1 − 2⁻²⁵: the smallest double that rounds to 1 as a float; from here the value is the target.
constexpr double kDone = 0.9999999701976776;

// With scale, distances below 1 take proportionally less time: 0.2 s from 0 to 0.5 runs 0.1 s,
// while a distance of 3 still takes 0.2 s.
double effective_duration(float duration, bool scale, float from, float to) {
  return scale ? static_cast<double>(duration) * std::min(std::fabs(static_cast<double>(to) - from), 1.0)
               : static_cast<double>(duration);
}

double progress(double now, double start, double duration) {
  const double t = (now - start) / duration;
  return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
}

float value_at(const TransitionState& r, double now) {
  const double d = effective_duration(r.duration, r.scale_by_distance, r.from, r.to);
  if (r.to == r.from || d == 0.0) return r.to;
  const double t = progress(now, r.start, d);
  if (t >= kDone) return r.to;
  const double e = ease(r.easing, t);
  return static_cast<float>(r.from * (1.0 - e) + r.to * e);
}

}  // namespace

double ease(Easing easing, double t) {
  switch (easing) {
    case Easing::Linear: return t;
    case Easing::EaseOutCubic: return 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    default: return t * t * (3.0 - 2.0 * t);
  }
}

float transition_value(KitContext& ctx, WidgetId id, bool instant, const Transition& how, float target) {
  const Easing easing = how.easing;
  const bool scale_by_distance = how.scale_by_distance;
  float duration = how.duration;
  static const WidgetId salt = hash_id_str("zintu-transition");
  if (!std::isfinite(target)) target = 0.0f;
  if (!(std::isfinite(duration) && duration > 0.0f)) duration = 0.0f;
  const double now = std::isfinite(ctx.input_time) ? ctx.input_time : 0.0;

  bool animating = false;
  float value = target;
  const TransitionState at_rest{now, target, target, duration, easing, scale_by_distance};
  ctx.memory.update_or<TransitionState>(derive_child_id(id, salt), at_rest, [&](TransitionState& r) {
    float from = r.from;
    double start = r.start;
    // Setting from to the target ends the motion at once. A start later than now, after the clock
    // went back, would otherwise hold progress at 0.
    if (duration == 0.0f || instant || now < r.start) {
      from = target;
      start = now;
    } else if (!(r.to == target && r.duration == duration && r.easing == easing &&
                 r.scale_by_distance == scale_by_distance)) {
      // Uses the old run's settings: a linear 0 to 1 over 0.2 s, turned back at 0.1 s, starts from
      // 0.5 without a jump.
      from = value_at(r, now);
      start = now;
    }
    const double d = effective_duration(duration, scale_by_distance, from, target);
    if (target != from && d != 0.0) {
      const double t = progress(now, start, d);
      if (t < kDone) {
        const double e = ease(easing, t);
        value = static_cast<float>(from * (1.0 - e) + target * e);
        animating = true;
      }
    }
    // Stored last, because value_at above needs the previous run.
    r = {start, from, target, duration, easing, scale_by_distance};
  });
  if (animating) request_repaint(ctx);
  return value;
}

}  // namespace zintu
