/*
 * Wraps a given inner Ethernet frame in one outer packet, working from the inside out.
 * tunnelled_frame selects the tunnel header, places the inner frame or its IP packet behind it,
 * passes that to a UDP, GRE or TCP wrapper, and adds the outer Ethernet header last. The sFlow and
 * OpenFlow builders finish each nested part before they write its length, so the order of their
 * appends is also the wire layout. The table of kinds is the one object that outlives a call.
 */
#include "support/tunnel_frames.hpp"

namespace pcaptest {

namespace {

void append(ByteBuffer& out, const ByteBuffer& more) { out.insert(out.end(), more.begin(), more.end()); }
// Most significant byte first: 0x00011140 is appended as 00 01 11 40. The counter is signed so
// that the step below zero ends the loop.
void append_be32(ByteBuffer& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

ByteBuffer after(ByteBuffer header, const ByteBuffer& inner) {
  append(header, inner);
  return header;
}

// Needs at least 14 bytes and an untagged frame; a VLAN tag would leave its last four bytes in
// front of the IP header.
ByteBuffer inner_ip(const ByteBuffer& inner) { return ByteBuffer(inner.begin() + 14, inner.end()); }

// sFlow v5: one flow sample whose one record is the sampled frame's raw header.
ByteBuffer sflow(const ByteBuffer& inner) {
  ByteBuffer record;
  append_be32(record, 1);  // header protocol: Ethernet
  append_be32(record, static_cast<std::uint32_t>(inner.size()));
  append_be32(record, 0);  // stripped
  // The unpadded length. Zeros added after the frame are counted in the record's size but not
  // here: 61 bytes give 16 + 61 = 77, padded to 80, and this field stays 61.
  append_be32(record, static_cast<std::uint32_t>(inner.size()));
  append(record, inner);
  while (record.size() % 4 != 0) record.push_back(0);
  ByteBuffer sample;
  for (std::uint32_t v : {1u, 3u, 256u, 1024u, 0u, 3u, 4u, 1u}) append_be32(sample, v);  // seq .. records
  append_be32(sample, 1);  // raw packet header
  append_be32(sample, static_cast<std::uint32_t>(record.size()));
  append(sample, record);
  ByteBuffer out;
  for (std::uint32_t v : {5u, 1u}) append_be32(out, v);  // version, agent address type IPv4
  append(out, {192, 0, 2, 1});
  for (std::uint32_t v : {0u, 7u, 60000u, 1u}) append_be32(out, v);  // sub-agent, sequence, uptime, samples
  append_be32(out, 1);  // flow sample
  // Counts the eight fixed words, the record's type and length, and the padded record: 32 + 8 + 80
  // = 120 for the 61-byte frame.
  append_be32(out, static_cast<std::uint32_t>(sample.size()));
  append(out, sample);
  return out;
}

// OpenFlow 1.3 OFPT_PACKET_IN with an empty OXM match.
ByteBuffer openflow_packet_in(const ByteBuffer& inner) {
  ByteBuffer body = {0xff, 0xff, 0xff, 0xff};        // buffer id: none
  body.push_back(static_cast<std::uint8_t>(inner.size() >> 8));
  body.push_back(static_cast<std::uint8_t>(inner.size()));
  append(body, {0, 0});                              // reason, table
  append(body, ByteBuffer(8, 0));                    // cookie
  // The match length of 4 leaves out the four padding bytes that follow it.
  append(body, {0, 1, 0, 4, 0, 0, 0, 0});            // OXM match, padded
  append(body, {0, 0});
  append(body, inner);
  // The length includes the 8-byte OpenFlow header. The fields before the frame take 26 bytes, so
  // a 60-byte frame gives 8 + 26 + 60 = 94.
  const std::size_t length = 8 + body.size();
  ByteBuffer out = {4, 10, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0, 0, 9};
  append(out, body);
  return out;
}

}  // namespace

const std::vector<TunnelKind>& tunnel_kinds() {
  static const std::vector<TunnelKind> kinds = {
      {Tunnel::Geneve, "geneve", true},         {Tunnel::Vxlan, "vxlan", true},
      {Tunnel::VxlanGpeNsh, "vxlan-gpe-nsh", true}, {Tunnel::MplsUdp, "mpls-udp", true},
      {Tunnel::GreIpv4, "gre-ipv4", true},      {Tunnel::GreEthernet, "gre-ethernet", true},
      {Tunnel::Erspan1, "erspan-1", true},      {Tunnel::Erspan2, "erspan-2", true},
      {Tunnel::Erspan3, "erspan-3", true},      {Tunnel::Sflow, "sflow", false},
      {Tunnel::OpenFlow, "openflow", false},
  };
  return kinds;
}

ByteBuffer mpls_stack(std::size_t labels) {
  ByteBuffer out;
  for (std::size_t i = 0; i < labels; ++i) {
    const std::uint32_t label = 16 + static_cast<std::uint32_t>(i);
    // The label fills the top 20 bits, 0x100 is the bottom-of-stack bit and the low byte is the
    // TTL. Two labels give 0x00010040 and 0x00011140; zero labels give an empty buffer.
    append_be32(out, label << 12 | (i + 1 == labels ? 0x100u : 0u) | 64u);
  }
  return out;
}

ByteBuffer tunnelled_frame(Tunnel tunnel, const ByteBuffer& inner, Ipv4Fields outer, const MacAddress& destination,
                           const MacAddress& source) {
  ByteBuffer packet;
  const auto over_udp = [&](std::uint16_t port, const ByteBuffer& payload) {
    return ipv4_udp(outer, 49152, port, payload);
  };
  const auto over_gre = [&](const ByteBuffer& gre, const ByteBuffer& payload) {
    // Changes this function's own copy of `outer`, which is why it is taken by value.
    outer.protocol = 47;
    return ipv4(outer, after(gre, payload));
  };
  const ByteBuffer sequence = {0, 0, 0, 5};
  switch (tunnel) {
    case Tunnel::Geneve:  // two words of options: class 0x0102, type 0x80, one word of data
      packet = over_udp(6081, after({0x02, 0, 0x65, 0x58, 0, 0, 100, 0, 0x01, 0x02, 0x80, 0x01, 0xde, 0xad, 0xbe, 0xef},
                                    inner));
      break;
    case Tunnel::Vxlan: packet = over_udp(4789, after({0x08, 0, 0, 0, 0, 0, 100, 0}, inner)); break;
    case Tunnel::VxlanGpeNsh:  // GPE next protocol NSH; NSH MD type 2, two words, next protocol Ethernet
      packet = over_udp(4790, after({0x0c, 0, 0, 0x04, 0, 0, 100, 0, 0x0f, 0xc2, 0x02, 0x03, 0, 0, 1, 255}, inner));
      break;
    // MPLS has no field naming its payload, so the IPv4 packet must start right after the bottom
    // label.
    case Tunnel::MplsUdp: packet = over_udp(6635, after(mpls_stack(2), inner_ip(inner))); break;
    case Tunnel::GreIpv4:  // key and sequence number present
      packet = over_gre({0x30, 0x00, 0x08, 0x00, 0, 0, 0x12, 0x34, 0, 0, 0, 5}, inner_ip(inner));
      break;
    case Tunnel::GreEthernet: packet = over_gre({0x20, 0x00, 0x65, 0x58, 0, 0, 0, 9}, inner); break;
    case Tunnel::Erspan1: packet = over_gre({0x00, 0x00, 0x88, 0xbe}, inner); break;
    case Tunnel::Erspan2:
      packet = over_gre(after({0x10, 0x00, 0x88, 0xbe}, sequence), after({0x10, 0x64, 0x00, 0x01, 0, 0, 0, 0}, inner));
      break;
    case Tunnel::Erspan3:
      // Type III has its own GRE protocol and a 12-byte header, against 8 bytes for type II.
      packet = over_gre(after({0x10, 0x00, 0x22, 0xeb}, sequence),
                        after({0x20, 0x64, 0x00, 0x01, 0, 0, 0, 1, 0, 0, 0, 0}, inner));
      break;
    case Tunnel::Sflow: packet = over_udp(6343, sflow(inner)); break;
    case Tunnel::OpenFlow:
      packet = ipv4_tcp(outer, tcp_fields(40000, 6653, tcp_flags::kTcpAck | tcp_flags::kTcpPsh),
                        openflow_packet_in(inner));
      break;
  }
  return ethernet(packet, 0x0800, {}, destination, source);
}

}  // namespace pcaptest
