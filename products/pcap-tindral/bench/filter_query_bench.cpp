// The filter bar parses its query on every keystroke.
//   BM_parse_filter_query  one 20-token query (every kind of token, some free words) parsed over a base that
//                          carries a time window and a conversation; items = queries; target at least 1 M/s
#include <benchmark/benchmark.h>

#include <string>

#include "app/filter_query.hpp"

namespace filter_query_bench {

namespace {

void BM_parse_filter_query(benchmark::State& state) {
  const std::string query =
      "tcp src:10.24.8.14 dst:192.168.1.20 port:443 sport:51234 dport:+8080 ip:10.0.0.1 proto:dns kept edited "
      "login token  session\xc2\xa0" "cookie Dropped port:x GET /api/v1 users password";
  pcap::PacketFilter base;
  base.timeStartSeconds = 1.5;
  base.timeEndSeconds = 30.0;
  base.conversation = "TCP:10.24.8.14:51234<->192.168.1.20:443";
  for (auto _ : state) {
    pcap::PacketFilter filter = tindral::parse_filter_query(query, base);
    benchmark::DoNotOptimize(filter);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_parse_filter_query);

}  // namespace

}  // namespace filter_query_bench
