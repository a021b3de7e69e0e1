// Opening a session and querying it, on a synthetic mixed capture of 100,000 packets generated on the fly:
//   BM_open_session_100k  one open per iteration (import, both baselines, first snapshot) into the same state,
//                         which closes the previous session; counters: each phase in milliseconds (the two
//                         baseline scans run beside the import, the first snapshot's other results side by side
//                         after it; scans_wait_ms is the wait for the scans once the import has ended), and
//                         longest_stall_share: the longest time the open's progress share stood still, as a part
//                         of that open's time (the worst open of the run), and longest_stall_at: the share it
//                         stood at; the phases' parts of the open:
//                         walk_share (the import's walk of the file), import_share (the whole import),
//                         results_share (the results after it) and snapshot_share (the first snapshot)
//   BM_open_session_1M    the same over 1,000,000 packets (arg unique_flows: the landed mix, or one
//                         conversation per packet), each open alternated with the import alone of the same file
//                         (what BM_import_classic_1M times); counters: the medians of both and of the per-round
//                         ratio open over import (open_over_import), and of the open's own phases: its import
//                         (open_import_s, with the baseline scans beside it), the wait for those scans after it
//                         (scans_wait_s), the overview, all the results after the import (after_import_s), the
//                         first snapshot (snapshot_s), the worst longest_stall_share (and its longest_stall_at)
//                         and the medians of the phases' parts as in BM_open_session_100k
//   BM_query_page_100k    per iteration three QueryPackets on the open session, as the packet table sends them:
//                         the first page of the default view, a filter change (a protocol not asked for
//                         before) and a sort change of that filtered view; counters: each one's milliseconds
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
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

// The open's progress as the status bar would show it: every change the reporter announces, with its time. The
// longest time the share stood still, as a part of the whole open, is what a user sees as a stall.
// It also notes when the import's walk of the file last moved: the end of the walk, before the import builds the
// index's indexes and commits.
struct StallLog {
  std::mutex mutex;
  MonotonicTime start = std::chrono::steady_clock::now();
  MonotonicTime last_move = start;
  double share = 0;
  double longest_ms = 0;
  double longest_at = 0;  // the share the longest stand-still stood at
  double walk_ms = 0;
  std::uint64_t walked = 0;

  void watch(WorkerState& state) {
    state.repaint = [this, shared = state.open_progress] {
      const OpenProgress now = shared->copy();
      std::lock_guard lock(mutex);
      if (!now.running()) return;  // the end: measured by finish()
      if (now.stage == OpenStage::Importing && now.bytes_done > walked) {
        walked = now.bytes_done;
        walk_ms = elapsed_ms_since(start);
      }
      const double seen = open_progress_share(now);
      if (seen == share) return;
      if (elapsed_ms_since(last_move) > longest_ms) {
        longest_ms = elapsed_ms_since(last_move);
        longest_at = share;
      }
      last_move = std::chrono::steady_clock::now();
      share = seen;
    };
  }
  void begin() {
    std::lock_guard lock(mutex);
    start = last_move = std::chrono::steady_clock::now();
    share = 0;
    longest_ms = 0;
    longest_at = 0;
    walk_ms = 0;
    walked = 0;
  }
  // The open that just ended: its time, the longest stand-still of its share and when its walk ended.
  struct Open {
    double ms = 0;
    double longest_stall_share = 0;
    double longest_stall_at = 0;
    double walk_ms = 0;
  };
  Open finish() {
    std::lock_guard lock(mutex);
    if (elapsed_ms_since(last_move) > longest_ms) {
      longest_ms = elapsed_ms_since(last_move);
      longest_at = share;
    }
    const double ms = elapsed_ms_since(start);
    return {ms, longest_ms / ms, longest_at, walk_ms};
  }
};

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
  StallLog stalls;
  stalls.watch(state);
  double longest_stall = 0, longest_stall_at = 0, open_ms = 0, walk_ms = 0;
  for (auto _ : bench) {
    OpenTimings open;
    stalls.begin();
    Result<SessionSnapshot> opened = open_capture_session(state, source, "synthetic.pcap", false, {}, &open);
    const StallLog::Open ended = stalls.finish();
    if (ended.longest_stall_share > longest_stall) {
      longest_stall = ended.longest_stall_share;
      longest_stall_at = ended.longest_stall_at;
    }
    open_ms += ended.ms;
    walk_ms += ended.walk_ms;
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
  bench.counters["longest_stall_share"] = longest_stall;
  bench.counters["longest_stall_at"] = longest_stall_at;
  // The phases' parts of the open: the walk of the file, the whole import, the results after it, the snapshot.
  bench.counters["walk_share"] = walk_ms / open_ms;
  bench.counters["import_share"] = sum.import_ms / open_ms;
  bench.counters["results_share"] = sum.after_import_ms / open_ms;
  bench.counters["snapshot_share"] = sum.snapshot_ms / open_ms;
  bench.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}
BENCHMARK(BM_open_session_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_open_session_1M(benchmark::State& bench) {
  pcaptest::reset_peak_rss();
  SyntheticCapture capture(1000000, bench.range(0) != 0);
  std::vector<double> open_s, import_s, ratio, open_import_s, after_import_s, scans_wait_s, overview_s, snapshot_s,
      stall, stall_at, walk_share, import_share, results_share, snapshot_share;
  StallLog stalls;
  stalls.watch(capture.state);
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
    stalls.begin();
    Result<SessionSnapshot> opened =
        open_capture_session(capture.state, capture.source, "synthetic.pcap", false, {}, &phases);
    open_s.push_back(elapsed_ms_since(start) / 1000);
    const StallLog::Open ended = stalls.finish();
    stall.push_back(ended.longest_stall_share);
    stall_at.push_back(ended.longest_stall_at);
    walk_share.push_back(ended.walk_ms / ended.ms);
    import_share.push_back(phases.import_ms / ended.ms);
    results_share.push_back(phases.after_import_ms / ended.ms);
    snapshot_share.push_back(phases.snapshot_ms / ended.ms);
    snapshot_s.push_back(phases.snapshot_ms / 1000);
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
  bench.counters["snapshot_s"] = pcaptest::median(snapshot_s);
  const auto worst = std::max_element(stall.begin(), stall.end());
  bench.counters["longest_stall_share"] = *worst;
  bench.counters["longest_stall_at"] = stall_at[static_cast<std::size_t>(worst - stall.begin())];
  bench.counters["walk_share"] = pcaptest::median(walk_share);
  bench.counters["import_share"] = pcaptest::median(import_share);
  bench.counters["results_share"] = pcaptest::median(results_share);
  bench.counters["snapshot_share"] = pcaptest::median(snapshot_share);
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
