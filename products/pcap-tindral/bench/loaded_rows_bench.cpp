// The packet list's loaded rows scrolled to the end of a 1,000,000-packet capture: 500 MorePacketsLoaded events
// of 2,000 rows (IPv4 and IPv6 endpoints, 50-90 character info lines, about 930,000 conversations) through the
// event pump into an App. Peers, alternated:
//   BM_loaded_rows_1M/store    App's loaded rows (app/loaded_rows.hpp)
//   BM_loaded_rows_1M/vector   the same rows appended to a std::vector<pcap::PacketListRow>, as App held them
//                              before (the pump is bypassed: the rows are moved in as the old pump moved them)
// Counters: bytes_per_row (resident growth over the row count), append_ms (one page, the mean), append_max_ms
// (the slowest page), read_ns (a row through the view, its texts touched, as the list reads its 40 visible
// rows from a random place), random_read_ns (single rows at random places). Targets for the store:
// bytes_per_row <= 256, append_ms <= 2, read_ns <= 50.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/app_state.hpp"
#include "app/event_pump.hpp"
#include "support/app_harness.hpp"
#include "testing/memory_use.hpp"

namespace loaded_rows_bench {

namespace {

using namespace tindral;

constexpr std::size_t kPages = 500;
constexpr std::size_t kPageRows = 2000;
constexpr std::size_t kRows = kPages * kPageRows;

const char* const kProtocols[] = {"TCP", "UDP", "DNS", "TLS", "HTTP", "ICMP", "ARP"};
const char* const kVerbs[] = {"Standard query 0x", "Application Data seq=", "GET /api/v1/orders/",
                              "Client Hello SNI=edge-", "[ACK] Seq=", "Echo (ping) request id=0x"};

// The rows of page `page` as a generator of captures would give them: numbers in order, a client endpoint out
// of 4,096 addresses (every fourth one IPv6) talking to one of 64 servers, nearly every row a conversation of
// its own (one in fourteen repeats the row before's), info lines of 50 to 90 characters.
std::vector<pcap::PacketListRow> page_rows(std::size_t page, std::mt19937_64& random) {
  std::vector<pcap::PacketListRow> rows(kPageRows);
  for (std::size_t k = 0; k < kPageRows; ++k) {
    const std::size_t i = page * kPageRows + k;
    pcap::PacketListRow& row = rows[k];
    row.packet_number = static_cast<std::int64_t>(i + 1);
    row.edit_order = static_cast<std::int64_t>(i + 1);
    row.timestamp_sec = 1760000000u + static_cast<std::uint32_t>(i / 1000);
    row.timestamp_usec = static_cast<std::uint32_t>((i % 1000) * 1000);
    row.original_timestamp_sec = row.timestamp_sec;
    row.original_timestamp_usec = row.timestamp_usec;
    row.length = 60 + static_cast<std::uint32_t>(random() % 1400);
    row.original_len = row.length;
    row.protocol = kProtocols[random() % std::size(kProtocols)];
    const std::uint64_t client = random() % 4096;
    const std::uint64_t server = random() % 64;
    const bool v6 = client % 4 == 0;
    row.src = v6 ? fmt::format("2001:db8:{:x}:{:x}::{:x}", client / 256, client % 256, client * 7 % 65536)
                 : fmt::format("10.{}.{}.{}", client / 256, client % 256, 1 + client % 200);
    row.dst = v6 ? fmt::format("2001:db8:ffff::{:x}", server + 1) : fmt::format("192.0.2.{}", server + 1);
    const bool repeat = k > 0 && i % 14 == 0;
    row.src_port = repeat ? rows[k - 1].src_port : static_cast<std::uint16_t>(1024 + random() % 64000);
    row.dst_port = static_cast<std::uint16_t>(server % 2 == 0 ? 443 : 53);
    std::string info = fmt::format("{}{:x} ", kVerbs[random() % std::size(kVerbs)], random());
    const std::size_t length = 50 + random() % 41;
    while (info.size() < length) info += fmt::format("len={} win={} ", random() % 1500, random() % 65535);
    info.resize(length);
    row.info = std::move(info);
    row.conversation = repeat ? rows[k - 1].conversation
                              : fmt::format("{} {}:{} <-> {}:{}", row.protocol, *row.src, *row.src_port,
                                            *row.dst, *row.dst_port);
  }
  return rows;
}

enum class Peer : std::uint8_t { Store, Vector };

void BM_loaded_rows_1M(benchmark::State& state, Peer peer) {
  double bytes_per_row = 0;
  double append_sum_ms = 0;
  double append_max_ms = 0;
  double read_ns = 0;
  double random_read_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::mt19937_64 random(42);
    auto app = std::make_unique<App>();
    tindraltest::WorkerLink link = tindraltest::attach_worker_link(*app);
    std::vector<pcap::PacketListRow> old_rows;
    // What earlier runs freed goes back to the system first, so that the growth is this run's own.
    ::malloc_trim(0);
    const double before = tindraltest::current_rss_mib();
    double appends = 0;
    for (std::size_t page = 0; page < kPages; ++page) {
      std::vector<pcap::PacketListRow> rows = page_rows(page, random);
      const auto start = std::chrono::steady_clock::now();
      if (peer == Peer::Store) {
        link.send(events::MorePacketsLoaded{RequestTicket{page + 1, app->generation}, std::move(rows), kRows, 1.0});
        apply_worker_events(*app);
      } else {
        old_rows.insert(old_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      appends += ms;
      append_max_ms = std::max(append_max_ms, ms);
    }
    append_sum_ms += appends / static_cast<double>(kPages);
    ::malloc_trim(0);
    const double after = tindraltest::current_rss_mib();
    bytes_per_row += (after - before) * 1024.0 * 1024.0 / static_cast<double>(kRows);

    // Rows through the view as the packet list reads them: 40 rows on from a random place, their number,
    // protocol, info and conversation; and single rows at random places.
    const auto read = [&](std::size_t window) {
      std::vector<std::uint32_t> starts((1u << 20) / window);
      for (auto& i : starts) i = static_cast<std::uint32_t>(random() % (kRows - window));
      std::size_t sink = 0;
      const auto start = std::chrono::steady_clock::now();
      for (const std::uint32_t first : starts) {
        for (std::size_t i = first; i < first + window; ++i) {
          if (peer == Peer::Store) {
            const PacketRowView row = app->page.rows[i];
            sink += static_cast<std::size_t>(row.packet_number) + row.protocol.size() + row.info->size() +
                    row.conversation->size();
          } else {
            const pcap::PacketListRow& row = old_rows[i];
            sink += static_cast<std::size_t>(row.packet_number) + row.protocol.size() + row.info->size() +
                    row.conversation->size();
          }
        }
      }
      benchmark::DoNotOptimize(sink);
      return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
             static_cast<double>(starts.size() * window);
    };
    read_ns += read(40);
    random_read_ns += read(1);
    state.ResumeTiming();
  }
  const auto average = benchmark::Counter::kAvgIterations;
  state.counters["bytes_per_row"] = benchmark::Counter(bytes_per_row, average);
  state.counters["append_ms"] = benchmark::Counter(append_sum_ms, average);
  state.counters["append_max_ms"] = append_max_ms;
  state.counters["read_ns"] = benchmark::Counter(read_ns, average);
  state.counters["random_read_ns"] = benchmark::Counter(random_read_ns, average);
}

// Alternated: store, vector, store, vector.
BENCHMARK_CAPTURE(BM_loaded_rows_1M, store, Peer::Store)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_loaded_rows_1M, vector, Peer::Vector)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_loaded_rows_1M, store, Peer::Store)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_loaded_rows_1M, vector, Peer::Vector)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace loaded_rows_bench
