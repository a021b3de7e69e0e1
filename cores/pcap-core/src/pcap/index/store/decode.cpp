// The decoder's entry and the link layers. Sections: Records, LINK LAYERS, Entry.
#include "pcap/index/store/decode.hpp"

#include <fmt/format.h>

#include "pcap/index/store/decode_network.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"

namespace pcap {

// [SECTION] Records

DecodedField new_decoded_field(std::string name, std::string value, std::optional<std::uint32_t> offset,
                               std::optional<std::uint32_t> length) {
  return DecodedField{std::move(name), std::move(value), offset, length};
}

// Offset and length are narrowed to 32 bits, so both must fit; a larger value would wrap without
// an error.
DecodedField new_decoded_field(std::string name, std::string value, std::size_t offset, std::size_t length) {
  return DecodedField{std::move(name), std::move(value), std::uint32_t(offset), std::uint32_t(length)};
}

DecodedLayer new_decoded_layer(std::string name, std::string summary, std::vector<DecodedField> fields) {
  return DecodedLayer{std::move(name), std::move(summary), std::move(fields)};
}

std::string hex16_text(std::uint16_t value) { return fmt::format("0x{:04x}", value); }

const char* flag_text(bool value) { return value ? "true" : "false"; }

// [SECTION] LINK LAYERS

namespace {

using net::read_be16;

// Where the link layer hands over: the network offset and the EtherType.
struct NetworkStart {
  // Counted from the start of the packet bytes, so it is 0 when no link header precedes the IP
  // header.
  std::size_t offset = 0;
  std::uint16_t ethertype = 0;
};

// Serves both a link type with no decoder and a packet too short for its link header; the size in
// the summary tells them apart. Ten bytes of link type 113 give "LINKTYPE 113" and "10 bytes".
DecodedLayer unknown_link_layer(std::uint32_t link_type, std::size_t n) {
  return new_decoded_layer(fmt::format("LINKTYPE {}", link_type), fmt::format("{} bytes", n));
}

// The family of null/loopback read little-endian whatever the capture's byte order, as the value shown.
std::uint16_t loopback_family_ethertype(std::uint32_t family) {
  // Each family is listed in both byte orders, because the caller does not know which one the
  // capture used. The bytes 00 00 00 02 read little-endian give 0x02000000, which is family 2
  // swapped; likewise 30 is 0x1E and swaps to 0x1E000000.
  switch (family) {
    case 2:
    case 0x02000000:
      return 0x0800;
    case 24:
    case 28:
    case 30:
    case 0x18000000:
    case 0x1C000000:
    case 0x1E000000:
      return 0x86DD;
    default:
      // Zero matches no case in decode_packet_layers, so the loopback layer is still listed but
      // nothing is decoded after it.
      return 0;
  }
}

std::optional<NetworkStart> decode_loopback(DecodedLayers& layers, PacketBytes bytes) {
  // Reads four bytes unchecked; decode_link_layer has already refused anything shorter.
  const std::uint32_t family = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                               (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
  const std::uint16_t ethertype = loopback_family_ethertype(family);
  std::vector<DecodedField> fields;
  fields.push_back(new_decoded_field("family", std::to_string(family), std::size_t{0}, std::size_t{4}));
  layers.push_back(new_decoded_layer("Loopback (NULL)", fmt::format("family {} -> 0x{:04x}", family, ethertype),
                                     std::move(fields)));
  return NetworkStart{4, ethertype};
}

std::optional<NetworkStart> decode_ethernet(DecodedLayers& layers, PacketBytes bytes) {
  auto stack = net::parse_vlan_stack(bytes);
  if (!stack) {
    layers.push_back(new_decoded_layer("Ethernet", "truncated Ethernet frame"));
    return std::nullopt;
  }
  // Both subspans need the first 12 bytes, so they must stay behind the check that the parse
  // succeeded.
  const std::string dst = net::format_mac_text(bytes.subspan(0, 6));
  const std::string src = net::format_mac_text(bytes.subspan(6, 6));
  std::vector<DecodedField> fields;
  fields.reserve(3);
  std::string summary = fmt::format("{} -> {} type 0x{:04x}", src, dst, stack->ethertype);
  fields.push_back(new_decoded_field("dst", dst, std::size_t{0}, std::size_t{6}));
  fields.push_back(new_decoded_field("src", src, std::size_t{6}, std::size_t{6}));
  // The EtherType is the two bytes just before the payload, wherever the tags push it: offset 12
  // in an untagged frame with its payload at 14, offset 16 behind one four-byte tag.
  fields.push_back(new_decoded_field("ethertype", hex16_text(stack->ethertype), stack->payload_offset - 2, 2));
  layers.push_back(new_decoded_layer("Ethernet", std::move(summary), std::move(fields)));
  // Each tag becomes a layer of its own after the Ethernet layer, in stack order. Its three fields
  // share one offset because they are bit ranges of the same 16-bit word.
  for (const net::VlanTag& tag : stack->tags) {
    std::vector<DecodedField> tag_fields;
    tag_fields.reserve(3);
    tag_fields.push_back(new_decoded_field("id", std::to_string(tag.vlan_id), tag.offset, 2));
    tag_fields.push_back(new_decoded_field("priority", std::to_string(tag.priority), tag.offset, 2));
    tag_fields.push_back(new_decoded_field("dei", flag_text(tag.drop_eligible), tag.offset, 2));
    layers.push_back(new_decoded_layer("VLAN", fmt::format("id {} pcp {}", tag.vlan_id, tag.priority),
                                       std::move(tag_fields)));
  }
  return NetworkStart{stack->payload_offset, stack->ethertype};
}

std::optional<NetworkStart> decode_raw_ip(DecodedLayers& layers, PacketBytes bytes) {
  // The version is the high half of the first byte: 0x45 gives 4, 0x60 gives 6.
  const unsigned version = bytes[0] >> 4;
  // Added before the version is judged, so a packet with version 5 still shows "IPv5" and then
  // ends the decoding.
  layers.push_back(new_decoded_layer("Raw IP", fmt::format("IPv{}", version)));
  if (version == 4) return NetworkStart{0, 0x0800};
  if (version == 6) return NetworkStart{0, 0x86DD};
  return std::nullopt;
}

std::optional<NetworkStart> decode_cooked(DecodedLayers& layers, PacketBytes bytes, bool version2) {
  // The protocol is the last two bytes of the 16-byte v1 header but the first two of the 20-byte
  // v2 header.
  const std::size_t at = version2 ? 0 : 14;
  const std::uint16_t protocol = read_be16(bytes, at);
  std::vector<DecodedField> fields;
  fields.push_back(new_decoded_field("protocol", hex16_text(protocol), at, 2));
  if (version2) {
    layers.push_back(new_decoded_layer("Linux SLL2", fmt::format("cooked v2 proto 0x{:04x}", protocol),
                                       std::move(fields)));
    return NetworkStart{20, protocol};
  }
  layers.push_back(
      new_decoded_layer("Linux SLL", fmt::format("cooked capture proto 0x{:04x}", protocol), std::move(fields)));
  return NetworkStart{16, protocol};
}

// The link layer by link type; none ends the decoding.
std::optional<NetworkStart> decode_link_layer(DecodedLayers& layers, std::uint32_t link_type, PacketBytes bytes) {
  const std::size_t n = bytes.size();
  std::size_t minimum = 0;
  // Sets the fewest bytes each fixed-size header needs, so the decoders below can index without
  // checks of their own. A new link type needs a case here and in the second switch.
  switch (link_type) {
    case 0: minimum = 4; break;
    case 1: return decode_ethernet(layers, bytes);  // its own minimum, with the VLAN tags
    case 101: minimum = 1; break;
    case 113: minimum = 16; break;
    case 276: minimum = 20; break;
    default:
      layers.push_back(unknown_link_layer(link_type, n));
      return std::nullopt;
  }
  if (n < minimum) {
    layers.push_back(unknown_link_layer(link_type, n));
    return std::nullopt;
  }
  switch (link_type) {
    case 0: return decode_loopback(layers, bytes);
    case 101: return decode_raw_ip(layers, bytes);
    case 113: return decode_cooked(layers, bytes, false);
    // Only 276 can arrive here, since the first switch has returned for every type it does not
    // list.
    default: return decode_cooked(layers, bytes, true);
  }
}

}  // namespace

// [SECTION] Entry

DecodedLayers decode_packet_layers(std::uint32_t link_type, PacketBytes bytes) {
  DecodedLayers layers;
  layers.reserve(6);
  auto start = decode_link_layer(layers, link_type, bytes);
  // The layers gathered so far are returned even on failure, so the caller still sees why decoding
  // stopped.
  if (!start) return layers;
  // The offset may equal the packet size: a four-byte loopback packet of family 2 calls the IPv4
  // decoder at offset 4 with no bytes left.
  switch (start->ethertype) {
    case 0x0800: decode_ipv4_layer(layers, bytes, start->offset); break;
    case 0x0806: decode_arp_layer(layers, bytes, start->offset); break;
    case 0x86DD: decode_ipv6_layer(layers, bytes, start->offset); break;
    default: break;
  }
  return layers;
}

}  // namespace pcap
