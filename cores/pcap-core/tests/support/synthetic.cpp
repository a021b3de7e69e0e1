/*
 * Generates mixed network traffic from a seed and writes it out as capture files. SyntheticTraffic
 * takes its choices from one random stream and builds each frame in a member it reuses, so adding,
 * removing or reordering a draw changes the frames that follow. write_synthetic_capture pulls
 * frames one at a time, stamps them from a made-up clock and passes them to the classic writer or
 * the pcapng builder, counting packets and bytes as it goes.
 */
#include "support/synthetic.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"

namespace pcaptest {
namespace {

using namespace tcp_flags;

// The list sizes are bounds for random draws, so adding an entry changes the frames a seed gives.
constexpr const char* kHosts[] = {"api.acme-prod.internal", "cdn.acme-prod.internal", "db-7.acme-prod.internal",
                                  "auth.acme-prod.internal", "metrics.acme-prod.internal"};
constexpr const char* kPaths[] = {"/", "/v1/orders", "/v1/orders/88412", "/static/app.js", "/healthz",
                                  "/v2/search?q=widgets&page=2"};

Ipv4Address v4(std::uint32_t index) {
  return {10, static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 8),
          static_cast<std::uint8_t>(index)};
}

// The index fills the last four bytes and the four before them stay zero: 0x01000005 gives
// fd00:ac10:24:1::100:5.
Ipv6Address v6(std::uint32_t index) {
  Ipv6Address a = {0xfd, 0x00, 0xac, 0x10, 0x00, 0x24, 0x00, 0x01};
  a[12] = static_cast<std::uint8_t>(index >> 24);
  a[13] = static_cast<std::uint8_t>(index >> 16);
  a[14] = static_cast<std::uint8_t>(index >> 8);
  a[15] = static_cast<std::uint8_t>(index);
  return a;
}

// Since 7 and 26 share no factor, all 26 letters appear before the pattern repeats. Salt 0 starts
// "ahovc".
ByteBuffer filler(std::size_t size, std::uint32_t salt) {
  ByteBuffer out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>('a' + (i * 7 + salt) % 26);
  return out;
}

}  // namespace

SyntheticTraffic::SyntheticTraffic(std::uint64_t seed, bool unique_flows)
    : state_(seed * 0x9E3779B97F4A7C15ull + 1), unique_flows_(unique_flows) {}

