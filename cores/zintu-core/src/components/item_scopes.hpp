// Item scopes: the child regions through which list-like widgets make each item interactive. A disabled item
// (a tab, segment, select row or palette row) is sensed inside a disabled child region, so its response never
// reports a click and it never joins the focus chain (Tab skips it); its look is painted by its widget outside
// the scope. Each scope runs in the default child region (same direction, the parent's remaining room), then
// moves the parent's cursor past what the child used, never back.
//
// Also here: the filter that drops the empty texts of a list (the status bar's contents).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;
struct ChildSpec;

// A tab's interaction: the rectangle sensed for click and focus under the tab's id, in a disabled child when
// `disabled`.
Response tab_item_scope(Ui& ui, WidgetId tab_id, const Rect& rect, bool disabled);

// The same for a segment of a segmented control, under its id segment_item_id(control, index) (focus.hpp), the
// id segment_focus gives the focus to; in a disabled child unless `disabled` is false.
Response disabled_segment_scope(Ui& ui, const Rect& rect, WidgetId segment_id, bool disabled = true);

struct RowScope {
  Rect rect;
  Response response;
};

// A select option's row: exactly `size` allocated at the child's cursor under `row_id`, sensing click and
// focus, in a disabled child when `disabled`.
RowScope select_row_scope(Ui& ui, WidgetId row_id, Vec2 size, bool disabled);

// The same for a command palette row.
RowScope palette_row_scope(Ui& ui, WidgetId row_id, Vec2 size, bool disabled);

// The status bar's contents in a child region built from the caller's settings.
void status_scope(Ui& ui, ChildSpec spec, FnRef<void(Ui&)> content);

// The texts that are not empty, in order.
std::vector<std::string_view> non_empty_texts(std::span<const std::string_view> texts);
std::vector<std::string_view> non_empty_texts(std::span<const std::string> texts);

}  // namespace zintu
