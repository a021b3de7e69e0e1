// Network layers and the analysis parsers. Sections: Ipv4, Ipv6, ARP AND ICMP, Parsers.
#include "pcap/index/store/decode_network.hpp"

#include <fmt/format.h>

#include "pcap/index/store/decode_transport.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/address_text.hpp"

namespace pcap {

namespace {

using net::read_be16;

// The caller must have checked that 4 bytes are present at this position; neither subspan nor
// first checks it.
std::string ipv4_text_at(PacketBytes bytes, std::size_t at) {
  return text::format_ipv4_text(bytes.subspan(at).first<4>());
}

// As for IPv4, but the caller must have checked 16 bytes.
std::string ipv6_text_at(PacketBytes bytes, std::size_t at) {
  return text::format_ipv6_text(bytes.subspan(at).first<16>());
}

// Rule 1 of the IPv4 decoding: at least 20 bytes, version 4, IHL x 4 of at least 20 and wholly present.
// Gives the header length.
std::optional<std::size_t> valid_ipv4_header_len(PacketBytes bytes, std::size_t o) {
  const std::size_t n = bytes.size();
  // The length test comes first so that bytes[o] is read only when it exists. It adds to o instead
  // of subtracting from n, which could wrap around for a short packet.
  if (n < o + 20 || (bytes[o] >> 4) != 4) return std::nullopt;
  // The low half of the first byte counts 32-bit words: 0x45 gives 20 bytes, 0x46 gives 24 with
  // one word of options.
  const std::size_t header_len = std::size_t(bytes[o] & 0x0F) * 4;
  if (header_len < 20 || n < o + header_len) return std::nullopt;
  return header_len;
}

// Rule 2: the total-length field, or the bytes present from o on when the field is below the header length or
// above them.
std::size_t ipv4_effective_len(PacketBytes bytes, std::size_t o, std::size_t header_len) {
  // Cannot wrap, because valid_ipv4_header_len has already shown that the header lies inside the
  // bytes; call it first.
  const std::size_t present = bytes.size() - o;
  const std::size_t field = read_be16(bytes, o + 2);
  // A 60-byte Ethernet frame has 46 bytes after its header. A field of 40 gives 40 and leaves 6
  // bytes of padding out; a field of 0 or 1500 gives 46. The result is thus never below the header
  // length or above what is present.
  return (field < header_len || field > present) ? present : field;
}

}  // namespace

// [SECTION] Ipv4

void decode_ipv4_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t o) {
  auto header_len = valid_ipv4_header_len(bytes, o);
  if (!header_len) {
    layers.push_back(new_decoded_layer("IPv4", "truncated IPv4 header"));
    return;
  }
  const std::size_t total = ipv4_effective_len(bytes, o, *header_len);
  const std::uint8_t protocol = bytes[o + 9];
  const std::uint8_t ttl = bytes[o + 8];
  std::string src = ipv4_text_at(bytes, o + 12);
  std::string dst = ipv4_text_at(bytes, o + 16);
  // Built before src and dst are moved into the fields below; after those moves the strings must
  // not be read.
  std::string summary = fmt::format("{} -> {} proto {} ttl {}", src, dst, protocol, ttl);
  std::vector<DecodedField> fields;
  fields.reserve(7);
  fields.push_back(new_decoded_field("src", std::move(src), o + 12, 4));
  fields.push_back(new_decoded_field("dst", std::move(dst), o + 16, 4));
  fields.push_back(new_decoded_field("ttl", std::to_string(ttl), o + 8, 1));
  fields.push_back(new_decoded_field("dscp", std::to_string(bytes[o + 1] >> 2), o + 1, 1));
  fields.push_back(new_decoded_field("ecn", std::to_string(bytes[o + 1] & 0x03), o + 1, 1));
  // Shows the effective length, so a field of 0 in the packet appears here as the number of bytes
  // present.
  fields.push_back(new_decoded_field("total_len", std::to_string(total), o + 2, 2));
  fields.push_back(new_decoded_field("fragment_offset", std::to_string(read_be16(bytes, o + 6) & 0x1FFF), o + 6, 2));
  layers.push_back(new_decoded_layer("IPv4", std::move(summary), std::move(fields)));

  // Fragments are decoded like whole datagrams: the detail shows what the bytes say.
  const std::size_t s = o + *header_len;
  // What the datagram leaves for the upper layer. TCP and UDP are bounded by it; ICMP takes no
  // length because its layer reads just two bytes.
  const std::size_t segment_len = total > *header_len ? total - *header_len : 0;
  switch (protocol) {
    case 1: decode_icmp_layer(layers, bytes, s); break;
    case 6: decode_tcp_layer(layers, bytes, s, segment_len); break;
    case 17: decode_udp_layer(layers, bytes, s, segment_len); break;
    default: break;
  }
}

