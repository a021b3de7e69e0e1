// The secrets scan inside tunnels: the inner Ethernet and IP headers of every encapsulation it walks join the
// identifiers (and the leaks) of the capture, an encapsulation it does not walk leaves the packet uninspected,
// and headers cut short, nesting and long label stacks never read past the packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pcap/net/tunnels.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/tunnel_frames.hpp"

namespace privacy_tunnels_test {

namespace {

using namespace pcap;
using namespace pcaptest;

constexpr MacAddress kInnerMac = {0x00, 0x50, 0x56, 0x11, 0x22, 0x33};
constexpr const char* kInnerClient = "192.168.77.5";

ByteBuffer inner_frame() {
  return ethernet(ipv4_udp(ipv4_fields(kInnerClient, "192.168.77.6"), 5000, 5001, bytes_of("inner")), 0x0800, {},
                  MacAddress{0x00, 0x50, 0x56, 0x44, 0x55, 0x66}, kInnerMac);
}

ByteBuffer outer(Tunnel tunnel, const ByteBuffer& inner) {
  return tunnelled_frame(tunnel, inner, ipv4_fields("10.1.0.1", "10.1.0.2"));
}

struct Scan {
  SecretsScanReport report;
  ResidualIdentifiers collected;
};

Scan scan(const ByteBuffer& bytes) {
  Scan out;
  SecretsScanState state;
  state.collected = &out.collected;
  state.packets_scanned = 1;
  scan_packet_for_leaks(state, 1, 1, bytes);
  out.report = finish_secrets_scan(std::move(state));
  for (const LeakRecord& leak : out.report.leaks) {
    EXPECT_LE(leak.offset + leak.length, bytes.size()) << leak.text;
  }
  return out;
}

bool lists(const SecretsScanReport& report, LeakKind kind, std::string_view text) {
  return std::any_of(report.leaks.begin(), report.leaks.end(),
                     [&](const LeakRecord& leak) { return leak.kind == kind && leak.text == text; });
}

// Where the carried frame's IPv4 header ends in the whole packet.
std::size_t inner_ip_end(const ByteBuffer& frame, const ByteBuffer& inner) {
  const ByteBuffer ip(inner.begin() + 14, inner.end());
  auto at = std::search(frame.begin(), frame.end(), inner.begin(), inner.end());
  if (at != frame.end()) return static_cast<std::size_t>(at - frame.begin()) + 14 + 20;
  at = std::search(frame.begin(), frame.end(), ip.begin(), ip.end());
  EXPECT_NE(at, frame.end());
  return static_cast<std::size_t>(at - frame.begin()) + 20;
}

TEST(TunnelScan, InnerHeadersAreIdentifiersAndUnwalkedEncapsulationsLeaveThePacketUninspected) {
  const ByteBuffer inner = inner_frame();
  for (const TunnelKind& kind : tunnel_kinds()) {
    SCOPED_TRACE(kind.name);
    const Scan s = scan(outer(kind.tunnel, inner));
    std::uint32_t key = 0;  // the set's key: the address's bytes as they stand
    std::memcpy(&key, ip4(kInnerClient).data(), 4);
    EXPECT_EQ(s.collected.has_ipv4(key), kind.walked);
    EXPECT_EQ(lists(s.report, LeakKind::Ipv4, kInnerClient), kind.walked);
    EXPECT_EQ(s.report.undecodable_packets, kind.walked ? 0u : 1u);
    // The outer addresses are matched as always.
    EXPECT_TRUE(lists(s.report, LeakKind::Ipv4, "10.1.0.1"));
    const bool carries_ethernet = kind.tunnel != Tunnel::MplsUdp && kind.tunnel != Tunnel::GreIpv4;
    EXPECT_EQ(lists(s.report, LeakKind::Mac, "00:50:56:11:22:33"), kind.walked && carries_ethernet);
  }
}

TEST(TunnelScan, NestedTunnelsAreWalkedToTheirBoundAndLongLabelStacksToTheirEnd) {
  // VXLAN in Geneve: the innermost address is reached.
  const ByteBuffer vxlan = outer(Tunnel::Vxlan, inner_frame());
  const Scan nested = scan(outer(Tunnel::Geneve, vxlan));
  EXPECT_TRUE(lists(nested.report, LeakKind::Ipv4, kInnerClient));
  EXPECT_EQ(nested.report.undecodable_packets, 0u);

  // Deeper than the bound: uninspected, the levels above it still matched.
  ByteBuffer deep = inner_frame();
  for (int level = 0; level <= net::kMaxTunnelDepth; ++level) deep = outer(Tunnel::Vxlan, deep);
  const Scan too_deep = scan(deep);
  EXPECT_EQ(too_deep.report.undecodable_packets, 1u);
  EXPECT_FALSE(lists(too_deep.report, LeakKind::Ipv4, kInnerClient));

  // MPLS over UDP with a stack of 16 labels.
  const ByteBuffer inner = inner_frame();
  ByteBuffer labelled = mpls_stack(16);
  labelled.insert(labelled.end(), inner.begin() + 14, inner.end());
  const Scan stacked = scan(ethernet(ipv4_udp(ipv4_fields("10.1.0.1", "10.1.0.2"), 49152, 6635, labelled), 0x0800));
  EXPECT_TRUE(lists(stacked.report, LeakKind::Ipv4, kInnerClient));
  EXPECT_EQ(stacked.report.undecodable_packets, 0u);
}

TEST(TunnelScan, AHeaderCutShortOrOfAnUnknownKindLeavesThePacketUninspected) {
  const ByteBuffer inner = inner_frame();
  for (const TunnelKind& kind : tunnel_kinds()) {
    if (!kind.walked) continue;
    SCOPED_TRACE(kind.name);
    const ByteBuffer whole = outer(kind.tunnel, inner);
    const std::size_t reached = inner_ip_end(whole, inner);
    // Before the outer transport header is whole there is no tunnel to see (a cut IPv4 header is undecodable).
    const bool over_udp = whole[23] == 17;
    const std::size_t tunnel_seen = over_udp ? 14 + 20 + 8 : 14 + 20 + 1;
    for (std::size_t cut = 14 + 20; cut < reached + 4; ++cut) {
      SCOPED_TRACE(cut);
      const Scan s = scan(ByteBuffer(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
      EXPECT_EQ(s.report.undecodable_packets, cut >= tunnel_seen && cut < reached ? 1u : 0u);
      EXPECT_EQ(lists(s.report, LeakKind::Ipv4, kInnerClient), cut >= reached);
    }
  }
  // An ERSPAN of an unknown version, GRE version 1, a Geneve of version 1, a GRE of a type not walked.
  const auto patched = [&](Tunnel tunnel, std::size_t at, std::uint8_t value) {
    ByteBuffer frame = outer(tunnel, inner);
    frame[at] = value;
    return frame;
  };
  const std::vector<std::pair<const char*, ByteBuffer>> unknown = {
      {"erspan version 3", patched(Tunnel::Erspan2, 14 + 20 + 8, 0x30)},
      {"gre version 1", patched(Tunnel::GreEthernet, 14 + 20 + 1, 0x01)},
      {"geneve version 1", patched(Tunnel::Geneve, 14 + 20 + 8, 0x42)},
      {"gre of another type", patched(Tunnel::GreEthernet, 14 + 20 + 3, 0x0b)},
  };
  for (const auto& [name, frame] : unknown) {
    SCOPED_TRACE(name);
    const Scan s = scan(frame);
    EXPECT_EQ(s.report.undecodable_packets, 1u);
    EXPECT_FALSE(lists(s.report, LeakKind::Ipv4, kInnerClient));
  }
}

}  // namespace

}  // namespace privacy_tunnels_test
