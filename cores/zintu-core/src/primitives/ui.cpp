// Regions, layout and allocation with a sense.
//
// Sections: Layout · Sensing · Regions.
#include "primitives/ui.hpp"

#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/keys.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

// [SECTION] Layout

namespace {

// Returns the leading coordinate of an item of `size` within `extent`. With an extent of 100 and a
// size of 40 the offset from `start` is 0, 30 or 60 for Min, Center and Max. An item larger than
// the extent is not clamped: at size 140, Center starts 20 before `start`.
float align_in(float start, float extent, float size, Align align) {
  switch (align) {
    case Align::Min: return start;
    case Align::Center: return start + (extent - size) * 0.5f;
    case Align::Max: return start + extent - size;
  }
  return start;
}

// Right-to-left regions start at the top right because their cursor marks the right edge of the
// next item; layout_next_rect subtracts the width from it.
Vec2 start_cursor(const Rect& max_rect, LayoutDir dir) {
  return dir == LayoutDir::RightToLeft ? Vec2{max_rect.max.x, max_rect.min.y} : max_rect.min;
}

}  // namespace

// Only computes the place; the cursor stays put until layout_advance, so asking twice gives the
// same rectangle. With cross_justify the item's own cross size is ignored and the alignment has no
// effect, since item and extent are then equal.
Rect layout_next_rect(const Ui& ui, Vec2 size) {
  const float w = sanitize_length(size.x);
  const float h = sanitize_length(size.y);
  const Rect& m = ui.max_rect;
  const Layout& l = ui.layout;
  if (l.dir == LayoutDir::TopDown) {
    const float extent = sanitize_length(m.width());
    const float width = l.cross_justify ? extent : w;
    const float x = align_in(m.min.x, extent, width, l.cross_align);
    return rect_from_min_size({x, ui.cursor.y}, {width, h});
  }
  const float extent = sanitize_length(m.height());
  const float height = l.cross_justify ? extent : h;
  const float y = align_in(m.min.y, extent, height, l.cross_align);
  const float x = l.dir == LayoutDir::LeftToRight ? ui.cursor.x : ui.cursor.x - w;
  return rect_from_min_size({x, y}, {w, height});
}

// Moves the cursor along the main direction only and leaves it one gap past the item, while the
// used rectangle ends at the item itself. With a bottom edge at 30 and a vertical spacing of 8,
// the cursor goes to 38 and `used` ends at 30.
void layout_advance(Ui& ui, const Rect& rect) {
  const Vec2 spacing = ui.style->spacing.item_spacing;
  switch (ui.layout.dir) {
    case LayoutDir::TopDown: ui.cursor.y = rect.max.y + spacing.y; break;
    case LayoutDir::LeftToRight: ui.cursor.x = rect.max.x + spacing.x; break;
    case LayoutDir::RightToLeft: ui.cursor.x = rect.min.x - spacing.x; break;
  }
  ui_grow_used(ui, rect);
}

void ui_grow_used(Ui& ui, const Rect& rect) {
  // The first rectangle replaces `used` instead of joining it, because regions start with an empty
  // rectangle at their cursor and a union would stretch to that point.
  ui.used = ui.has_used ? rect_union(ui.used, rect) : rect;
  ui.has_used = true;
}

WidgetId auto_id_at(WidgetId region, std::uint64_t n) noexcept {
  return derive_child_id(region, id_of_text_and_index("auto", n));
}

// Each call uses up a number, so a widget that takes an automatic id only in some frames shifts
// the ids of those after it. Child regions without an id of their own draw from the same counter.
WidgetId ui_next_auto_id(Ui& ui) { return auto_id_at(ui.id, ui.auto_ids++); }

Vec2 available_size(const Ui& ui) {
  const Rect& m = ui.max_rect;
  switch (ui.layout.dir) {
    case LayoutDir::TopDown: return {sanitize_length(m.width()), sanitize_length(m.max.y - ui.cursor.y)};
    case LayoutDir::LeftToRight: return {sanitize_length(m.max.x - ui.cursor.x), sanitize_length(m.height())};
    case LayoutDir::RightToLeft: return {sanitize_length(ui.cursor.x - m.min.x), sanitize_length(m.height())};
  }
  return {};
}

bool is_rect_visible(const Ui& ui, const Rect& rect) { return ui.clip_rect.intersects(rect); }

const UiTag* find_tag(const Ui& ui, std::string_view name) {
  for (const Ui* region = &ui; region != nullptr; region = region->parent) {
    // Searched from the back, so the tag added last wins among equal names in one region. The
    // returned pointer refers into that region's tag vector and holds only while the region lives
    // and its tags are unchanged.
    for (auto it = region->tags.rbegin(); it != region->tags.rend(); ++it) {
      if (it->name == name) return &*it;
    }
  }
  return nullptr;
}

