// The per-packet entry of the inventory's packet scan: the row's address texts, Ethernet with up to four VLAN
// tags, MAC addresses, ARP, IPv4 and IPv6 (with its extension headers). Whatever cannot be decoded becomes an
// unresolved note; nothing here fails or reads outside the inspected bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pcap/privacy/inventory/address.hpp"
#include "pcap/privacy/inventory/builder.hpp"

namespace pcap {

// The Ethernet header of a frame as the content scans read it: the type field at offset 12; while it is a VLAN
// tag (0x8100, 0x9100, 0x88A8) the 4-byte tag is skipped, at most four times, so after the fourth tag the field
// at offset 28 is the EtherType whatever its value.
struct EthernetHeader {
  std::uint16_t ethertype = 0;
  std::size_t header_length = 14;  // 14, 18, 22, 26 or 30
};
// None when the frame ends before the next type field (fewer than 14, 18, 22, 26 or 30 bytes).
std::optional<EthernetHeader> read_scan_ethernet_header(std::span<const std::uint8_t> frame) noexcept;

// Scans one packet's inspected bytes for the inventory: the row's source and destination texts (any link type),
// then for Ethernet (link type 1) the frame; other link types add "LINKTYPE_{n} ({protocol})". `truncated` is
// true when only a prefix was inspected, which leaves out the notes that a cut prefix explains. Never fails.
void scan_link_layer(InventoryBuilder& builder, std::uint64_t packet_key, std::uint64_t packet_number,
                     std::uint32_t link_type, std::string_view protocol_text,
                     const std::optional<std::string>& source_text, const std::optional<std::string>& destination_text,
                     std::span<const std::uint8_t> bytes, bool truncated);

// ARP over Ethernet/IPv4 (28 bytes, hardware type 1, protocol 0x0800, lengths 6 and 4): the sender and target
// hardware addresses, then the sender and target protocol addresses. Another layout adds "ARP layout is
// unsupported or incomplete" (unless truncated) and records nothing.
void scan_arp_identifiers(InventoryBuilder& builder, PacketAddressSets& sets, std::uint64_t packet_key,
                          std::uint64_t packet_number, std::span<const std::uint8_t> arp, bool truncated);

// The IPv4 or IPv6 packet whose header starts at `offset`: addresses, fragment notes and the transport payload.
// True when the transport was decoded (scan_transport_payload's answer).
bool scan_ipv4_packet(InventoryBuilder& builder, PacketAddressSets& sets, std::uint64_t packet_key,
                      std::uint64_t packet_number, std::string_view protocol_text, std::span<const std::uint8_t> bytes,
                      std::size_t offset, bool truncated);
bool scan_ipv6_packet(InventoryBuilder& builder, PacketAddressSets& sets, std::uint64_t packet_key,
                      std::uint64_t packet_number, std::string_view protocol_text, std::span<const std::uint8_t> bytes,
                      std::size_t offset, bool truncated);

}  // namespace pcap
