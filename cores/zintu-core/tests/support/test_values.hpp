// Values that many kit tests feed in: the non-finite floats of the bad-input cases and the Shift modifier.
#pragma once

#include <limits>

#include "primitives/input.hpp"

namespace zintutest {

inline constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr zintu::Modifiers kShift{false, false, true, false, false};

}  // namespace zintutest
