// The byte-level kernels over synthetic 100-byte Ethernet frames generated on the fly (IPv4 TCP and UDP
// alternating; tagged or IPv6 frames where a kernel needs them), checksum repair included. Items are packets;
// the payload scanners also report bytes of payload. Kernels that would stop changing a packet after the first
// pass are run so that every pass changes it again (equal from and to, maps that swap back, toggled values).
#include <benchmark/benchmark.h>

#include <set>

#include "pcap/editing/address_rewrite.hpp"
#include "pcap/editing/checksums.hpp"
#include "pcap/editing/find_replace.hpp"
#include "pcap/editing/header_rewrite.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/editing/scrub.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "support/frames.hpp"
#include "support/synthetic.hpp"

namespace kernels_bench {

namespace {

using namespace pcaptest;
using Frames = std::vector<ByteBuffer>;

// Both frame builders size the payload as this length minus the link, IP and transport headers.
// Untagged IPv4 gets 100-14-20-20 = 46 bytes for TCP and 58 for UDP, a VLAN tag takes 4 more, and
// IPv6 leaves 26 and 38. The subtraction is unsigned, so a value below 74, the IPv6 TCP headers,
// would wrap to a huge payload size.
constexpr std::size_t kFrameSize = 100;

std::size_t packet_count() { return static_cast<std::size_t>(bench_packet_count(100000)); }

Ipv4Address v4_address(std::size_t i) { return {10, std::uint8_t(i >> 16), std::uint8_t(i >> 8), std::uint8_t(i)}; }

// IPv4 frames of 100 bytes, TCP and UDP alternating, 256 distinct sources; optionally behind one VLAN tag.
Frames ipv4_frames(std::size_t count, bool tagged = false) {
  Frames frames;
  frames.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Ipv4Fields ip;
    ip.source = v4_address(i % 256 + 1);
    ip.destination = {192, 0, 2, 1};
    const bool tcp = i % 2 == 0;
    const std::size_t link = tagged ? 18 : 14;
    // The fill letter cycles through a to z. As 26 is even, a letter stays with one protocol: 'a'
    // occurs only where i is a multiple of 26, which is a TCP frame. The benchmarks that look for
    // "aaaa" depend on this.
    ByteBuffer payload(kFrameSize - link - 20 - (tcp ? 20 : 8), std::uint8_t('a' + i % 26));
    const ByteBuffer packet =
        tcp ? ipv4_tcp(ip, tcp_fields(40000, 80, tcp_flags::kTcpAck), payload) : ipv4_udp(ip, 40000, 53, payload);
    frames.push_back(ethernet(
        packet, 0x0800, tagged ? std::vector<VlanSpec>{VlanSpec{0x8100, 10, 0, false}} : std::vector<VlanSpec>{}));
  }
  return frames;
}

Frames ipv6_frames(std::size_t count) {
  Frames frames;
  frames.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Ipv6Address src = ip6("2001:db8::"), dst = ip6("2001:db8:ffff::1");
    // The last byte wraps to 0 when i % 256 is 255, but the two bytes together still differ for
    // 65536 consecutive frames. Frame 65536 has the same source as frame 0.
    src[14] = std::uint8_t(i >> 8), src[15] = std::uint8_t(i % 256 + 1);
    const bool tcp = i % 2 == 0;
    ByteBuffer payload(kFrameSize - 14 - 40 - (tcp ? 20 : 8), std::uint8_t('a' + i % 26));
    frames.push_back(ethernet(tcp ? ipv6_tcp(src, dst, tcp_fields(40000, 80, tcp_flags::kTcpAck), payload)
                                  : ipv6_udp(src, dst, 40000, 53, payload),
                              0x86DD));
  }
  return frames;
}

template <class Kernel>
void run_kernel(benchmark::State& state, Frames& frames, Kernel&& kernel) {
  // Counts completed passes over the whole frame set. Kernels use its parity to alternate the
  // value they write, and it starts at 0 again on each call, along with newly built frames.
  std::uint64_t pass = 0;
  for (auto _ : state) {
    std::uint64_t number = 0;
    for (ByteBuffer& frame : frames) {
      // The kernel edits the frame in place, so each pass works on the bytes the previous one
      // left. Packet numbers start at 1 in every pass.
      pcap::PacketRewriteOutcome outcome = kernel(++number, frame, pass);
      benchmark::DoNotOptimize(outcome);
    }
    ++pass;
  }
  // One iteration is a full pass, so every frame handed to the kernel counts as an item, whatever
  // its outcome.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
}

// A map that also maps every replacement back, so every pass changes each packet again.
template <class Map>
Map swapping(Map map) {
  Map out = map;
  // emplace leaves existing keys alone, so a forward entry wins over a reverse one: with A to B
  // and B to C, the reverse B to A is dropped and only C to B is added. The loop walks the
  // argument, not out, so that added entries are not visited in turn.
  for (const auto& [key, value] : map) out.emplace(value, key);
  return out;
}

