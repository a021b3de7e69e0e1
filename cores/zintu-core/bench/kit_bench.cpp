// Speed of the kit core's per-widget costs: memory reads and writes of small records, the theme lookup every
// widget makes, the per-frame install of an unchanged theme, a transition step, and one headless pass with
// 1,000 allocations that sense clicks and focus. Items are calls (a pass for BM_headless_pass).
#include <benchmark/benchmark.h>

#include <vector>

#include "animation/transition.hpp"
#include "primitives/context.hpp"
#include "primitives/memory.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace kit_bench {

namespace {

using namespace zintu;

void BM_kit_memory_rw(benchmark::State& state) {
  KitMemory memory;
  std::vector<WidgetId> ids;
  for (std::uint64_t i = 0; i < 10'000; ++i) {
    ids.push_back(id_of_text_and_index("row", i));
    memory.write<float>(ids.back(), 1.0f);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const WidgetId id = ids[i++ % ids.size()];
    const float v = memory.read_or<float>(id, 0.0f);
    memory.write<float>(id, v + 1.0f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_kit_memory_rw);

void BM_theme_for_ui(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  install_theme(theme_dark(), kit.ctx());
  kit.frame([&](Ui& ui) {
    for (auto _ : state) benchmark::DoNotOptimize(theme_for_ui(ui));
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_theme_for_ui);

void BM_install_theme_unchanged(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  const Theme theme = theme_dark();
  install_theme(theme, kit.ctx());
  for (auto _ : state) install_theme(theme, kit.ctx());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_install_theme_unchanged);

void BM_transition_value(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  const WidgetId id = hash_id_str("hover");
  kit.frame([&](Ui& ui) {
    float target = 0.0f;
    for (auto _ : state) {
      benchmark::DoNotOptimize(transition_value(*ui.ctx, id, false, kHoverTransition, target));
      target = 1.0f - target;
    }
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_transition_value);

void BM_headless_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  install_theme(theme_dark(), kit.ctx());
  std::vector<WidgetId> ids;
  for (std::uint64_t i = 0; i < 1'000; ++i) ids.push_back(id_of_text_and_index("cell", i));
  // A 40 × 25 grid of 30-point cells, all on screen.
  const auto draw = [&](Ui& ui) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const Vec2 at{static_cast<float>(i % 40) * 32.0f, static_cast<float>(i / 40) * 32.0f};
      benchmark::DoNotOptimize(allocate_rect(ui, ids[i], rect_from_min_size(at, {30.0f, 30.0f}), Sense::click_and_focus()));
    }
  };
  kit.input().pointer_move({12.0f, 100.0f});
  kit.frame(draw);
  for (auto _ : state) {
    kit.advance(1.0 / 60.0);
    kit.frame(draw);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_headless_pass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kit_bench
