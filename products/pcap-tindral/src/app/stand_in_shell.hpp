// What the window shows until its screens land: the status line and its counter in one row along the bottom
// edge. It reads the frame's context only, edits no draft and pushes no action.
#pragma once

#include <vector>

#include "app/frame.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

// Paints the status line at the bottom left and the counter at the bottom right of the region. Returns no
// action.
std::vector<UiAction> render_status_stand_in(zintu::Ui& ui, const ShellFrameContext& frame);

}  // namespace tindral
