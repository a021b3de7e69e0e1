// Speed of the effective capture rebuild and of rule application on synthetic mixed captures indexed once per
// benchmark: the rebuild without rules (100k and 1M packets; and over 1M rows that all need writing), with ten
// enabled rules that all select every packet (previews included), one rewrite_ipv4 pass with its stores, and one
// save of a rewrite rule. Each runs inside a transaction that is rolled back, so every iteration starts from the
// same index. Counters: items per second (packets) and the peak resident set of the benchmark's own run.
// BM_rebuild_anonymize_ipv4_1M stores an anonymise-IPv4 rule (its preview, the rebuild, the commit) and exports
// the result, alternated round by round with `tcprewrite --seed=42` over the same file, on the landed mix and on
// a capture with one conversation per packet, on a clean file and after 30 pages in different orders; each round
// also times the whole-table update that is the store's floor on the same file. BM_index_size_after_reset_1M
// gives the index file's size per packet after the import, the store and the rule's removal. (The Vendor
// preset's store is BM_vendor_preset_1M, beside the product's presets.)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>

#include "pcap/editing/export.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/editing/rule_rewrite.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/rebuild.hpp"
#include "support/index_probe.hpp"
#include "support/process.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace rules_bench {

namespace {

using namespace pcap;

struct IndexedSynthetic {
  pcaptest::TempDir dir;
  IndexedCapture capture;
  std::uint64_t packets = 0;
};

// The synthetic capture indexed: the landed mix, or one conversation per packet with `unique_flows`.
bool index_synthetic(IndexedSynthetic& fixture, std::uint64_t full, benchmark::State& state, bool unique_flows = false) {
  fixture.packets = pcaptest::bench_packet_count(full);
  const std::string path = fixture.dir.file("synthetic.pcap");
  pcaptest::SyntheticCaptureOptions options{fixture.packets, 7, false};
  options.unique_flows = unique_flows;
  pcaptest::write_synthetic_capture(path, options);
  auto handle = index_capture_file(path, fixture.dir.file("idx.sqlite"));
  if (!handle) {
    state.SkipWithError(handle.error().message.c_str());
    return false;
  }
  fixture.capture = *handle;
  return true;
}

PcapEditRule rule(PcapEditAction action, PacketFilter filter = {}) {
  PcapEditRule r;
  r.action = std::move(action);
  r.filter = std::move(filter);
  return r;
}

// Ten rules whose filters select every packet.
std::vector<PcapEditRule> ten_rules() {
  PacketFilter all;
  all.packetStart = 1;
  PacketFilter none_beyond;
  none_beyond.packetEnd = std::numeric_limits<std::uint64_t>::max() >> 1;
  action::TimestampScale scale;
  scale.factor = 2.0;
  action::InsertDelay delay;
  delay.delay_seconds = 1.0;
  action::RewriteIpv4 rewrite;
  rewrite.from = "0.1.0.1";
  rewrite.to = "192.0.2.1";
  return {rule(action::DropMatching{}, all),  rule(action::KeepOnlyMatching{}, none_beyond), rule(scale),
          rule(delay),                        rule(rewrite),                                 rule(action::AnonymizeIpv4{}),
          rule(action::AnonymizeMac{}),       rule(action::ScrubHttpSecrets{}),              rule(action::ZeroPayloads{}),
          rule(action::RepairChecksums{})};
}

template <class Work>
void run_in_rolled_back_transaction(benchmark::State& state, IndexedSynthetic& fixture, Work work) {
  for (auto _ : state) {
    auto conn = sqlite_open_connection(fixture.capture.index_path);
    if (!conn) return state.SkipWithError(conn.error().message.c_str());
    auto tx = IndexTransaction::begin(*conn);
    if (!tx) return state.SkipWithError(tx.error().message.c_str());
    if (auto r = work(*conn); !r) return state.SkipWithError(r.error().message.c_str());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fixture.packets));
  state.counters["packets"] = static_cast<double>(fixture.packets);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

void rebuild_benchmark(benchmark::State& state, std::uint64_t full, bool with_rules) {
  pcaptest::reset_peak_rss();
  IndexedSynthetic fixture;
  if (!index_synthetic(fixture, full, state)) return;
  if (with_rules) {
    if (auto stored = replace_edit_rules(fixture.capture, ten_rules()); !stored) {
      return state.SkipWithError(stored.error().message.c_str());
    }
  }
  run_in_rolled_back_transaction(state, fixture, [&](SqliteConnection& conn) {
    return reload_rules_and_rebuild(fixture.capture.source_path, conn);
  });
}

void BM_rebuild_100k_no_rules(benchmark::State& state) { rebuild_benchmark(state, 100000, false); }

// The rebuild without rules over an index whose every row a drop-all rule had changed: every row is written.
void BM_rebuild_1M_reset_every_row(benchmark::State& state) {
  pcaptest::reset_peak_rss();
  IndexedSynthetic fixture;
  if (!index_synthetic(fixture, 1000000, state)) return;
  if (auto stored = replace_edit_rules(fixture.capture, {rule(action::DropMatching{})}); !stored) {
    return state.SkipWithError(stored.error().message.c_str());
  }
  run_in_rolled_back_transaction(state, fixture, [&](SqliteConnection& conn) {
    return rebuild_effective_capture(fixture.capture.source_path, conn, {});
  });
}
void BM_rebuild_1M_no_rules(benchmark::State& state) { rebuild_benchmark(state, 1000000, false); }
void BM_rebuild_100k_10_rules(benchmark::State& state) { rebuild_benchmark(state, 100000, true); }

// Rewrites the first server address of the synthetic traffic (10.1.0.1, about one IPv4 packet in 64 carries
// it); counter: the packets the rule rewrote.
void BM_apply_rewrite_ipv4_100k(benchmark::State& state) {
  pcaptest::reset_peak_rss();
  IndexedSynthetic fixture;
  if (!index_synthetic(fixture, 100000, state)) return;
  action::RewriteIpv4 rewrite;
  rewrite.from = "10.1.0.1";
  rewrite.to = "192.0.2.1";
  const PcapEditAction act = rewrite;
  std::int64_t rewritten = 0;
  run_in_rolled_back_transaction(state, fixture, [&](SqliteConnection& conn) -> Result<void> {
    auto applied = apply_rewrite_rule(fixture.capture.source_path, conn, act, {});
    if (!applied) return fail(applied.error());
    auto count = conn.prepare("select count(*) from packets where edited_payload is not null");
    if (!count) return fail(count.error());
    auto row = sqlite_rows_advance(*count);
    if (!row) return fail(row.error());
    rewritten = *row ? column_i64(*count, 0).value_or(0) : 0;
    count->reset();
    if (rewritten == 0) return fail("the rewrite changed no packet");
    return {};
  });
  state.counters["rewritten_packets"] = static_cast<double>(rewritten);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer's time on the same capture, 0 when tcprewrite is missing or fails (or in the smoke pass).
double time_tcprewrite(const IndexedSynthetic& fixture) {
  if (pcaptest::bench_smoke()) return 0;
  const std::string out = fixture.dir.file("tcprewrite.pcap");
  const auto start = std::chrono::steady_clock::now();
  auto r = pcaptest::run_process(
      {"tcprewrite", "--seed=42", "--infile=" + fixture.capture.source_path.string(), "--outfile=" + out});
  const double seconds = seconds_since(start);
  std::filesystem::remove(out);
  return r.status == 0 ? seconds : 0;
}

// The floor of a store's row writes on the same file: one whole-table update that gives every row an edited
// payload of its captured length, committed, timed; then undone (untimed). 0 when it fails.
double time_update_floor(const IndexedSynthetic& fixture) {
  auto conn = sqlite_open_connection(fixture.capture.index_path);
  if (!conn) return 0;
  const auto start = std::chrono::steady_clock::now();
  if (!conn->execute_batch("begin; update packets set edited_payload=zeroblob(captured_len); commit")) return 0;
  const double seconds = seconds_since(start);
  if (!conn->execute_batch("update packets set edited_payload=null")) return 0;
  return seconds;
}

// Rounds of our store beside the peer's run over the same capture, alternated; each round's ratio is ours over
// the peer's, and the counters are the medians (ratio_vs_tcprewrite, left out where tcprewrite is missing;
// ratio_vs_update_floor, the store alone over the whole-table update of the same round).
struct AlternatedRounds {
  std::vector<double> ours, rebuild, peer, ratio, floor, floor_ratio;
  void report(benchmark::State& state) const {
    state.counters["ours_s"] = pcaptest::median(ours);
    state.counters["rebuild_s"] = pcaptest::median(rebuild);
    if (!peer.empty()) {
      state.counters["tcprewrite_s"] = pcaptest::median(peer);
      state.counters["ratio_vs_tcprewrite"] = pcaptest::median(ratio);
    }
    if (!floor.empty()) {
      state.counters["update_floor_s"] = pcaptest::median(floor);
      state.counters["ratio_vs_update_floor"] = pcaptest::median(floor_ratio);
    }
  }
};

// The anonymise-IPv4 rule stored over the whole capture and the effective capture exported, alternated with
// `tcprewrite --seed=42` over the same file, one round per iteration (median of the per-round ratios). Each
// round first deletes the rule again (untimed), so every store starts from the clean capture; with arg 1 set,
// 30 pages in different orders are asked for before each store (untimed), as after clicking through the column
// headers. Arg 0: the capture (0 the landed mix, 1 one conversation per packet).
void BM_rebuild_anonymize_ipv4_1M(benchmark::State& state) {
  pcaptest::reset_peak_rss();
  IndexedSynthetic fixture;
  if (!index_synthetic(fixture, 1000000, state, state.range(0) != 0)) return;
  PcapEditRule r = rule(action::AnonymizeIpv4{});
  r.id = "bench";
  const std::string out = fixture.dir.file("anonymized.pcap");
  AlternatedRounds rounds;
  for (auto _ : state) {
    state.PauseTiming();
    if (auto deleted = delete_edit_rule(fixture.capture, "bench"); !deleted) {
      return state.SkipWithError(deleted.error().message.c_str());
    }
    const double floor = pcaptest::bench_smoke() ? 0 : time_update_floor(fixture);
    if (state.range(1) != 0) {
      if (auto clicked = pcaptest::click_through_column_headers(fixture.capture); !clicked) {
        return state.SkipWithError(clicked.error().message.c_str());
      }
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (auto saved = save_edit_rule(fixture.capture, r); !saved) return state.SkipWithError(saved.error().message.c_str());
    rounds.rebuild.push_back(seconds_since(start));
    if (floor > 0) {
      rounds.floor.push_back(floor);
      rounds.floor_ratio.push_back(rounds.rebuild.back() / floor);
    }
    auto exported = export_capture(fixture.capture.source_path, fixture.capture.index_path, out);
    if (!exported) return state.SkipWithError(exported.error().message.c_str());
    rounds.ours.push_back(seconds_since(start));
    state.PauseTiming();
    if (const double peer = time_tcprewrite(fixture); peer > 0) {
      rounds.peer.push_back(peer);
      rounds.ratio.push_back(rounds.ours.back() / peer);
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fixture.packets));
  rounds.report(state);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

// One save of a rewrite rule (preview, store, rebuild, commit); the rule is deleted again outside the timing.
void BM_save_edit_rule_100k(benchmark::State& state) {
  pcaptest::reset_peak_rss();
  IndexedSynthetic fixture;
  if (!index_synthetic(fixture, 100000, state)) return;
  action::RewriteIpv4 rewrite;
  rewrite.from = "0.1.0.1";
  rewrite.to = "192.0.2.1";
  PcapEditRule r = rule(rewrite);
  r.id = "bench";
  for (auto _ : state) {
    if (auto saved = save_edit_rule(fixture.capture, r); !saved) return state.SkipWithError(saved.error().message.c_str());
    state.PauseTiming();
    if (auto deleted = delete_edit_rule(fixture.capture, "bench"); !deleted) {
      return state.SkipWithError(deleted.error().message.c_str());
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fixture.packets));
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

double bytes_per_packet(const IndexedSynthetic& fixture) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(fixture.capture.index_path, ec);
  return ec ? 0 : static_cast<double>(size) / static_cast<double>(fixture.packets);
}

// The index file's size per packet after the import, after an anonymise-IPv4 rule is stored (every IPv4 row gets
// an edited payload) and after the rule is removed again (the reset: every row back to its captured state).
// Counters: import_bytes_per_packet, store_bytes_per_packet, bytes_per_packet (after the reset),
// ratio_vs_import (after the reset over after the import) and reset_s (the removal, its room given back).
void BM_index_size_after_reset_1M(benchmark::State& state) {
  IndexedSynthetic fixture;
  if (!index_synthetic(fixture, 1000000, state)) return;
  const double imported = bytes_per_packet(fixture);
  PcapEditRule r = rule(action::AnonymizeIpv4{});
  r.id = "bench";
  double stored = 0, reset = 0, reset_s = 0;
  for (auto _ : state) {
    if (auto saved = save_edit_rule(fixture.capture, r); !saved) return state.SkipWithError(saved.error().message.c_str());
    stored = bytes_per_packet(fixture);
    const auto reset_start = std::chrono::steady_clock::now();
    if (auto deleted = delete_edit_rule(fixture.capture, "bench"); !deleted) {
      return state.SkipWithError(deleted.error().message.c_str());
    }
    reset = bytes_per_packet(fixture);
    reset_s = seconds_since(reset_start);
  }
  state.counters["import_bytes_per_packet"] = imported;
  state.counters["store_bytes_per_packet"] = stored;
  state.counters["bytes_per_packet"] = reset;
  state.counters["ratio_vs_import"] = imported > 0 ? reset / imported : 0;
  state.counters["reset_s"] = reset_s;
}

BENCHMARK(BM_rebuild_100k_no_rules)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_rebuild_1M_no_rules)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_rebuild_1M_reset_every_row)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_rebuild_100k_10_rules)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_apply_rewrite_ipv4_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_rebuild_anonymize_ipv4_1M)
    ->ArgNames({"unique_flows", "after_pages"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_index_size_after_reset_1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_save_edit_rule_100k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

}  // namespace rules_bench
