// The Deliver page on the UI thread, rendering excluded.
//   BM_deliver_pass/N          one pass of the page alone during a replay (a progress copy with 48 rate samples
//                              and 32 feed entries) with N loaded rows, the kit's fonts, no shape log and no
//                              accessibility tree; items = passes. Target under 2 ms at every size.
//   BM_replay_scope_rebuild/N  the scope's derived data (peak, span, buckets) rebuilt after a rows change, as
//                              the first frame after the change does it; items = rebuilds. Target at most 2 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/loaded_rows.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "support/shell_harness.hpp"
#include "ui/deliver/deliver.hpp"
#include "ui/deliver/scope.hpp"

namespace deliver_bench {

namespace {

using namespace tindral;

std::vector<pcap::PacketListRow> bench_rows(std::int64_t n) {
  static const char* const kProtocols[] = {"TCP", "UDP", "DNS", "TLS", "HTTP", "ICMP"};
  std::vector<pcap::PacketListRow> rows(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    pcap::PacketListRow& r = rows[static_cast<std::size_t>(i)];
    r.packet_number = i + 1;
    r.timestamp_sec = 1700000000 + static_cast<std::uint32_t>(i / 1000);
    r.timestamp_usec = static_cast<std::uint32_t>((i % 1000) * 1000);
    r.length = 54 + static_cast<std::uint32_t>((i * 37) % 1460);
    r.protocol = kProtocols[i % 6];
  }
  return rows;
}

ReplayProgress busy_progress(std::uint64_t total) {
  ReplayProgress p;
  p.running = true;
  p.total = total;
  p.position = total / 2;
  p.current_packet = total / 2;
  p.current_loop = 1;
  p.loops = 2;
  p.label = "TCP";
  p.last_bytes = 512;
  p.packets_sent = total / 2;
  p.bytes_sent = total * 256;
  p.elapsed_ms = 1234.5;
  p.packet_rate = 40000;
  p.kib_rate = 9000;
  for (int i = 0; i < 48; ++i) p.rate_history.push_back(30000.0f + static_cast<float>(i * 100));
  for (int i = 0; i < 32; ++i) p.feed.push_back({"UDP", static_cast<std::uint64_t>(i + 1), 1000000 + static_cast<std::uint64_t>(i), 512, 12345, 1});
  return p;
}

void BM_deliver_pass(benchmark::State& state) {
  tindraltest::ShellHarness h;
  h.ctx->load_kit_fonts();
  h.kit.ctx().shape_log.reset();
  h.kit.set_accessibility(false);
  const std::int64_t n = state.range(0);
  CaptureInfo info;
  info.facts.packet_count = static_cast<std::uint64_t>(n);
  h.app.capture_info = info;
  const std::vector<pcap::PacketListRow> rows = bench_rows(n);
  change_loaded_rows(h.app.page, RowsChange::Replace, PageRows{rows, n, 0, h.app.page.limit});
  h.app.replay_running = true;
  h.app.replay_progress = busy_progress(static_cast<std::uint64_t>(n));
  const RenderShell page = render_deliver_workspace;
  h.panel(page);
  h.panel(page);
  for (auto _ : state) {
    h.kit.advance(1.0 / 60.0);
    h.app.replay_progress.position = (h.app.replay_progress.position + 1) % static_cast<std::uint64_t>(n);
    benchmark::DoNotOptimize(h.panel(page));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_deliver_pass)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_replay_scope_rebuild(benchmark::State& state) {
  const std::vector<pcap::PacketListRow> rows = bench_rows(state.range(0));
  LoadedPage page;
  change_loaded_rows(page, RowsChange::Replace, PageRows{rows, state.range(0), 0, page.limit});
  for (auto _ : state) benchmark::DoNotOptimize(scope_rows_model(page.rows, 1000000));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_replay_scope_rebuild)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace deliver_bench
