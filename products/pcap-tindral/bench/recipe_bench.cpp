// The Vendor sanitisation recipe (seven rules) stored over a synthetic mixed capture of 1,000,000 packets
// generated and indexed before timing: the rules' previews, one rebuild of the effective capture and the commit,
// as the apply-preset operation stores them. Each iteration starts from the clean capture (the rules removed,
// untimed). Args: unique_flows, the landed mix (0) or one conversation per packet (1); after_pages, 1 to ask for
// 30 pages in different orders before each store (untimed), as after clicking through the column headers.
// Counters: packets per second (items), the median store (store_s) and the peak resident set of this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "backend/recipe_presets.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "support/index_probe.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace recipe_bench {

namespace {

void BM_vendor_preset_1M(benchmark::State& state) {
  pcaptest::reset_peak_rss();
  pcaptest::TempDir dir;
  const std::uint64_t packets = pcaptest::bench_packet_count(1000000);
  const std::string source = dir.file("synthetic.pcap");
  pcaptest::SyntheticCaptureOptions options{packets, 7, false};
  options.unique_flows = state.range(0) != 0;
  pcaptest::write_synthetic_capture(source, options);
  auto capture = pcap::index_capture_file(source, dir.file("idx.sqlite"));
  if (!capture) return state.SkipWithError(capture.error().message.c_str());
  const auto rules = tindral::recipe_preset_rules(tindral::RecipePreset::Vendor, "", std::nullopt);
  std::vector<double> store_s;
  for (auto _ : state) {
    state.PauseTiming();
    if (auto cleared = pcap::replace_edit_rules(*capture, {}); !cleared) {
      return state.SkipWithError(cleared.error().message.c_str());
    }
    if (state.range(1) != 0) {
      if (auto clicked = pcaptest::click_through_column_headers(*capture); !clicked) {
        return state.SkipWithError(clicked.error().message.c_str());
      }
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto stored = pcap::replace_edit_rules(*capture, rules);
    store_s.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!stored) return state.SkipWithError(stored.error().message.c_str());
    benchmark::DoNotOptimize(stored->size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * packets));
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["store_s"] = pcaptest::median(store_s);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

BENCHMARK(BM_vendor_preset_1M)
    ->ArgNames({"unique_flows", "after_pages"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

}  // namespace recipe_bench
