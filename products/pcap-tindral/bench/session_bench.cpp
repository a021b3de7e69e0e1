// Opening a session and querying it, on a synthetic mixed capture of 100,000 packets generated on the fly:
//   BM_open_session_100k  one open per iteration (import, both baselines, first snapshot) into the same state,
//                         which closes the previous session; counters: each phase in milliseconds (the two
//                         baseline scans run beside the import, the first snapshot's other results side by side
//                         after it; scans_wait_ms is the wait for the scans once the import has ended)
//   BM_open_session_1M    the same over 1,000,000 packets (arg unique_flows: the landed mix, or one
//                         conversation per packet), each open alternated with the import alone of the same file
//                         (what BM_import_classic_1M times); counters: the medians of both and of the per-round
//                         ratio open over import (open_over_import), and of the open's own phases: its import
//                         (open_import_s, with the baseline scans beside it), the wait for those scans after it
//                         (scans_wait_s), the overview, and all the results after the import (after_import_s)
//   BM_query_page_100k    per iteration three QueryPackets on the open session, as the packet table sends them:
//                         the first page of the default view, a filter change (a protocol not asked for
//                         before) and a sort change of that filtered view; counters: each one's milliseconds
#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/query_ops.hpp"
#include "backend/session_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace session_bench {

namespace {

using namespace tindral;

const auto avg = [](double sum) { return benchmark::Counter(sum, benchmark::Counter::kAvgIterations); };

// The synthetic capture of a benchmark and a worker state with no session yet.
struct SyntheticCapture {
  pcaptest::TempDir dir;
  std::uint64_t packets;
  std::string source = dir.file("synthetic.pcap");
  WorkerState state = new_worker_state(dir.path() / "indexes");
  explicit SyntheticCapture(std::uint64_t full = 100000, bool unique_flows = false)
      : packets(pcaptest::bench_packet_count(full)) {
    pcaptest::SyntheticCaptureOptions options{packets, 11, false};
    options.unique_flows = unique_flows;
    pcaptest::write_synthetic_capture(source, options);
  }
};

void BM_open_session_100k(benchmark::State& bench) {
  pcaptest::reset_peak_rss();
  SyntheticCapture capture;
  WorkerState& state = capture.state;
  const std::string& source = capture.source;
  const std::uint64_t packets = capture.packets;
  OpenTimings sum;
  for (auto _ : bench) {
    OpenTimings open;
    Result<SessionSnapshot> opened = open_capture_session(state, source, "synthetic.pcap", false, {}, &open);
    if (!opened) return bench.SkipWithError(opened.error().message.c_str());
    sum.import_ms += open.import_ms;
    sum.baseline_secrets_ms += open.baseline_secrets_ms;
    sum.baseline_privacy_ms += open.baseline_privacy_ms;
    sum.overview_ms += open.overview_ms;
    sum.preflight_ms += open.preflight_ms;
    sum.summary_ms += open.summary_ms;
    sum.scans_wait_ms += open.scans_wait_ms;
    sum.after_import_ms += open.after_import_ms;
    sum.snapshot_ms += open.snapshot_ms;
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * packets));
  bench.counters["import_ms"] = avg(sum.import_ms);
  bench.counters["baseline_secrets_ms"] = avg(sum.baseline_secrets_ms);
  bench.counters["baseline_privacy_ms"] = avg(sum.baseline_privacy_ms);
  bench.counters["overview_ms"] = avg(sum.overview_ms);
  bench.counters["preflight_ms"] = avg(sum.preflight_ms);
  bench.counters["summary_ms"] = avg(sum.summary_ms);
  bench.counters["scans_wait_ms"] = avg(sum.scans_wait_ms);
  bench.counters["after_import_ms"] = avg(sum.after_import_ms);
  bench.counters["first_snapshot_ms"] = avg(sum.snapshot_ms);
  bench.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}
BENCHMARK(BM_open_session_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_open_session_1M(benchmark::State& bench) {
  pcaptest::reset_peak_rss();
  SyntheticCapture capture(1000000, bench.range(0) != 0);
  std::vector<double> open_s, import_s, ratio, open_import_s, after_import_s, scans_wait_s, overview_s;
  for (auto _ : bench) {
    bench.PauseTiming();
    const std::filesystem::path alone = capture.dir.path() / "import-alone.sqlite";
    const MonotonicTime import_start = std::chrono::steady_clock::now();
    auto imported = pcap::index_capture_file(capture.source, alone);
    import_s.push_back(elapsed_ms_since(import_start) / 1000);
    if (!imported) return bench.SkipWithError(imported.error().message.c_str());
    std::filesystem::remove(alone);
    bench.ResumeTiming();
    const MonotonicTime start = std::chrono::steady_clock::now();
    OpenTimings phases;
    Result<SessionSnapshot> opened =
        open_capture_session(capture.state, capture.source, "synthetic.pcap", false, {}, &phases);
    open_s.push_back(elapsed_ms_since(start) / 1000);
    if (!opened) return bench.SkipWithError(opened.error().message.c_str());
    open_import_s.push_back(phases.import_ms / 1000);
    after_import_s.push_back(phases.after_import_ms / 1000);
    scans_wait_s.push_back(phases.scans_wait_ms / 1000);
    overview_s.push_back(phases.overview_ms / 1000);
    ratio.push_back(open_s.back() / import_s.back());
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * capture.packets));
  bench.counters["open_s"] = pcaptest::median(open_s);
  bench.counters["import_s"] = pcaptest::median(import_s);
  bench.counters["open_over_import"] = pcaptest::median(ratio);
  bench.counters["open_import_s"] = pcaptest::median(open_import_s);
  bench.counters["after_import_s"] = pcaptest::median(after_import_s);
  bench.counters["scans_wait_s"] = pcaptest::median(scans_wait_s);
  bench.counters["overview_s"] = pcaptest::median(overview_s);
  bench.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}
BENCHMARK(BM_open_session_1M)
    ->ArgName("unique_flows")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_query_page_100k(benchmark::State& bench) {
  SyntheticCapture capture;
  WorkerState& state = capture.state;
  if (auto opened = open_capture_session(state, capture.source, "synthetic.pcap", false, {}); !opened) {
    return bench.SkipWithError(opened.error().message.c_str());
  }
  static constexpr const char* kProtocols[] = {"TCP", "UDP", "DNS", "HTTP", "TLS", "ARP"};
  double first_ms = 0, filter_ms = 0, sort_ms = 0;
  std::size_t round = 0;
  for (auto _ : bench) {
    const auto timed = [&](const ViewParams& view, double& sum) {
      const MonotonicTime start = std::chrono::steady_clock::now();
      Result<PacketQueryResult> result = handle_query_packets(state, view);
      sum += elapsed_ms_since(start);
      if (!result) bench.SkipWithError(result.error().message.c_str());
      return result.has_value();
    };
    ViewParams view = default_view({});
    if (!timed(view, first_ms)) return;
    view.filter.protocol = kProtocols[round++ % std::size(kProtocols)];
    if (!timed(view, filter_ms)) return;
    view.sort = PacketSortColumn::Source;
    view.descending = true;
    if (!timed(view, sort_ms)) return;
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * 3));
  bench.counters["first_page_ms"] = avg(first_ms);
  bench.counters["filter_change_ms"] = avg(filter_ms);
  bench.counters["sort_change_ms"] = avg(sort_ms);
}
BENCHMARK(BM_query_page_100k)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

}  // namespace session_bench
