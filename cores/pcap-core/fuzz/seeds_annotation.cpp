// Seeds of the annotation targets, made by the frame builders, the synthetic generator and the example capture.
#include "pcap/capture/sample_capture.hpp"
#include "seeds.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"
#include "support/synthetic.hpp"

namespace seeds_annotation {

namespace {

using namespace pcaptest;
using namespace pcaptest::tcp_flags;

// Builds seed inputs for two fuzz targets. One table of link type and frame pairs feeds both: the
// annotation seeds put a two-byte link type in front of each bare frame, while the reader seeds
// pack frames into whole classic and pcapng files, next to the example capture and a run of
// synthetic traffic. The registration constants at the end tie each seed function to its target by
// name.
std::string text_of(const ByteBuffer& b) { return std::string(b.begin(), b.end()); }

std::vector<std::pair<std::uint32_t, ByteBuffer>> frames_of_every_kind() {
  const Ipv4Fields v4 = ipv4_fields("10.0.0.1", "10.0.0.2");
  const Ipv6Address a6 = ip6("fd00::1");
  const Ipv6Address b6 = ip6("fd00::2");
  Ipv4Fields fragment = v4;
  // 0x2000 is the more-fragments bit and 185 the offset in units of 8 bytes, so the fragment
  // starts at byte 1480 and carries no transport header of its own to annotate.
  fragment.flags_and_fragment = 0x2000 | 185;
  const ByteBuffer v4_tcp = ipv4_tcp(v4, tcp_fields(54288, 8080, kTcpPsh | kTcpAck), http_request("POST", "/a", "h"));
  const ByteBuffer v6_udp = ipv6_udp(a6, b6, 5353, 5353, dns_query(1, "a.internal"));
  // The last entry has link type 228, which the annotator has no case for, so it reaches the
  // LINKTYPE_228 fallback even though its bytes are a valid IPv4 packet.
  return {
      {kLinkEthernet, ethernet(v4_tcp, 0x0800, {{0x8100, 5}, {0x88A8, 6}})},
      {kLinkEthernet, ethernet(arp(2, kMacA, ip4("1.2.3.4"), {}, ip4("5.6.7.8")), 0x0806)},
      {kLinkEthernet, ethernet(ipv4_tcp(v4, tcp_fields(1, 443, kTcpPsh), tls_client_hello("a.internal")), 0x0800)},
      {kLinkEthernet, ethernet(ipv4_udp(fragment, 1, 2, bytes_of("frag")), 0x0800)},
      {kLinkEthernet, ethernet(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(3, 1, bytes_of("x"))), 0x0800)},
      {kLinkEthernet, ethernet(ipv6(a6, b6, 58, ByteBuffer{128, 0, 0, 0}), 0x86DD)},
      {kLinkNull, null_loopback(v6_udp, 30, true)},
      {kLinkRaw, ipv4_tcp(v4, tcp_fields(40000, 53, kTcpAck), dns_over_tcp(dns_response(2, "b.internal", 3, {})))},
      {kLinkSll, sll(v4_tcp, 0x0800)},
      {kLinkSll2, sll2(v6_udp, 0x86DD)},
      {228, v4_tcp},
  };
}

std::vector<pcapfuzz::Seed> annotation_seeds() {
  std::vector<pcapfuzz::Seed> seeds;
  int n = 0;
  for (const auto& [link_type, frame] : frames_of_every_kind()) {
    // The link type goes low byte first and needs both bytes: 228 becomes E4 00, but 276 (0x0114)
    // becomes 14 01.
    std::string input = {static_cast<char>(link_type & 0xFF), static_cast<char>(link_type >> 8)};
    seeds.push_back({"frame-" + std::to_string(n++), input + text_of(frame)});
  }
  return seeds;
}

std::vector<pcapfuzz::Seed> either_reader_seeds() {
  std::vector<pcapfuzz::Seed> seeds;
  seeds.push_back({"example-capture", text_of(pcap::build_sample_capture())});
  ClassicPcapWriter classic;
  PcapngBuilder pcapng;
  pcapng.section_header().interface(1, 65535, {if_tsresol(9)});
  SyntheticTraffic traffic(3);
  for (std::uint32_t i = 0; i < 40; ++i) {
    const std::string frame = text_of(traffic.next());
    classic.add(1700000000 + i, i, frame);
    // The interface counts nanoseconds (if_tsresol 9), so the seconds are scaled by 10^9 and
    // frames lie 1 ns apart here, while the classic file moves on a whole second per frame.
    pcapng.enhanced_packet(0, 1700000000ull * 1000000000 + i, frame);
  }
  seeds.push_back({"synthetic-classic", classic.bytes()});
  seeds.push_back({"synthetic-pcapng", pcapng.bytes()});
  ClassicPcapFormat other;
  other.big_endian = true;
  ClassicPcapWriter mixed(other);
  for (const auto& [link_type, frame] : frames_of_every_kind()) {
    // A classic file states one link type in its header for all its records, so frames of other
    // link types are left out.
    if (link_type == kLinkEthernet) mixed.add(1, 2, text_of(frame));
  }
  seeds.push_back({"frames-big-endian", mixed.bytes()});
  PcapngBuilder links;
  links.section_header(true);
  std::uint32_t id = 0;
  for (const auto& [link_type, frame] : frames_of_every_kind()) {
    // In pcapng the link type belongs to the interface, so each frame gets an interface of its
    // own. The id counts up in step with the interfaces, which readers number from 0 in order of
    // appearance.
    links.interface(static_cast<std::uint16_t>(link_type)).enhanced_packet(id++, 5, text_of(frame));
  }
  seeds.push_back({"links-pcapng", links.bytes()});
  return seeds;
}

const pcapfuzz::RegisterSeeds annotation("fuzz_annotation", annotation_seeds);
const pcapfuzz::RegisterSeeds either("fuzz_either_reader", either_reader_seeds);

}  // namespace

}  // namespace seeds_annotation
