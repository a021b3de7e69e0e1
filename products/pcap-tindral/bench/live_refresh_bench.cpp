// Live refresh over a growing classic pcap file of 100,000 synthetic packets (about 1000 under
// TINDRAL_BENCH_SMOKE), the refresh's parts timed apart. The file grows by one step of 1% of its packets
// (1000) per refresh, the growth a capture of about 10,000 packets/s shows between refreshes 100 ms apart.
//   BM_LiveIndexAppend      indexing one step of appended records into the live index (from 90% to 100%)
//   BM_LiveOverview         the overview (analysis) of the whole live index, read by every refresh
//   BM_LiveSummary          the capture summary, read by every refresh
//   BM_LiveRowsAppended     appended mode's rows: the step's rows after the last shown packet
//   BM_LiveRowsFull         full mode's page: every row of the protocol-sorted view (100,000 rows)
//   BM_LiveRefreshAppended  a whole refresh of the plain view: indexing the step, overview, summary, the step's
//                           rows and the focus packet (from 90% to 100%)
//   BM_LiveRefreshFull      a whole refresh of the protocol-sorted view: the same with a page of every row
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend/live_ops.hpp"
#include "base/fd.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/index/store/summary.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace live_refresh_bench {

namespace {

// The growing file's packets, the offset after each record, and one index of the whole file.
struct GrowingCapture {
  pcaptest::TempDir dir;
  std::string path;
  std::uint64_t packets = 0;
  std::vector<std::uint64_t> ends;  // ends[i]: the offset after record i (0-based)
  pcap::IndexedCapture whole;

  GrowingCapture() {
    path = dir.file("live-bench-000000.pcap");
    pcaptest::SyntheticCaptureOptions options;
    options.packets = pcaptest::bench_packet_count(100000);
    const auto written = pcaptest::write_synthetic_capture(path, options);
    packets = written.packets;
    auto fd = tindral::open_read_only(path);
    if (!fd) std::abort();
    std::uint64_t at = 24;
    while (at < written.file_bytes) {
      std::byte header[16];
      if (!tindral::read_exact_at(fd->get(), at, header)) std::abort();
      const std::uint32_t caplen = std::to_integer<std::uint32_t>(header[8]) |
                                   std::to_integer<std::uint32_t>(header[9]) << 8 |
                                   std::to_integer<std::uint32_t>(header[10]) << 16 |
                                   std::to_integer<std::uint32_t>(header[11]) << 24;
      at += 16 + caplen;
      ends.push_back(at);
    }
    auto indexed = pcap::index_live_capture_file(path, dir.file("whole.sqlite"), written.file_bytes);
    if (!indexed) std::abort();
    whole = indexed->capture;
  }
  // The offset after the first `count` records.
  std::uint64_t offset_after(std::uint64_t count) const { return count == 0 ? 24 : ends[count - 1]; }
  std::uint64_t step() const { return std::max<std::uint64_t>(1, packets / 100); }
};

const GrowingCapture& capture() {
  static const GrowingCapture c;
  return c;
}

void BM_LiveIndexAppend(benchmark::State& state) {
  const auto& c = capture();
  std::uint64_t shown = c.packets - 10 * c.step();
  auto first = pcap::index_live_capture_file(c.path, c.dir.file("append.sqlite"), c.offset_after(shown));
  if (!first) return state.SkipWithError(first.error().text().c_str());
  pcap::IndexedCapture live = first->capture;
  std::uint64_t indexed = first->indexed_until;
  std::uint64_t appended = 0;
  for (auto _ : state) {
    shown += c.step();
    auto r = pcap::index_appended_packets(live, indexed, c.offset_after(shown));
    if (!r) return state.SkipWithError(r.error().text().c_str());
    indexed = r->offset_reached;
    appended += r->packets_appended;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(appended));
  state.counters["packets_per_refresh"] = static_cast<double>(c.step());
}
BENCHMARK(BM_LiveIndexAppend)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LiveOverview(benchmark::State& state) {
  const auto& c = capture();
  for (auto _ : state) {
    auto r = pcap::load_capture_overview(c.whole);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r->facts.packet_count);
  }
  state.counters["packets"] = static_cast<double>(c.packets);
}
BENCHMARK(BM_LiveOverview)->Unit(benchmark::kMillisecond);

void BM_LiveSummary(benchmark::State& state) {
  const auto& c = capture();
  for (auto _ : state) {
    auto r = pcap::read_capture_summary(c.whole);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LiveSummary)->Unit(benchmark::kMillisecond);

void BM_LiveRowsAppended(benchmark::State& state) {
  const auto& c = capture();
  const std::uint64_t last_shown = c.packets - c.step();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = pcap::load_packets_after(c.whole, last_shown, 10000);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    rows = r->size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LiveRowsAppended)->Unit(benchmark::kMillisecond);

void BM_LiveRowsFull(benchmark::State& state) {
  const auto& c = capture();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = pcap::query_packet_page(c.whole, pcap::PacketFilter{}, 0, 100000, pcap::PacketSortColumn::Protocol,
                                     false);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    rows = r->rows.size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LiveRowsFull)->Unit(benchmark::kMillisecond);

// A worker state whose live capture is the growing file: a handle over an idle stand-in engine whose
// bytes_written the benchmark moves as the file would grow, already indexed up to `shown` packets.
struct LiveBenchState {
  tindral::WorkerState state;
  const GrowingCapture& c;
  std::uint64_t shown;

  LiveBenchState(const GrowingCapture& capture, const std::string& folder, std::uint64_t first)
      : state(tindral::new_worker_state(folder)), c(capture), shown(first) {
    if (!tindral::create_index_folder(folder)) std::abort();
    tindral::LiveCaptureHandle handle;
    handle.interface = "bench";
    handle.capture_path = c.path;
    handle.engine = "sleep";
    handle.shared = std::make_shared<tindral::LiveCaptureShared>(tindral::Fd(::open("/dev/null", O_WRONLY | O_CLOEXEC)));
    auto engine = tindral::system_process_runner().spawn(tindral::SpawnRequest{"sleep", {"600"}});
    if (!engine) std::abort();
    handle.engine_process = std::move(*engine);
    state.live = std::make_unique<tindral::LiveCaptureHandle>(std::move(handle));
    grow(0);
  }
  void grow(std::uint64_t packets) {
    shown += packets;
    state.live->shared->bytes_written.store(c.offset_after(shown));
    state.live->shared->packets_written.store(shown);
  }
};

void run_refreshes(benchmark::State& state, pcap::PacketSortColumn sort, bool last_shown) {
  const auto& c = capture();
  pcaptest::TempDir folder;
  LiveBenchState live(c, folder.file("indexes"), c.packets - 10 * c.step());
  auto refresh = [&](std::optional<std::uint64_t> last) {
    tindral::ViewParams view;
    view.sort = sort;
    return tindral::handle_refresh_live_capture(live.state, view, last);
  };
  if (auto first = refresh(std::nullopt); !first) return state.SkipWithError(first.error().text().c_str());
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::uint64_t before = live.shown;
    live.grow(c.step());
    auto r = refresh(last_shown ? std::optional<std::uint64_t>(before) : std::nullopt);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    rows = r->page ? r->page->rows.size() : r->appended_rows->size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_LiveRefreshAppended(benchmark::State& state) { run_refreshes(state, pcap::PacketSortColumn::EditOrder, true); }
BENCHMARK(BM_LiveRefreshAppended)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LiveRefreshFull(benchmark::State& state) { run_refreshes(state, pcap::PacketSortColumn::Protocol, false); }
BENCHMARK(BM_LiveRefreshFull)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace live_refresh_bench
