// Speed of the vector icons, which are drawn every frame without caching: all 230 icons at 20 px recorded in the
// shape log and lowered into an ImDrawList (items are icons: the cost a toolbar or a menu pays per frame), and
// the corner rounding of a 40-point closed path (items are corners joined; paths_per_second counts paths).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <imgui.h>

#include "primitives/icon_geometry.hpp"
#include "primitives/icons.hpp"
#include "primitives/painter.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace icon_bench {

namespace {

using namespace zintu;

void BM_paint_all_icons(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  kit.frame([&](Ui& ui) {
    // A draw list of its own, emptied per round, so the frame's list does not grow with the iterations.
    ImDrawList list(ImGui::GetDrawListSharedData());
    ShapeLog log;
    Painter painter = ui.painter;
    painter.draw_list = &list;
    painter.log = &log;
    const Color colour{225, 228, 235, 255};
    for (auto _ : state) {
      list._ResetForNewFrame();
      list.PushClipRectFullScreen();
      list.PushTextureID(ImGui::GetIO().Fonts->TexID);
      log.shapes.clear();
      for (int id = 0; id < kIconCount; ++id) {
        const float x = static_cast<float>(id % 23) * 24.0f;
        const float y = static_cast<float>(id / 23) * 24.0f;
        paint_icon(kIcons[id], painter, {{x, y}, {x + 20, y + 20}}, colour);
      }
      benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
  });
  state.SetItemsProcessed(state.iterations() * kIconCount);
}
BENCHMARK(BM_paint_all_icons);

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

}  // namespace icon_bench
