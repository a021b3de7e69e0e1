// The replay speed label that the replay card, the transmit scope, the reducer and the replay itself show.
#pragma once

#include <string>

namespace tindral {

// "Max" when unpaced; otherwise the speed clamped to 0.1 .. 100 followed by "×": from 10 on with no decimal
// places (37.6 gives "38×"); below, the whole number when within 0.02 of it ("2×"), else one decimal
// ("0.5×"). A speed that is not a number is shown as 1. Never fails.
std::string format_replay_speed(bool unpaced, double speed);

}  // namespace tindral
