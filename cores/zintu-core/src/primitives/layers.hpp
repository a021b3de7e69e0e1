// The layer registry: the free-floating layers (scrims, dialogs, popups, tooltips) drawn in a pass, in their
// orders, and the stacking the kit gives them. Every layer is a Dear ImGui window without decoration (the
// layer area of components/layer_area.hpp opens it); the registry knows which layers were drawn in this pass
// and the last one, where, above which parent, and which were moved to the top, and at the end of every pass
// it stacks their windows: background, then middle, then foreground, then tooltip layers, each order by its
// last move to the top (never moved: in drawing order), and a child layer kept above its parent. The
// registry is one temporary memory record under "zintu-layers" (memory_entries.hpp).
//
// Nothing here indexes past its lists: a parent that was not drawn in the pass is ignored, two layers with one
// id are one layer (their rectangles joined), a move to the top of a layer that is gone is forgotten at the
// pass's end, and a parent cycle leaves the layers of the cycle in their order. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {

class KitContext;

enum class LayerOrder : std::uint8_t { Background = 0, Middle = 1, Foreground = 2, Tooltip = 3 };

// One layer as drawn in a pass.
struct LayerEntry {
  WidgetId id = 0;
  LayerOrder order = LayerOrder::Middle;
  WidgetId parent = 0;          // 0: none
  Rect rect;                    // what its content covered
  std::uint32_t window = 0;     // the ImGui id of its window
  bool interactable = true;
  friend bool operator==(const LayerEntry&, const LayerEntry&) = default;
};

struct LayerRaise {
  WidgetId id = 0;
  std::uint64_t sequence = 0;  // larger: moved to the top later
  friend bool operator==(const LayerRaise&, const LayerRaise&) = default;
};

// The record under hash_id_str("zintu-layers").
struct LayerRegistry {
  std::uint64_t pass = 0;           // the pass `drawn` belongs to
  std::vector<LayerEntry> drawn;    // this pass's layers in drawing order
  std::vector<LayerEntry> last;     // the previous pass's layers, bottom to top
  std::vector<LayerRaise> raised;   // the layers moved to the top, and when
  std::uint64_t next_sequence = 1;
};

WidgetId layer_registry_id() noexcept;  // hash_id_str("zintu-layers")

// The layer area's side: records the layer drawn in this pass (a second layer with the same id joins the first).
void layer_register(KitContext& ctx, const LayerEntry& entry);

// Puts the layer above every other layer of its order, from this pass on, until another is moved above it.
void layer_move_to_top(KitContext& ctx, WidgetId id);

// The layer's rectangle in the last completed pass, if it was drawn there.
std::optional<Rect> layer_last_rect(const KitContext& ctx, WidgetId id);

// The layers of the last completed pass from bottom to top (their stacking on screen).
std::vector<WidgetId> layer_stack(const KitContext& ctx);

// The top-most layer under the pointer: the layer whose window Dear ImGui found hovered (it hit-tests the
// windows of the last frame in their stacking), or nothing when the pointer is over no layer (the root region,
// or outside the window).
std::optional<WidgetId> layer_under_pointer(const KitContext& ctx);

// The pass runner's side, at the end of every pass: stacks the pass's layer windows and keeps them as the last
// pass's layers.
void layers_end_pass(KitContext& ctx);

}  // namespace zintu
