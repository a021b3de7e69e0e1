// What the window shows until its screens land: the status line and its counter in one row along the bottom
// edge. A screen of the panel form (app/frame.hpp) that reads the frame's texts only: it edits no draft and
// pushes no action.
#pragma once

#include "app/frame.hpp"

namespace tindral {

// Paints the status line at the bottom left and the counter at the bottom right of the region.
void render_status_stand_in(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
