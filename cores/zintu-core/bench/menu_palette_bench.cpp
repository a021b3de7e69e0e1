// Speed of a pass of the menu bar with a menu open and of a pass of the command palette, on synthetic data
// made here, headless over the kit's fonts without the shape log; items = passes (at most 0.3 ms a pass each).
//   BM_menu_bar_open_menu  a bar of five menus, the first open with eleven rows with shortcuts (three disabled)
//   BM_palette_pass        the palette over 16 commands in four groups with a three-letter query typed
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/command_palette/widget.hpp"
#include "menu/behavior_bar.hpp"
#include "menu/behavior_keyboard.hpp"
#include "menu/behavior_menu.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/style.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "pass_loop.hpp"
#include "support/headless_kit.hpp"

namespace menu_palette_bench {

namespace {

using namespace zintu;

void BM_menu_bar_open_menu(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  zintubench::prepare_window_like(kit);
  const std::vector<MenuItem> rows = zintubench::eleven_menu_rows();
  const char* titles[] = {"File", "Edit", "Capture", "View", "Help"};
  const WidgetId bar_id = hash_id_str("bench-bar");
  WidgetId first_button = 0;
  bool open_now = false;
  const auto draw = [&](Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    if (open_now) {
      menu_popup_open(*ui.ctx, menu_popup_id(first_button));
      open_now = false;
    }
    menu_bar_show(ui, bar_id, [](KitStyle& s) { s.spacing.interact_size.y = 26.0f; }, [&](Ui& bar) {
      for (const char* title : titles) {
        const MenuButtonResult r = menu_button_show(bar, title, [&](Ui& menu, const MenuArgs& args) {
          menu.used = Rect{menu.cursor, {menu.cursor.x + menu_nav_width(*menu.ctx, args.menu_id), menu.cursor.y}};
          menu.has_used = true;
          menu_keyboard_show(menu, args, [&](Ui& content) {
            for (const MenuItem& row : rows) menu_item_add(content, row.enabled, row);
          });
        });
        if (first_button == 0) first_button = r.button.id;
      }
    });
  };
  kit.frame(draw);
  open_now = true;
  kit.frame(draw);
  zintubench::run_passes(state, kit, draw);
  if (!menu_popup_is_open(kit.ctx(), menu_popup_id(first_button))) state.SkipWithError("the menu is not open");
}
BENCHMARK(BM_menu_bar_open_menu)->Unit(benchmark::kMillisecond);

void BM_palette_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  zintubench::prepare_window_like(kit);
  static constexpr const char* kGroups[] = {"File", "Edit", "Capture", "View"};
  static constexpr const char* kWords[] = {"Open",     "Capture", "Replay", "Export", "Packets",  "Report",
                                           "Sanitize", "Filter",  "Target", "Verify", "Manifest", "Timeline"};
  std::vector<PaletteCommand> commands;
  for (std::size_t i = 0; i < 16; ++i) {
    PaletteCommand c;
    c.title = fmt::format("{} {} {}", kWords[i % 12], kWords[(i * 5 + 3) % 12], kWords[(i * 7 + 1) % 12]);
    c.group = kGroups[i % 4];
    if (i % 3 == 0) c.detail = "Runs on the open capture";
    if (i % 2 == 0) c.shortcut = fmt::format("Ctrl+{}", static_cast<char>('A' + i));
    c.icon = kIcons[40 + i];
    c.enabled = i % 5 != 4;
    commands.push_back(std::move(c));
  }
  std::string query = "rep";
  bool open = true;
  PaletteOptions options;
  options.id = hash_id_str("bench-palette");
  options.query = &query;
  options.placeholder = "Type a command";
  options.empty_text = "No matching commands";
  options.navigate_label = "Navigate";
  options.run_label = "Run";
  const auto draw = [&](Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    benchmark::DoNotOptimize(command_palette_show(ui, options, open, commands));
  };
  zintubench::run_passes(state, kit, draw);
  if (!open) state.SkipWithError("the palette closed");
}
BENCHMARK(BM_palette_pass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace menu_palette_bench
