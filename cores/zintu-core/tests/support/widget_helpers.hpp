// A helper that kit widget tests, benchmarks and the gallery share: the start of a menu's navigation record for
// a pass (what a menu's keyboard behaviour does before its rows).
#pragma once

#include "menu/behavior_state.hpp"
#include "primitives/context.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/ui.hpp"

namespace zintutest {

// Starts the menu's navigation record for this pass (rows cleared, the measured width kept) and tags the
// child region as lying in the menu, so that rows drawn in it register and report their widths.
inline void begin_menu_pass(zintu::KitContext& ctx, zintu::WidgetId menu, zintu::ChildSpec& child) {
  zintu::MenuNavState s = ctx.memory.read_or(zintu::menu_nav_id(menu), zintu::MenuNavState{});
  s.rows.clear();
  s.pass = zintu::pass_number(ctx);
  ctx.memory.write(zintu::menu_nav_id(menu), s);
  zintu::menu_tag(child, menu);
}

}  // namespace zintutest
