// The privacy inventory and the secrets scan over an imported capture of 10^6 packets (about 1000 under
// TINDRAL_BENCH_SMOKE), generated on the fly and imported once before timing: Ethernet with and without VLAN
// tags, IPv4 and IPv6 (some with extension headers), TCP and UDP, DNS queries, TLS ClientHellos and HTTP
// requests carrying Host, Cookie, Authorization, tokens and e-mail addresses, and one packet in 16 inside a
// tunnel (every encapsulation of support/tunnel_frames.hpp in turn, sFlow and OpenFlow included). Counters: packets per second
// (items) and the process's peak resident set.
//
// The residual search runs as the session runs it after an edit: the scan of the same capture with the
// identifier set that a baseline scan of it collected, and again with a set of 10^6 distinct addresses (one
// conversation per packet). Each also times plain scans in the same run and reports the ratio. A last benchmark
// measures the false hits of the address bytes on random payload bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "pcap/index/store/import.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"
#include "support/tunnel_frames.hpp"

namespace privacy_bench {

namespace {

using namespace pcaptest;

std::string hex_group(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%x", value & 0xFFFFu);
  return text;
}

std::string ip_text(std::uint32_t host) {
  return "10." + std::to_string((host >> 16) & 0xFF) + "." + std::to_string((host >> 8) & 0xFF) + "." +
         std::to_string(host & 0xFF);
}

// Frame i of the mix; addresses, names and tokens vary with i so the example lists fill and the sets grow.
ByteBuffer bench_frame(std::uint32_t i) {
  const std::string a = ip_text(i % 50000 + 1), b = ip_text(i % 977 + 100000);
  const Ipv4Fields v4 = ipv4_fields(a, b);
  const std::string n = std::to_string(i % 10007);
  const std::string token = pcap::net::payment_live_secret_key_prefix() + "bench" + n + "tokenvalue";
  switch (i % 8) {
    case 0: return ethernet(ipv4_udp(v4, 40000, 53, dns_query(static_cast<std::uint16_t>(i), "host" + n + ".example.com")), 0x0800);
    case 1:
      return ethernet(ipv4_tcp(v4, tcp_fields(40001, 443, tcp_flags::kTcpAck), tls_client_hello("sni" + n + ".example.org")),
                      0x0800, {{0x8100, 10}});
    case 2:
      return ethernet(ipv4_tcp(v4, tcp_fields(40002, 80, tcp_flags::kTcpAck | tcp_flags::kTcpPsh),
                               http_request("GET", "/p/" + n, "www" + n + ".example.net",
                                            {"Cookie: session=" + n + "abcdef", "Authorization: Bearer " + token,
                                             "From: user" + n + "@mail.example.com"})),
                      0x0800);
    case 3: {
      ByteBuffer chain = {17, 0, 1, 4, 0, 0, 0, 0};  // one Destination Options header, then UDP
      const ByteBuffer udp = ipv6_udp(ip6("fe80::1"), ip6("fe80::2"), 5353, 5353, dns_query(1, "printer" + n + ".local"));
      chain.insert(chain.end(), udp.begin() + 40, udp.end());
      return ethernet(ipv6(ip6("fe80::1"), ip6("fe80::" + hex_group(i % 65000 + 1)), 60, chain), 0x86DD);
    }
    case 4:
      return ethernet(ipv6_tcp(ip6("2a00::" + hex_group(i % 60000 + 1)), ip6("2a00::ffff"),
                               tcp_fields(40003, 8080, tcp_flags::kTcpAck), bytes_of("payload text " + n + " x@y.example.org")),
                      0x86DD, {{0x88A8, 20}, {0x8100, 30}});
    case 5: {
      const ByteBuffer frame = ethernet(ipv4_udp(v4, 5000, 5001, ByteBuffer(400, static_cast<std::uint8_t>(i))), 0x0800);
      if ((i / 8) % 2 == 0) return frame;
      // Every other one travels in a tunnel, each encapsulation in turn, from a tunnel endpoint of its own.
      const auto& kinds = tunnel_kinds();
      return tunnelled_frame(kinds[(i / 16) % kinds.size()].tunnel, frame, ipv4_fields(ip_text(i % 64 + 200000), b));
    }
    case 6: return ethernet(arp(1, kMacA, ip4(a), MacAddress{}, ip4(b)), 0x0806);
    default:
      return ethernet(ipv4_tcp(v4, tcp_fields(40004, 22, tcp_flags::kTcpAck), ByteBuffer(1200, 0x5A)), 0x0800);
  }
}

struct BenchCapture {
  TempDir dir;
  pcap::IndexedCapture capture;
  std::uint64_t packets = 0;

