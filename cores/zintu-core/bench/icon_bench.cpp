// Speed of the vector icons, which are drawn every frame without caching: the corner rounding of a 40-point
// closed path (items are corners joined; paths_per_second counts whole paths).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "primitives/icon_geometry.hpp"

namespace {

using namespace zintu;

void BM_icon_path_join(benchmark::State& state) {
  // A 40-point star round the grid's centre: every corner turns, so every corner is rounded.
  std::vector<Vec2> path;
  for (int k = 0; k < 40; ++k) {
    const float a = static_cast<float>(k) * 6.2831855f / 40.0f;
    const float r = k % 2 == 0 ? 8.0f : 6.5f;
    path.push_back({10 + r * std::cos(a), 10 + r * std::sin(a)});
  }
  for (auto _ : state) {
    std::vector<Vec2> out = icon_path_join(path, true, 1.15f);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(path.size()));
  state.counters["paths_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_icon_path_join);

}  // namespace
