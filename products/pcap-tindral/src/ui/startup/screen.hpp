// The startup screen: the modal shown over the empty workbench when the program starts (and again from File >
// Recent Captures…): the hero with the product mark, two action cards, the recent captures and a footer. It
// never opens a file itself: each gesture pushes an action, hides the screen, or both.
#pragma once

#include <string>
#include <string_view>

#include "app/frame.hpp"
#include "primitives/text_layout.hpp"

namespace tindral {

// Draws the screen's modal, then pushes what was asked and clears `startup_visible` when asked to hide.
void render_startup_screen(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The text itself when it fits `max_width` in the font, else its longest character prefix that fits when
// followed by "…" (a lone "…" when nothing fits).
std::string fit_text_with_ellipsis(zintu::KitContext& ctx, std::string_view text, const zintu::FontSelection& font,
                                   float max_width);

}  // namespace tindral
