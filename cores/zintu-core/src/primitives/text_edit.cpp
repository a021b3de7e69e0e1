#include "primitives/text_edit.hpp"

#include <cstring>

#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
// imgui_stdlib.h leans on imgui.h for IMGUI_API, so it comes after it.
#include <imgui_stdlib.h>

#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

Response text_edit_singleline(Ui& ui, WidgetId id, std::string& text, const TextEditOptions& options) {
  KitContext& ctx = *ui.ctx;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImFont* font = options.font != nullptr ? options.font : ImGui::GetFont();
  const ImVec2 padding = options.margin                ? ImVec2(options.margin->x, options.margin->y)
                         : options.inner_margin ? g.Style.FramePadding
                                                : ImVec2(0.0f, 0.0f);
  const bool own_padding = options.margin.has_value() || !options.inner_margin;
  const float height = font->FontSize + 2.0f * padding.y;
  const float width = std::isfinite(options.width) && options.width > 0.0f ? options.width : available_size(ui).x;
  const Rect rect = layout_next_rect(ui, {width, height});
  layout_advance(ui, rect);
  register_widget(ui, id, rect, Sense::focusable());

  Response r;
  r.id = id;
  r.rect = rect;
  r.sense = Sense::focusable();
  r.enabled = ui.enabled;
  const FocusSeen seen = focus_observe(ctx, id);
  r.has_focus = seen.has_focus;
  r.gained_focus = seen.gained;

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::PushOverrideID(to_imgui_id(id));
  const ImGuiID edit_id = window->GetID("##edit");
  if (!r.has_focus && g.ActiveId == edit_id) ImGui::ClearActiveID();
  // The kit focus just arrived: ImGui activates the edit in this very call, as it does for its own tabbing.
  const bool activate = r.gained_focus && ui.enabled && g.ActiveId != edit_id;
  if (activate) g.NavActivateInputId = edit_id;

  // The edit's own ItemAdd makes the same clip test.
  r.visible = !ImGui::IsClippedEx(to_im(rect), edit_id) && is_rect_visible(ui, rect);
  window->DC.CursorPos = to_im(rect.min);
  ImGui::SetNextItemWidth(rect.width());
  if (options.font != nullptr) ImGui::PushFont(options.font);
  if (!options.frame) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  }
  if (own_padding) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
  if (options.hint_color) ImGui::PushStyleColor(ImGuiCol_TextDisabled, to_imgui(*options.hint_color));
  // ImGui ignores typed characters in the frame a keyboard activation starts an edit; they are handed to it
  // again in the next frame instead of being lost.
  ImGuiIO& io = ImGui::GetIO();
  if (activate && !io.InputQueueCharacters.empty()) {
    ctx.carry.held_characters.insert(ctx.carry.held_characters.end(), io.InputQueueCharacters.begin(),
                                     io.InputQueueCharacters.end());
    io.InputQueueCharacters.resize(0);
    request_repaint(ctx);
  }
  const std::string hint(options.hint);
  const ImGuiInputTextFlags flags = options.password ? ImGuiInputTextFlags_Password : ImGuiInputTextFlags_None;
  r.changed = ImGui::InputTextWithHint("##edit", hint.c_str(), &text, flags);
  if (options.hint_color) ImGui::PopStyleColor();
  if (own_padding) ImGui::PopStyleVar();
  if (!options.frame) {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }
  if (options.font != nullptr) ImGui::PopFont();
  if (activate && g.NavActivateInputId == edit_id) g.NavActivateInputId = 0;
  r.hovered = ImGui::IsItemHovered();
  const bool activated = ImGui::IsItemActivated();
  const bool deactivated = ImGui::IsItemDeactivated();
  ImGui::PopID();

  if (activated && !r.has_focus) {
    focus_request(ctx, id);
    const FocusSeen now = focus_observe(ctx, id);
    r.has_focus = now.has_focus;
    r.gained_focus = now.gained;
  }
  if (deactivated && ctx.focus.focused == id) {
    focus_drop(ctx);
    r.has_focus = false;
  }
  if (g.ActiveId == edit_id) ctx.focus.text_edit_active = true;
  return r;
}

void text_edit_replace_active(Ui& ui, WidgetId id, std::string_view text) {
  (void)ui;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::PushOverrideID(to_imgui_id(id));
  const ImGuiID edit_id = window->GetID("##edit");
  ImGui::PopID();
  ImGuiInputTextState& state = g.InputTextState;
  if (g.ActiveId != edit_id || state.ID != edit_id) return;
  state.TextW.resize(static_cast<int>(text.size()) + 1);
  state.CurLenW = ImTextStrFromUtf8(state.TextW.Data, state.TextW.Size, text.data(), text.data() + text.size());
  state.TextA.resize(static_cast<int>(text.size()) + 1);
  if (!text.empty()) std::memcpy(state.TextA.Data, text.data(), text.size());
  state.TextA[static_cast<int>(text.size())] = 0;
  state.CurLenA = static_cast<int>(text.size());
  state.TextAIsValid = true;
  state.Stb.cursor = state.Stb.select_start = state.Stb.select_end = state.CurLenW;
}

bool text_edit_wants_keyboard(const KitContext& ctx) {
  ScopedImGuiContext scope(ctx.imgui);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // ImGui keeps the active item across frames; it is a text edit's when the text edit state belongs to it.
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

}  // namespace zintu
