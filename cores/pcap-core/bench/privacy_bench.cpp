// The privacy inventory and the secrets scan over an imported capture of 10^6 packets (about 1000 under
// TINDRAL_BENCH_SMOKE), generated on the fly and imported once before timing: Ethernet with and without VLAN
// tags, IPv4 and IPv6 (some with extension headers), TCP and UDP, DNS queries, TLS ClientHellos and HTTP
// requests carrying Host, Cookie, Authorization, tokens and e-mail addresses. Counters: packets per second
// (items) and the process's peak resident set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "pcap/index/store/import.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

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
    case 5: return ethernet(ipv4_udp(v4, 5000, 5001, ByteBuffer(400, static_cast<std::uint8_t>(i))), 0x0800);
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
  static auto* capture = new BenchCapture();  // kept to the end of the process
  pcaptest::reset_peak_rss();  // each benchmark's own peak
  return *capture;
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

}  // namespace privacy_bench
