// The command palette's rows and what each chosen row does. The kit draws the palette and ranks the rows.
#pragma once

#include <cstddef>
#include <span>

#include "app/frame.hpp"
#include "components/command_palette/matching.hpp"

namespace tindral {

// The palette's rows in their fixed order (English texts, every row enabled).
std::span<const zintu::PaletteCommand> palette_commands();

// Does nothing while the draft's palette is closed; otherwise draws the palette and carries out a chosen row,
// then empties the query. A palette closed without a choice keeps the query as typed.
void render_command_palette(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// What the row at `index` of palette_commands() does: pushes its action or edits the draft. Any other index
// does nothing.
void run_palette_command(std::size_t index, const App& app, EditorForm& form, UiActions& actions);

}  // namespace tindral
