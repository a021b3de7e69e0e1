// Export and search speed over an imported synthetic capture of 10^6 mixed packets (about 1000 under
// TINDRAL_BENCH_SMOKE), generated and imported once before timing. Counters: packets per second (items), the
// process's peak resident set, and for the exports the time editcap takes to copy the same capture to the same
// format, run after each of our rounds, and the median of our per-round ratios to it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>

#include "pcap/editing/export.hpp"
#include "pcap/editing/output_path.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/search.hpp"
#include "support/index_fixture.hpp"
#include "support/process.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace export_bench {

namespace {

namespace fs = std::filesystem;

// The synthetic capture and its index, built once per process; a second index carries a copy after every
// 100th packet and a note on every 100th.
struct BenchCapture {
  pcaptest::TempDir dir;
  pcap::IndexedCapture plain;
  std::string edited_index;
  std::uint64_t packets = 0;

  BenchCapture() {
    const std::string source = dir.file("synthetic.pcap");
    pcaptest::SyntheticCaptureOptions options;
    options.packets = pcaptest::bench_packet_count(1000000);
    packets = pcaptest::write_synthetic_capture(source, options).packets;
    auto indexed = pcap::index_capture_file(source, dir.file("plain.sqlite"));
    if (!indexed) std::abort();
    plain = *indexed;
    edited_index = dir.file("edited.sqlite");
    fs::copy_file(plain.index_path, edited_index);
    pcaptest::exec_on_index(edited_index,
                            "insert into packet_duplicates select 'd'||packet_number, packet_number, packet_number, 1 "
                            "from packets where packet_number % 100 = 0;"
                            "insert into packet_notes select packet_number, 'bench note '||packet_number, 1 "
                            "from packets where packet_number % 100 = 50;");
  }

  double time_editcap(const char* format) {
    const auto start = std::chrono::steady_clock::now();
    auto r = pcaptest::run_process({"editcap", "-F", format, plain.source_path.string(), dir.file("editcap.out")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(dir.file("editcap.out"));
    return r.status == 0 ? seconds : 0;
  }
};

BenchCapture& bench_capture() {
  static BenchCapture capture;  // kept to the end of the process, which removes its folder (some 900 MB)
  pcaptest::reset_peak_rss();  // each benchmark's own peak
  return capture;
}

// Each round exports once and then (untimed) runs editcap to the same format, so ours and the peer's meet the
// same load; the counters are the medians of the rounds (ratio_vs_editcap of the per-round ratios).
void export_benchmark(benchmark::State& state, const char* name, bool edited) {
  BenchCapture& c = bench_capture();
  const std::string out = c.dir.file(name);
  const fs::path index = edited ? fs::path(c.edited_index) : c.plain.index_path;
  const bool pcapng = pcap::extension_is_pcapng(name);
  std::vector<double> ours, peer, ratio;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto r = pcap::export_capture(c.plain.source_path, index, out);
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(r->bytes_written);
    if (pcaptest::bench_smoke()) continue;
    state.PauseTiming();
    if (const double editcap = c.time_editcap(pcapng ? "pcapng" : "pcap"); editcap > 0) {
      peer.push_back(editcap);
      ratio.push_back(ours.back() / editcap);
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
  state.counters["ours_s"] = pcaptest::median(ours);
  if (!peer.empty()) {
    state.counters["editcap_s"] = pcaptest::median(peer);
    state.counters["ratio_vs_editcap"] = pcaptest::median(ratio);
  }
}

void BM_export_1M(benchmark::State& state) { export_benchmark(state, "out.pcap", false); }
void BM_export_pcapng_1M(benchmark::State& state) { export_benchmark(state, "out.pcapng", false); }
void BM_export_1M_copies_notes(benchmark::State& state) { export_benchmark(state, "edited.pcap", true); }
void BM_export_pcapng_1M_copies_notes(benchmark::State& state) { export_benchmark(state, "edited.pcapng", true); }

void BM_export_preflight_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture();
  for (auto _ : state) {
    auto r = pcap::export_preflight(c.edited_index, std::nullopt);
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(r->bytes);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

void BM_search_text_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture();
  for (auto _ : state) {
    auto r = pcap::search_packets(c.plain, false, "host:", false, std::nullopt, 2000);
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(r->total_matches);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

BENCHMARK(BM_export_1M)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_export_pcapng_1M)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_export_1M_copies_notes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_export_pcapng_1M_copies_notes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_export_preflight_1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_search_text_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace export_bench