// [SECTION] Ipv6

void decode_ipv6_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t o) {
  const std::size_t n = bytes.size();
  // The fixed IPv6 header is 40 bytes, so there is no header length to work out and the upper
  // layer starts at o + 40.
  if (n < o + 40 || (bytes[o] >> 4) != 6) {
    layers.push_back(new_decoded_layer("IPv6", "truncated IPv6 header"));
    return;
  }
  const std::uint16_t payload_field = read_be16(bytes, o + 4);
  const std::uint8_t next = bytes[o + 6];
  const std::uint8_t hop = bytes[o + 7];
  std::string src = ipv6_text_at(bytes, o + 8);
  std::string dst = ipv6_text_at(bytes, o + 24);
  std::string summary = fmt::format("{} -> {} next {} hop {}", src, dst, next, hop);
  std::vector<DecodedField> fields;
  fields.reserve(5);
  fields.push_back(new_decoded_field("src", std::move(src), o + 8, 16));
  fields.push_back(new_decoded_field("dst", std::move(dst), o + 24, 16));
  fields.push_back(new_decoded_field("payload_len", std::to_string(payload_field), o + 4, 2));
  fields.push_back(new_decoded_field("next_header", std::to_string(next), o + 6, 1));
  fields.push_back(new_decoded_field("hop_limit", std::to_string(hop), o + 7, 1));
  layers.push_back(new_decoded_layer("IPv6", std::move(summary), std::move(fields)));

  const std::size_t remainder = n - (o + 40);
  // A field of 0 or one larger than the remainder falls back to the bytes present. With 100 bytes
  // left, a field of 80 gives 80, while 0 and 120 both give 100.
  const std::size_t upper = (payload_field != 0 && payload_field <= remainder) ? payload_field : remainder;
  const std::size_t s = o + 40;
  // The next-header value is taken directly as the upper protocol, so a packet with an extension
  // header ends with its IPv6 layer.
  switch (next) {
    case 6: decode_tcp_layer(layers, bytes, s, upper); break;
    case 17: decode_udp_layer(layers, bytes, s, upper); break;
    case 58:
      // upper never exceeds the remainder, so this one test proves that both bytes are present and
      // belong to the IPv6 payload.
      if (upper >= 2) {
        std::vector<DecodedField> icmp;
        icmp.push_back(new_decoded_field("type", std::to_string(bytes[s]), s, 1));
        icmp.push_back(new_decoded_field("code", std::to_string(bytes[s + 1]), s + 1, 1));
        layers.push_back(
            new_decoded_layer("ICMPv6", fmt::format("type {} code {}", bytes[s], bytes[s + 1]), std::move(icmp)));
      }
      break;
    default: break;
  }
}

// [SECTION] ARP AND ICMP

void decode_arp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t o) {
  // An Ethernet and IPv4 ARP body has 8 fixed bytes and two pairs of a 6-byte and a 4-byte
  // address, 28 in all. The offsets 8, 14, 18 and 24 rest on these sizes; the size bytes in the
  // packet are not read.
  if (bytes.size() < o + 28) {
    layers.push_back(new_decoded_layer("ARP", "truncated ARP packet"));
    return;
  }
  const std::uint16_t opcode = read_be16(bytes, o + 6);
  std::string sender_mac = net::format_mac_text(bytes.subspan(o + 8, 6));
  std::string sender_ip = ipv4_text_at(bytes, o + 14);
  std::string target_mac = net::format_mac_text(bytes.subspan(o + 18, 6));
  std::string target_ip = ipv4_text_at(bytes, o + 24);
  // A reply says who holds the address, as the packet list's info line does; a request asks for the target.
  std::string summary = opcode == 2 ? fmt::format("{} is at {}", sender_ip, sender_mac)
                                    : fmt::format("{} asks for {}", sender_ip, target_ip);
  std::vector<DecodedField> fields;
  fields.reserve(5);
  fields.push_back(new_decoded_field("opcode", std::to_string(opcode), o + 6, 2));
  fields.push_back(new_decoded_field("sender_mac", std::move(sender_mac), o + 8, 6));
  fields.push_back(new_decoded_field("sender_ip", std::move(sender_ip), o + 14, 4));
  fields.push_back(new_decoded_field("target_mac", std::move(target_mac), o + 18, 6));
  fields.push_back(new_decoded_field("target_ip", std::move(target_ip), o + 24, 4));
  layers.push_back(new_decoded_layer("ARP", std::move(summary), std::move(fields)));
}

