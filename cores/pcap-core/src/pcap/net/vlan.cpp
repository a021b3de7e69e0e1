/*
 * Steps over an Ethernet frame's VLAN tags to find its payload, and renders MAC bytes as text.
 */
#include "pcap/net/vlan.hpp"

namespace pcap::net {

std::optional<VlanStack> parse_vlan_stack(Bytes frame) {
  if (frame.size() < 14) return std::nullopt;
  VlanStack stack;
  std::size_t position = 14;
  std::uint16_t type = read_be16(frame, 12);
  while (is_vlan_ethertype(type)) {
    // position starts at 14 and grows by 4 only after this check, so it never passes the frame's
    // size and the subtraction cannot wrap.
    if (frame.size() - position < 4) return std::nullopt;
    const std::uint16_t control = read_be16(frame, position);
    // A control field of 0xB064 gives VLAN 100, priority 5 and the DEI bit set.
    stack.tags.push_back(VlanTag{position, static_cast<std::uint16_t>(control & 0x0FFF),
                                 static_cast<std::uint8_t>(control >> 13), (control & 0x1000) != 0});
    type = read_be16(frame, position + 2);
    position += 4;
  }
  stack.payload_offset = position;
  stack.ethertype = type;
  return stack;
}

std::string format_mac_text(Bytes bytes) {
  if (bytes.size() < 6) return "-";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(17, ':');
  for (std::size_t i = 0; i < 6; ++i) {
    text[i * 3] = kHex[bytes[i] >> 4];
    text[i * 3 + 1] = kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace pcap::net
