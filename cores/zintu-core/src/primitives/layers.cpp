// The layer registry and the stacking of the layer windows at a pass's end.
#include "primitives/layers.hpp"

#include <algorithm>

#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"

namespace zintu {

namespace {

// Keeps the order of the layer windows from pass to pass in one LayerRegistry record. During a
// pass, layer_register collects layers in drawn and layer_move_to_top stamps them in raised;
// layers_end_pass then sorts them with stacked, reorders the ImGui windows and keeps the result as
// last. The queries read last, so until that call they answer for the pass before. A layer without
// a stamp gets sequence 0 here, below the stamps, which start at 1.
std::uint64_t raise_sequence(const LayerRegistry& reg, WidgetId id) {
  for (const LayerRaise& r : reg.raised) {
    if (r.id == id) return r.sequence;
  }
  return 0;
}

// Bottom to top: by order, then by the last move to the top (never moved first), then in drawing order; then
// every child moved just above its parent. At most n moves per layer, so a parent cycle ends.
std::vector<LayerEntry> stacked(const LayerRegistry& reg) {
  std::vector<LayerEntry> out = reg.drawn;
  // The sort must be stable: layers never raised tie at 0 and have to keep their drawing order.
  std::stable_sort(out.begin(), out.end(), [&](const LayerEntry& a, const LayerEntry& b) {
    if (a.order != b.order) return a.order < b.order;
    return raise_sequence(reg, a.id) < raise_sequence(reg, b.id);
  });
  const auto index_of = [&](WidgetId id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i].id == id) return i;
    }
    return std::nullopt;
  };
  const std::size_t n = out.size();
  for (std::size_t round = 0; round < n; ++round) {
    bool moved = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i].parent == 0 || out[i].parent == out[i].id) continue;
      const std::optional<std::size_t> p = index_of(out[i].parent);
      // Nothing to do when the parent was not drawn or already lies below the child.
      if (!p || *p < i) continue;
      const LayerEntry child = out[i];
      // For child, x, parent, the child is at 0 and the parent at 2. Erasing leaves x, parent, and
      // inserting at 2 gives x, parent, child.
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(*p), child);  // *p shifted down by one: just above it
      moved = true;
      // The move shifted the positions, so the scan starts again from the bottom.
      break;
    }
    if (!moved) break;
  }
  return out;
}

}  // namespace

WidgetId layer_registry_id() noexcept {
  static const WidgetId id = hash_id_str("zintu-layers");
  return id;
}

void layer_register(KitContext& ctx, const LayerEntry& entry) {
  const std::uint64_t pass = ctx.pass.number;
  ctx.memory.update<LayerRegistry>(layer_registry_id(), [&](LayerRegistry& reg) {
    if (reg.pass != pass) {
      reg.pass = pass;
      reg.drawn.clear();
    }
    for (LayerEntry& e : reg.drawn) {
      if (e.id != entry.id) continue;
      // Only the rectangle grows; order, parent and window stay those of the first registration.
      e.rect = rect_union(e.rect, entry.rect);
      return;
    }
    reg.drawn.push_back(entry);
  });
}

void layer_move_to_top(KitContext& ctx, WidgetId id) {
  ctx.memory.update<LayerRegistry>(layer_registry_id(), [&](LayerRegistry& reg) {
    // Raising a, b and a again draws stamps 1, 2 and 3; a's 1 is replaced by 3, so a ends above b
    // within the same order.
    const std::uint64_t sequence = reg.next_sequence++;
    for (LayerRaise& r : reg.raised) {
      if (r.id == id) {
        r.sequence = sequence;
        return;
      }
    }
    reg.raised.push_back({id, sequence});
  });
}

std::optional<Rect> layer_last_rect(const KitContext& ctx, WidgetId id) {
  std::optional<Rect> out;
  // Without a record the callable does not run and the result stays empty.
  ctx.memory.visit<LayerRegistry>(layer_registry_id(), [&](const LayerRegistry& reg) {
    for (const LayerEntry& e : reg.last) {
      if (e.id == id) out = e.rect;
    }
  });
  return out;
}

std::vector<WidgetId> layer_stack(const KitContext& ctx) {
  std::vector<WidgetId> out;
  ctx.memory.visit<LayerRegistry>(layer_registry_id(), [&](const LayerRegistry& reg) {
    for (const LayerEntry& e : reg.last) out.push_back(e.id);
  });
  return out;
}

std::optional<WidgetId> layer_under_pointer(const KitContext& ctx) {
  const ImGuiContext* g = ctx.imgui;
  if (g == nullptr || g->HoveredWindow == nullptr) return std::nullopt;
  // The hovered window may be a child inside a layer, so its root is what gets compared with the
  // registered windows.
  const ImGuiID window = g->HoveredWindow->RootWindow != nullptr ? g->HoveredWindow->RootWindow->ID
                                                                   : g->HoveredWindow->ID;
  std::optional<WidgetId> out;
  ctx.memory.visit<LayerRegistry>(layer_registry_id(), [&](const LayerRegistry& reg) {
    for (const LayerEntry& e : reg.last) {
      if (e.window == window) out = e.id;
    }
  });
  return out;
}

void layers_end_pass(KitContext& ctx) {
  const std::uint64_t pass = ctx.pass.number;
  // modify creates no record, so a context that never used layers stays without one.
  ctx.memory.modify<LayerRegistry>(layer_registry_id(), [&](LayerRegistry& reg) {
    if (reg.pass != pass) reg.drawn.clear();  // no layer in this pass
    std::vector<LayerEntry> order = stacked(reg);
    // Goes from bottom to top: each call puts its window in front of all others, so the last one
    // ends on top. Both calls act on ImGui's current context, which must therefore be this one.
    for (const LayerEntry& e : order) {
      if (ImGuiWindow* w = ImGui::FindWindowByID(e.window)) ImGui::BringWindowToDisplayFront(w);
    }
    // Must run before drawn is cleared, or every stamp would be dropped. A layer that skips a pass
    // loses its stamp and returns as never raised.
    std::erase_if(reg.raised, [&](const LayerRaise& r) {
      return std::none_of(reg.drawn.begin(), reg.drawn.end(), [&](const LayerEntry& e) { return e.id == r.id; });
    });
    reg.last = std::move(order);
    reg.drawn.clear();
    reg.pass = pass;
  });
}

}  // namespace zintu