void BM_rewrite_ipv4_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  // Must equal the destination set in ipv4_frames, otherwise the kernel would have no address to
  // match.
  const Ipv4Address dst{192, 0, 2, 1};
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) {
    return pcap::rewrite_ipv4_in_packet(n, 1, f, dst, dst);
  });
}

void BM_checksum_repair_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  run_kernel(state, frames,
             [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) { return pcap::repair_checksums_in_packet(n, 1, f); });
}

void BM_anonymize_ipv4_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  std::set<Ipv4Address> keys;
  for (const ByteBuffer& f : frames) {
    // Every frame must yield endpoints here, since the result is dereferenced directly;
    // ipv4_frames builds nothing but IPv4.
    const auto e = pcap::ipv4_endpoints_of_packet(1, f);
    keys.insert({e->first, e->second});
  }
  // Built before the timed loop, so the figure covers applying the map but not making it.
  const auto map = swapping(pcap::build_ipv4_anonymization_map(keys, {10, 77}));
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) {
    return pcap::anonymize_ipv4_in_packet(n, 1, f, map);
  });
}

void BM_rewrite_mac_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) {
    return pcap::rewrite_mac_in_frame(n, 1, f, kMacA, kMacA);
  });
}

void BM_anonymize_mac_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  const auto map = swapping(pcap::build_mac_anonymization_map({kMacA, kMacB}));
  run_kernel(state, frames,
             [&](std::uint64_t, ByteBuffer& f, std::uint64_t) { return pcap::anonymize_macs_in_frame(1, f, map); });
}

void BM_anonymize_ipv6_kernel(benchmark::State& state) {
  Frames frames = ipv6_frames(packet_count());
  std::set<pcap::Ipv6Address> keys;
  for (const ByteBuffer& f : frames) {
    const auto e = pcap::ipv6_endpoints_of_packet(1, f);
    keys.insert({e->first, e->second});
  }
  const auto map = swapping(pcap::build_ipv6_anonymization_map(keys));
  run_kernel(state, frames,
             [&](std::uint64_t, ByteBuffer& f, std::uint64_t) { return pcap::anonymize_ipv6_in_packet(1, f, map); });
}

void BM_rewrite_port_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) {
    // 40000 is the source port of both the TCP and the UDP frames, so both halves of the set hold
    // a port that matches.
    return pcap::rewrite_ports_in_packet(n, 1, f, std::nullopt, 40000, 40000);
  });
}

void BM_rewrite_vlan_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count(), true);
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t pass) {
    // Even passes write 10, the ID the frames are built with, and odd passes write 11.
    return pcap::rewrite_vlan_tag(n, 1, f, std::uint16_t(10 + pass % 2), std::nullopt);
  });
}

void BM_rewrite_ipv4_field_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t pass) {
    return pcap::rewrite_ipv4_fields_in_packet(n, 1, f, std::uint8_t(63 + pass % 2), std::nullopt, std::nullopt);
  });
}

void BM_rewrite_tcp_flags_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t pass) {
    // 0x10 is ACK alone, as the frames are built, and 0x18 is PSH with ACK. The UDP half goes
    // through the kernel too and counts as items.
    return pcap::rewrite_tcp_flags_in_packet(n, 1, f, pass % 2 ? 0x18 : 0x10);
  });
}

// 1 KiB HTTP requests with credential headers, a token and an e-mail address; every pass rescrubs fresh copies.
void BM_scrub_http_kernel(benchmark::State& state) {
  // The frames are some ten times larger than those of the other kernels, so a tenth as many are
  // used: 10000 for a count of 100000, and at least 100 in a shortened run.
  const std::size_t count = std::max<std::size_t>(packet_count() / 10, 100);
  std::string body = "token=" + pcap::net::code_host_personal_token_prefix() +
                     "abcdefghijklmnopqrstuvwxyz0123456789 "
                     "contact alice.smith@example.com ";
  // Pads the body with dots to 824 bytes, leaving about 200 for the request line and headers.
  body.resize(1024 - 200, '.');
  const ByteBuffer request = http_request(
      "POST", "/api/v1/orders", "shop.example",
      {"Authorization: Bearer abcdef0123456789", "Cookie: session=0123456789abcdef", "X-Forwarded-For: 192.0.2.44"},
      body);
  const ByteBuffer frame = ethernet(
      ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp_fields(40000, 80, tcp_flags::kTcpAck), request), 0x0800);
  Frames frames(count, frame);
  for (auto _ : state) {
    // Scrubbing alters the credentials in place, so every frame is restored before each pass, with
    // the clock stopped to keep the copying out of the result. run_kernel has no such step, hence
    // the separate loop.
    state.PauseTiming();
    for (ByteBuffer& f : frames) f = frame;
    state.ResumeTiming();
    std::uint64_t number = 0;
    for (ByteBuffer& f : frames) benchmark::DoNotOptimize(pcap::scrub_http_secrets_in_packet(++number, 1, f));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
  // Counts only the HTTP request, not the Ethernet, IP and TCP headers around it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames.size() * request.size()));
}

