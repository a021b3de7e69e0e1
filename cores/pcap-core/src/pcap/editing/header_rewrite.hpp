// Header field rewrites: TCP and UDP ports, the outer 802.1Q tag, the IPv4 TTL, DSCP and ECN, and the TCP
// flags. Each kernel counts exactly the header bytes whose value it changed and repairs the checksums that
// cover them. The transport kernels work on IPv4 only: TCP and UDP over IPv6 are left as they are.
//
// Every kernel edits the bytes in place, keeps their length, never fails and allocates nothing but warning
// texts. A packet it cannot handle comes back unchanged with the locators' warnings; packets that simply do not
// qualify (IPv6, ARP, later fragments, another protocol) come back unchanged without one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pcap/editing/layer_layout.hpp"

namespace pcap {

// Replaces the IPv4 TCP or UDP source port and then the destination port when equal to `from` (2 bytes each),
// then repairs the transport checksum. A protocol text, trimmed and folded to lower case, must be empty or
// equal "tcp" or "udp" as the packet's transport is, else the packet is left alone.
PacketRewriteOutcome rewrite_ports_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                             std::span<std::uint8_t> bytes,
                                             const std::optional<std::string_view>& protocol, std::uint16_t from,
                                             std::uint16_t to);

// Rewrites the outer VLAN tag of an Ethernet frame: the low 12 bits of `vlan_id` replace the id, the low 3
// bits of `priority` the priority; the drop-eligible bit is kept. 2 bytes when the tag changes; no checksum.
// Warns "not Ethernet" for another link type, "rewrite.short-vlan" under 18 bytes, "rewrite.no-vlan-tag" when
// the type field holds no tag type.
PacketRewriteOutcome rewrite_vlan_tag(std::uint64_t packet_number, std::uint32_t link_type,
                                      std::span<std::uint8_t> bytes, const std::optional<std::uint16_t>& vlan_id,
                                      const std::optional<std::uint8_t>& priority);

// Sets the IPv4 TTL and the DSCP (capped at 63) and ECN (capped at 3) of header byte 1, 1 byte per header byte
// changed, and computes the header checksum anew when any changed. The transport checksum is not touched.
PacketRewriteOutcome rewrite_ipv4_fields_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                   std::span<std::uint8_t> bytes,
                                                   const std::optional<std::uint8_t>& ttl,
                                                   const std::optional<std::uint8_t>& dscp,
                                                   const std::optional<std::uint8_t>& ecn);

// Sets the TCP flags of an IPv4 segment: byte 12 keeps its data offset, clears the reserved bits and takes NS
// (bit 8 of `flags`); byte 13 takes the low 8 bits. 1 byte per byte changed, then the transport checksum.
// UDP and other packets are skipped silently; bits above 8 are ignored.
PacketRewriteOutcome rewrite_tcp_flags_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                 std::span<std::uint8_t> bytes, std::uint16_t flags);

}  // namespace pcap
