// Message lookup on the application catalog in German, which answers after walking the translation table and
// then the English table: BM_catalog_tr/last_key asks for the table's last key, BM_catalog_tr/missing_key for
// one that no table has, so it falls through both tables to the key itself. Items: lookups. The catalog lives
// in the application, so its benchmark does too.
#include <benchmark/benchmark.h>

#include "app/app_catalog.hpp"

namespace catalog_bench {

namespace {

void BM_catalog_tr(benchmark::State& state, bool missing) {
  const zintu::Catalog catalog = tindral::app_catalog(zintu::Language::de);
  const std::string_view key = missing ? std::string_view("fields.no_such_key") : catalog.base.back().key;
  for (auto _ : state) {
    benchmark::DoNotOptimize(catalog.tr(key));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_catalog_tr, last_key, false);
BENCHMARK_CAPTURE(BM_catalog_tr, missing_key, true);

}  // namespace

}  // namespace catalog_bench
