/*
 * Edits single header fields of one packet in place: ports, the outer VLAN tag, the IPv4 TTL and
 * the byte shared by DSCP and ECN, and the TCP flags. The IPv4 edits first ask the layer locators
 * for offsets; a located header is also proof that its bytes are present, so the writes need no
 * further length tests. Writes report into one PacketRewriteOutcome, whose changed flag decides
 * whether a checksum repair follows. The repair comes last because it must see the new bytes. The
 * VLAN edit tests the frame itself and has no checksum to repair.
 */
#include "pcap/editing/header_rewrite.hpp"

#include <algorithm>

#include "pcap/editing/checksums.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

// The protocol text trimmed and ASCII-folded, compared without allocating: empty matches every transport.
bool protocol_text_matches(std::string_view text, std::string_view transport_name) {
  const std::string_view trimmed = text::trim_white_space(text);
  if (trimmed.empty()) return true;
  // Only the left side is folded, so transport_name must already be lower case, as the locators'
  // names are. The four-iterator form also compares lengths, so "tc" does not match "tcp".
  return std::equal(trimmed.begin(), trimmed.end(), transport_name.begin(), transport_name.end(), [](char a, char b) {
    const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
    return lower == b;
  });
}

// Writes `value` at `at` when it differs from the byte there; true when written.
bool set_byte(std::span<std::uint8_t> bytes, std::size_t at, std::uint8_t value, PacketRewriteOutcome& outcome) {
  // Skipping an equal value keeps the byte count exact and leaves the checksum alone when nothing
  // changed. The index is not tested here: the caller must have proved it in range.
  if (bytes[at] == value) return false;
  bytes[at] = value;
  outcome.bytes_changed += 1;
  outcome.changed = true;
  return true;
}

}  // namespace

PacketRewriteOutcome rewrite_ports_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                             std::span<std::uint8_t> bytes,
                                             const std::optional<std::string_view>& protocol, std::uint16_t from,
                                             std::uint16_t to) {
  PacketRewriteOutcome outcome;
  const auto ipv4 = locate_ipv4_header(packet_number, link_type, bytes, outcome.warnings);
  if (!ipv4) return outcome;
  const auto transport = locate_transport_header(packet_number, bytes, *ipv4, outcome.warnings);
  if (!transport) return outcome;
  if (protocol && !protocol_text_matches(*protocol, transport->name)) return outcome;
  // Each port is tested on its own, so with `from` 53 a packet going from port 53 to port 53 has
  // both replaced and counts 4 bytes.
  for (const std::size_t at : {transport->offset, transport->offset + 2}) {
    if (net::read_be16(bytes, at) == from) {
      net::write_be16(bytes, at, to);
      outcome.bytes_changed += 2;
      outcome.changed = true;
    }
  }
  if (outcome.changed) repair_ipv4_transport_checksum(bytes, *ipv4, *transport, outcome);
  return outcome;
}

PacketRewriteOutcome rewrite_vlan_tag(std::uint64_t packet_number, std::uint32_t link_type,
                                      std::span<std::uint8_t> bytes, const std::optional<std::uint16_t>& vlan_id,
                                      const std::optional<std::uint8_t>& priority) {
  PacketRewriteOutcome outcome;
  if (link_type != 1) {
    outcome.warnings.push_back(not_ethernet_warning(packet_number, link_type));
    return outcome;
  }
  // 18 bytes are two 6-byte addresses, the 4-byte tag and the type field after it.
  if (bytes.size() < 18) {
    outcome.warnings.push_back(short_vlan_warning(packet_number));
    return outcome;
  }
  // Offset 12 holds the outermost tag's type; a stacked inner tag at 16 is neither examined nor
  // changed.
  if (!net::is_vlan_ethertype(net::read_be16(bytes, 12))) {
    outcome.warnings.push_back(no_vlan_tag_warning(packet_number));
    return outcome;
  }
  const std::uint16_t old_tci = net::read_be16(bytes, 14);
  std::uint16_t tci = old_tci;
  if (vlan_id) tci = static_cast<std::uint16_t>((tci & 0xF000) | (*vlan_id & 0x0FFF));
  // Bit 12, the drop-eligible bit, survives both masks. Tag 0x2064 with id 200 becomes 0x20C8, and
  // with priority 5 then 0xA0C8.
  if (priority) tci = static_cast<std::uint16_t>((tci & 0x1FFF) | ((*priority & 0x7) << 13));
  if (tci != old_tci) {
    net::write_be16(bytes, 14, tci);
    outcome.bytes_changed += 2;
    outcome.changed = true;
  }
  return outcome;
}

PacketRewriteOutcome rewrite_ipv4_fields_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                   std::span<std::uint8_t> bytes,
                                                   const std::optional<std::uint8_t>& ttl,
                                                   const std::optional<std::uint8_t>& dscp,
                                                   const std::optional<std::uint8_t>& ecn) {
  PacketRewriteOutcome outcome;
  const auto ipv4 = locate_ipv4_header(packet_number, link_type, bytes, outcome.warnings);
  if (!ipv4) return outcome;
  const std::size_t o = ipv4->offset;
  if (ttl) set_byte(bytes, o + 8, *ttl, outcome);
  if (dscp || ecn) {
    const std::uint8_t old = bytes[o + 1];
    // DSCP is the upper six bits and is capped, not masked: 70 becomes 63, not 6. With DSCP 46, no
    // ECN given and an old byte of 0x01, the result is 0xB8 | 0x01 = 0xB9.
    const std::uint8_t upper = dscp ? static_cast<std::uint8_t>(std::min<std::uint8_t>(*dscp, 63) << 2) : (old & 0xFC);
    const std::uint8_t lower = ecn ? std::min<std::uint8_t>(*ecn, 3) : (old & 0x03);
    set_byte(bytes, o + 1, static_cast<std::uint8_t>(upper | lower), outcome);
  }
  if (outcome.changed) repair_ipv4_header_checksum(bytes, *ipv4, outcome);
  return outcome;
}

PacketRewriteOutcome rewrite_tcp_flags_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                 std::span<std::uint8_t> bytes, std::uint16_t flags) {
  PacketRewriteOutcome outcome;
  const auto ipv4 = locate_ipv4_header(packet_number, link_type, bytes, outcome.warnings);
  if (!ipv4) return outcome;
  const auto transport = locate_transport_header(packet_number, bytes, *ipv4, outcome.warnings);
  if (!transport || transport->protocol != 6) return outcome;
  const std::size_t t = transport->offset;
  // Flags 0x112 on a byte 12 of 0x50 give 0x51 here and 0x12 in byte 13. The upper nibble must
  // stay, since it tells where the payload starts.
  set_byte(bytes, t + 12, static_cast<std::uint8_t>((bytes[t + 12] & 0xF0) | ((flags >> 8) & 1)), outcome);
  set_byte(bytes, t + 13, static_cast<std::uint8_t>(flags), outcome);
  if (outcome.changed) repair_ipv4_transport_checksum(bytes, *ipv4, *transport, outcome);
  return outcome;
}

}  // namespace pcap
