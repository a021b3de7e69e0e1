// A seeded generator of large mixed captures for benchmarks and volume tests: Ethernet (some frames VLAN
// tagged), IPv4 and IPv6, TCP and UDP, DNS, HTTP, TLS and ARP, about 400 bytes per frame on average, every
// checksum correct. The same seed gives the same frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/frames.hpp"
#include "testing/bench_smoke.hpp"
#include "testing/memory_use.hpp"

namespace pcaptest {

// An endless stream of mixed Ethernet frames (link type 1). Client addresses come from 4096, servers from 64;
// with `unique_flows`, every frame has a client address drawn from 2^22 and a server from 2^16 (IPv4 and IPv6
// alike), so almost every frame is a conversation of its own and the address sets are as large as the capture.
class SyntheticTraffic {
 public:
  explicit SyntheticTraffic(std::uint64_t seed, bool unique_flows = false);
  // The next frame; valid until the next call.
  const ByteBuffer& next();

 private:
  std::uint64_t random();
  std::uint64_t below(std::uint64_t bound) { return random() % bound; }
  std::uint64_t state_;
  bool unique_flows_ = false;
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
  bool unique_flows = false;  // SyntheticTraffic's one conversation per frame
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

// Whether this is the test run's smoke pass (testing/bench_smoke.hpp, shared with every core).
using tindraltest::bench_smoke;

// The peak-memory readers live in the base test support (testing/memory_use.hpp), shared with the kit.
using tindraltest::current_rss_mib;
using tindraltest::peak_rss_mib;
using tindraltest::reset_peak_rss;

// The median of the values (the mean of the middle two for an even count); 0 for none.
double median(std::vector<double> values);

}  // namespace pcaptest
