// Menu rows' part of the menus' navigation record: a row registers itself and reports its natural width in the
// MenuNavState of the menu it is drawn in (the region's nearest kMenuTag), but only while that record belongs to
// the current pass, so that rows drawn in a pass the record was not collected for are ignored.
#pragma once

#include <optional>

#include "primitives/ids.hpp"

namespace zintu {

struct Ui;
struct Response;
struct ChildSpec;

// The id of the nearest enclosing menu or popup of the region, if any.
std::optional<WidgetId> enclosing_menu(const Ui& ui);

// Marks the child region as lying inside the menu `menu_id`.
void menu_tag(ChildSpec& child, WidgetId menu_id);

// Inside a menu whose MenuNavState exists and belongs to the current pass: the row's (id, enabled) pair is
// updated in place when the id is listed, else appended. Otherwise nothing.
void menu_nav_register_row(Ui& ui, const Response& row);

// Inside a menu whose MenuNavState belongs to the current pass and for a finite width: measured_width becomes
// the larger of itself and `width` (a NaN stored width is replaced). Otherwise nothing.
void menu_nav_record_width(Ui& ui, float width);

}  // namespace zintu
