// The borderless window's own titlebar: the product mark and name, the five application menus, the capture's
// title with its modified marker, and the window controls; dragging it moves the window and a double click
// toggles maximisation.
#pragma once

#include "app/frame.hpp"

namespace tindral {

// The titlebar panel (the first top panel of the pass, 44 px) with the menus. Returns true when the window's
// close control was used in this pass; the shell then pushes CloseWindow.
bool render_menu_bar(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
