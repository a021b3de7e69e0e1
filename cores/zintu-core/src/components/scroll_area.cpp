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

// The strip a bar takes beside the content. A solid bar keeps its margins inside the strip; a floating one
// (which Dear ImGui cannot lay over the content) takes its width and outer margin, as the kit always had it.
float bar_room(const ScrollStyle& bars) {
  const float width = sanitize_length(bars.bar_width) + sanitize_length(bars.bar_outer_margin);
  return bars.floating ? width : width + sanitize_length(bars.bar_inner_margin);
}

enum class BarState { Dormant, Active, Hovered, Dragged };

// Where the vertical bar of a child window shows in the strip Dear ImGui gave it: bar_width wide,
// bar_inner_margin in from the content (a floating bar at the strip's edge); the handle has the length and
// travel of Dear ImGui's grab, so the painted handle is where a press holds it.
struct BarShape {
  ImRect track;
  ImRect handle;
  ImRect clip;  // the strip as far as the window shows on screen
};

std::optional<BarShape> vertical_bar_shape(const ImGuiWindow* window, const ScrollStyle& bars) {
  const ImRect strip = ImGui::GetWindowScrollbarRect(const_cast<ImGuiWindow*>(window), ImGuiAxis_Y);
  const float inset_y = std::clamp(std::floor((strip.GetHeight() - 2.0f) * 0.5f), 0.0f, 3.0f);
  const float x0 = strip.Min.x + (bars.floating ? 0.0f : sanitize_length(bars.bar_inner_margin));
  const float x1 = std::min(x0 + sanitize_length(bars.bar_width), strip.Max.x);
  const float y0 = strip.Min.y + inset_y;
  const float y1 = strip.Max.y - inset_y;
  const float track_h = y1 - y0;
  if (!(x1 > x0) || !(track_h > 0.0f)) return std::nullopt;
  const float avail = window->InnerRect.GetHeight();
  const float contents = std::max(std::max(window->ContentSize.y, avail), 1.0f);
  const float grab_h = std::clamp(track_h * (avail / contents), sanitize_length(bars.handle_min_length), track_h);
  const float scroll_max = std::max(1.0f, window->ContentSize.y - avail);
  const float ratio = std::clamp(window->Scroll.y / scroll_max, 0.0f, 1.0f);
  const float grab_y = y0 + ratio * (track_h - grab_h);
  BarShape out{ImRect(x0, y0, x1, y1), ImRect(x0, grab_y, x1, grab_y + grab_h), strip};
  out.clip.ClipWithFull(window->OuterRectClipped);
  return out;
}

// Dear ImGui senses its bar only over the middle of the strip (3 px in from each side), which leaves part of
// the painted bar dead: a press there that nothing else took holds the bar from the next pass on, as a press
// on Dear ImGui's own grab would (on the handle it keeps the handle's grip; on the track the handle jumps).
void hold_bar_on_press(ImGuiWindow* window, ImGuiID bar, const BarShape& shape) {
  ImGuiContext& g = *GImGui;
  if (g.ActiveId != 0 || g.HoveredWindow != window || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  const ImVec2 at = g.IO.MousePos;
  ImRect live = shape.track;
  live.ClipWithFull(shape.clip);
  if (!live.Contains(at)) return;
  ImGui::SetActiveID(bar, window);
  g.ActiveIdMouseButton = ImGuiMouseButton_Left;
  const float track_h = shape.track.GetHeight();
  const float v = (at.y - shape.track.Min.y) / track_h;
  const float grab_top = (shape.handle.Min.y - shape.track.Min.y) / track_h;
  const float grab_len = shape.handle.GetHeight() / track_h;
  const bool on_handle = shape.handle.Contains(at);
  g.ScrollbarClickDeltaToGrabCenter = on_handle ? v - grab_top - grab_len * 0.5f : 0.0f;
}

// A solid bar is opaque in every state (it takes room of its own, so it shows even at rest); a floating one
// fades with the style's opacities.
void paint_vertical_bar(ImGuiWindow* window, const ScrollStyle& bars, const ScrollBarColours& colours,
                        const BarShape& shape, BarState state) {
  float track_opacity = 1.0f;
  float handle_opacity = 1.0f;
  if (bars.floating) {
    const bool busy = state == BarState::Hovered || state == BarState::Dragged;
    track_opacity = busy ? bars.interact_background_opacity
                         : state == BarState::Active ? bars.active_background_opacity : bars.dormant_background_opacity;
    handle_opacity = busy ? bars.interact_handle_opacity
                          : state == BarState::Active ? bars.active_handle_opacity : bars.dormant_handle_opacity;
  }
  const Color handle = state == BarState::Dragged   ? colours.dragged
                       : state == BarState::Hovered ? colours.hovered
                                                    : colours.handle;
  const float rounding = shape.track.GetWidth() * 0.5f;
  ImDrawList* dl = window->DrawList;
  // Inside the child the draw list clips to the content, which leaves the strip out.
  dl->PushClipRect(shape.clip.Min, shape.clip.Max, false);
  dl->AddRectFilled(shape.track.Min, shape.track.Max, to_imgui(times(colours.track, track_opacity)), rounding);
  dl->AddRectFilled(shape.handle.Min, shape.handle.Max, to_imgui(times(handle, handle_opacity)), rounding);
  dl->PopClipRect();
}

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

  // Dear ImGui keeps the bar's behaviour (press, drag, a click on the track) but paints nothing: its grab is
  // inset by a fixed 3 px and takes its look from one colour set, so the bar is painted below, from the style.
  const ImVec4 none(0, 0, 0, 0);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, none);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, none);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, none);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, none);
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bar_room(bars));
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
  const ImGuiID bar_imgui_id = ImGui::GetWindowScrollbarID(window, ImGuiAxis_Y);
  const std::optional<BarShape> shape =
      window->ScrollbarY ? vertical_bar_shape(window, bars) : std::optional<BarShape>{};
  if (shape) hold_bar_on_press(window, bar_imgui_id, *shape);
  const bool bar_dragged = window->ScrollbarY && ImGui::GetActiveID() == bar_imgui_id;
  if (shape) {
    const KitVisuals& v = ui.style->visuals;
    const Color style_handle = v.weak_text_color ? *v.weak_text_color : v.noninteractive.fg_stroke.color;
    const ScrollBarColours colours =
        settings.bar_colours ? *settings.bar_colours
                             : ScrollBarColours{v.extreme_bg_color, style_handle, style_handle, style_handle};
    BarState state = BarState::Dormant;
    if (bar_dragged) {
      state = BarState::Dragged;
    } else if (ImGui::GetHoveredID() == bar_imgui_id ||
               (GImGui->HoveredWindow == window && shape->track.Contains(ImGui::GetIO().MousePos))) {
      state = BarState::Hovered;
    } else if (last.hovered) {
      state = BarState::Active;
    }
    paint_vertical_bar(window, bars, colours, *shape, state);
  }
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
  // The pointer over the area or its bar, also while a widget holds the pointer (the bar itself, dragged).
  const bool hovered =
      ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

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
  // The bar's look follows the pointer from the pass after it arrived: paint that pass even if nothing else moves.
  if (now.hovered != last.hovered) request_repaint(ctx);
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
