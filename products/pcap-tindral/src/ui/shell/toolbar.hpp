// The toolbar below the titlebar (the most used commands) and the status bar along the bottom edge (one
// status line with its tone and the packet counters). Neither keeps state of its own.
#pragma once

#include "app/frame.hpp"
#include "primitives/response.hpp"

namespace tindral {

// The toolbar panel, 42 px, taken from the top of the region's remaining room.
void render_toolbar(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The status bar, 29 px, taken from the bottom of the region's remaining room. Returns the response of the
// status message area, whose rectangle the shell makes clickable to dismiss the notice.
zintu::Response render_status_bar(zintu::Ui& ui, const FrameView& frame);

}  // namespace tindral
