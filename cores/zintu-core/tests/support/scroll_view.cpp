/*
 * Opens an ImGui child window over space allocated in the parent region, runs the content in it
 * and reports the scroll state before closing the child.
 */
#include "support/scroll_view.hpp"

#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/response.hpp"
#include "primitives/ui.hpp"

namespace zintutest {

using namespace zintu;

ScrollView scroll_view(Ui& ui, WidgetId id, Vec2 size, float offset, FnRef<void(Ui&)> content) {
  ScrollView out;
  out.viewport = allocate_with_id(ui, id, size, Sense::hover()).rect;
  ImGui::SetCursorScreenPos(to_im(out.viewport.min));
  // This applies to the next window begun, so it must precede BeginChild; -1 leaves the horizontal
  // scroll alone.
  ImGui::SetNextWindowScroll(ImVec2(-1.0f, offset));
  ImGui::BeginChild(to_imgui_id(salted_id(id, "scroll")), to_im(size), false,
                    ImGuiWindowFlags_NoSavedSettings);
  Ui inner = ui_for_current_window(*ui.ctx, salted_id(id, "content"), &ui);
  out.content_clip = inner.clip_rect;
  content(inner);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  out.offset = window->Scroll.y;
  out.max_offset = window->ScrollMax.y;
  ImGui::EndChild();
  return out;
}

}  // namespace zintutest
