// Small helpers that kit widget tests, benchmarks and the gallery share: the painted shapes of one kind, and
// the start of a menu's navigation record for a pass (what a menu's keyboard behaviour does before its rows).
#pragma once

#include <variant>
#include <vector>

#include "menu/behavior_state.hpp"
#include "primitives/context.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "support/headless_kit.hpp"

namespace zintutest {

// The shapes of type T that the last pass painted, in order.
template <class T>
std::vector<T> shapes_of(const HeadlessKit& kit) {
  std::vector<T> out;
  for (const zintu::Shape& s : kit.shapes()) {
    if (const auto* t = std::get_if<T>(&s)) out.push_back(*t);
  }
  return out;
}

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
