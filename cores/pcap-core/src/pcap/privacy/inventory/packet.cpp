/*
 * Walks one packet's inspected bytes from the link layer inward and records its addresses and
 * whatever could not be decoded. scan_link_layer is the entry: it creates the address sets for the
 * packet, reads the Ethernet header and hands the rest to the ARP, IPv4 or IPv6 scan by EtherType.
 * The IP scans check their header, find where the transport starts and pass that view to
 * scan_transport_payload, whose answer travels back as their result. A false result makes the
 * entry add a note that the protocol was not decoded. The `truncated` flag goes along the whole
 * way to silence the malformed notes of this layer.
 */
#include "pcap/privacy/inventory/packet.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fmt/format.h>

#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/privacy/inventory/packet_payload.hpp"

namespace pcap {

namespace {

using net::address_at;

// A prefix cut by the byte limit looks just like a broken packet, so nothing is added when
// `truncated` is set; the caller has already noted the cut.
void note_malformed(InventoryBuilder& builder, std::uint64_t key, std::uint64_t number, bool truncated,
                    std::string_view message) {
  if (!truncated) inventory_add_unresolved_text(builder, UnresolvedKind::MalformedPacket, key, number, message);
}

}  // namespace

std::optional<EthernetHeader> read_scan_ethernet_header(std::span<const std::uint8_t> frame) noexcept {
  constexpr int kMaxTags = 4;
  if (frame.size() < 14) return std::nullopt;
  EthernetHeader header;
  header.ethertype = net::read_be16(frame, 12);
  // Each round adds 4 to the length and reads the next type from the last two bytes of the tag. A
  // frame with 0x8100 at offset 12 and 0x0800 at 16 gives length 18 and type 0x0800. The size
  // check must come before that read.
  for (int tags = 0; tags < kMaxTags && net::is_vlan_ethertype(header.ethertype); ++tags) {
    header.header_length += 4;
    if (frame.size() < header.header_length) return std::nullopt;
    header.ethertype = net::read_be16(frame, header.header_length - 2);
  }
  return header;
}

void scan_link_layer(InventoryBuilder& builder, std::uint64_t packet_key, std::uint64_t packet_number,
                     std::uint32_t link_type, std::string_view protocol_text,
                     const std::optional<std::string>& source_text, const std::optional<std::string>& destination_text,
                     std::span<const std::uint8_t> bytes, bool truncated) {
  // The sets are new for each packet and shared by the row's texts and the addresses found in the
  // frame, so nothing in them carries over to the next packet.
  PacketAddressSets sets;
  if (source_text) note_row_address_text(sets, *source_text, builder, packet_key, packet_number);
  if (destination_text) note_row_address_text(sets, *destination_text, builder, packet_key, packet_number);
  if (link_type != 1) {
    inventory_add_unresolved(builder, UnresolvedKind::UnsupportedLinkType, packet_key, packet_number,
                             fmt::format("LINKTYPE_{} ({})", link_type, protocol_text));
    return;
  }
  const std::optional<EthernetHeader> ethernet = read_scan_ethernet_header(bytes);
  if (!ethernet) {
    note_malformed(builder, packet_key, packet_number, truncated, "Ethernet header is incomplete");
    return;
  }
  // The successful header read guarantees at least 14 bytes, which covers both addresses. The
  // source at offset 6 is noted before the destination at offset 0.
  note_mac_example(sets, address_at<6>(bytes, 6), builder, packet_key, packet_number);
  note_mac_example(sets, address_at<6>(bytes, 0), builder, packet_key, packet_number);
  // Stays true for ARP and for unknown EtherTypes, which add their own notes, so that the check
  // after the switch speaks only for IP packets.
  bool decoded = true;
  switch (ethernet->ethertype) {
    case 0x0800:
      decoded = scan_ipv4_packet(builder, sets, packet_key, packet_number, protocol_text, bytes,
                                 ethernet->header_length, truncated);
      break;
    case 0x86DD:
      decoded = scan_ipv6_packet(builder, sets, packet_key, packet_number, protocol_text, bytes,
                                 ethernet->header_length, truncated);
      break;
    case 0x0806:
      scan_arp_identifiers(builder, sets, packet_key, packet_number, bytes.subspan(ethernet->header_length),
                           truncated);
      break;
    // IEEE 802.3 frames that carry a length in this field land here as well: a length of 38 is
    // noted as "EtherType 0x0026".
    default:
      inventory_add_unresolved(builder, UnresolvedKind::UnknownProtocol, packet_key, packet_number,
                               fmt::format("EtherType 0x{:04x}", ethernet->ethertype));
      break;
  }
  // A bad IP header leads here too, so such a packet gets this note besides the malformed one;
  // when truncated, only this one.
  if (!decoded) {
    inventory_add_unresolved(builder, UnresolvedKind::UnknownProtocol, packet_key, packet_number,
                             fmt::format("{} was not decoded to a supported protocol", protocol_text));
  }
}

void scan_arp_identifiers(InventoryBuilder& builder, PacketAddressSets& sets, std::uint64_t packet_key,
                          std::uint64_t packet_number, std::span<const std::uint8_t> arp, bool truncated) {
  // The size test stands first because the reads after it rely on it. Bytes past 28, such as
  // Ethernet padding, are ignored.
  if (arp.size() < 28 || net::read_be16(arp, 0) != 1 || net::read_be16(arp, 2) != 0x0800 || arp[4] != 6 ||
      arp[5] != 4) {
    note_malformed(builder, packet_key, packet_number, truncated, "ARP layout is unsupported or incomplete");
    return;
  }
  note_mac_example(sets, address_at<6>(arp, 8), builder, packet_key, packet_number);
  note_mac_example(sets, address_at<6>(arp, 18), builder, packet_key, packet_number);
  note_ipv4_example(sets, address_at<4>(arp, 14), builder, packet_key, packet_number);
  note_ipv4_example(sets, address_at<4>(arp, 24), builder, packet_key, packet_number);
}

bool scan_ipv4_packet(InventoryBuilder& builder, PacketAddressSets& sets, std::uint64_t packet_key,
                      std::uint64_t packet_number, std::string_view protocol_text, std::span<const std::uint8_t> bytes,
                      std::size_t o, bool truncated) {
  // The tests run in order, each making the next read possible. A first byte of 0x45 means version
  // 4 and 5 * 4 = 20 header bytes. The total length must cover at least the header, so a packet
  // with total length 0 is rejected.
  const bool header_ok = bytes.size() >= o + 20 && (bytes[o] >> 4) == 4 && (bytes[o] & 0x0F) * 4u >= 20 &&
                         o + (bytes[o] & 0x0Fu) * 4 <= bytes.size() &&
                         net::read_be16(bytes, o + 2) >= (bytes[o] & 0x0Fu) * 4;
  if (!header_ok) {
    note_malformed(builder, packet_key, packet_number, truncated, "IPv4 header is incomplete or invalid");
    return false;
  }
  const std::size_t header_length = (bytes[o] & 0x0Fu) * 4;
  const std::size_t total_length = net::read_be16(bytes, o + 2);
  const std::uint16_t flags = net::read_be16(bytes, o + 6);
  // A non-zero fragment offset means the data starts in the middle of a transport payload, so no
  // header is looked for. Otherwise the end is the smaller of captured and declared: a total
  // length of 40 at offset 14 ends at 54 and leaves out 6 padding bytes of a 60-byte frame.
  const TransportView view =
      (flags & 0x1FFF) != 0
          ? unavailable_transport(false)
          : classify_ip_payload(bytes[o + 9], bytes, o + header_length, std::min(bytes.size(), o + total_length));
  note_ipv4_example(sets, address_at<4>(bytes, o + 12), builder, packet_key, packet_number);
  note_ipv4_example(sets, address_at<4>(bytes, o + 16), builder, packet_key, packet_number);
  // This mask adds the more-fragments bit to the offset but leaves out don't-fragment. With
  // 0x2000, a first fragment, the transport is classified and the note is added; with 0x4000 the
  // packet counts as whole.
  if ((flags & 0x3FFF) != 0) {
    inventory_add_unresolved_text(builder, UnresolvedKind::FragmentedPacket, packet_key, packet_number,
                                  "IPv4 fragment was not reassembled");
  }
  const bool decoded = scan_transport_payload(builder, packet_key, packet_number, protocol_text, view);
  if (o + total_length > bytes.size()) {
    note_malformed(builder, packet_key, packet_number, truncated, "IPv4 packet is shorter than its declared length");
  }
  return decoded;
}

bool scan_ipv6_packet(InventoryBuilder& builder, PacketAddressSets& sets, std::uint64_t packet_key,
                      std::uint64_t packet_number, std::string_view protocol_text, std::span<const std::uint8_t> bytes,
                      std::size_t o, bool truncated) {
  constexpr int kMaxExtensionHeaders = 8;
  if (bytes.size() < o + 40 || (bytes[o] >> 4) != 6) {
    note_malformed(builder, packet_key, packet_number, truncated, "IPv6 header is incomplete or invalid");
    return false;
  }
  // The IPv6 length field does not count the fixed 40-byte header. At offset 14 with a length of
  // 32, the packet ends at 86.
  const std::size_t declared_end = o + 40 + net::read_be16(bytes, o + 4);
  const std::size_t usable_end = std::min(bytes.size(), declared_end);
  std::uint8_t next = bytes[o + 6];
  std::size_t position = o + 40;
  bool fragment_met = false;
  bool later_fragment = false;
  bool shorter_than_declared = false;
  bool ran_past_end = false;
  int walked = 0;
  auto is_extension = [](std::uint8_t value) {
    return value == 0 || value == 43 || value == 44 || value == 51 || value == 60;
  };
  // Each round steps over one extension header, and the bound of 8 limits the work on a long
  // chain.
  while (is_extension(next) && walked < kMaxExtensionHeaders) {
    std::size_t length = 8;
    if (next != 44) {
      if (position + 1 >= usable_end) {
        ran_past_end = true;
        break;
      }
      // The length byte counts differently by header: a 4 under 51 (authentication) gives (4 + 2)
      // * 4 = 24 bytes, while a 0 under the others gives 8. A fragment header (44) is 8 bytes and
      // its second byte is not a length.
      length = next == 51 ? (std::size_t{bytes[position + 1]} + 2) * 4 : (std::size_t{bytes[position + 1]} + 1) * 8;
    }
    if (position + length > usable_end) {
      ran_past_end = true;
      break;
    }
    if (next == 44) {
      fragment_met = true;
      // The shift drops the low three bits, leaving the offset in 8-byte units. 0x0001 gives 0, a
      // first fragment whose transport can still be read; 0x00B9 gives 23, a later one.
      if ((net::read_be16(bytes, position + 2) >> 3) != 0) later_fragment = true;
    }
    // The next type sits in the first byte of the current header, so it must be read before the
    // position moves on.
    next = bytes[position];
    position += length;
    ++walked;
  }
  TransportView view;
  if (ran_past_end) {
    view = unavailable_transport(true);
    fragment_met = true;
    shorter_than_declared = true;
  } else if (is_extension(next)) {
    view = unavailable_transport(false);
    shorter_than_declared = true;
  } else if (later_fragment) {
    view = unavailable_transport(false);
  } else {
    view = classify_ip_payload(next, bytes, position, usable_end);
  }
  // The 40-byte check above covers both addresses, so they are noted however the extension walk
  // ended.
  note_ipv6_example(sets, address_at<16>(bytes, o + 8), builder, packet_key, packet_number);
  note_ipv6_example(sets, address_at<16>(bytes, o + 24), builder, packet_key, packet_number);
  if (fragment_met) {
    inventory_add_unresolved_text(builder, UnresolvedKind::FragmentedPacket, packet_key, packet_number,
                                  "IPv6 fragment was not reassembled");
  }
  const bool decoded = scan_transport_payload(builder, packet_key, packet_number, protocol_text, view);
  if (declared_end > bytes.size() || shorter_than_declared) {
    note_malformed(builder, packet_key, packet_number, truncated, "IPv6 packet is shorter than its declared length");
  }
  return decoded;
}

}  // namespace pcap
