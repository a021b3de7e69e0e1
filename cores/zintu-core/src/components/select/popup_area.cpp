/*
 * Keeps a select's popup in ImGui's popup stack and draws it as a layer of the kit. Opening,
 * closing and the open test all go through one id derived from the select, so they agree with the
 * drawing. The area is placed at its anchor, runs the body in a frame and registers the rectangle
 * it used; a later pass reads that to choose the side. Unlike the other calls, select_popup_area
 * does not switch the ImGui context, so the right one must be current already.
 */
#include "components/select/popup_area.hpp"

#include <algorithm>
#include <cmath>

#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/layers.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

ImGuiID popup_imgui_id(WidgetId select_id) { return to_imgui_id(select_popup_id(select_id)); }

// The layer the current ImGui window belongs to in the last pass (none: the root window).
WidgetId current_layer(const KitContext& ctx) {
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window == nullptr) return 0;
  // Entries are matched by root window, so a select inside a scrolled child window still finds the
  // layer around it.
  const ImGuiID root = window->RootWindow != nullptr ? window->RootWindow->ID : window->ID;
  WidgetId out = 0;
  ctx.memory.visit<LayerRegistry>(layer_registry_id(), [&](const LayerRegistry& reg) {
    for (const LayerEntry& e : reg.last) {
      if (e.window == root) out = e.id;
    }
  });
  return out;
}

}  // namespace

WidgetId select_popup_id(WidgetId select_id) noexcept { return salted_id(select_id, "popup"); }

bool select_popup_is_open(const KitContext& ctx, WidgetId select_id) {
  ScopedImGuiContext scope(ctx.imgui);
  return ImGui::IsPopupOpen(popup_imgui_id(select_id), ImGuiPopupFlags_None);
}

void select_popup_open(KitContext& ctx, WidgetId select_id) {
  ScopedImGuiContext scope(ctx.imgui);
  // With this flag the call does nothing while another popup is open at the same level of the
  // stack.
  ImGui::OpenPopupEx(popup_imgui_id(select_id), ImGuiPopupFlags_NoOpenOverExistingPopup);
}

void select_popup_close(KitContext& ctx, WidgetId select_id) {
  ScopedImGuiContext scope(ctx.imgui);
  const ImGuiID id = popup_imgui_id(select_id);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
    if (g.OpenPopupStack[i].PopupId == id) {
      // Closes this popup and those opened from it, and gives the focus back to the window
      // beneath. In a stack of A, this one and B, i is 1 and only A stays.
      ImGui::ClosePopupToLevel(i, true);
      return;
    }
  }
}

bool select_popup_area(Ui& ui, WidgetId select_id, const Rect& anchor, float width, const FrameSettings& frame,
                       FnRef<void(Ui&)> body) {
  KitContext& ctx = *ui.ctx;
  const ImGuiID id = popup_imgui_id(select_id);
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) return false;
  const WidgetId layer = select_popup_id(select_id);
  // Read before the popup begins; after that the current window would be the popup itself.
  const WidgetId parent = current_layer(ctx);
  const Vec2 display{std::max(1.0f, sanitize_length(ctx.display_size.x)),
                     std::max(1.0f, sanitize_length(ctx.display_size.y))};
  const float w = std::max(1.0f, sanitize_length(width));
  Vec2 pos{anchor.min.x, anchor.max.y + 4.0f};
  // On a display 800 wide, a popup 220 wide anchored at 700 moves to 580. One wider than the
  // display starts at 0.
  pos.x = std::max(0.0f, std::min(pos.x, display.x - w));
  if (const std::optional<Rect> last = layer_last_rect(ctx, layer)) {
    // Goes above only if it overflows below and fits above. With a display 600 high, an anchor
    // from 560 to 590 and a last height of 200, 594 + 200 is too far, so it starts at 560 - 4 -
    // 200 = 356. Without a last rectangle it opens below.
    if (pos.y + last->height() > display.y && anchor.min.y - 4.0f - last->height() >= 0.0f) {
      pos.y = anchor.min.y - 4.0f - last->height();
    }
  }
  if (!std::isfinite(pos.x)) pos.x = 0.0f;
  if (!std::isfinite(pos.y)) pos.y = 0.0f;

  ImGui::SetNextWindowPos(to_im(pos), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(w, 0.0f), ImGuiCond_Always);  // height: fitted to the content
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav;
  const bool shown = ImGui::BeginPopupEx(id, flags);
  // Pops the four variables before the early return, so both paths leave the style stack balanced.
  // EndPopup belongs only to a popup that began.
  ImGui::PopStyleVar(4);
  if (!shown) return false;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Passing false replaces the window's clip instead of narrowing it, so painting can reach past
  // the window's edges. The region and its painter get the same display-sized clip below.
  ImGui::PushClipRect(ImVec2(0, 0), to_im(display), false);
  Ui area = ui_for_current_window(ctx, layer, &ui);
  const Vec2 origin = from_im(window->Pos);
  area.max_rect = {origin, {origin.x + w, std::max(display.y, origin.y)}};
  area.cursor = origin;
  area.used = {origin, origin};
  area.clip_rect = {{0, 0}, display};
  area.painter.clip_rect = area.clip_rect;
  area.enabled = ui.enabled;
  frame_show(area, frame, body);
  const Rect rect = area.has_used ? area.used : Rect{origin, origin};
  ImGui::PopClipRect();
  ImGui::EndPopup();

  LayerEntry entry;
  entry.id = layer;
  entry.order = LayerOrder::Foreground;
  entry.parent = parent;
  entry.rect = rect;
  // In the next pass current_layer compares against this window, so a select opened inside this
  // popup gets this layer as its parent.
  entry.window = window->ID;
  layer_register(ctx, entry);
  return true;
}

}  // namespace zintu
