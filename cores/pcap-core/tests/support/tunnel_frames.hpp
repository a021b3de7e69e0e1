// Tunnelled frames for tests, benchmarks and fuzz seeds: one outer Ethernet/IPv4 packet for each encapsulation
// the secrets scan walks (Geneve with an option, VXLAN, VXLAN-GPE with NSH, MPLS over UDP, GRE with a key and a
// sequence number carrying IPv4 or Ethernet, ERSPAN types I to III) and for two whose frames it does not walk
// (an sFlow flow sample, an OpenFlow packet-in), each carrying a given inner Ethernet frame.
#pragma once

#include <string>
#include <vector>

#include "support/frames.hpp"

namespace pcaptest {

enum class Tunnel { Geneve, Vxlan, VxlanGpeNsh, MplsUdp, GreIpv4, GreEthernet, Erspan1, Erspan2, Erspan3, Sflow, OpenFlow };

struct TunnelKind {
  Tunnel tunnel;
  const char* name;
  bool walked;  // whether the scan reaches the inner frame
};
const std::vector<TunnelKind>& tunnel_kinds();

// The outer frame from `outer` (its addresses; the protocol is set here) and the MACs given, carrying `inner`
// (an Ethernet frame; encapsulations of IP carry its IPv4 packet, the bytes after its 14-byte header).
ByteBuffer tunnelled_frame(Tunnel tunnel, const ByteBuffer& inner, Ipv4Fields outer,
                           const MacAddress& destination = kMacB, const MacAddress& source = kMacA);

// An MPLS label stack of `labels` entries (the last with the bottom-of-stack bit).
ByteBuffer mpls_stack(std::size_t labels);

}  // namespace pcaptest
