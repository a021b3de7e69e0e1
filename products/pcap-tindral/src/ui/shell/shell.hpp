// The root of the application's interface: one layout pass of the main window (theme, titlebar with the
// menus, status bar, toolbar, workspace, overlays or the startup screen, command palette, file-drop overlay,
// window edges). The drawing helpers several screens share are in ui/common/drawing.hpp.
//
// Every function here is a panel of the form in app/frame.hpp: it reads App through the frame view, edits the
// draft form and pushes actions; none of them calls the worker or changes App. UI thread only.
#pragma once

#include "app/frame.hpp"
#include "primitives/geometry.hpp"

namespace tindral {

// Draws one pass of the whole window into the root region and appends what the user asked for to `actions`.
// The panels take their space in this order: titlebar (top, 44 px), status bar (bottom, 29 px), toolbar (top,
// 42 px); the workspace fills the rest.
void render_shell(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The workspace slot: the central panel in the theme's background, showing the page of App's workspace (the
// workbench or the Deliver page, each a panel of this same form). Returns the panel's rectangle.
zintu::Rect workspace_panel(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
