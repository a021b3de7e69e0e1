// The name of the UI action record and of a frame's list of actions, for the headers that only pass actions
// along; app/ui_action.hpp defines the kinds.
#pragma once

#include <vector>

namespace tindral {

struct UiAction;

// The actions of one pass, in push order.
using UiActions = std::vector<UiAction>;

}  // namespace tindral
