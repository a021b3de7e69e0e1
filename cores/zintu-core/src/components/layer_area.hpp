// The layer area: a free-floating layer (scrim, dialog, popup, tooltip) over the window, as a Dear ImGui
// window without decoration whose region comes from ui_for_current_window. The area registers itself with the
// layer registry (primitives/layers.hpp), which stacks the layers at the end of the pass.
#pragma once

#include <optional>

#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/layers.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct LayerSettings {
  WidgetId id = 0;
  LayerOrder order = LayerOrder::Middle;
  bool fixed = true;         // at `pos` in every frame; otherwise `pos` is where it first appears
  bool interactable = true;  // false: the pointer passes through it to what lies below
  Vec2 pos;
  std::optional<WidgetId> parent;  // the layer it is kept above
};

struct LayerResult {
  Response response;  // the layer's content rectangle, sensing hover (under layer / "zintu-layer-content")
  WidgetId layer_id = 0;
  Rect rect;          // what the content covered
};

// Opens the layer, runs the content once in a region from the layer's position to the window's bottom-right
// corner (the layer's own tags above it: the parent region's tags, style and enabled state), records the
// layer's rectangle and closes it. The window takes the size its content had in the last pass (the whole room
// in the first), and the content is clipped to the window only, so a layer that grows is never cut for a
// frame. A NaN or infinite position counts as the top-left corner. UI thread only.
LayerResult layer_area_show(Ui& parent, const LayerSettings& settings, FnRef<void(Ui&)> content);

}  // namespace zintu
