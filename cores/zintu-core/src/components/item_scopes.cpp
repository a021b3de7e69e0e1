/*
 * Each public scope here ends in item_scope, which runs a child region and then keeps the parent's
 * cursor from moving backwards. Tabs and segments go through rect_scope, which senses a rectangle
 * the caller has placed; select and palette rows go through row_scope, which allocates a size at
 * the child's cursor. The response leaves the child through a captured local, so it is set by the
 * time the scope returns.
 */
#include "components/item_scopes.hpp"

#include <algorithm>

#include "primitives/ui.hpp"

namespace zintu {

namespace {

// Runs the content in a child region and keeps the parent's cursor from moving back: a tab sensed inside a
// strip that was already allocated must not pull the cursor into the strip.
void item_scope(Ui& parent, ChildSpec spec, FnRef<void(Ui&)> content) {
  const Vec2 before = parent.cursor;
  ui_child(parent, std::move(spec), content);
  // Restores progress along the layout direction alone. In a left-to-right parent whose cursor
  // stands at x 300 after a strip, a tab ending at 120 leaves it at 300; right to left, forward is
  // the smaller x, hence min.
  switch (parent.layout.dir) {
    case LayoutDir::TopDown:
      parent.cursor.y = std::max(parent.cursor.y, before.y);
      break;
    case LayoutDir::LeftToRight:
      parent.cursor.x = std::max(parent.cursor.x, before.x);
      break;
    case LayoutDir::RightToLeft:
      parent.cursor.x = std::min(parent.cursor.x, before.x);
      break;
  }
}

Response rect_scope(Ui& ui, WidgetId id, const Rect& rect, bool disabled) {
  Response out;
  ChildSpec spec;
  spec.disabled = disabled;
  item_scope(ui, std::move(spec), [&](Ui& child) { out = allocate_rect(child, id, rect, Sense::click_and_focus()); });
  return out;
}

RowScope row_scope(Ui& ui, WidgetId id, Vec2 size, bool disabled) {
  RowScope out;
  ChildSpec spec;
  spec.disabled = disabled;
  item_scope(ui, std::move(spec), [&](Ui& child) {
    out.response = allocate_with_id(child, id, size, Sense::click_and_focus());
    out.rect = out.response.rect;
  });
  return out;
}

// The views point into the caller's strings, which must outlive the result.
template <class Text>
std::vector<std::string_view> keep_non_empty(std::span<const Text> texts) {
  std::vector<std::string_view> out;
  for (const Text& t : texts) {
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

}  // namespace

Response tab_item_scope(Ui& ui, WidgetId tab_id, const Rect& rect, bool disabled) {
  return rect_scope(ui, tab_id, rect, disabled);
}

Response disabled_segment_scope(Ui& ui, const Rect& rect, WidgetId segment_id, bool disabled) {
  return rect_scope(ui, segment_id, rect, disabled);
}

RowScope select_row_scope(Ui& ui, WidgetId row_id, Vec2 size, bool disabled) {
  return row_scope(ui, row_id, size, disabled);
}

RowScope palette_row_scope(Ui& ui, WidgetId row_id, Vec2 size, bool disabled) {
  return row_scope(ui, row_id, size, disabled);
}

void status_scope(Ui& ui, ChildSpec spec, FnRef<void(Ui&)> content) { item_scope(ui, std::move(spec), content); }

std::vector<std::string_view> non_empty_texts(std::span<const std::string_view> texts) { return keep_non_empty(texts); }

std::vector<std::string_view> non_empty_texts(std::span<const std::string> texts) { return keep_non_empty(texts); }

}  // namespace zintu
