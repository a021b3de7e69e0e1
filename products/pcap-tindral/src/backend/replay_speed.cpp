/*
 * Formats a replay speed as a label, bounding the number before choosing its decimals.
 */
#include "backend/replay_speed.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace tindral {

std::string format_replay_speed(bool unpaced, double speed) {
  if (unpaced) return "Max";
  // NaN is replaced first: std::clamp would return it unchanged, as comparisons with it are false.
  const double v = std::isnan(speed) ? 1.0 : std::clamp(speed, 0.1, 100.0);
  if (v >= 10.0) return fmt::format("{:.0f}\u00d7", v);
  const double r = std::round(v);
  if (std::abs(v - r) < 0.02) return fmt::format("{:.0f}\u00d7", r);
  return fmt::format("{:.1f}\u00d7", v);
}

}  // namespace tindral
