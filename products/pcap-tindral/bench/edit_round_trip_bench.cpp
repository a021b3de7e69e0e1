// The edit round trip that the UI waits for after "Add Rule", on a synthetic mixed capture (Ethernet, VLAN,
// IPv4 and IPv6, TCP, UDP, DNS, HTTP, TLS, ARP) of 100,000 packets generated on the fly (arg unique_flows: the
// landed mix, or one conversation per packet):
//   BM_edit_round_trip_100k            one ApplyRule per iteration: the rule stored with its preview, the effective
//                                      capture rebuilt, the full session snapshot built (items: packets of the
//                                      capture); the rule anonymises IPv4 addresses into one of two prefixes, taken
//                                      in turn, so every store is a new rule that rewrites every IPv4 packet
//   BM_edit_round_trip_100k_drop_dns   the same with a rule that marks the DNS packets dropped or, in turn, the ARP
//                                      packets
// first_ms is the first iteration's round trip (request to snapshot), the one a user meets first.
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
#include <vector>

#include "backend/session_ops.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace edit_round_trip_bench {

namespace {

using namespace tindral;

// A rule's action and filter.
using RuleParts = std::pair<pcap::PcapEditAction, pcap::PacketFilter>;

// Stores the rules in turn, one per iteration, under one rule id.
void edit_round_trip(benchmark::State& bench, const std::vector<RuleParts>& rules) {
  pcaptest::reset_peak_rss();
  pcaptest::TempDir dir;
  const std::uint64_t packets = pcaptest::bench_packet_count(100000);
  const std::string source = dir.file("synthetic.pcap");
  pcaptest::SyntheticCaptureOptions options{packets, 11, false};
  options.unique_flows = bench.range(0) != 0;
  pcaptest::write_synthetic_capture(source, options);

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
  double first_ms = 0;
  std::size_t round = 0;

  SnapshotTimings phases_sum;
  double store_rebuild_sum = 0;
  double snapshot_sum = 0;
  for (auto _ : bench) {
    rule.action = rules[round % rules.size()].first;
    rule.filter = rules[round % rules.size()].second;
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
    if (round++ == 0) first_ms = elapsed_ms_since(start);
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
  bench.counters["first_ms"] = first_ms;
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
  pcap::action::AnonymizeIpv4 first, second;
  first.prefix = "10.77.0.0/16";
  second.prefix = "10.88.0.0/16";
  edit_round_trip(bench, {{first, {}}, {second, {}}});
}

void BM_edit_round_trip_100k_drop_dns(benchmark::State& bench) {
  pcap::PacketFilter dns, arp;
  dns.protocol = "DNS";
  arp.protocol = "ARP";
  edit_round_trip(bench, {{pcap::action::DropMatching{}, dns}, {pcap::action::DropMatching{}, arp}});
}

BENCHMARK(BM_edit_round_trip_100k)
    ->ArgName("unique_flows")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();
BENCHMARK(BM_edit_round_trip_100k_drop_dns)
    ->ArgName("unique_flows")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

}  // namespace

}  // namespace edit_round_trip_bench
