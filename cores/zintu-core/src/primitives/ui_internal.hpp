// Internal to the kit's sources: the layout steps that allocation and the text edit wrapper share.
#pragma once

#include "primitives/ui.hpp"

namespace zintu {

// Where an item of `size` goes next in the region's layout (NaN and negative sizes count as 0).
Rect layout_next_rect(const Ui& ui, Vec2 size);
// Moves the cursor past the rectangle and grows the used rectangle.
void layout_advance(Ui& ui, const Rect& rect);
void ui_grow_used(Ui& ui, const Rect& rect);
// The kit's bookkeeping of one widget: the frame's allocation list, the focus chain, the accessibility node.
void register_widget(Ui& ui, WidgetId id, const Rect& rect, Sense sense);

}  // namespace zintu
