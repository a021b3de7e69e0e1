// The encapsulations a packet's scan walks into, and those it knows it cannot: one step from an outer header to
// the frame it carries. The walked ones are Geneve (UDP 6081), VXLAN (4789), VXLAN-GPE (4790, with NSH), MPLS over
// UDP (6635), GRE (IP 47: Ethernet, IPv4, IPv6, MPLS, ERSPAN types I to III), IP in IP (4, 41) and EtherIP (97).
// Known encapsulations whose inner frames are not walked (sFlow samples, OpenFlow messages, GTP-U, L2TP, Teredo,
// LISP, GRE of another kind or version, an ERSPAN of an unknown version, a header cut short) say so: a scan that
// meets one has not looked at what the packet carries.
//
// Every read is bounded by the `end` given; a step never points at or past it, and always moves forward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pcap::net {

// What a frame inside a tunnel begins with.
enum class InnerFrame : std::uint8_t { Ethernet, Ipv4, Ipv6 };

struct TunnelStep {
  enum class Kind : std::uint8_t {
    None,      // not an encapsulation this walk knows
    Inner,     // the carried frame starts at `offset`
    Unwalked,  // an encapsulation whose carried frame is not reached
  };
  Kind kind = Kind::None;
  InnerFrame frame = InnerFrame::Ethernet;
  std::size_t offset = 0;
};

// The step from an IPv4 or IPv6 payload bytes[payload, end) carried as IP protocol `protocol`. For UDP and TCP
// the encapsulation is told by the destination port (OpenFlow: either port), read from the transport header at
// `payload`. Never fails; reads nothing outside bytes[payload, end).
TunnelStep tunnel_step(std::span<const std::uint8_t> bytes, std::uint8_t protocol, std::size_t payload,
                       std::size_t end) noexcept;

// The deepest nesting a scan walks: a tunnel inside more tunnels than this counts as unwalked.
inline constexpr int kMaxTunnelDepth = 8;

}  // namespace pcap::net