void BM_scrub_dns_kernel(benchmark::State& state) {
  const ByteBuffer frame = ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.53"), 40000, 53,
                                             dns_response(7, "www.shop.example.org", 0, ip4("192.0.2.1"))),
                                    0x0800);
  Frames frames(packet_count(), frame);
  run_kernel(state, frames,
             [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) { return pcap::scrub_dns_names_in_packet(n, 1, f); });
}

void BM_scrub_tls_kernel(benchmark::State& state) {
  const ByteBuffer frame =
      ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp_fields(40000, 443, tcp_flags::kTcpAck),
                        tls_client_hello("secret-service.example.com")),
               0x0800);
  Frames frames(packet_count(), frame);
  run_kernel(state, frames,
             [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) { return pcap::scrub_tls_sni_in_packet(n, 1, f); });
}

void BM_scrub_pattern_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  const ByteBuffer pattern = bytes_of("aaaa");
  run_kernel(state, frames, [&](std::uint64_t n, ByteBuffer& f, std::uint64_t pass) {
    return pcap::scrub_pattern_in_packet(n, 1, f, pattern, false, pass % 2 ? 'a' : 'A');
  });
}

void BM_zero_payload_kernel(benchmark::State& state) {
  Frames frames = ipv4_frames(packet_count());
  run_kernel(state, frames,
             [&](std::uint64_t n, ByteBuffer& f, std::uint64_t) { return pcap::zero_payload_in_packet(n, 1, f); });
}

void BM_replace_all_bytes(benchmark::State& state) {
  // The repeated text is 44 bytes long, so the loop stops after 23832 copies at 1048608 bytes.
  // Each copy holds the search text once, and each replacement is 4 bytes longer than what it
  // replaces, so the output outgrows the input.
  std::string text;
  while (text.size() < (1u << 20)) text += "GET /index.html HTTP/1.1 Host: shop.example ";
  const ByteBuffer haystack = bytes_of(text), find = bytes_of("shop.example"), repl = bytes_of("redacted.invalid");
  for (auto _ : state) benchmark::DoNotOptimize(pcap::replace_all_bytes(haystack, find, repl, false));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * haystack.size()));
}

void BM_replace_payload_kernel(benchmark::State& state) {
  // The frames are const and results are returned separately, so every pass sees the original
  // payloads and no value has to alternate. About one frame in 26 contains "aaaa"; the others
  // measure a search without a match.
  const Frames frames = ipv4_frames(packet_count());
  const ByteBuffer find = bytes_of("aaaa"), repl = bytes_of("bbbbbbbb");
  for (auto _ : state) {
    std::uint64_t number = 0;
    for (const ByteBuffer& f : frames) {
      benchmark::DoNotOptimize(pcap::replace_payload_in_packet(++number, 1, f, find, repl, true, true));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
}

void BM_build_ipv4_anonymization_map(benchmark::State& state) {
  const std::size_t count = std::min<std::size_t>(packet_count(), 100000);
  std::set<Ipv4Address> keys;
  for (std::size_t i = 0; i < count; ++i) keys.insert(v4_address(i * 2654435761u % 16777216));
  for (auto _ : state) benchmark::DoNotOptimize(pcap::build_ipv4_anonymization_map(keys, {10, 77}));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

void BM_read_packet_fields(benchmark::State& state) {
  const Frames frames = ipv4_frames(packet_count());
  for (auto _ : state) {
    for (const ByteBuffer& f : frames) benchmark::DoNotOptimize(pcap::read_packet_fields(1, f));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
}

void BM_write_packet_fields(benchmark::State& state) {
  const Frames frames = ipv4_frames(packet_count());
  pcap::PacketFieldEdits edits;
  // The new source and port differ from those in every generated frame. The frames are const, so
  // each pass applies the same edits to unedited bytes.
  edits.src_ip = "198.51.100.9";
  edits.dst_port = 8080;
  edits.ttl = 9;
  edits.repair_checksums = true;
  for (auto _ : state) {
    std::uint64_t number = 0;
    for (const ByteBuffer& f : frames) benchmark::DoNotOptimize(pcap::write_packet_fields(++number, 1, f, edits));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
}

// No iteration count is fixed, so the library chooses one and may call a function several times,
// rebuilding its frames each time outside the timed loop. The time shown is for one whole pass: 10
// ms over 100000 packets means 100 ns per packet.
BENCHMARK(BM_rewrite_ipv4_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_checksum_repair_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_anonymize_ipv4_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rewrite_mac_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_anonymize_mac_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_anonymize_ipv6_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rewrite_port_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rewrite_vlan_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rewrite_ipv4_field_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rewrite_tcp_flags_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scrub_http_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scrub_dns_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scrub_tls_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scrub_pattern_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zero_payload_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_replace_all_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_replace_payload_kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_ipv4_anonymization_map)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_packet_fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_write_packet_fields)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kernels_bench
