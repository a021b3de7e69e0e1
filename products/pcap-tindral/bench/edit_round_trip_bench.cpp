// The edit round trip that the UI waits for after "Add Rule", on a synthetic mixed capture (Ethernet, VLAN,
// IPv4 and IPv6, TCP, UDP, DNS, HTTP, TLS, ARP) of 100,000 packets generated on the fly:
//   BM_edit_round_trip_100k            one ApplyRule per iteration: the rule stored with its preview, the effective
//                                      capture rebuilt, the full session snapshot built (items: packets of the
//                                      capture); the rule anonymises IPv4 addresses, so it rewrites every IPv4 packet
//   BM_edit_round_trip_100k_drop_dns   the same with a rule that only marks the DNS packets dropped
// Counters, in milliseconds per iteration: store_rebuild_ms, the snapshot (snapshot_ms) and its parts: the
// whole-capture results, computed side by side after the edit (snap_results_ms, and beside it each one's own time:
// overview, summary, rules, secrets, preflight, inventory), the page, the detail and the brief, so that a slow
// phase shows; beside them the open that came before (import, both baselines, first snapshot, total), measured
// once. The round trip is the edit operations' own frame (a new revision of the session's results, the store
// through the rule operations, then build_session_snapshot), taken apart only to time its parts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>

#include "backend/session_ops.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace edit_round_trip_bench {

namespace {

using namespace tindral;

void edit_round_trip(benchmark::State& bench, pcap::PcapEditAction action, pcap::PacketFilter filter) {
  pcaptest::TempDir dir;
  const std::uint64_t packets = pcaptest::bench_packet_count(100000);
  const std::string source = dir.file("synthetic.pcap");
  pcaptest::write_synthetic_capture(source, {packets, 11, false});

  WorkerState state = new_worker_state(dir.path() / "indexes");
  const AiBriefOptions brief;
  OpenTimings open;
  const MonotonicTime open_start = std::chrono::steady_clock::now();
  Result<SessionSnapshot> opened = open_capture_session(state, source, "synthetic.pcap", false, brief, &open);
  const double open_total_ms = elapsed_ms_since(open_start);
  if (!opened) return bench.SkipWithError(opened.error().message.c_str());

  // A fixed id, so that each iteration replaces the same stored rule.
  pcap::PcapEditRule rule;
  rule.id = "bench-rule";
  rule.action = std::move(action);
  rule.filter = std::move(filter);

  SnapshotTimings phases_sum;
  double store_rebuild_sum = 0;
  double snapshot_sum = 0;
  for (auto _ : bench) {
    const MonotonicTime start = std::chrono::steady_clock::now();
    mark_session_changed(*state.session);
    if (auto saved = pcap::save_edit_rule(state.session->capture, rule); !saved) {
      return bench.SkipWithError(saved.error().message.c_str());
    }
    store_rebuild_sum += elapsed_ms_since(start);
    const MonotonicTime snapshot_start = std::chrono::steady_clock::now();
    SnapshotTimings phases;
    Result<SessionSnapshot> snapshot = build_session_snapshot(state, default_view(brief, 1), start, &phases);
    if (!snapshot) return bench.SkipWithError(snapshot.error().message.c_str());
    snapshot_sum += elapsed_ms_since(snapshot_start);
    benchmark::DoNotOptimize(snapshot->elapsed_ms);
    phases_sum.results_ms += phases.results_ms;
    phases_sum.results.overview_ms += phases.results.overview_ms;
    phases_sum.results.summary_ms += phases.results.summary_ms;
    phases_sum.results.rules_ms += phases.results.rules_ms;
    phases_sum.results.secrets_ms += phases.results.secrets_ms;
    phases_sum.results.preflight_ms += phases.results.preflight_ms;
    phases_sum.results.privacy_ms += phases.results.privacy_ms;
    phases_sum.page_ms += phases.page_ms;
    phases_sum.detail_ms += phases.detail_ms;
    phases_sum.brief_ms += phases.brief_ms;
  }

  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * packets));
  const auto per_iteration = [](double sum) { return benchmark::Counter(sum, benchmark::Counter::kAvgIterations); };
  bench.counters["store_rebuild_ms"] = per_iteration(store_rebuild_sum);
  bench.counters["snapshot_ms"] = per_iteration(snapshot_sum);
  bench.counters["snap_results_ms"] = per_iteration(phases_sum.results_ms);
  bench.counters["snap_overview_ms"] = per_iteration(phases_sum.results.overview_ms);
  bench.counters["snap_summary_ms"] = per_iteration(phases_sum.results.summary_ms);
  bench.counters["snap_rules_ms"] = per_iteration(phases_sum.results.rules_ms);
  bench.counters["snap_secrets_ms"] = per_iteration(phases_sum.results.secrets_ms);
  bench.counters["snap_preflight_ms"] = per_iteration(phases_sum.results.preflight_ms);
  bench.counters["snap_inventory_ms"] = per_iteration(phases_sum.results.privacy_ms);
  bench.counters["snap_page_ms"] = per_iteration(phases_sum.page_ms);
  bench.counters["snap_detail_ms"] = per_iteration(phases_sum.detail_ms);
  bench.counters["snap_brief_ms"] = per_iteration(phases_sum.brief_ms);
  bench.counters["open_import_ms"] = open.import_ms;
  bench.counters["open_baseline_secrets_ms"] = open.baseline_secrets_ms;
  bench.counters["open_baseline_privacy_ms"] = open.baseline_privacy_ms;
  bench.counters["open_first_snapshot_ms"] = open.snapshot_ms;
  bench.counters["open_total_ms"] = open_total_ms;
  bench.counters["packets"] = static_cast<double>(packets);
  bench.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

void BM_edit_round_trip_100k(benchmark::State& bench) {
  edit_round_trip(bench, pcap::action::AnonymizeIpv4{}, {});
}

void BM_edit_round_trip_100k_drop_dns(benchmark::State& bench) {
  pcap::PacketFilter dns;
  dns.protocol = "DNS";
  edit_round_trip(bench, pcap::action::DropMatching{}, std::move(dns));
}

BENCHMARK(BM_edit_round_trip_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_edit_round_trip_100k_drop_dns)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

}  // namespace edit_round_trip_bench