std::uint64_t SyntheticTraffic::random() {
  // splitmix64: portable, so a seed names the same capture on every machine.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  // These rounds carry the high bits down into the low ones, which matter because below() takes a
  // remainder.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

const ByteBuffer& SyntheticTraffic::next() {
  ++counter_;
  const auto client = static_cast<std::uint32_t>(unique_flows_ ? below(1u << 22) + (1u << 22) : below(4096) + 256);
  const auto server = static_cast<std::uint32_t>(unique_flows_ ? below(1u << 16) + 1 : below(64) + 1);
  const auto ephemeral = static_cast<std::uint16_t>(32768 + below(28000));
  const char* host = kHosts[below(std::size(kHosts))];
  const std::uint64_t kind = below(100);
  Ipv4Fields ip = ipv4_fields("0.0.0.0", "0.0.0.0");
  ip.source = v4(client);
  ip.destination = v4(0x010000 | server);
  // Keeps the low 16 bits, so the identification wraps after 65536 frames.
  ip.identification = static_cast<std::uint16_t>(counter_);
  // Drawn for every frame, even those without TCP. Sequence numbers are unrelated between frames,
  // so a conversation does not form a continuous stream.
  const auto seq = static_cast<std::uint32_t>(random());
  // The draw from 0 to 99 is tested against rising limits, so each branch's share is the gap
  // between its limit and the one before: 28 percent here, 18 for the next and 5 left for ARP.
  if (kind < 28) {  // HTTP request or response over IPv4
    ByteBuffer http;
    if (below(2) == 0) {
      http = http_request(below(4) == 0 ? "POST" : "GET", kPaths[below(std::size(kPaths))], host,
                          {"User-Agent: synthetic/1.0", "Accept: */*"}, std::string(below(200), 'x'));
    } else {
      std::swap(ip.source, ip.destination);
      const std::string body(200 + below(900), 'y');
      http = http_response("HTTP/1.1 200 OK", {"Content-Type: text/plain", fmt::format("Content-Length: {}", body.size())},
                           body);
    }
    frame_ = ethernet(ipv4_tcp(ip, tcp_fields(ephemeral, 80, kTcpPsh | kTcpAck, 64240, seq), http), 0x0800);
  } else if (kind < 46) {  // TCP: bare ACKs and bulk data
    // About one frame in three carries 1200 to 1447 bytes; the others are bare ACKs.
    const ByteBuffer data = below(3) == 0 ? filler(1200 + below(248), counter_) : ByteBuffer{};
    frame_ = ethernet(ipv4_tcp(ip, tcp_fields(ephemeral, 9000, kTcpAck, 65535, seq), data), 0x0800);
  } else if (kind < 62) {  // DNS over UDP
    const auto id = static_cast<std::uint16_t>(random());
    const ByteBuffer dns = below(2) == 0 ? dns_query(id, host) : dns_response(id, host, 0, v4(0x020000 | server));
    frame_ = ethernet(ipv4_udp(ip, ephemeral, 53, dns), 0x0800);
  } else if (kind < 74) {  // IPv6 TCP, some with HTTP
    const ByteBuffer payload = below(2) == 0 ? http_request("GET", kPaths[below(std::size(kPaths))], host)
                                             : filler(below(1000), counter_);
    frame_ = ethernet(ipv6_tcp(v6(client), v6(0x01000000 | server), tcp_fields(ephemeral, 8080, kTcpAck, 64000, seq),
                               payload),
                      0x86DD);
  } else if (kind < 80) {  // IPv6 UDP
    frame_ = ethernet(ipv6_udp(v6(client), v6(0x01000000 | server), ephemeral, 5353,
                               dns_query(static_cast<std::uint16_t>(counter_), host)),
                      0x86DD);
  } else if (kind < 88) {  // TLS application data and handshakes
    const ByteBuffer record = below(4) == 0 ? tls_client_hello(host) : tls_record(23, 0x0303, filler(100 + below(700), counter_));
    frame_ = ethernet(ipv4_tcp(ip, tcp_fields(ephemeral, 443, kTcpPsh | kTcpAck, 64240, seq), record), 0x0800);
  } else if (kind < 95) {  // VLAN-tagged UDP telemetry
    frame_ = ethernet(ipv4_udp(ip, ephemeral, 8125, bytes_of(fmt::format("METRIC cpu={} host={}", below(100), host))),
                      0x0800, {{0x8100, static_cast<std::uint16_t>(below(4095) + 1)}});
  } else {  // ARP
    frame_ = ethernet(arp(1, kMacA, v4(client), {}, v4(0x010000 | server)), 0x0806);
  }
  return frame_;
}

std::vector<ByteBuffer> synthetic_frames(std::size_t count, std::uint64_t seed) {
  SyntheticTraffic traffic(seed);
  std::vector<ByteBuffer> frames;
  frames.reserve(count);
  // push_back has to copy, because next() returns a reference to the buffer it overwrites on the
  // following call.
  for (std::size_t i = 0; i < count; ++i) frames.push_back(traffic.next());
  return frames;
}

SyntheticCaptureSummary write_synthetic_capture(const std::string& path, const SyntheticCaptureOptions& options) {
  SyntheticCaptureSummary summary;
  const bool pcapng = options.format == SyntheticFormat::Pcapng;
  ClassicPcapFormat classic_format;
  classic_format.nanoseconds = options.nanoseconds;
  std::optional<ClassicPcapFileWriter> classic;
  // Closes the file on every return path. The deleter is not called while the pointer is null, as
  // in a classic run.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pcapng_file(nullptr, &std::fclose);
  PcapngBuilder blocks;
  bool ok = true;
  const auto flush_blocks = [&] {
    const std::string piece = blocks.take();
    // Testing ok first makes a failure stick: no later piece is written after it, and the packet
    // loop stops.
    ok = ok && std::fwrite(piece.data(), 1, piece.size(), pcapng_file.get()) == piece.size();
    summary.file_bytes += piece.size();
  };
  if (pcapng) {
    pcapng_file.reset(std::fopen(path.c_str(), "wb"));
    if (!pcapng_file) {
      ADD_FAILURE() << "cannot create " << path;
      return summary;
    }
    // Has to come before any other operation on the stream.
    std::setvbuf(pcapng_file.get(), nullptr, _IOFBF, 1 << 20);
    // The packets refer to this interface as number 0, and its resolution has to match the ticks
    // passed in the loop: 9 for nanoseconds, 6 for microseconds.
    blocks.section_header().interface(1, 65535, {if_tsresol(options.nanoseconds ? 9 : 6)});
  } else {
    classic.emplace(path, classic_format);
    if (!classic->ok()) {
      ADD_FAILURE() << "cannot create " << path;
      return summary;
    }
    // The file header's size; each record then adds 16 bytes and its data.
    summary.file_bytes = 24;
  }

  SyntheticTraffic traffic(options.seed, options.unique_flows);
  std::uint64_t clock = 1700000000ull * 1000000;  // in microseconds
  for (std::uint64_t i = 0; i < options.packets && ok; ++i) {
    const ByteBuffer& frame = traffic.next();
    const std::string_view data(reinterpret_cast<const char*>(frame.data()), frame.size());
    // The first seven steps are 2000, 1, 2, 0, 1, 2 and 0 microseconds.
    clock += i % 7 == 0 ? 2000 : i % 3;  // mostly bursts, now and then a gap
    // Used only with nanosecond units. It stays below 1000, so it never carries into the
    // microseconds.
    const std::uint64_t extra_ns = i % 1000;
    if (pcapng) {
      blocks.enhanced_packet(0, options.nanoseconds ? clock * 1000 + extra_ns : clock, data);
      // Holds the builder to about 1 MiB. The check follows a finished block, so no piece ends
      // inside one.
      if (blocks.bytes().size() >= (1u << 20)) flush_blocks();
    } else {
      const auto micros = static_cast<std::uint32_t>(clock % 1000000);
      // A clock of 1700000000002000 splits into 1700000000 s and 2000 microseconds. In nanoseconds
      // the fraction peaks at 999999999, which fits 32 bits.
      classic->add(static_cast<std::uint32_t>(clock / 1000000),
                   options.nanoseconds ? micros * 1000 + static_cast<std::uint32_t>(extra_ns) : micros, data);
      summary.file_bytes += 16 + frame.size();
    }
    summary.packets += 1;
    summary.packet_bytes += frame.size();
  }
  if (pcapng) {
    // Writes the remainder that never reached the 1 MiB threshold, which for a small capture is
    // the whole file.
    flush_blocks();
    // Data may still sit in the stdio buffer, and the deleter drops the result of fclose, so a
    // late write error has to be caught here.
    ok = ok && std::fflush(pcapng_file.get()) == 0;
  } else {
    // add() returns nothing, so this is where failed writes of the classic file come to light.
    ok = classic->close();
  }
  if (!ok) ADD_FAILURE() << "cannot write " << path;
  return summary;
}

std::uint64_t bench_packet_count(std::uint64_t full) { return bench_smoke() ? 1000 : full; }

// Takes a copy, so sorting leaves the caller's order alone. The values 3, 1, 2 and 10 give 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace pcaptest
