// The command palette's rows and what each chosen row does. The kit draws the palette and ranks the rows.
#pragma once

#include "app/frame.hpp"

namespace tindral {

// Does nothing while the draft's palette is closed; otherwise draws the palette and carries out a chosen row,
// then empties the query.
void render_command_palette(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
