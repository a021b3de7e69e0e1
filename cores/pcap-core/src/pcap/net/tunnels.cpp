#include "pcap/net/tunnels.hpp"

#include "pcap/net/bytes.hpp"

namespace pcap::net {

namespace {

using Step = TunnelStep;

constexpr Step unwalked() noexcept { return Step{Step::Kind::Unwalked, InnerFrame::Ethernet, 0}; }

// The carried frame at `at`, or unwalked when nothing of it is left before `end`.
constexpr Step inner(InnerFrame frame, std::size_t at, std::size_t end) noexcept {
  return at < end ? Step{Step::Kind::Inner, frame, at} : unwalked();
}

// An MPLS label stack at `at`: the labels up to the one with the bottom-of-stack bit, then IPv4 or IPv6 by the
// first nibble, or an Ethernet pseudowire after its zero control word.
Step mpls(Bytes bytes, std::size_t at, std::size_t end) noexcept {
  for (;;) {
    if (at >= end || end - at < 4) return unwalked();
    const bool bottom = (bytes[at + 2] & 1u) != 0;
    at += 4;
    if (bottom) break;
  }
  if (at >= end) return unwalked();
  switch (bytes[at] >> 4) {
    case 4: return inner(InnerFrame::Ipv4, at, end);
    case 6: return inner(InnerFrame::Ipv6, at, end);
    case 0: return end - at > 4 ? inner(InnerFrame::Ethernet, at + 4, end) : unwalked();
    default: return unwalked();
  }
}

// The frame an EtherType names (as Geneve, GRE and NVGRE say what they carry) at `at`.
Step by_ethertype(std::uint16_t type, std::size_t at, std::size_t end) noexcept {
  switch (type) {
    case 0x6558: return inner(InnerFrame::Ethernet, at, end);
    case 0x0800: return inner(InnerFrame::Ipv4, at, end);
    case 0x86DD: return inner(InnerFrame::Ipv6, at, end);
    default: return unwalked();
  }
}

// VXLAN-GPE's and NSH's next-protocol numbers: 1 IPv4, 2 IPv6, 3 Ethernet, 4 NSH, 5 MPLS.
Step by_gpe_protocol(Bytes bytes, std::uint8_t next, std::size_t at, std::size_t end, int nsh_left) noexcept {
  switch (next) {
    case 1: return inner(InnerFrame::Ipv4, at, end);
    case 2: return inner(InnerFrame::Ipv6, at, end);
    case 3: return inner(InnerFrame::Ethernet, at, end);
    case 4: {
      // NSH: its length in 4-byte words is the low six bits of its second byte, the next protocol its fourth.
      if (nsh_left == 0 || at >= end || end - at < 8) return unwalked();
      const std::size_t length = std::size_t{bytes[at + 1] & 0x3Fu} * 4;
      if (length < 8 || length > end - at) return unwalked();
      return by_gpe_protocol(bytes, bytes[at + 3], at + length, end, nsh_left - 1);
    }
    case 5: return mpls(bytes, at, end);
    default: return unwalked();
  }
}

Step gre(Bytes bytes, std::size_t at, std::size_t end) noexcept {
  if (end - at < 4) return unwalked();
  const std::uint16_t flags = read_be16(bytes, at);
  const std::uint16_t type = read_be16(bytes, at + 2);
  // Version 1 is PPTP's enhanced GRE (PPP inside); source routing (R) ends in a list this walk does not read.
  if ((flags & 0x0007u) != 0 || (flags & 0x4000u) != 0) return unwalked();
  const bool sequence = (flags & 0x1000u) != 0;
  std::size_t length = 4;
  if ((flags & 0x8000u) != 0) length += 4;  // checksum and reserved
  if ((flags & 0x2000u) != 0) length += 4;  // key
  if (sequence) length += 4;
  if (length > end - at) return unwalked();
  const std::size_t body = at + length;
  switch (type) {
    case 0x8847:
    case 0x8848: return mpls(bytes, body, end);
    case 0x88BE: {
      // ERSPAN type I has no sequence number and no header of its own; type II has both, version 1 in its
      // header's first four bits.
      if (!sequence) return inner(InnerFrame::Ethernet, body, end);
      if (end - body < 8 || (bytes[body] >> 4) != 1) return unwalked();
      return inner(InnerFrame::Ethernet, body + 8, end);
    }
    case 0x22EB: {
      // ERSPAN type III: version 2, a 12-byte header and, with its last bit (O) set, an 8-byte platform subheader.
      if (end - body < 12 || (bytes[body] >> 4) != 2) return unwalked();
      const std::size_t header = (bytes[body + 11] & 1u) != 0 ? 20 : 12;
      if (end - body < header) return unwalked();
      return inner(InnerFrame::Ethernet, body + header, end);
    }
    default: return by_ethertype(type, body, end);
  }
}

Step udp(Bytes bytes, std::size_t at, std::size_t end) noexcept {
  if (end - at < 8) return Step{};
  const std::uint16_t port = read_be16(bytes, at + 2);
  const std::size_t body = at + 8;
  const std::size_t left = end - body;
  switch (port) {
    case 4789:  // VXLAN: eight bytes, then Ethernet
      return left >= 8 ? inner(InnerFrame::Ethernet, body + 8, end) : unwalked();
    case 6081: {  // Geneve: version 0, options of the given 4-byte words, the carried frame's EtherType
      if (left < 8 || (bytes[body] >> 6) != 0) return unwalked();
      const std::size_t header = 8 + std::size_t{bytes[body] & 0x3Fu} * 4;
      if (header > left) return unwalked();
      return by_ethertype(read_be16(bytes, body + 2), body + header, end);
    }
    case 4790:  // VXLAN-GPE: eight bytes, the next protocol in the fourth
      if (left < 8) return unwalked();
      return by_gpe_protocol(bytes, bytes[body + 3], body + 8, end, kMaxTunnelDepth);
    case 6635: return mpls(bytes, body, end);
    case 6343:  // sFlow: sampled headers of other packets
    case 2152:  // GTP-U
    case 1701:  // L2TP
    case 3544:  // Teredo
    case 4341:  // LISP data
      return unwalked();
    default: return Step{};
  }
}

}  // namespace

TunnelStep tunnel_step(Bytes bytes, std::uint8_t protocol, std::size_t payload, std::size_t end) noexcept {
  if (end > bytes.size()) end = bytes.size();
  if (payload >= end) return Step{};
  switch (protocol) {
    case 17: return udp(bytes, payload, end);
    case 6: {
      // OpenFlow: packet-in and packet-out messages carry whole frames.
      if (end - payload < 20) return Step{};
      const std::uint16_t source = read_be16(bytes, payload);
      const std::uint16_t destination = read_be16(bytes, payload + 2);
      const bool openflow = source == 6653 || destination == 6653 || source == 6633 || destination == 6633;
      const std::size_t header = static_cast<std::size_t>(bytes[payload + 12] >> 4) * 4;
      return openflow && header >= 20 && end - payload > header ? unwalked() : Step{};
    }
    case 47: return gre(bytes, payload, end);
    case 4: return inner(InnerFrame::Ipv4, payload, end);
    case 41: return inner(InnerFrame::Ipv6, payload, end);
    case 97:  // EtherIP: a two-byte header of version 3
      if (end - payload < 2 || (bytes[payload] >> 4) != 3) return unwalked();
      return inner(InnerFrame::Ethernet, payload + 2, end);
    default: return Step{};
  }
}

}  // namespace pcap::net
