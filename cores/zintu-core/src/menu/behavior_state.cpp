/*
 * Links a row being drawn to the navigation record of the menu around it. The tag that menu_tag
 * puts on a child region gives the menu id, the id gives the record, and the record takes the
 * row's data only when its pass number is the current one. Rows are appended in drawing order,
 * which is the order menu_nav_pick steps through.
 */
#include "menu/behavior_state.hpp"

#include <cmath>
#include <variant>

#include "primitives/context.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/ui.hpp"

namespace zintu {

std::optional<WidgetId> enclosing_menu(const Ui& ui) {
  const UiTag* tag = find_tag(ui, kMenuTag);
  if (!tag) return std::nullopt;
  if (const auto* id = std::get_if<WidgetId>(&tag->value)) return *id;
  return std::nullopt;
}

void menu_tag(ChildSpec& child, WidgetId menu_id) { child.tags.push_back(UiTag{kMenuTag, menu_id}); }

void menu_nav_register_row(Ui& ui, const Response& row) {
  const std::optional<WidgetId> menu = enclosing_menu(ui);
  if (!menu) return;
  const std::uint64_t pass = pass_number(*ui.ctx);
  ui.ctx->memory.modify<MenuNavState>(menu_nav_id(*menu), [&](MenuNavState& state) {
    if (state.pass != pass) return;
    for (MenuRowEntry& entry : state.rows) {
      if (entry.id == row.id) {
        entry.enabled = row.enabled;
        return;
      }
    }
    state.rows.push_back({row.id, row.enabled});
  });
}

void menu_nav_record_width(Ui& ui, float width) {
  if (!std::isfinite(width)) return;
  const std::optional<WidgetId> menu = enclosing_menu(ui);
  if (!menu) return;
  const std::uint64_t pass = pass_number(*ui.ctx);
  ui.ctx->memory.modify<MenuNavState>(menu_nav_id(*menu), [&](MenuNavState& state) {
    if (state.pass != pass) return;
    // The NaN test comes first because width > NaN is false, so a stored NaN would otherwise stay
    // for good.
    if (std::isnan(state.measured_width) || width > state.measured_width) state.measured_width = width;
  });
}

}  // namespace zintu
