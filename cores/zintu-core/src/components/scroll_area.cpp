#include "components/scroll_area.hpp"

#include <algorithm>

#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

namespace {

float limit_or_none(float v) { return std::isfinite(v) && v >= 0.0f ? v : INFINITY; }

// The offset to set this pass: none for NaN; otherwise in [0, the last pass's content height] (Dear ImGui then
// clamps it to the last pass's extent; it ignores an infinite target, so +inf becomes the content height).
std::optional<float> wanted_offset(std::optional<float> v, float last_content_height) {
  if (!v || std::isnan(*v)) return std::nullopt;
  return std::clamp(*v, 0.0f, std::max(last_content_height, 0.0f));
}

Color times(Color c, float f) { return color_scale(c, std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f)); }

}  // namespace

ScrollStyle solid_scroll_bars() {
  ScrollStyle s;
  s.floating = false;
  s.bar_width = 6.0f;
  s.handle_min_length = 12.0f;
  s.bar_inner_margin = 4.0f;
  s.bar_outer_margin = 0.0f;
  s.dormant_background_opacity = 0.0f;
  s.active_background_opacity = 0.4f;
  s.interact_background_opacity = 0.7f;
  s.dormant_handle_opacity = 0.0f;
  s.active_handle_opacity = 0.6f;
  s.interact_handle_opacity = 1.0f;
  return s;
}

ScrollOutput scroll_area_show(Ui& ui, const ScrollAreaSettings& settings, FnRef<void(Ui&)> content) {
  KitContext& ctx = *ui.ctx;
  const WidgetId state_id = salted_id(settings.id, "zintu-scroll");
  const ScrollAreaState last = ctx.memory.read_or(state_id, ScrollAreaState{});
  const ScrollStyle bars = settings.bars ? *settings.bars : ui.style->spacing.scroll;

  const Vec2 avail = available_size(ui);
  float width = std::min(avail.x, limit_or_none(settings.max_size.x));
  float height = std::min(avail.y, limit_or_none(settings.max_size.y));
  const float content_h = last.content_size.y;
  if (settings.shrink_to_content && content_h > 0.0f) height = std::min(height, content_h);
  height = std::max(height, std::min(sanitize_length(settings.min_scrolled_size.y), content_h));
  width = std::max(width, std::min(sanitize_length(settings.min_scrolled_size.x), avail.x));
  const Rect rect = layout_next_rect(ui, {width, height});
  layout_advance(ui, rect);

  // The bars' colours at the area's state: at rest, or with the pointer over the area (hovered last pass).
  const KitVisuals& v = ui.style->visuals;
  const Color style_handle = v.weak_text_color ? *v.weak_text_color : v.noninteractive.fg_stroke.color;
  const ScrollBarColours colours =
      settings.bar_colours ? *settings.bar_colours
                           : ScrollBarColours{v.extreme_bg_color, style_handle, style_handle, style_handle};
  const float bg = last.hovered ? bars.active_background_opacity : bars.dormant_background_opacity;
  const float grab = last.hovered ? bars.active_handle_opacity : bars.dormant_handle_opacity;
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, to_imgui(times(colours.track, bg)));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, to_imgui(times(colours.handle, grab)));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, to_imgui(times(colours.hovered, bars.interact_handle_opacity)));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, to_imgui(times(colours.dragged, bars.interact_handle_opacity)));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, sanitize_length(bars.bar_width + bars.bar_outer_margin));
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, sanitize_length(bars.handle_min_length));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::GetCurrentWindow()->DC.CursorPos = to_im(rect.min);
  // An offset the caller sets shows in this pass: Dear ImGui applies it in BeginChild, clamped to the extent
  // the content had in the last pass. Sideways it stays 0 for a vertical-only area.
  const std::optional<float> wanted_y = wanted_offset(settings.vertical_offset, last.content_size.y);
  if (wanted_y || settings.vertical_only) {
    ImGui::SetNextWindowScroll(ImVec2(settings.vertical_only ? 0.0f : -1.0f, wanted_y ? *wanted_y : -1.0f));
  }
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground;
  if (settings.always_show_vertical_bar) flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar;
  ImGui::BeginChild(to_imgui_id(settings.id), to_im(rect.size()), false, flags);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(4);

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The bar's behaviour ran inside BeginChild, so whether it is held is known before the content runs.
  const bool bar_dragged = window->ScrollbarY && ImGui::GetActiveID() == ImGui::GetWindowScrollbarID(window, ImGuiAxis_Y);
  Ui inner = ui_for_current_window(ctx, settings.id, &ui);
  inner.enabled = ui.enabled;
  inner.layout = ui.layout;
  content(inner);
  const Vec2 origin = from_im(window->DC.CursorStartPos);
  const Vec2 used = inner.has_used ? Vec2{inner.used.max.x - origin.x, inner.used.max.y - origin.y} : Vec2{};
  ScrollOutput out;
  out.id = settings.id;
  out.inner_rect = {from_im(window->InnerRect.Min), from_im(window->InnerRect.Max)};
  out.content_size = {sanitize_length(used.x), sanitize_length(used.y)};
  out.offset = from_im(window->Scroll);
  out.bar_id = salted_id(settings.id, "zintu-scroll-bar");
  out.bar_dragged = bar_dragged;
  const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);

  // At the end: the offset within 1 px of the largest this pass's content allows. Sticking, a view that was at
  // the end keeps to it unless the user moved it up; the new end shows from the next pass.
  const float max_y = std::max(out.content_size.y - out.inner_rect.height(), 0.0f);
  bool at_end = out.offset.y >= max_y - 1.0f;
  if (settings.stick_to_end && last.at_end && !wanted_y && !(out.offset.y < last.offset_y - 0.5f)) {
    at_end = true;
    if (out.offset.y < max_y) {
      ImGui::SetScrollY(window, max_y);
      request_repaint(ctx);
    }
  }
  ImGui::EndChild();

  const ScrollAreaState now{out.content_size, hovered, at_end, out.offset.y};
  if (settings.shrink_to_content && now.content_size.y != last.content_size.y) request_repaint(ctx);
  if (!(now == last)) ctx.memory.write(state_id, now);
  return out;
}

void scroll_into_view(Ui& content, const Rect& rect) {
  (void)content;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window == nullptr || (window->Flags & ImGuiWindowFlags_ChildWindow) == 0) return;
  const float top = window->InnerRect.Min.y;
  const float bottom = window->InnerRect.Max.y;
  if (!std::isfinite(rect.min.y) || !std::isfinite(rect.max.y)) return;
  float delta = 0.0f;
  if (rect.min.y < top || rect.height() > bottom - top) {
    delta = rect.min.y - top;
  } else if (rect.max.y > bottom) {
    delta = rect.max.y - bottom;
  }
  if (delta != 0.0f) ImGui::SetScrollY(window, std::max(0.0f, window->Scroll.y + delta));
}

}  // namespace zintu
