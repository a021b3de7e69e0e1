// Checksum checking and repair over synthetic IPv4 and IPv6 TCP and UDP frames of 64, 576 and 1500 bytes,
// generated on the fly, and the cost of the layer locators. Bytes processed are the IP packet bytes summed
// (the frame less its Ethernet header); items are packets.
#include <benchmark/benchmark.h>

#include <vector>

#include "pcap/editing/checksums.hpp"
#include "pcap/editing/layer_layout.hpp"
#include "support/frames.hpp"
#include "support/synthetic.hpp"

namespace checksums_bench {

namespace {

using pcaptest::ByteBuffer;

// `count` Ethernet frames of exactly `frame_size` bytes: IPv4 or IPv6 (family 4 or 6), TCP or UDP (6 or 17),
// payloads varied so no two sums are alike.
std::vector<ByteBuffer> frames_of(int family, int protocol, std::size_t frame_size, std::size_t count) {
  const std::size_t headers = 14 + (family == 4 ? 20 : 40) + (protocol == 6 ? 20 : 8);
  std::vector<ByteBuffer> frames;
  frames.reserve(count);
  const auto v4 = pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2");
  const auto a6 = pcaptest::ip6("2001:db8::1"), b6 = pcaptest::ip6("2001:db8::2");
  for (std::size_t i = 0; i < count; ++i) {
    ByteBuffer payload(frame_size > headers ? frame_size - headers : 0);
    for (std::size_t k = 0; k < payload.size(); ++k) payload[k] = std::uint8_t(k * 31 + i);
    const auto tcp = pcaptest::tcp_fields(std::uint16_t(1024 + i), 443, pcaptest::tcp_flags::kTcpAck);
    ByteBuffer ip = family == 4 ? (protocol == 6 ? pcaptest::ipv4_tcp(v4, tcp, payload)
                                                 : pcaptest::ipv4_udp(v4, std::uint16_t(1024 + i), 53, payload))
                                : (protocol == 6 ? pcaptest::ipv6_tcp(a6, b6, tcp, payload)
                                                 : pcaptest::ipv6_udp(a6, b6, std::uint16_t(1024 + i), 53, payload));
    frames.push_back(pcaptest::ethernet(ip, family == 4 ? 0x0800 : 0x86DD));
  }
  return frames;
}

std::size_t packet_count() { return static_cast<std::size_t>(pcaptest::bench_packet_count(20000)); }

void set_counters(benchmark::State& state, const std::vector<ByteBuffer>& frames) {
  std::int64_t bytes = 0;
  for (const ByteBuffer& f : frames) bytes += static_cast<std::int64_t>(f.size() - 14);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void BM_check_packet_checksums(benchmark::State& state) {
  const auto frames = frames_of(int(state.range(0)), int(state.range(1)), std::size_t(state.range(2)), packet_count());
  for (auto _ : state) {
    for (const ByteBuffer& frame : frames) benchmark::DoNotOptimize(pcap::check_packet_checksums(1, frame));
  }
  set_counters(state, frames);
}

void BM_repair_checksums_in_packet(benchmark::State& state) {
  auto frames = frames_of(int(state.range(0)), int(state.range(1)), std::size_t(state.range(2)), packet_count());
  for (auto _ : state) {
    for (ByteBuffer& frame : frames) {
      pcap::PacketRewriteOutcome outcome = pcap::repair_checksums_in_packet(1, 1, frame);
      benchmark::DoNotOptimize(outcome);
    }
  }
  set_counters(state, frames);
}

// The locators alone: constant work per packet and no allocation.
void BM_locate_layers(benchmark::State& state) {
  const auto frames = frames_of(int(state.range(0)), int(state.range(1)), std::size_t(state.range(2)), packet_count());
  for (auto _ : state) {
    for (const ByteBuffer& frame : frames) {
      benchmark::DoNotOptimize(pcap::locate_ipv4_header_quiet(1, frame));
      benchmark::DoNotOptimize(pcap::locate_ipv6_header(1, frame));
      benchmark::DoNotOptimize(pcap::locate_l4_payload(1, 1, frame));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
}

void packet_shapes(benchmark::internal::Benchmark* b) {
  for (int family : {4, 6})
    for (int protocol : {6, 17})
      for (int size : {64, 576, 1500}) b->Args({family, protocol, size});
  b->ArgNames({"ip", "proto", "bytes"});
}

BENCHMARK(BM_check_packet_checksums)->Apply(packet_shapes);
BENCHMARK(BM_repair_checksums_in_packet)->Apply(packet_shapes);
BENCHMARK(BM_locate_layers)->Apply(packet_shapes);

}  // namespace

}  // namespace checksums_bench
