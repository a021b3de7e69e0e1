// The VLAN tag walk of Ethernet frames (IEEE 802.1Q, 802.1ad and the older 0x9100 tag) and the MAC address
// text. Every part of the system that takes an Ethernet frame apart walks its tags through parse_vlan_stack,
// so all of them agree on where the network layer begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pcap/net/bytes.hpp"

namespace pcap::net {

// One tag of a VlanStack.
struct VlanTag {
  std::size_t offset = 0;        // byte offset of the tag control field (14 for the first tag, 18, ...)
  std::uint16_t vlan_id = 0;     // 0 to 4095, the low 12 bits of the control field
  std::uint8_t priority = 0;     // 0 to 7, the top 3 bits
  bool drop_eligible = false;    // the DEI bit (bit 12)
  friend bool operator==(const VlanTag&, const VlanTag&) = default;
};

struct VlanStack {
  std::vector<VlanTag> tags;       // outermost first
  std::size_t payload_offset = 14; // where the network layer begins: 14 + 4 x tags
  std::uint16_t ethertype = 0;     // the first type that is not a VLAN type
  friend bool operator==(const VlanStack&, const VlanStack&) = default;
};

// True for the three tag types 0x8100, 0x88A8 and 0x9100.
constexpr bool is_vlan_ethertype(std::uint16_t type) noexcept {
  return type == 0x8100 || type == 0x88A8 || type == 0x9100;
}

// Walks the tags of an Ethernet frame (bytes from the destination address on). None when the frame has fewer
// than 14 bytes or when a tag type is followed by fewer than four bytes (a cut tag gives none for the whole
// frame). No limit on the number of tags beyond the frame's length. Never reads outside `frame`; allocates only
// when the frame carries tags.
std::optional<VlanStack> parse_vlan_stack(Bytes frame);

// The first six bytes as two lower-case hexadecimal digits each, joined by ":" (17 characters); bytes beyond the
// sixth are ignored; "-" when fewer than six bytes are given.
std::string format_mac_text(Bytes bytes);

}  // namespace pcap::net