void decode_icmp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t s) {
  if (bytes.size() < s + 2) return;
  std::vector<DecodedField> fields;
  fields.push_back(new_decoded_field("type", std::to_string(bytes[s]), s, 1));
  fields.push_back(new_decoded_field("code", std::to_string(bytes[s + 1]), s + 1, 1));
  layers.push_back(new_decoded_layer("ICMP", fmt::format("type {} code {}", bytes[s], bytes[s + 1]), std::move(fields)));
}

// [SECTION] Parsers

std::optional<Ipv4HeaderFacts> ipv4_header_facts(PacketBytes bytes, std::uint32_t link_type) {
  // Link type 1 is Ethernet. The VLAN walk gives the EtherType and offset behind any tags, so
  // tagged and untagged frames take the same path from here.
  if (link_type != 1) return std::nullopt;
  auto stack = net::parse_vlan_stack(bytes);
  if (!stack || stack->ethertype != 0x0800) return std::nullopt;
  const std::size_t o = stack->payload_offset;
  auto header_len = valid_ipv4_header_len(bytes, o);
  if (!header_len) return std::nullopt;
  Ipv4HeaderFacts facts;
  facts.offset = o;
  facts.header_len = *header_len;
  // Header length and total come from the same helpers as in decode_ipv4_layer, so the analysis
  // and the displayed layer agree on them.
  facts.total_len = ipv4_effective_len(bytes, o, *header_len);
  // The mask removes the three flag bits: 0x4000 (don't fragment) gives 0, and 0x2005 gives 5,
  // which is byte 40 of the datagram.
  facts.fragment_offset = std::uint16_t(read_be16(bytes, o + 6) & 0x1FFF);
  facts.protocol = bytes[o + 9];
  return facts;
}

std::optional<std::string> icmp_frag_needed_text(std::uint32_t link_type, PacketBytes bytes) {
  auto facts = ipv4_header_facts(bytes, link_type);
  if (!facts || facts->protocol != 1) return std::nullopt;
  const std::size_t p = facts->offset + facts->header_len;
  // The size test must precede the reads of type and code. It asks for 8 bytes because the
  // next-hop MTU sits in the last two: 0x05 0xDC there reads as 1500.
  if (bytes.size() < p + 8 || bytes[p] != 3 || bytes[p + 1] != 4) return std::nullopt;
  return fmt::format("destination unreachable fragmentation needed, next-hop MTU {}", read_be16(bytes, p + 6));
}

std::optional<std::size_t> arp_sender_offset(PacketBytes bytes) {
  auto stack = net::parse_vlan_stack(bytes);
  if (!stack || stack->ethertype != 0x0806) return std::nullopt;
  const std::size_t o = stack->payload_offset;
  // The callers read at fixed offsets from the result without testing again, so an offset is given
  // only when the whole 28-byte body is present.
  if (bytes.size() < o + 28) return std::nullopt;
  return o;
}

std::optional<ArpSenderBinding> arp_sender_binding(PacketBytes bytes) {
  const auto o = arp_sender_offset(bytes);
  if (!o) return std::nullopt;
  return ArpSenderBinding{ipv4_text_at(bytes, *o + 14), net::format_mac_text(bytes.subspan(*o + 8, 6))};
}

// Both branches cut the payload from t and l. The effective length never passes the end of the
// bytes, so t + l stays inside them and the views need no further clamp.
std::optional<TransportPayload> locate_transport_payload(std::uint32_t link_type, PacketBytes bytes) {
  auto facts = ipv4_header_facts(bytes, link_type);
  if (!facts) return std::nullopt;
  const std::size_t n = bytes.size();
  const std::size_t t = facts->offset + facts->header_len;
  const std::size_t l = facts->total_len > facts->header_len ? facts->total_len - facts->header_len : 0;
  if (facts->protocol == 6) {
    if (n < t + 20) return std::nullopt;
    const std::size_t h = std::size_t(bytes[t + 12] >> 4) * 4;
    // Needed before l - h, which would wrap around. With l = 32 and a data offset byte of 0x80, h
    // is 32 and the payload is present but empty; with l = 28 there is none.
    if (h > l) return std::nullopt;
    return TransportPayload{bytes.subspan(t + h, l - h), 6};
  }
  if (facts->protocol == 17) {
    if (n < t + 8) return std::nullopt;
    // The UDP length counts its own 8-byte header. With l = 30 and a field of 28, m is 28 and the
    // payload has 20 bytes; a field under 8 gives none.
    const std::size_t m = std::min<std::size_t>(l, read_be16(bytes, t + 4));
    if (m < 8) return std::nullopt;
    return TransportPayload{bytes.subspan(t + 8, m - 8), 17};
  }
  return std::nullopt;
}

}  // namespace pcap
