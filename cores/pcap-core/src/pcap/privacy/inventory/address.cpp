/*
 * Turns the addresses met in a packet into exposure records, one for each distinct address. Each
 * note function tries the packet's set first, and formats and records only when the insert
 * succeeds. Row texts are parsed to binary and sent through the same functions, so an address met
 * both as text and as header bytes is recorded once. The sets hold no packet key: each packet
 * needs fresh ones, or addresses left from an earlier packet would be skipped.
 */
#include "pcap/privacy/inventory/address.hpp"

#include <arpa/inet.h>

#include <string>

#include "pcap/net/vlan.hpp"
#include "pcap/text/address_text.hpp"

namespace pcap {

void note_ipv4_example(PacketAddressSets& sets, const std::array<std::uint8_t, 4>& address, InventoryBuilder& builder,
                       std::uint64_t packet_key, std::uint64_t packet_number) {
  if (!sets.ipv4.insert(address)) return;
  inventory_add_exposure(builder, ExposureCategory::Ipv4Identifier, packet_key, packet_number,
                         text::format_ipv4_text(address));
}

void note_ipv6_example(PacketAddressSets& sets, const std::array<std::uint8_t, 16>& address,
                       InventoryBuilder& builder, std::uint64_t packet_key, std::uint64_t packet_number) {
  if (!sets.ipv6.insert(address)) return;
  inventory_add_exposure(builder, ExposureCategory::Ipv6Identifier, packet_key, packet_number,
                         text::format_ipv6_text(address));
}

void note_mac_example(PacketAddressSets& sets, const std::array<std::uint8_t, 6>& address, InventoryBuilder& builder,
                      std::uint64_t packet_key, std::uint64_t packet_number) {
  if (!sets.mac.insert(address)) return;
  inventory_add_exposure(builder, ExposureCategory::MacIdentifier, packet_key, packet_number,
                         net::format_mac_text(address));
}

void note_row_address_text(PacketAddressSets& sets, std::string_view text, InventoryBuilder& builder,
                           std::uint64_t packet_key, std::uint64_t packet_number) {
  // Row texts are short; one that is longer than any address text cannot parse.
  if (text.empty() || text.size() > 45) return;
  // inet_pton reads up to a zero byte, which a string_view does not promise.
  const std::string zero_terminated(text);
  std::array<std::uint8_t, 4> v4{};
  if (inet_pton(AF_INET, zero_terminated.c_str(), v4.data()) == 1) {
    note_ipv4_example(sets, v4, builder, packet_key, packet_number);
    return;
  }
  std::array<std::uint8_t, 16> v6{};
  if (inet_pton(AF_INET6, zero_terminated.c_str(), v6.data()) == 1) {
    note_ipv6_example(sets, v6, builder, packet_key, packet_number);
  }
}

}  // namespace pcap
