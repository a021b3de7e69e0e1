// Panels: strips taken from the edges of a region (top, bottom, left, right) and the central panel that fills
// what is left, each with its size, inner margin, fill, corner radii and the separator line along its inner
// edge. A panel shrinks the region it is taken from, so the next panel or widget starts beside it. A side or
// bottom panel may be resizable within limits: dragging its inner edge changes its size, which is kept as a
// persisted memory entry (PanelSize, memory_entries.hpp), so it survives a restart of the window shell.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "components/frame.hpp"
#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/response.hpp"
#include "primitives/style.hpp"

namespace zintu {

struct Ui;

enum class PanelSide : std::uint8_t { Top, Bottom, Left, Right, Central };

struct PanelSettings {
  WidgetId id = 0;
  PanelSide side = PanelSide::Top;
  float size = 0.0f;        // height (top, bottom) or width (left, right): exact, or the first size when resizable
  bool resizable = false;   // not for the central panel
  float min_size = 0.0f;
  float max_size = INFINITY;
  FrameMargin inner_margin;
  Color fill;
  CornerRadius corner_radius;
  std::optional<Stroke> separator;  // the line along the panel's inner edge
};

struct PanelResult {
  Response response;  // the panel's rectangle, sensing hover
  Rect rect;
  float size = 0.0f;  // the size it has in this pass
};

// The limits as a panel uses them: a NaN or negative minimum is 0, a NaN or too small maximum is the minimum,
// an infinite maximum stays. Pure.
struct PanelLimits {
  float min = 0.0f;
  float max = INFINITY;
};
PanelLimits panel_limits(float min_size, float max_size);

// A size clamped to the limits; a NaN size is the minimum. Pure.
float panel_clamp_size(float size, const PanelLimits& limits);

// Takes the panel from the region's remaining room (the central panel takes all of it), paints its fill, runs
// the content once inside the inner margin (clipped to the panel) and paints the separator; then the region's
// room excludes the panel. The size is the stored size of a resizable panel, else `size`, clamped to the limits
// and to the room. A resizable panel's drag handle lies along its inner edge (6 wide, under panel / "resize",
// ahead of the content so it wins the pointer); a drag stores the new size, and the pointer shows the resize
// cursor over it. UI thread only.
PanelResult panel_show(Ui& ui, const PanelSettings& settings, FnRef<void(Ui&)> content);

// The bottom panel of an exact height with no margin, fill or line (the status bar's strip).
PanelResult bottom_panel_show(Ui& ui, WidgetId id, float height, FnRef<void(Ui&)> content);

}  // namespace zintu
