// Annotation speed: fill_packet_annotation over a mixed in-memory set (Ethernet with and without VLAN tags,
// IPv4 and IPv6, TCP and UDP, DNS, HTTP, TLS, ARP), one fresh annotation per packet as the import makes it.
#include <benchmark/benchmark.h>

#include "pcap/capture/annotation.hpp"
#include "support/synthetic.hpp"

namespace annotation_bench {

namespace {

void BM_annotate(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(pcaptest::bench_packet_count(100000));
  const std::vector<pcaptest::ByteBuffer> frames = pcaptest::synthetic_frames(count, 11);
  pcap::PacketRecordHeader record;
  record.link_type = 1;
  for (auto _ : state) {
    for (const pcaptest::ByteBuffer& frame : frames) {
      ++record.packet_number;
      pcap::PacketAnnotation a = pcap::new_packet_annotation(record);
      pcap::fill_packet_annotation(a, std::span<const std::uint8_t>(frame));
      benchmark::DoNotOptimize(a);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
}
BENCHMARK(BM_annotate)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace annotation_bench