  BenchCapture() {
    const std::string source = dir.file("privacy.pcap");
    packets = bench_packet_count(1000000);
    ClassicPcapFileWriter writer(source);
    for (std::uint64_t i = 0; i < packets; ++i) {
      const ByteBuffer frame = bench_frame(static_cast<std::uint32_t>(i));
      writer.add(1700000000 + static_cast<std::uint32_t>(i / 1000), static_cast<std::uint32_t>(i % 1000) * 1000,
                 std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    }
    if (!writer.close()) std::abort();
    auto indexed = pcap::index_capture_file(source, dir.file("privacy.sqlite"));
    if (!indexed) std::abort();
    capture = *indexed;
  }
};

BenchCapture& bench_capture() {
  static BenchCapture capture;  // kept to the end of the process, which removes its folder (some 900 MB)
  pcaptest::reset_peak_rss();  // each benchmark's own peak
  return capture;
}

void BM_secrets_scan_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture();
  for (auto _ : state) {
    auto r = pcap::scan_secrets(c.capture, std::nullopt);
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(r->total_leaks);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The set a baseline scan of the bench capture collects, or 10^6 distinct addresses 10.128.0.1 upwards, one
// conversation per packet (none of them in the capture, so each is searched for and none found).
pcap::ResidualIdentifiers residual_set(bool million, pcap::IndexedCapture& capture) {
  pcap::ResidualIdentifiers set;
  if (!million) {
    if (!pcap::scan_secrets(capture, std::nullopt, pcap::SecretsScanOptions{.collect = &set})) std::abort();
    return set;
  }
  for (std::uint32_t i = 1; i <= 1000000; ++i) {
    const std::uint32_t host = 0x0A800000u + i;
    const std::array<std::uint8_t, 4> a = {static_cast<std::uint8_t>(host >> 24), static_cast<std::uint8_t>(host >> 16),
                                           static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)};
    set.add_ipv4(a);
  }
  return set;
}

// Each iteration times a plain scan and then the scan with the residual search, so the ratio compares runs
// that met the same load on a shared machine; the benchmark's own time is the searching scans'.
void BM_residual_search_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture();
  const pcap::ResidualIdentifiers set = residual_set(state.range(0) != 0, c.capture);
  std::uint64_t matched = 0, leaks = 0;
  double plain = 0, searched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    plain += seconds_of([&] {
      auto r = pcap::scan_secrets(c.capture, std::nullopt);
      if (!r) std::abort();
      matched = r->total_leaks;
    });
    state.ResumeTiming();
    searched += seconds_of([&] {
      auto r = pcap::scan_secrets(c.capture, std::nullopt, pcap::SecretsScanOptions{.residual = &set});
      if (!r) std::abort();
      leaks = r->total_leaks;
    });
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  state.counters["identifiers"] = static_cast<double>(set.size());
  state.counters["set_mib"] = static_cast<double>(set.memory_bytes()) / (1024.0 * 1024.0);
  state.counters["residual_leaks"] = static_cast<double>(leaks - matched);
  state.counters["ratio_to_secrets_scan"] = searched / plain;
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

// Address bytes found by chance in 256 MiB of random bytes (far fewer under TINDRAL_BENCH_SMOKE), with 1000
// or 10^6 random distinct IPv4 addresses, 1000 MACs and 1000 IPv6 addresses; the expected count for the IPv4
// addresses is bytes x addresses / 2^32. Items are bytes.
void BM_residual_false_hits(benchmark::State& state) {
  const std::size_t addresses = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 random(41);
  pcap::ResidualIdentifiers set;
  for (std::size_t i = 0; i < addresses; ++i) {
    const std::uint64_t r = random();
    const std::array<std::uint8_t, 4> a = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8),
                                           static_cast<std::uint8_t>(r >> 16), static_cast<std::uint8_t>(r >> 24)};
    set.add_ipv4(a);
  }
  for (std::size_t i = 0; i < 1000; ++i) {
    std::array<std::uint8_t, 6> mac{};
    std::array<std::uint8_t, 16> v6{};
    for (auto& b : mac) b = static_cast<std::uint8_t>(random());
    for (auto& b : v6) b = static_cast<std::uint8_t>(random());
    mac[0] &= 0xFE;
    set.add_mac(mac);
    set.add_ipv6(v6);
  }
  const std::size_t total = pcaptest::bench_packet_count(1000000) * 256;  // 256 MiB at full size
  std::vector<std::uint8_t> payload(1400);
  std::uint64_t ipv4_hits = 0, other_hits = 0, bytes = 0;
  for (auto _ : state) {
    for (bytes = 0; bytes < total; bytes += payload.size()) {
      for (std::size_t i = 0; i < payload.size(); i += 8) {
        const std::uint64_t r = random();
        std::memcpy(payload.data() + i, &r, std::min<std::size_t>(8, payload.size() - i));
      }
      pcap::for_each_residual_hit(set, payload, [&](const pcap::ResidualHit& hit) {
        (hit.kind == pcap::LeakKind::Ipv4 && hit.form == pcap::ResidualForm::Bytes ? ipv4_hits : other_hits) += 1;
      });
    }
  }
  const double gib = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["ipv4_byte_hits_per_gib"] = static_cast<double>(ipv4_hits) / gib;
  state.counters["expected_per_gib"] = static_cast<double>(addresses) * 1024.0 * 1024.0 * 1024.0 / 4294967296.0;
  state.counters["other_hits_per_gib"] = static_cast<double>(other_hits) / gib;
}

void BM_privacy_inventory_1M(benchmark::State& state) {
  BenchCapture& c = bench_capture();
  for (auto _ : state) {
    auto r = pcap::build_privacy_inventory(c.capture, 5, 65536);
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(r->coverage.bytes_inspected);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.packets));
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

}  // namespace

BENCHMARK(BM_secrets_scan_1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_privacy_inventory_1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_residual_search_1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_residual_false_hits)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace privacy_bench