KitStyle& ui_style_mut(Ui& ui) {
  // Every call makes a fresh copy and replaces the handle, so a reference from an earlier call may
  // dangle. Child regions take the handle when they are built: change the style before opening
  // them.
  auto own = std::make_shared<KitStyle>(*ui.style);
  KitStyle& ref = *own;
  ui.style = std::move(own);
  return ref;
}

// [SECTION] Sensing

void register_widget(Ui& ui, WidgetId id, const Rect& rect, Sense sense) {
  KitContext& ctx = *ui.ctx;
  // Without a current ImGui context there is no window to ask, and the entry is recorded as not
  // hidden.
  const ImGuiWindow* window = ImGui::GetCurrentContext() != nullptr ? ImGui::GetCurrentWindowRead() : nullptr;
  ctx.allocations.push_back({id, rect, sense, ui.enabled, window == nullptr || !window->Hidden});
  // Disabled widgets stay out of the focus chain but are still listed and still get an
  // accessibility node.
  if (sense.focus && ui.enabled) focus_register(ctx, id, rect);
  a11y_add_node(ctx, id, rect);
}

Response allocate_rect(Ui& ui, WidgetId id, Rect rect, Sense sense) {
  KitContext& ctx = *ui.ctx;
  // A bad coordinate on either axis moves the whole corner to the cursor, and the size is then
  // measured from there: with a cursor x of 20 and a right edge of 100 the width becomes 80.
  if (!std::isfinite(rect.min.x) || !std::isfinite(rect.min.y)) rect.min = ui.cursor;
  rect.max = {rect.min.x + sanitize_length(rect.width()), rect.min.y + sanitize_length(rect.height())};
  ui_grow_used(ui, rect);

  Response r;
  r.id = id;
  r.rect = rect;
  r.sense = sense;
  r.enabled = ui.enabled;

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect bb = to_im(rect);
  // ItemSize measures from ImGui's own cursor, so that is placed on the rectangle first; this lets
  // the window's content size take in items the kit positions itself.
  window->DC.CursorPos = bb.Min;
  ImGui::ItemSize(bb.GetSize());
  const ImGuiID imgui_id = to_imgui_id(id);
  ImGui::KeepAliveID(imgui_id);  // ImGui keeps an id alive only when it makes the id itself (GetID)
  const bool kept = ImGui::ItemAdd(bb, imgui_id);
  r.visible = kept && is_rect_visible(ui, rect);
  ImGuiIO& io = ImGui::GetIO();
  if (kept && ui.enabled) {
    if (sense.click || sense.drag) {
      bool hovered = false;
      bool held = false;
      const bool clicked = ImGui::ButtonBehavior(bb, imgui_id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
      r.hovered = hovered;
      r.pressed = held;
      // ButtonBehavior also reports clicks for widgets that sense only dragging, so those are
      // filtered out here.
      r.clicked = sense.click && clicked;
    } else {
      // A widget that only senses hover (a label, a badge) does not claim the pointer: a card or a row it lies
      // in still finds itself hovered. Dear ImGui's id-less form of the test does that.
      r.hovered = ImGui::ItemHoverable(bb, 0);
    }
    if (r.hovered && io.MouseClicked[0]) {
      r.double_clicked = io.MouseClickedCount[0] == 2;
      r.triple_clicked = io.MouseClickedCount[0] == 3;
      if (sense.focus) ctx.focus.focused = id;  // a press on a focusable widget takes the focus
    }
    // ImGui reports dragging only once the pointer has passed its threshold. Storing the id makes
    // drag_started true on the first such frame alone, and drag_delta is one frame's movement, not
    // the distance since the press.
    if (sense.drag && r.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      if (ctx.pointer.drag_id != id) {
        ctx.pointer.drag_id = id;
        r.drag_started = true;
      }
      r.drag_delta = from_im(io.MouseDelta);
    }
    // On the release frame ButtonBehavior no longer reports the button as held, so the end of a
    // drag is recognised by the stored id instead of r.pressed.
    if (sense.drag && ctx.pointer.drag_id == id && io.MouseReleased[0]) r.drag_stopped = true;
  }
  const FocusSeen seen = focus_observe(ctx, id);
  r.has_focus = seen.has_focus;
  r.gained_focus = seen.gained;
  // This stands outside the `kept` block, so a focused widget that is scrolled out of view can
  // still be activated from the keyboard.
  if (sense.click && r.has_focus && ui.enabled && (key_pressed(ctx, Key::Space) || key_pressed(ctx, Key::Enter))) {
    r.clicked = true;
    r.activated_by_key = true;
  }
  register_widget(ui, id, rect, sense);
  return r;
}

Response allocate_with_id(Ui& ui, WidgetId id, Vec2 size, Sense sense) {
  const Rect rect = layout_next_rect(ui, size);
  layout_advance(ui, rect);
  return allocate_rect(ui, id, rect, sense);
}

Response allocate(Ui& ui, Vec2 size, Sense sense) { return allocate_with_id(ui, ui_next_auto_id(ui), size, sense); }

// [SECTION] Regions

Rect ui_remaining_rect(const Ui& ui) {
  // The result is not clamped: once the cursor has passed the far edge, min lies beyond max.
  // available_size gives 0 in that case.
  const Rect& m = ui.max_rect;
  switch (ui.layout.dir) {
    case LayoutDir::TopDown: return {{m.min.x, ui.cursor.y}, m.max};
    case LayoutDir::LeftToRight: return {{ui.cursor.x, m.min.y}, m.max};
    case LayoutDir::RightToLeft: return {m.min, {ui.cursor.x, m.max.y}};
  }
  return m;
}

std::optional<Rect> ui_child_content(Ui& parent, ChildSpec spec, FnRef<void(Ui&)> content) {
  Ui child;
  child.ctx = parent.ctx;
  child.id = spec.id ? *spec.id : ui_next_auto_id(parent);
  child.max_rect = spec.max_rect ? *spec.max_rect : ui_remaining_rect(parent);
  child.layout = spec.layout ? *spec.layout : parent.layout;
  child.cursor = start_cursor(child.max_rect, child.layout.dir);
  child.used = {child.cursor, child.cursor};
  child.clip_rect = spec.clip_rect ? rect_intersection(parent.clip_rect, *spec.clip_rect) : parent.clip_rect;
  child.enabled = parent.enabled && !spec.disabled;
  child.style = parent.style;
  child.tags = std::move(spec.tags);
  child.parent = &parent;
  child.painter = parent.painter;
  child.painter.clip_rect = child.clip_rect;
  // The fade is set, not multiplied, so disabled regions inside one another are dimmed once.
  if (!child.enabled) child.painter.fade = child.style->visuals.disabled_alpha;

  const bool clips = spec.clip_rect.has_value();
  // ImGui's disabled state is pushed only where an enabled parent meets a disabled child; deeper
  // regions are already covered by that push.
  const bool disables = parent.enabled && !child.enabled;
  if (clips) ImGui::PushClipRect(to_im(child.clip_rect.min), to_im(child.clip_rect.max), true);
  if (disables) ImGui::BeginDisabled(true);
  content(child);
  if (disables) ImGui::EndDisabled();
  if (clips) ImGui::PopClipRect();

  if (!child.has_used) return std::nullopt;
  return child.used;
}

Rect ui_child(Ui& parent, ChildSpec spec, FnRef<void(Ui&)> content) {
  // These are read before `spec` is moved away; they are needed afterwards to place the empty
  // result.
  const bool has_max = spec.max_rect.has_value();
  const Rect max_rect = has_max ? *spec.max_rect : ui_remaining_rect(parent);
  const LayoutDir dir = spec.layout ? spec.layout->dir : parent.layout.dir;
  const std::optional<Rect> used = ui_child_content(parent, std::move(spec), content);
  // Content that allocated nothing yields an empty rectangle at the child's start and leaves the
  // parent's cursor alone, so no stray gap appears.
  if (!used) {
    const Vec2 start = start_cursor(max_rect, dir);
    return {start, start};
  }
  // The parent's cursor continues after what was used, even when an explicit max_rect put the
  // child somewhere else.
  layout_advance(parent, *used);
  return *used;
}

Rect disabled_scope(Ui& parent, bool disabled, FnRef<void(Ui&)> content) {
  ChildSpec spec;
  spec.disabled = disabled;
  return ui_child(parent, std::move(spec), content);
}

Ui ui_for_current_window(KitContext& ctx, WidgetId id, const Ui* parent) {
  ScopedImGuiContext scope(ctx.imgui);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  Ui ui;
  ui.ctx = &ctx;
  ui.id = id;
  ui.max_rect = {from_im(window->DC.CursorPos), from_im(window->WorkRect.Max)};
  // If ImGui's cursor is already past the work area, the region gets zero size there instead of a
  // negative one.
  ui.max_rect.max = {std::max(ui.max_rect.max.x, ui.max_rect.min.x), std::max(ui.max_rect.max.y, ui.max_rect.min.y)};
  ui.cursor = ui.max_rect.min;
  ui.used = {ui.cursor, ui.cursor};
  ui.clip_rect = {from_im(window->ClipRect.Min), from_im(window->ClipRect.Max)};
  // Picks up a BeginDisabled made directly through ImGui, which the kit's own `enabled` flag would
  // not show.
  const bool imgui_disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
  ui.enabled = !imgui_disabled && (parent == nullptr || parent->enabled);
  ui.style = parent != nullptr ? parent->style : current_style(ctx);
  // Tags are looked up through this pointer, so `parent` must outlive the returned region.
  ui.parent = parent;
  ui.painter.draw_list = window->DrawList;
  ui.painter.clip_rect = ui.clip_rect;
  ui.painter.fade = ui.enabled ? 1.0f : ui.style->visuals.disabled_alpha;
  ui.painter.log = ctx.shape_log.get();
  ui.painter.ctx = &ctx;
  return ui;
}

}  // namespace zintu
