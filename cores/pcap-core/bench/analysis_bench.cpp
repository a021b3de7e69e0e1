// Analysis, summary, overview and verification speed over an imported capture of 10^6 mixed packets (about
// 1000 under TINDRAL_BENCH_SMOKE): synthetic traffic with every tenth packet an incident (resets, zero
// windows, resent segments, unanswered SYNs and queries, NXDOMAIN answers, ARP conflicts, duplicate ACKs),
// generated and imported once before timing; arg unique_flows picks the landed mix (0) or traffic with one
// conversation per packet (1). The analysis is timed as analyze_capture_compact, which holds every list whole
// and makes a row's texts when it is read (the benchmark reads the heads the window shows); BM_analyze_rows_1M
// makes every row as analyze_capture does. Counters: packets per second (items), the peak resident set of the benchmark's own
// run and its growth over the resident set at the run's start (what the process held before, such as the heap the
// import left, is not the analysis'), for the analysis the time `tshark -q -z expert` takes over the same file, alternated with ours round by
// round, and the median of the per-round ratios (tshark_over_ours), and for the verification the SHA-256
// throughput.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <malloc.h>
#include <sys/resource.h>

#include "pcap/editing/export.hpp"
#include "pcap/editing/verification.hpp"
#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/index/store/summary.hpp"
#include "support/analysis_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace analysis_bench {

namespace {

namespace fs = std::filesystem;
using namespace pcaptest;
using namespace pcaptest::tcp_flags;

// The i-th incident frame; kinds cycle with period 8, and pairs of resent segments and runs of three equal ACKs
// come out of the same numbers.
ByteBuffer incident(std::uint64_t i) {
  const auto port = static_cast<std::uint16_t>(1024 + i % 60000);
  const auto id = static_cast<std::uint16_t>(i);
  switch (i % 8) {
    case 0: return tcp_frame("172.16.0.1", "172.16.0.2", port, 80, kTcpRst, static_cast<std::uint32_t>(i), 0, {});
    case 1: return tcp_frame("172.16.0.2", "172.16.0.1", 80, port, kTcpAck, 1, 1, {}, 0);
    case 2:
      return tcp_frame("172.16.1.1", "172.16.1.2", 40000, 443, kTcpAck | kTcpPsh, static_cast<std::uint32_t>(i / 16 * 100),
                       1, "resent segment");
    case 3: return tcp_frame("172.16.2.1", "172.16.2.2", port, 22, kTcpSyn, 1, 0, {});
    case 4: return udp_frame("172.16.3.1", "172.16.3.53", port, 53, dns_query(id, "lost.example"));
    case 5: return udp_frame("172.16.3.53", "172.16.3.1", 53, port, dns_response(id, "gone.example", 3, std::nullopt));
    case 6: {
      const MacAddress& mac = (i / 8) % 2 ? kMacA : kMacB;
      const std::string ip = "10.1." + std::to_string(i / 16 % 256) + ".1";
      return ethernet(arp(2, mac, ip4(ip), kMacA, ip4("10.1.0.254")), 0x0806);
    }
    default:
      return tcp_frame("172.16.4.1", "172.16.4.2", 50000, 80, kTcpAck, 1, static_cast<std::uint32_t>(i / 24), {});
  }
}

struct BenchCapture {
  TempDir dir;
  pcap::IndexedCapture capture;
  std::string exported;
  std::uint64_t packets = 0;

  explicit BenchCapture(bool unique_flows) {
    const std::string source = dir.file("incidents.pcap");
    packets = bench_packet_count(1000000);
    {
      ClassicPcapFileWriter writer(source);
      SyntheticTraffic traffic(7, unique_flows);
      std::uint64_t micros = 0, incidents = 0;
      for (std::uint64_t n = 0; n < packets; ++n) {
        micros += n % 7 == 0 ? 2000 : n % 3;
        const ByteBuffer frame = n % 10 == 9 ? incident(incidents++) : traffic.next();
        writer.add(static_cast<std::uint32_t>(1700000000 + micros / 1000000), static_cast<std::uint32_t>(micros % 1000000),
                   as_view(frame));
      }
      if (!writer.close()) std::abort();
    }
    auto indexed = pcap::index_capture_file(source, dir.file("index.sqlite"));
    if (!indexed) std::abort();
    capture = *indexed;
    exported = dir.file("export.pcap");
    if (!pcap::export_capture(capture.source_path, capture.index_path, exported)) std::abort();
  }

