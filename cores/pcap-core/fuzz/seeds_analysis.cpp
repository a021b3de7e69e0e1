// Seeds of the analysis rule and verification targets, made by the frame and capture builders: SYNs and their
// answers, resets, data, DNS queries and errors, ARP conflicts; classic and pcapng captures.
#include "seeds.hpp"
#include "support/analysis_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"

namespace seeds_analysis {

namespace {

using namespace pcaptest;
using namespace pcaptest::tcp_flags;

// One row of fuzz_analysis_rules: Ethernet, the protocol selector, every field present, addresses by `pair`.
std::string row(std::uint8_t protocol, std::uint8_t pair, const ByteBuffer& frame) {
  // The cap keeps the length within the single byte that states it below: a 70-byte frame is
  // stored as its first 64 bytes, with 64 as its length.
  const std::size_t len = std::min<std::size_t>(frame.size(), 64);
  // Built from a list of chars because the row holds zero bytes, which would end a C string early.
  // The casts are needed since braces reject narrowing, and 0x9c (156) does not fit a signed char.
  std::string out = {0, static_cast<char>(protocol), 0x1f, static_cast<char>(0x9c), 0x40, 0x00, static_cast<char>(pair),
                     static_cast<char>(len), 0};
  out.append(reinterpret_cast<const char*>(frame.data()), len);
  return out;
}

std::vector<pcapfuzz::Seed> rule_seeds() {
  const ByteBuffer syn = tcp_frame("10.0.0.1", "10.0.0.2", 40000, 80, kTcpSyn, 1, 0, {});
  const ByteBuffer data = tcp_frame("10.0.0.1", "10.0.0.2", 40000, 80, kTcpAck | kTcpPsh, 9, 1, "GET / HTTP/1.1\r\n");
  const ByteBuffer rst = tcp_frame("10.0.0.2", "10.0.0.1", 80, 40000, kTcpRst | kTcpAck, 1, 1, {}, 0);
  const ByteBuffer query = udp_frame("10.0.0.1", "10.0.0.2", 5353, 53, dns_query(7, "a.example"));
  // Answers the query above: same ID 7 and name, addresses and ports swapped, response code 3 (no
  // such name) and no address.
  const ByteBuffer nx = udp_frame("10.0.0.2", "10.0.0.1", 53, 5353, dns_response(7, "a.example", 3, std::nullopt));
  const ByteBuffer arp_a = ethernet(arp(2, kMacA, ip4("10.0.0.7"), kMacB, ip4("10.0.0.1")), 0x0806);
  const ByteBuffer arp_b = ethernet(arp(2, kMacB, ip4("10.0.0.7"), kMacA, ip4("10.0.0.1")), 0x0806);
  return {
      {"handshake", row(0, 4, syn) + row(0, 1, data) + row(0, 4, data) + row(0, 1, rst)},
      {"dns", row(4, 4, query) + row(5, 1, nx) + row(4, 4, query)},
      {"arp", row(6, 0, arp_a) + row(6, 0, arp_b)},
  };
}

std::vector<pcapfuzz::Seed> verify_seeds() {
  ClassicPcapWriter classic;
  classic.add(1, 0, as_view(udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("x"))))
      .add(2, 0, as_view(tcp_frame("10.0.0.1", "10.0.0.2", 1, 2, kTcpSyn, 1, 0, {})));
  PcapngBuilder ng;
  ng.section_header().interface(1).interface(101);
  const ByteBuffer frame = udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("abc"));
  // Interface 1 has link type 101, raw IP, so its packet is the same frame without the 14-byte
  // Ethernet header. Both interfaces are declared before the packets that refer to them by index.
  ng.enhanced_packet(0, 1, as_view(frame)).enhanced_packet(1, 2, as_view(ByteBuffer(frame.begin() + 14, frame.end())));
  return {{"classic", classic.bytes()}, {"pcapng", ng.bytes()}, {"cut", classic.cut(40)}};
}

// Constructing these objects during static initialisation hands each seed function over under its
// target's name, which must match that target.
const pcapfuzz::RegisterSeeds rules("fuzz_analysis_rules", rule_seeds);
const pcapfuzz::RegisterSeeds verify("fuzz_verify_export", verify_seeds);

}  // namespace

}  // namespace seeds_analysis
