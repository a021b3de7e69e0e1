// The Vendor sanitisation recipe (seven rules) stored over a synthetic mixed capture of 1,000,000 packets
// generated and indexed before timing: the rules' previews, one rebuild of the effective capture and the commit,
// as the apply-preset operation stores them. Counters: packets per second (items) and the peak resident set.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/recipe_presets.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace recipe_bench {

namespace {

void BM_vendor_preset_1M(benchmark::State& state) {
  pcaptest::TempDir dir;
  const std::uint64_t packets = pcaptest::bench_packet_count(1000000);
  const std::string source = dir.file("synthetic.pcap");
  pcaptest::write_synthetic_capture(source, {packets, 7, false});
  auto capture = pcap::index_capture_file(source, dir.file("idx.sqlite"));
  if (!capture) return state.SkipWithError(capture.error().message.c_str());
  const auto rules = tindral::recipe_preset_rules(tindral::RecipePreset::Vendor, "", std::nullopt);
  for (auto _ : state) {
    auto stored = pcap::replace_edit_rules(*capture, rules);
    if (!stored) return state.SkipWithError(stored.error().message.c_str());
    benchmark::DoNotOptimize(stored->size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * packets));
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

BENCHMARK(BM_vendor_preset_1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

}  // namespace recipe_bench
