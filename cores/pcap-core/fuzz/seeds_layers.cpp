// Seeds of the decoder and checksum targets, made by the test-support frame builders: one byte naming the link
// type (its index among 0, 1, 101, 113, 276, 147), then the frame.
#include "seeds.hpp"
#include "support/frames.hpp"

namespace seeds_layers {

namespace {

using namespace pcaptest;

// Builds link-layer frames for the packet decoder and layout checksum targets, which share one
// list. A table of IPv4 and IPv6 packets is crossed with the ways to carry them (loopback,
// Ethernet, tagged Ethernet, raw and both cooked forms), and this helper puts the link type index
// in front of each result. An ARP frame and a frame of an unrelated link type come last, outside
// the cross product.
std::string seed_of(unsigned link_index, const ByteBuffer& frame) {
  std::string out(1, char(link_index));
  out.append(frame.begin(), frame.end());
  return out;
}

std::vector<pcapfuzz::Seed> layer_seeds() {
  const Ipv4Fields v4 = ipv4_fields("10.0.0.1", "10.0.0.2");
  Ipv4Fields fragment = v4;
  // More-fragments bit with offset 0: a first fragment, which still begins with the TCP header
  // although the rest of the segment is elsewhere.
  fragment.flags_and_fragment = 0x2000;
  const Ipv6Address a = ip6("2001:db8::1"), b = ip6("fe80::2");
  const TcpFields tcp = tcp_fields(40000, 443, tcp_flags::kTcpPsh | tcp_flags::kTcpAck);
  const ByteBuffer http = http_request("GET", "/login", "shop.example.internal", {"Cookie: a=b"});
  // Eight packets in six wrappings give 48 seeds, so one more row here adds six. Each packet
  // starts at its IP header, which the loop relies on to find the version.
  const std::vector<std::pair<std::string, ByteBuffer>> ip = {
      {"tcp4-http", ipv4_tcp(v4, tcp_fields(40000, 80, tcp_flags::kTcpPsh), http)},
      {"tcp4-tls", ipv4_tcp(v4, tcp, tls_client_hello("shop.example.internal"))},
      {"udp4-dns", ipv4_udp(v4, 40001, 53, dns_query(0x1234, "shop.example.internal"))},
      {"udp4-bad", ipv4_udp(v4, 40001, 53, dns_response(7, "a.internal", 3, std::nullopt), Checksum::Broken)},
      {"icmp4", ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(3, 4, ByteBuffer{0, 0, 0x05, 0xdc}))},
      {"fragment4", ipv4_tcp(fragment, tcp, bytes_of("first fragment"))},
      {"tcp6", ipv6_tcp(a, b, tcp, bytes_of("data"))},
      {"udp6", ipv6_udp(a, b, 5353, 5353, dns_query(1, "printer.local"))},
  };
  std::vector<pcapfuzz::Seed> seeds;
  for (const auto& [name, packet] : ip) {
    // The high half of the first byte is the IP version: 0x45 gives 4 and 0x60 gives 6. It selects
    // the EtherType and the loopback family, which must agree with the packet inside.
    const bool v6 = (packet[0] >> 4) == 6;
    const std::uint16_t type = v6 ? 0x86DD : 0x0800;
    // Loopback frames name an address family instead of an EtherType: 2 for IPv4 and 24, one of
    // several values in use, for IPv6.
    seeds.push_back({name + "-null", seed_of(0, null_loopback(packet, v6 ? 24 : 2))});
    seeds.push_back({name + "-eth", seed_of(1, ethernet(packet, type))});
    // Two tags, an outer 0x88A8 and an inner 0x8100, push the network header from offset 14 to 22.
    seeds.push_back({name + "-vlan", seed_of(1, ethernet(packet, type, {{0x88A8, 10, 1, false}, {0x8100, 20, 3, true}}))});
    seeds.push_back({name + "-raw", seed_of(2, packet)});
    seeds.push_back({name + "-sll", seed_of(3, sll(packet, type))});
    seeds.push_back({name + "-sll2", seed_of(4, sll2(packet, type))});
  }
  seeds.push_back({"arp", seed_of(1, ethernet(arp(2, kMacA, ip4("10.0.0.1"), kMacB, ip4("10.0.0.2")), 0x0806))});
  // Sixty bytes of 0x45 look like the start of an IPv4 header, so the link type alone tells that
  // this is not an IP packet.
  seeds.push_back({"other-link", seed_of(5, ByteBuffer(60, 0x45))});
  return seeds;
}

const pcapfuzz::RegisterSeeds decode_seeds("fuzz_decode_packet", layer_seeds);
const pcapfuzz::RegisterSeeds checksum_seeds("fuzz_layout_checksums", layer_seeds);

}  // namespace

}  // namespace seeds_layers
