// Speed of palette matching, select filtering and a pass of menu rows, tab strips and key caps, on synthetic
// data made here.
//   BM_palette_match        fuzzy_score over 16 titles of 20 to 40 characters, a three-letter query; items =
//                           titles (the goal: at least 1 M a second)
//   BM_select_filter        select_filter_options over 1,000 options, a two-letter query; items = options (at
//                           least 2 M a second)
//   BM_menu_rows_tabs_pass  one headless pass over the kit's fonts without the shape log: an eleven-row menu
//                           with shortcuts, two strips of six tabs with badges, a row of key caps; items =
//                           passes (at most 0.3 ms a pass)
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "components/command_palette/matching.hpp"
#include "components/key_caps.hpp"
#include "components/select/select_list.hpp"
#include "components/tabs/tabs.hpp"
#include "menu/behavior_state.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "pass_loop.hpp"
#include "support/headless_kit.hpp"
#include "support/widget_helpers.hpp"

namespace menus_tabs_bench {

namespace {

using namespace zintu;

// Titles of 20 to 40 characters from the application's kind of words.
std::vector<PaletteCommand> palette_commands() {
  static constexpr const char* kWords[] = {"Open",     "Capture", "Replay", "Export", "Packets",  "Report",
                                           "Sanitize", "Filter",  "Target", "Verify", "Manifest", "Timeline"};
  std::vector<PaletteCommand> out;
  for (std::size_t i = 0; out.size() < 16; ++i) {
    std::string title;
    for (std::size_t w = i; title.size() < 20 + (i * 7) % 21; ++w) {
      if (!title.empty()) title += ' ';
      title += kWords[(w * 5 + i) % std::size(kWords)];
    }
    title.resize(std::min<std::size_t>(title.size(), 40));
    PaletteCommand c;
    c.title = std::move(title);
    c.group = "Navigate";
    out.push_back(std::move(c));
  }
  return out;
}

void BM_palette_match(benchmark::State& state) {
  const std::vector<PaletteCommand> commands = palette_commands();
  const std::string query = "rpt";
  for (auto _ : state) {
    for (const PaletteCommand& c : commands) benchmark::DoNotOptimize(fuzzy_score(c, query));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * commands.size()));
}
BENCHMARK(BM_palette_match);

void BM_select_filter(benchmark::State& state) {
  std::vector<SelectOption> options;
  for (std::size_t i = 0; i < 1000; ++i) {
    SelectOption o;
    o.label = fmt::format("Interface enp{}s{} Ethernet", i % 8, i);
    if (i % 3 == 0) o.secondary = fmt::format("10.0.{}.{}", i % 250, i % 200);
    options.push_back(std::move(o));
  }
  for (auto _ : state) benchmark::DoNotOptimize(select_filter_options(options, "et"));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * options.size()));
}
BENCHMARK(BM_select_filter);

void BM_menu_rows_tabs_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  zintubench::prepare_window_like(kit);
  const WidgetId menu_id = hash_id_str("bench-menu");
  const std::vector<MenuItem> rows = zintubench::eleven_menu_rows();
  std::vector<TabItem> tabs;
  for (std::size_t i = 0; i < 6; ++i) {
    TabItem t;
    t.label = fmt::format("Tab {}", i + 1);
    t.badge = fmt::format("{}", i * 11);
    t.icon = kIcons[20 + i];
    tabs.push_back(std::move(t));
  }
  std::size_t contained = 0;
  std::size_t underline = 2;
  const std::string_view keys[] = {"\xE2\x86\x91\xE2\x86\x93", "Enter", "Esc"};
  const auto draw = [&](Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    ChildSpec spec;
    spec.max_rect = Rect{{20, 20}, {300, 400}};
    zintutest::begin_menu_pass(*ui.ctx, menu_id, spec);
    ui_child(ui, std::move(spec), [&](Ui& menu) {
      for (const MenuItem& row : rows) menu_item_add(menu, row.enabled, row);
    });
    ChildSpec right;
    right.max_rect = Rect{{320, 20}, {1000, 400}};
    ui_child(ui, std::move(right), [&](Ui& area) {
      tabs_show(area, TabsOptions{tabs, hash_id_str("contained"), contained, 0, 1, false});
      tabs_show(area, TabsOptions{tabs, hash_id_str("underline"), underline, 0, 0, true});
      shortcut_hint_show(KeyHint{std::nullopt, keys}, area);
    });
  };
  zintubench::run_passes(state, kit, draw);
}
BENCHMARK(BM_menu_rows_tabs_pass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace menus_tabs_bench
