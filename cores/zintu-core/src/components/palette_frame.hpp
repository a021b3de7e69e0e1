// The two containers whose content is the kit's own, for the command palette: the scrim layer over the
// window's usable rectangle and the palette's panel (a foreground layer holding a frame).
#pragma once

#include <cstdint>

#include "components/frame.hpp"
#include "components/layer_area.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;
struct Theme;

// The scrim: a foreground layer under palette id / "scrim" at the top-left corner of the window's usable
// rectangle, whose content allocates that whole rectangle (under the scrim id, sensing clicks and focusable)
// and, when alpha is above 0, paints it black at that alpha with the corner radius on all four corners and no
// stroke. Returns the allocation's response (a scrim of alpha 0 still takes the click).
Response palette_scrim(Ui& ui, WidgetId palette_id, std::uint8_t alpha, std::uint8_t corner_radius);

// The palette panel's frame for the theme: no margins, corner radius 12, a 1-wide stroke in `border`, fill
// `surface_raised`, and the shadow by the `dark` flag (dark: offset (0, 18), blur 44, black at 168; light:
// offset (0, 14), blur 36, black at 36).
FrameSettings palette_panel_frame(const Theme& theme);

// The palette panel: the layer area with the palette's settings (palette id / "palette", foreground, taking
// the pointer; the palette moves it to the top itself) holding palette_panel_frame with the body inside.
LayerResult command_palette_frame(Ui& ui, const LayerSettings& area, const Theme& theme, FnRef<void(Ui&)> body);

}  // namespace zintu
