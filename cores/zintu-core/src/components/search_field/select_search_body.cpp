/*
 * Stacks an optional search row, a separator and the filtered options in one column of fixed
 * width. The search field edits the caller's query first, so the filter sees what was typed in
 * this pass. The same filtered list then goes to both steps, which keeps the arrow keys and the
 * visible rows in agreement.
 */
#include "components/search_field/select_search_body.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/command_palette/matching.hpp"
#include "components/search_field/search_field.hpp"
#include "components/separator.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

bool select_search_body(Ui& ui, const SelectSearchBody& body, SelectBodyStep step, SelectBodyStep rows) {
  const float popup = std::isfinite(body.popup_width) ? body.popup_width : 0.0f;
  // A popup 220 wide gives a body of 206. A width that is not finite counts as 0 and ends at the
  // floor of 80.
  const float width = std::max(popup - 14.0f, 80.0f);
  bool changed = false;
  ChildSpec spec;
  spec.layout = Layout::top_down();
  const Rect room = ui_remaining_rect(ui);
  spec.max_rect = Rect{room.min, {room.min.x + width, std::max(room.max.y, room.min.y)}};
  ui_child(ui, std::move(spec), [&](Ui& b) {
    // Claims the full width up front, so short rows or the empty line do not narrow the body.
    ui_grow_used(b, {b.cursor, {b.cursor.x + width, b.cursor.y}});
    std::string query;
    if (body.query != nullptr) {
      b.cursor.y += 2.0f;
      // The search row runs under the select's id, so the field is select id / "search".
      ChildSpec row;
      row.id = body.select_id;
      ui_child(b, std::move(row), [&](Ui& r) {
        SearchField field;
        field.id = hash_id_str("search");
        field.text = body.query;
        field.hint = body.hint;
        field.clear_label = body.clear_label;
        field.width = std::max(available_size(r).x - 4.0f, 72.0f);
        field.size = ControlSize::Small;
        if (body.focus_search) focus_request(*r.ctx, search_field_edit_id(search_field_id(r, field.id)));
        search_field_show(r, field);
      });
      query = normalize_query(*body.query);
      b.cursor.y += 3.0f;
      horizontal_separator(b, width, theme_for_ui(b).border);
      b.cursor.y += 2.0f;
    }
    const std::vector<FilteredOption> filtered = select_filter_options(body.options, query);
    changed = step(b, filtered) || changed;
    if (!filtered.empty()) {
      // The call stands left of the OR, so the rows are shown even when the arrow keys have
      // already changed the selection.
      changed = rows(b, filtered) || changed;
      return;
    }
    b.cursor.y += 8.0f;
    ChildSpec line;
    line.layout = Layout::centered(LayoutDir::TopDown);
    ui_child(b, std::move(line), [&](Ui& l) { select_popup_empty_line(l, body.empty_text, body.empty_color); });
    b.cursor.y += 8.0f;
    ui_grow_used(b, {b.cursor, b.cursor});
  });
  return changed;
}

}  // namespace zintu
