// Speed of a long list in a headless pass: BM_clipped_rows_pass/N, a scroll area over N label rows of equal
// height scrolled to the middle, one frame laying out the rows that show through the row clipper. The pass
// must cost what a screenful costs, whatever N; items are passes.
#include <benchmark/benchmark.h>

#include "support/clipped_rows.hpp"
#include "support/headless_kit.hpp"

namespace row_clipper_bench {

namespace {

void BM_clipped_rows_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  zintutest::ClippedRows screen(kit, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) screen.frame();
  state.counters["rows_laid_out"] = static_cast<double>(screen.range().size());
  state.counters["first_row"] = static_cast<double>(screen.range().first);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_clipped_rows_pass)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace row_clipper_bench
