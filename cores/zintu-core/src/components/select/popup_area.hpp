// The select's popup layer: a Dear ImGui popup keyed by select id / "popup" and anchored under the select's
// button. The toolkit keeps its open state and closes it by its own outside-click rule (a press outside the
// popup closes it, and while it is open the widgets of the windows below take no hover, so the press on the
// button that closes it does not open it again). The popup is registered as a foreground layer whose parent is
// the layer the button is drawn on, so the stacking keeps it above that layer (a select in a modal dialog opens
// above the dialog). Its content is clipped to the window only, so the frame's shadow is not cut.
#pragma once

#include "components/frame.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {

class KitContext;
struct Ui;

// The popup's id for a select: select id / "popup" (the toolkit's popup and the layer).
WidgetId select_popup_id(WidgetId select_id) noexcept;

// Open state, opening and closing (the toolkit's popup stack). UI thread only.
bool select_popup_is_open(const KitContext& ctx, WidgetId select_id);
void select_popup_open(KitContext& ctx, WidgetId select_id);
void select_popup_close(KitContext& ctx, WidgetId select_id);

// While the popup is open: shows it `width` wide under `anchor` (4 below it, moved left to stay on the screen
// and above the anchor when it would pass the screen's bottom), with the frame and the body inside; returns
// whether it was shown. Its rectangle is the layer's (layer_last_rect(select_popup_id(...))).
bool select_popup_area(Ui& ui, WidgetId select_id, const Rect& anchor, float width, const FrameSettings& frame,
                       FnRef<void(Ui&)> body);

}  // namespace zintu
