// A seeded generator of large mixed captures for benchmarks and volume tests: Ethernet (some frames VLAN
// tagged), IPv4 and IPv6, TCP and UDP, DNS, HTTP, TLS and ARP, about 400 bytes per frame on average, every
// checksum correct. The same seed gives the same frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/frames.hpp"

namespace pcaptest {

// An endless stream of mixed Ethernet frames (link type 1).
class SyntheticTraffic {
 public:
  explicit SyntheticTraffic(std::uint64_t seed);
  // The next frame; valid until the next call.
  const ByteBuffer& next();

 private:
  std::uint64_t random();
  std::uint64_t below(std::uint64_t bound) { return random() % bound; }
  std::uint64_t state_;
  std::uint32_t counter_ = 0;
  ByteBuffer frame_;
};

// `count` frames of SyntheticTraffic(seed), kept in memory (for in-memory benchmarks such as annotation).
std::vector<ByteBuffer> synthetic_frames(std::size_t count, std::uint64_t seed);

enum class SyntheticFormat { ClassicPcap, Pcapng };

struct SyntheticCaptureOptions {
  std::uint64_t packets = 1000000;
  std::uint64_t seed = 1;
  bool nanoseconds = false;  // nanosecond units (classic: the nanosecond magic; pcapng: if_tsresol 9)
  SyntheticFormat format = SyntheticFormat::ClassicPcap;
};

struct SyntheticCaptureSummary {
  std::uint64_t packets = 0;
  std::uint64_t packet_bytes = 0;  // sum of the captured lengths
  std::uint64_t file_bytes = 0;
};

// Writes options.packets synthetic frames straight to `path` through a buffer, without holding the capture in
// memory: a classic little-endian pcap file (link type 1, snaplen 65535) or a little-endian pcapng file (one
// section, one Ethernet interface, enhanced packet blocks). Timestamps start at 1700000000 s and grow by 0 to
// 2 ms per packet. Fails the current test (ADD_FAILURE) when the file cannot be written.
SyntheticCaptureSummary write_synthetic_capture(const std::string& path, const SyntheticCaptureOptions& options);

// The packet count a benchmark should use: about 1000 when TINDRAL_BENCH_SMOKE is set, else `full`.
std::uint64_t bench_packet_count(std::uint64_t full);

// The peak resident set of this process so far, in MiB: the benchmarks report it beside their rates.
double peak_rss_mib();

}  // namespace pcaptest
