// Message templates: BM_tr_args looks up a German text with three placeholders and fills them (items:
// formatted messages).
#include <benchmark/benchmark.h>

#include "i18n/kit_catalog.hpp"

namespace catalog_bench {

namespace {

void BM_tr_args(benchmark::State& state) {
  const zintu::Catalog catalog = zintu::kit_catalog(zintu::Language::de);
  constexpr std::string_view key = zintu::kit_key("sparkline.summary");  // {latest}, {min} and {max}
  for (auto _ : state) {
    std::string text = catalog.tr_args(key, {{"latest", "12.5"}, {"min", "0.25"}, {"max", "99.75"}});
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_tr_args);

}  // namespace

}  // namespace catalog_bench
