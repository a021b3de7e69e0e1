// Speed of the capture index: the import of a synthetic mixed capture (classic pcap and the same packets as
// pcapng), a bare SQLite insert of comparable rows as the yardstick, and packet pages over a 10^6-row index.
// Counters: items per second (packets or rows) and the process's peak resident set.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pcap/index/store/import.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/index/store/rules_query.hpp"
#include "support/process.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace index_bench {

namespace {

// Writes in a child process, so that this process's peak resident set is that of the import alone.
void in_child(const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

void write_capture(const std::string& path, std::uint64_t packets, bool pcapng) {
  in_child([&] {
    if (!pcapng) {
      pcaptest::write_synthetic_capture(path, {packets, 1, false});
      return;
    }
    const std::string classic = path + ".classic";
    pcaptest::write_synthetic_capture(classic, {packets, 1, false});
    auto out = pcaptest::run_process({"editcap", "-F", "pcapng", classic, path});
    std::remove(classic.c_str());
    if (out.status != 0) std::abort();
  });
}

void import_benchmark(benchmark::State& state, bool pcapng) {
  pcaptest::reset_peak_rss();
  const auto n = pcaptest::bench_packet_count(static_cast<std::uint64_t>(state.range(0)));
  pcaptest::TempDir dir;
  const std::string capture = dir.file(pcapng ? "synthetic.pcapng" : "synthetic.pcap");
  write_capture(capture, n, pcapng);
  for (auto _ : state) {
    auto handle = pcap::index_capture_file(capture, dir.file("idx.sqlite"));
    if (!handle || handle->facts.packet_count != n) {
      state.SkipWithError(handle ? "wrong packet count" : handle.error().message.c_str());
      return;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.counters["packets"] = static_cast<double>(n);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

void BM_import_classic_1M(benchmark::State& state) { import_benchmark(state, false); }
void BM_import_pcapng_1M(benchmark::State& state) { import_benchmark(state, true); }
BENCHMARK(BM_import_classic_1M)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_import_pcapng_1M)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The yardstick: rows of the same shape inserted with one prepared statement in one transaction, into the
// packets table without its indexes, with no capture reading and no annotation.
void BM_bare_sqlite_insert_1M(benchmark::State& state) {
  const auto n = pcaptest::bench_packet_count(1000000);
  pcaptest::TempDir dir;
  for (auto _ : state) {
    const std::string path = dir.file("bare.sqlite");
    std::remove(path.c_str());
    auto conn = pcap::sqlite_open_connection(path);
    if (!conn || !conn->execute_batch(pcap::kSchemaPacketsTablesSql)) {
      state.SkipWithError("schema");
      return;
    }
    auto tx = pcap::IndexTransaction::begin(*conn);
    auto insert = conn->prepare_cached(pcap::kInsertPacketRowSql);
    const std::string preview(64, 'x');
    const std::string info = "Standard query 0x1a2b A checkout.acme-prod.internal";
    for (std::uint64_t i = 1; i <= n; ++i) {
      const auto v = static_cast<std::int64_t>(i);
      const pcap::SqlParam params[16] = {
          pcap::SqlParam::of(v), pcap::SqlParam::of(v), pcap::SqlParam::of(std::int64_t{1700000000} + v / 1000),
          pcap::SqlParam::of(v % 1000000), pcap::SqlParam::of(v * 416), pcap::SqlParam::of(v * 416 + 16),
          pcap::SqlParam::of(std::int64_t{400}), pcap::SqlParam::of(std::int64_t{400}), pcap::SqlParam::of(std::int64_t{1}),
          pcap::SqlParam::text("DNS"), pcap::SqlParam::text("10.24.8.14"), pcap::SqlParam::text("10.24.0.53"),
          pcap::SqlParam::of(std::int64_t{40000} + v % 20000), pcap::SqlParam::of(std::int64_t{53}),
          pcap::SqlParam::text(info),
          pcap::SqlParam::blob(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(preview.data()), 64)),
      };
      for (int p = 0; p < 16; ++p) (void)pcap::bind_param_static(*insert, p + 1, params[p]);
      if (!pcap::execute_prepared(*insert)) {
        state.SkipWithError("insert");
        return;
      }
    }
    (void)pcap::commit_index_transaction(*tx);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_bare_sqlite_insert_1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One imported index of 10^6 packets, shared by the page benchmarks, and one connection to it that every page
// goes through, as the session's pages do.
struct PagedIndex {
  pcaptest::TempDir dir;
  pcap::IndexedCapture capture;
  std::optional<pcap::SqliteConnection> conn;
  std::uint64_t packets = 0;
  PagedIndex() {
    packets = pcaptest::bench_packet_count(1000000);
    const std::string path = dir.file("synthetic.pcap");
    write_capture(path, packets, false);
    auto handle = pcap::index_capture_file(path, dir.file("idx.sqlite"));
    if (!handle) std::abort();
    capture = *handle;
    auto opened = pcap::sqlite_open_connection(capture.index_path);
    if (!opened) std::abort();
    conn.emplace(std::move(*opened));
  }
};

PagedIndex& paged_index() {
  static PagedIndex index;
  return index;
}

// Arg 0: the sort column (0 to 6, as PacketSortColumn); arg 1: the offset, 0, 500,000 or 999,000 (clamped to the
// last page of a smaller capture, and of the filter's matches); arg 2: 1 for descending; arg 3: the filter, 0
// none, 1 a range that matches 60% of the packets (the first and last packet numbers of a range), 2 the
// protocol filter HTTP (counter matches: its packets).
// Counter first_page_ms: the untimed first page, which makes the sort's index if the file lacks it.
void BM_page_query_1M(benchmark::State& state) {
  pcaptest::reset_peak_rss();
  PagedIndex& index = paged_index();
  const std::uint64_t limit = 2000;
  pcap::PacketFilter filter;
  if (state.range(3) == 1) {
    filter.packetStart = index.packets / 5 + 1;
    filter.packetEnd = index.packets / 5 + index.packets * 6 / 10;
  } else if (state.range(3) == 2) {
    filter.protocol = "HTTP";
  }
  const auto sort = static_cast<pcap::PacketSortColumn>(state.range(0));
  const bool descending = state.range(2) != 0;
  // The first page of an order makes its index when the file lacks it; that one-time cost is reported apart.
  const auto first_start = std::chrono::steady_clock::now();
  auto first = pcap::query_packet_page(*index.conn, filter, 0, limit, sort, descending);
  if (!first) return state.SkipWithError("first page");
  state.counters["first_page_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_start).count();
  const auto matches = static_cast<std::uint64_t>(first->total);
  const std::uint64_t last_page = matches > limit ? matches - limit : 0;
  const std::uint64_t offset = std::min<std::uint64_t>(static_cast<std::uint64_t>(state.range(1)), last_page);
  std::int64_t rows = 0;
  for (auto _ : state) {
    auto page = pcap::query_packet_page(*index.conn, filter, offset, limit, sort, descending);
    if (!page) {
      state.SkipWithError(page.error().message.c_str());
      return;
    }
    if (page->rows.size() != std::min<std::uint64_t>(limit, matches - offset)) {
      return state.SkipWithError("the page is not full");
    }
    rows += static_cast<std::int64_t>(page->rows.size());
    benchmark::DoNotOptimize(page->total);
  }
  state.SetItemsProcessed(rows);
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}
BENCHMARK(BM_page_query_1M)
    ->ArgNames({"column", "offset", "desc", "filter60"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 500000, 999000}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Drops the sort indexes that pages made, so that the file is as a fresh import left it.
void drop_made_sort_indexes(pcap::SqliteConnection& conn) {
  auto names = pcap::read_query_rows<std::string>(
      conn, "select name from sqlite_master where type='index' and tbl_name='packets'",
      [](const pcap::Statement& stmt) { return pcap::column_text(stmt, 0); });
  if (!names) std::abort();
  for (const std::string& name : *names) {
    if (pcap::is_packet_sort_index_name(name) && !conn.execute_batch("drop index " + name)) std::abort();
  }
}

// The first page (offset 0, 2,000 rows) of an order the file has no index for, on the index as the import left
// it (the pages' sort indexes dropped before each case, untimed), one timed page per case. Arg 0: the sort
// column (0 to 6, as PacketSortColumn); arg 1: 1 for descending; arg 2: the filter, 1 the range of 60 % of the
// packets, 2 the protocol filter HTTP; arg 3: 1 to make the order's index before the page (SortIndexTiming::
// MakeFirst), 0 to answer first (PageFirst), as the worker does. Counter index_ms: making the order's index
// after the page, untimed, as the worker does after answering (0 where the page made it or a schema index
// serves the order).
void BM_first_page_new_order_1M(benchmark::State& state) {
  PagedIndex& index = paged_index();
  pcap::PacketFilter filter;
  if (state.range(2) == 1) {
    filter.packetStart = index.packets / 5 + 1;
    filter.packetEnd = index.packets / 5 + index.packets * 6 / 10;
  } else {
    filter.protocol = "HTTP";
  }
  const auto sort = static_cast<pcap::PacketSortColumn>(state.range(0));
  const bool descending = state.range(1) != 0;
  const auto timing = state.range(3) != 0 ? pcap::SortIndexTiming::MakeFirst : pcap::SortIndexTiming::PageFirst;
  double index_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    drop_made_sort_indexes(*index.conn);
    state.ResumeTiming();
    auto page = pcap::query_packet_page(*index.conn, filter, 0, 2000, sort, descending, timing);
    if (!page) return state.SkipWithError(page.error().message.c_str());
    if (page->rows.size() != std::min<std::uint64_t>(2000, static_cast<std::uint64_t>(page->total))) {
      return state.SkipWithError("the page is not full");
    }
    state.PauseTiming();
    const auto index_start = std::chrono::steady_clock::now();
    if (auto made = pcap::ensure_packet_sort_index(*index.conn, sort, descending, pcap::filter_selects_protocol(filter));
        !made) {
      return state.SkipWithError(made.error().message.c_str());
    }
    index_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - index_start).count();
    state.ResumeTiming();
  }
  state.counters["index_ms"] = index_ms;
}
BENCHMARK(BM_first_page_new_order_1M)
    ->ArgNames({"column", "desc", "filter60", "index_first"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A full-scan text filter over the first page, for comparison: no index serves a "like '%…%'" match.
void BM_page_query_text_filter_1M(benchmark::State& state) {
  PagedIndex& index = paged_index();
  pcap::PacketFilter filter;
  filter.text = "orders";
  for (auto _ : state) {
    auto page = pcap::query_packet_page(index.capture, filter, 0, 2000, pcap::PacketSortColumn::EditOrder, false);
    if (!page) return state.SkipWithError(page.error().message.c_str());
    benchmark::DoNotOptimize(page->total);
  }
}
BENCHMARK(BM_page_query_text_filter_1M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

}  // namespace index_bench
