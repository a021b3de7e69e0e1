// Menu rows registering in their menu's navigation record, and reporting their widths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "menu/behavior_state.hpp"
#include "primitives/context.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace menu_rows_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

const WidgetId kMenu = hash_id_str("menu-popup");

// Runs `rows` inside a region tagged with the menu, after starting the menu's record for this pass (as the
// menu's keyboard behaviour does), unless `fresh_record` is false.
template <class Rows>
MenuNavState menu_pass(HeadlessKit& kit, Rows&& rows, bool fresh_record = true, float stored_width = 0.0f) {
  kit.frame([&](Ui& ui) {
    if (fresh_record) {
      MenuNavState s = ui.ctx->memory.read_or(menu_nav_id(kMenu), MenuNavState{});
      s.rows.clear();
      s.pass = pass_number(*ui.ctx);
      s.measured_width = stored_width;
      ui.ctx->memory.write(menu_nav_id(kMenu), s);
    }
    ChildSpec spec;
    menu_tag(spec, kMenu);
    ui_child(ui, std::move(spec), rows);
  });
  return kit.ctx().memory.read_or(menu_nav_id(kMenu), MenuNavState{});
}

TEST(MenuRows, RegisterInDrawingOrderAndUpdateInPlace) {
  HeadlessKit kit;
  const MenuNavState s = menu_pass(kit, [](Ui& menu) {
    const Response a = allocate_with_id(menu, 1, {200, 28}, Sense::click_and_focus());
    menu_nav_register_row(menu, a);
    disabled_scope(menu, true, [&](Ui& off) {
      menu_nav_register_row(off, allocate_with_id(off, 2, {200, 28}, Sense::click_and_focus()));
    });
    Response again = a;
    again.enabled = false;
    menu_nav_register_row(menu, again);
    menu_nav_record_width(menu, 180.0f);
    menu_nav_record_width(menu, 260.0f);
    menu_nav_record_width(menu, 220.0f);
    menu_nav_record_width(menu, std::numeric_limits<float>::infinity());
    menu_nav_record_width(menu, std::nanf(""));
  });
  EXPECT_EQ(s.rows, (std::vector<MenuRowEntry>{{1, false}, {2, false}}));
  EXPECT_EQ(s.measured_width, 260.0f);
}

TEST(MenuRows, IgnoredOutsideAMenuOrForAnotherPass) {
  HeadlessKit kit;
  // A record of an earlier pass: the rows of this pass are not taken.
  menu_pass(kit, [](Ui&) {});
  const MenuNavState stale = menu_pass(kit, [](Ui& menu) {
    menu_nav_register_row(menu, allocate_with_id(menu, 1, {10, 10}, Sense::clicks()));
    menu_nav_record_width(menu, 300.0f);
  }, /*fresh_record=*/false);
  EXPECT_TRUE(stale.rows.empty());
  EXPECT_EQ(stale.measured_width, 0.0f);

  // Outside a menu nothing is written at all.
  HeadlessKit other;
  other.frame([](Ui& ui) {
    menu_nav_register_row(ui, allocate_with_id(ui, 1, {10, 10}, Sense::clicks()));
    menu_nav_record_width(ui, 300.0f);
    EXPECT_FALSE(enclosing_menu(ui));
  });
  EXPECT_EQ(other.ctx().memory.size(), 0u);
}

TEST(MenuRows, NaNStoredWidthIsReplaced) {
  HeadlessKit kit;
  const MenuNavState s = menu_pass(kit, [](Ui& menu) { menu_nav_record_width(menu, 120.0f); }, true, std::nanf(""));
  EXPECT_EQ(s.measured_width, 120.0f);
}

}  // namespace

}  // namespace menu_rows_test
