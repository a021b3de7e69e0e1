// The modal windows over the main window, at most one at a time (the draft's `overlay`): Preferences, the
// about box, the keyboard shortcuts, the third-party notices and the Batch Rules window (ui/sanitize/); with
// none open, the startup screen while it is wanted.
#pragma once

#include "app/frame.hpp"

namespace tindral {

// Shows the open overlay, or the startup screen when none is open, `startup_visible` is set and the palette
// is closed.
void render_overlays(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
