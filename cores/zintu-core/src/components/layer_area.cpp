/*
 * Hosts a region in an undecorated Dear ImGui window and records what the content covered.
 * Position and size are set before Begin, the content runs between Begin and End, and the measured
 * rectangle is then registered under the layer's id. That rectangle feeds back as the window size
 * of a later pass through layer_last_rect.
 */
#include "components/layer_area.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/ui.hpp"

namespace zintu {

LayerResult layer_area_show(Ui& parent, const LayerSettings& settings, FnRef<void(Ui&)> content) {
  KitContext& ctx = *parent.ctx;
  const Vec2 display{std::max(1.0f, sanitize_length(ctx.display_size.x)), std::max(1.0f, sanitize_length(ctx.display_size.y))};
  Vec2 pos = settings.pos;
  if (!std::isfinite(pos.x)) pos.x = 0.0f;
  if (!std::isfinite(pos.y)) pos.y = 0.0f;

  char name[48];
  // Dear ImGui finds a window by its name, so the id's 16 hex digits keep the same window from
  // frame to frame. The name takes 31 bytes with its terminator and fits the buffer.
  std::snprintf(name, sizeof name, "##zintu-layer-%016" PRIx64, settings.id);
  const std::optional<Rect> last = layer_last_rect(ctx, settings.id);
  Vec2 size = last ? Vec2{last->width(), last->height()} : Vec2{display.x - pos.x, display.y - pos.y};
  size = {std::max(1.0f, sanitize_length(size.x)), std::max(1.0f, sanitize_length(size.y))};
  ImGui::SetNextWindowPos(to_im(pos), settings.fixed ? ImGuiCond_Always : ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(to_im(size), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoScrollWithMouse;
  if (!settings.interactable) flags |= ImGuiWindowFlags_NoInputs;
  ImGui::Begin(name, nullptr, flags);
  // Popped right after Begin, so windows opened by the content do not inherit the zero padding and
  // border.
  ImGui::PopStyleVar(3);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The content may outgrow the size the window took from the last pass: clip to the display only.
  ImGui::PushClipRect(ImVec2(0, 0), to_im(display), false);

  Ui ui = ui_for_current_window(ctx, settings.id, &parent);
  const Vec2 origin = from_im(window->Pos);
  // A layer that starts beyond the display gets an empty room instead of a negative one: with an
  // origin at x 900 on a display 800 wide, the right edge is 900.
  ui.max_rect = {origin, {std::max(display.x, origin.x), std::max(display.y, origin.y)}};
  ui.cursor = origin;
  ui.used = {origin, origin};
  ui.enabled = parent.enabled;
  content(ui);
  // Content that used nothing yields an empty rectangle at the origin.
  const Rect rect = ui.has_used ? ui.used : Rect{origin, origin};

  LayerResult out;
  out.layer_id = settings.id;
  out.rect = rect;
  out.response = allocate_rect(ui, salted_id(settings.id, "zintu-layer-content"), rect, Sense::hover());
  ImGui::PopClipRect();
  ImGui::End();

  LayerEntry entry;
  entry.id = settings.id;
  entry.order = settings.order;
  // 0 stands for a layer without a parent.
  entry.parent = settings.parent.value_or(0);
  entry.rect = rect;
  entry.window = window->ID;
  entry.interactable = settings.interactable;
  layer_register(ctx, entry);
  return out;
}

}  // namespace zintu