  // The peer's time over the same file, 0 when tshark is missing or fails (or in the smoke pass).
  double time_tshark_expert() const {
    if (pcaptest::bench_smoke()) return 0;
    const auto start = std::chrono::steady_clock::now();
    auto r = run_process({"tshark", "-n", "-q", "-z", "expert", "-r", capture.source_path.string()});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r.status == 0 ? seconds : 0;
  }
};

// The resident set when the running benchmark's capture was handed out.
double rss_at_start_mib = 0;

// The capture of the benchmark's unique_flows arg (0 when it has none), made on first use and kept to the end
// of the process, when its folder (some 900 MB) is removed; the peak resident set is reset after it is made.
BenchCapture& bench_capture(const benchmark::State& state) {
  static std::unique_ptr<BenchCapture> captures[2];
  const bool unique = state.range(0) != 0;
  if (!captures[unique]) captures[unique] = std::make_unique<BenchCapture>(unique);
  malloc_trim(0);  // what earlier runs freed goes back, so that it neither counts nor serves this run unseen
  reset_peak_rss();
  rss_at_start_mib = pcaptest::current_rss_mib();
  return *captures[unique];
}

void report_peak(benchmark::State& state) {
  const double peak = pcaptest::peak_rss_mib();
  state.counters["peak_rss_mib"] = peak;
  state.counters["peak_growth_mib"] = peak - rss_at_start_mib;
}

void BM_analyze_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture(state);
  std::vector<double> ours, peer, ratio;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto conn = pcap::sqlite_open_connection(c.capture.index_path);
    if (!conn) {
      state.SkipWithError(conn.error().message.c_str());
      return;
    }
    auto a = pcap::analyze_capture_compact(*conn);
    if (a) {
      benchmark::DoNotOptimize(a->conversations.first(20));
      benchmark::DoNotOptimize(a->endpoints.first(20));
    }
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!a) {
      state.SkipWithError(a.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(a->findings.size());
    state.PauseTiming();
    if (const double seconds = c.time_tshark_expert(); seconds > 0) {
      peer.push_back(seconds);
      ratio.push_back(seconds / ours.back());
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  report_peak(state);
  state.counters["ours_s"] = median(ours);
  if (!peer.empty()) {
    state.counters["tshark_expert_s"] = median(peer);
    state.counters["tshark_over_ours"] = median(ratio);
  }
}

void BM_analyze_rows_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture(state);
  for (auto _ : state) {
    auto conn = pcap::sqlite_open_connection(c.capture.index_path);
    if (!conn) {
      state.SkipWithError(conn.error().message.c_str());
      return;
    }
    auto a = pcap::analyze_capture(*conn);
    if (!a) {
      state.SkipWithError(a.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(a->conversations.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  report_peak(state);
}

void BM_capture_summary_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture(state);
  for (auto _ : state) {
    auto s = pcap::read_capture_summary(c.capture);
    if (!s) {
      state.SkipWithError(s.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(s->total_packets);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
}

void BM_capture_overview_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture(state);
  for (auto _ : state) {
    auto o = pcap::load_capture_overview(c.capture);
    if (!o) {
      state.SkipWithError(o.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(o->analysis.findings.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  report_peak(state);
}

void BM_verify_export_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture(state);
  for (auto _ : state) {
    auto r = pcap::verify_export_file(c.capture, c.exported);
    if (!r || !r->parse_ok) {
      state.SkipWithError(r ? "export did not read back" : r.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(r->packets_verified);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
}

void BM_sha256_export_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture(state);
  for (auto _ : state) {
    auto d = pcap::sha256_file_hex(c.exported);
    if (!d) {
      state.SkipWithError(d.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(d->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(c.exported)));
}

BENCHMARK(BM_analyze_1M)->ArgName("unique_flows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_analyze_rows_1M)->ArgName("unique_flows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_capture_summary_1M)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_capture_overview_1M)->ArgName("unique_flows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_verify_export_1M)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sha256_export_1M)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace analysis_bench
