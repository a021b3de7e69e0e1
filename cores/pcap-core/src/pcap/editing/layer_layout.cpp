// Layer locators. Sections: Warnings, Link, Ipv4, Ipv6, Payload.
#include "pcap/editing/layer_layout.hpp"

#include <fmt/format.h>

#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"

namespace pcap {

namespace {

using net::read_be16;

// Loopback and raw IP frames carry no EtherType, so the locators translate their family or version
// into these values and callers compare one field for every link type.
constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::uint16_t kEtherTypeIpv6 = 0x86DD;

PcapExportWarning rewrite_warning(std::string_view code, std::string message, std::uint64_t packet_number) {
  return make_rewrite_warning(code, std::move(message), packet_number);
}

}  // namespace

// [SECTION] Warnings

PcapExportWarning unsupported_link_type_warning(std::uint64_t packet_number, std::uint32_t link_type) {
  return rewrite_warning(kRewriteUnsupportedLinkType,
                         fmt::format("packet #{} has unsupported link type {}", packet_number, link_type), packet_number);
}

// Shares its code with unsupported_link_type_warning and differs only in the text, so code that
// groups warnings by code sees both as one kind.
PcapExportWarning not_ethernet_warning(std::uint64_t packet_number, std::uint32_t link_type) {
  return rewrite_warning(kRewriteUnsupportedLinkType,
                         fmt::format("packet #{} is link type {}, not Ethernet", packet_number, link_type),
                         packet_number);
}

PcapExportWarning short_link_layer_warning(std::uint64_t packet_number) {
  return rewrite_warning(kRewriteShortLinkLayer,
                         fmt::format("packet #{} is too short for link/IP rewrite", packet_number), packet_number);
}

PcapExportWarning short_ipv4_warning(std::uint64_t packet_number) {
  return rewrite_warning(kRewriteShortIpv4, fmt::format("packet #{} is too short for IPv4 rewrite", packet_number),
                         packet_number);
}

PcapExportWarning short_transport_warning(std::uint64_t packet_number) {
  return rewrite_warning(kRewriteShortTransport,
                         fmt::format("packet #{} is too short for transport checksum repair", packet_number),
                         packet_number);
}

PcapExportWarning short_ethernet_warning(std::uint64_t packet_number) {
  return rewrite_warning(kRewriteShortEthernet,
                         fmt::format("packet #{} is too short for Ethernet MAC rewrite", packet_number), packet_number);
}

PcapExportWarning short_vlan_warning(std::uint64_t packet_number) {
  return rewrite_warning(kRewriteShortVlan, fmt::format("packet #{} is too short for VLAN rewrite", packet_number),
                         packet_number);
}

PcapExportWarning no_vlan_tag_warning(std::uint64_t packet_number) {
  return rewrite_warning(kRewriteNoVlanTag,
                         fmt::format("packet #{} has no existing VLAN tag to rewrite", packet_number), packet_number);
}

// [SECTION] Link

bool is_supported_link_type(std::uint32_t link_type) {
  // Keep this list in step with the switch in locate_network_layer. A type listed here but not
  // handled there would be reported as a short link layer instead of an unsupported type.
  return link_type == 0 || link_type == 1 || link_type == 101 || link_type == 113 || link_type == 276;
}

namespace {

// The null/loopback family, accepted in either byte order.
std::optional<std::uint16_t> loopback_ethertype(std::uint32_t family) {
  // Family 2 written in the other byte order reads as 0x02000000, and swapping it gives 2 again.
  const std::uint32_t swapped = __builtin_bswap32(family);
  for (std::uint32_t f : {family, swapped}) {
    if (f == 2) return kEtherTypeIpv4;
    if (f == 24 || f == 28 || f == 30) return kEtherTypeIpv6;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LinkLayout> locate_network_layer(std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  switch (link_type) {
    case 0: {
      if (n < 4) return std::nullopt;
      // Built by shifts, so the value does not depend on the host's byte order. Reading it as
      // little-endian is enough because loopback_ethertype also tries the swapped form.
      const std::uint32_t family = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                                   (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
      auto ethertype = loopback_ethertype(family);
      if (!ethertype) return std::nullopt;
      return LinkLayout{*ethertype, 4};
    }
    case 1: {
      if (n < 14) return std::nullopt;
      std::size_t type_pos = 12;
      std::uint16_t type = read_be16(bytes, type_pos);
      // Linear in the number of tags: each step moves 4 bytes on, so a frame of n bytes takes at most n / 4.
      while (net::is_vlan_ethertype(type)) {
        type_pos += 4;
        // A frame can end inside a tag, so each new type position is tested before it is read.
        if (n < type_pos + 2) return std::nullopt;
        type = read_be16(bytes, type_pos);
      }
      // An untagged frame gives offset 14, one tag 18 and two tags 22. The offset may equal the
      // frame length, so callers must test for the network header themselves.
      return LinkLayout{type, type_pos + 2};
    }
    case 101: {
      if (n < 1) return std::nullopt;
      // Raw IP has no link header: the packet starts at offset 0 and its first nibble is the only
      // hint of the protocol.
      const std::uint8_t version = bytes[0] >> 4;
      if (version == 4) return LinkLayout{kEtherTypeIpv4, 0};
      if (version == 6) return LinkLayout{kEtherTypeIpv6, 0};
      return std::nullopt;
    }
    case 113:
      if (n < 16) return std::nullopt;
      // The protocol value is passed on as found. Tags are followed only in the Ethernet case.
      return LinkLayout{read_be16(bytes, 14), 16};
    case 276:
      if (n < 20) return std::nullopt;
      return LinkLayout{read_be16(bytes, 0), 20};
    default:
      return std::nullopt;
  }
}

// [SECTION] Ipv4

namespace {

// The locators with an optional warning list, so that the callers that discard warnings allocate nothing.
std::optional<Ipv4HeaderLayout> find_ipv4_header(std::uint64_t packet_number, std::uint32_t link_type,
                                                 std::span<const std::uint8_t> bytes,
                                                 std::vector<PcapExportWarning>* warnings) {
  // Tested before the link layer is read, because locate_network_layer gives the same empty result
  // for an unknown link type as for too few bytes.
  if (!is_supported_link_type(link_type)) {
    if (warnings) warnings->push_back(unsupported_link_type_warning(packet_number, link_type));
    return std::nullopt;
  }
  auto link = locate_network_layer(link_type, bytes);
  if (!link) {
    if (warnings) warnings->push_back(short_link_layer_warning(packet_number));
    return std::nullopt;
  }
  // Other protocols, such as ARP or IPv6, simply do not qualify, so no warning is added.
  if (link->ethertype != kEtherTypeIpv4) return std::nullopt;
  const std::size_t o = link->network_offset;
  const std::size_t n = bytes.size();
  if (n < o + 20) {
    if (warnings) warnings->push_back(short_ipv4_warning(packet_number));
    return std::nullopt;
  }
  const std::uint8_t version = bytes[o] >> 4;
  const std::size_t header_len = std::size_t(bytes[o] & 0x0F) * 4;
  // A returned layout therefore guarantees that the whole header, options included, lies within
  // the bytes. A first byte of 0x45 gives 20 bytes and 0x46 gives 24; 0x44 is refused.
  if (version != 4 || header_len < 20 || n < o + header_len) return std::nullopt;
  Ipv4HeaderLayout ipv4;
  ipv4.offset = o;
  ipv4.header_len = header_len;
  const std::size_t present = n - o;
  const std::size_t field = read_be16(bytes, o + 2);
  // With 46 bytes present, a field of 40 leaves 6 bytes of link padding out of the datagram. A
  // field of 1500 falls back to 46 and sets length_cut; a field of 0 also falls back to 46, but
  // length_cut stays false.
  ipv4.total_len = (field >= header_len && field <= present) ? field : present;
  ipv4.length_cut = field > present;
  ipv4.fragment_offset = std::uint16_t(read_be16(bytes, o + 6) & 0x1FFF);
  // The flag shares its 16-bit field with the offset masked above: 0x2000 is a first fragment,
  // with offset 0 and more to follow.
  ipv4.more_fragments = (bytes[o + 6] & 0x20) != 0;
  ipv4.protocol = bytes[o + 9];
  return ipv4;
}

std::optional<TransportLayout> find_transport_header(std::uint64_t packet_number, std::span<const std::uint8_t> bytes,
                                                     const Ipv4HeaderLayout& ipv4,
                                                     std::vector<PcapExportWarning>* warnings) {
  // A later fragment holds payload where the transport header would be, so reading ports or flags
  // there would pick up data.
  if (ipv4.fragment_offset != 0) return std::nullopt;
  TransportLayout transport;
  transport.offset = ipv4.offset + ipv4.header_len;
  // The lengths are unsigned, so the comparison keeps a total no longer than the header from
  // wrapping to a huge segment.
  transport.segment_len = ipv4.total_len > ipv4.header_len ? ipv4.total_len - ipv4.header_len : 0;
  transport.protocol = ipv4.protocol;
  std::size_t min_len = 0;
  if (ipv4.protocol == 6) {
    transport.name = "tcp";
    transport.checksum_offset = 16;
    min_len = 20;
  } else if (ipv4.protocol == 17) {
    transport.name = "udp";
    transport.checksum_offset = 6;
    min_len = 8;
  } else {
    return std::nullopt;
  }
  // Both tests are needed. The segment length can be too small although padding fills the frame,
  // and a caller's layout can claim more than the bytes hold. After this, 20 bytes of TCP or 8 of
  // UDP can be read at transport.offset.
  if (transport.segment_len < min_len || bytes.size() < transport.offset + min_len) {
    if (warnings) warnings->push_back(short_transport_warning(packet_number));
    return std::nullopt;
  }
  return transport;
}

}  // namespace

std::optional<Ipv4HeaderLayout> locate_ipv4_header(std::uint64_t packet_number, std::uint32_t link_type,
                                                   std::span<const std::uint8_t> bytes,
                                                   std::vector<PcapExportWarning>& warnings) {
  return find_ipv4_header(packet_number, link_type, bytes, &warnings);
}

std::optional<TransportLayout> locate_transport_header(std::uint64_t packet_number, std::span<const std::uint8_t> bytes,
                                                       const Ipv4HeaderLayout& ipv4,
                                                       std::vector<PcapExportWarning>& warnings) {
  return find_transport_header(packet_number, bytes, ipv4, &warnings);
}

std::optional<Ipv4HeaderLayout> locate_ipv4_header_quiet(std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  // The packet number is used only in warning texts, so 0 never shows when the list is null.
  return find_ipv4_header(0, link_type, bytes, nullptr);
}

std::optional<TransportLayout> locate_transport_header_quiet(std::span<const std::uint8_t> bytes,
                                                             const Ipv4HeaderLayout& ipv4) {
  return find_transport_header(0, bytes, ipv4, nullptr);
}

// [SECTION] Ipv6

std::optional<Ipv6HeaderLayout> locate_ipv6_header(std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  auto link = locate_network_layer(link_type, bytes);
  if (!link || link->ethertype != kEtherTypeIpv6) return std::nullopt;
  const std::size_t o = link->network_offset;
  // Must come before the subtraction below, which would wrap for a frame shorter than the header.
  if (bytes.size() < o + 40 || (bytes[o] >> 4) != 6) return std::nullopt;
  Ipv6HeaderLayout ipv6;
  ipv6.offset = o;
  const std::size_t after = bytes.size() - (o + 40);
  const std::size_t field = read_be16(bytes, o + 4);
  // A field of 0 takes all bytes after the header and does not count as cut. With 46 bytes after
  // the header, a field of 32 leaves 14 trailing bytes out.
  ipv6.payload_len = (field != 0 && field <= after) ? field : after;
  ipv6.length_cut = field > after;
  ipv6.next_header = bytes[o + 6];
  return ipv6;
}

std::optional<TransportLayout> ipv6_transport_layout(std::span<const std::uint8_t> bytes,
                                                     const Ipv6HeaderLayout& ipv6) {
  // Filled in before the protocol is known; the caller gets it only if one of the two tests below
  // passes. An extension header's number matches neither, so such packets give none.
  TransportLayout transport;
  transport.offset = ipv6.offset + 40;
  transport.segment_len = ipv6.payload_len;
  transport.protocol = ipv6.next_header;
  // 48 is the 40-byte IPv6 header plus 8 for UDP; the 60 in the TCP test is 40 plus 20.
  if (ipv6.next_header == 17 && ipv6.payload_len >= 8 && bytes.size() >= ipv6.offset + 48) {
    transport.name = "udp";
    transport.checksum_offset = 6;
    return transport;
  }
  if (ipv6.next_header == 6 && ipv6.payload_len >= 20 && bytes.size() >= ipv6.offset + 60) {
    transport.name = "tcp";
    transport.checksum_offset = 16;
    return transport;
  }
  return std::nullopt;
}

// [SECTION] Payload

std::optional<L4PayloadLayout> locate_l4_payload(std::uint64_t packet_number, std::uint32_t link_type,
                                                 std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (auto ipv4 = find_ipv4_header(packet_number, link_type, bytes, nullptr)) {
    auto transport = find_transport_header(packet_number, bytes, *ipv4, nullptr);
    // The packet is already known to be IPv4, so a missing transport header ends the search
    // without trying IPv6.
    if (!transport) return std::nullopt;
    const std::size_t t = transport->offset;
    // The UDP header is always 8 bytes; TCP replaces this with its own data offset.
    std::size_t h = 8;
    if (transport->protocol == 6) {
      // The transport locator has checked that t + 20 bytes are present.
      h = std::size_t(bytes[t + 12] >> 4) * 4;
      if (h < 20) return std::nullopt;
    }
    // The locator proved only the 20-byte minimum. Options can stretch a TCP header to 60 bytes,
    // so the full length is tested against both the segment and the bytes.
    if (transport->segment_len < h || t + h > n) return std::nullopt;
    // Ending at the segment keeps link padding out of the payload. With t = 34, a 26-byte segment
    // and h = 20, the payload starts at 54, ends at 60 and is 6 bytes long.
    const std::size_t end = std::min(n, t + transport->segment_len);
    L4PayloadLayout payload;
    payload.payload_offset = t + h;
    payload.payload_len = end > payload.payload_offset ? end - payload.payload_offset : 0;
    payload.src_port = read_be16(bytes, t);
    payload.dst_port = read_be16(bytes, t + 2);
    payload.protocol = transport->protocol;
    return payload;
  }
  // Reached when no IPv4 header was found, whatever the reason; the link layer is located again
  // from the start.
  auto ipv6 = locate_ipv6_header(link_type, bytes);
  if (!ipv6) return std::nullopt;
  auto transport = ipv6_transport_layout(bytes, *ipv6);
  if (!transport) return std::nullopt;
  const std::size_t t = transport->offset;
  const std::size_t p = ipv6->payload_len;
  std::size_t h = 8;
  if (transport->protocol == 6) {
    // ipv6_transport_layout accepts TCP only with 20 bytes present, so byte t + 12 can be read.
    h = std::size_t(bytes[t + 12] >> 4) * 4;
    // Only TCP needs the comparison with the payload length, since a UDP layout is given only for
    // a payload of at least 8 bytes.
    if (h < 20 || h > p) return std::nullopt;
  }
  if (t + h > n) return std::nullopt;
  // With t = 54, p = 32 and h = 20, the payload starts at 74, ends at 86 and is 12 bytes long. A
  // header that fills the whole IPv6 payload gives a length of 0, not an empty result.
  const std::size_t end = std::min(n, t + p);
  L4PayloadLayout payload;
  payload.payload_offset = t + h;
  payload.payload_len = end > payload.payload_offset ? end - payload.payload_offset : 0;
  payload.src_port = read_be16(bytes, t);
  payload.dst_port = read_be16(bytes, t + 2);
  payload.protocol = transport->protocol;
  return payload;
}

}  // namespace pcap
