// Speed of an open select in a headless pass, over the kit's fonts and without the shape log; items are
// passes.
//   BM_select_popup_pass  a select with 40 options (some with a second line, some disabled) and its search row,
//                         its popup open
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/select/popup_area.hpp"
#include "components/select/select.hpp"
#include "primitives/fonts.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "pass_loop.hpp"
#include "support/headless_kit.hpp"

namespace select_bench {

namespace {

using namespace zintu;

void BM_select_popup_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit(theme_dark());
  zintubench::prepare_window_like(kit);
  std::vector<SelectOption> options;
  for (int i = 0; i < 40; ++i) {
    SelectOption o;
    o.label = fmt::format("Interface eth{} (capture {})", i, i * 3);
    if (i % 3 == 0) o.secondary = fmt::format("10.0.{}.1 · up", i);
    o.enabled = i % 7 != 3;
    options.push_back(std::move(o));
  }
  std::optional<std::size_t> selected = 5;
  std::string search;
  SelectConfig config;
  config.id = hash_id_str("pcap-iface-select");
  config.width = 240.0f;
  config.search = SelectSearch{&search, "Search interfaces"};
  WidgetId sid = 0;
  Rect button;
  const auto draw = [&](Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    sid = select_id(ui, config.id);
    button = select_show(ui, config, selected, options).rect;
  };
  kit.frame(draw);
  kit.click(button.center(), draw);
  if (!select_popup_is_open(kit.ctx(), sid)) state.SkipWithError("the popup did not open");
  zintubench::run_passes(state, kit, draw);
}
BENCHMARK(BM_select_popup_pass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace select_bench
