// The Preferences window: appearance and language, applied the moment they are chosen, and the anonymisation
// prefix with the two export and editing toggles, applied only by its Save button and only when the prefix is
// valid (the reducer checks it and reopens the window with its message otherwise).
#pragma once

#include "app/frame.hpp"

namespace tindral {

// The window's modal with its body and footer. A save pushes ApplySettings with the draft's values; a save or a
// close sets the overlay to None.
void render_settings_window(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The window's body: the theme control and the language select (each pushes its action when chosen), the
// prefix field, the two toggles and the draft's validation message, if any.
void settings_content(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
