// Layer locators of the editing engine: every byte-level kernel (address and header rewrites, checksum repair
// and checking, scrubbers, find and replace) and the packet field view find the layers of a packet here, from
// the capture's link type and the packet's effective bytes alone, never from a decoded layer tree.
//
// Sections
//   Layouts     the records the locators give
//   Warnings    the rewrite warnings, one maker per row of the warning table
//   Locators    link, IPv4, transport, IPv6 and payload locators
//
// Every locator is a pure function over caller-owned bytes: it reads nothing past their end (each length test
// comes before the read it guards), costs constant work apart from the VLAN-tag walk, and allocates nothing
// except the text of a warning it appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pcap/model/rule_preview.hpp"

namespace pcap {

// [SECTION] Layouts

// Where the network layer of a frame begins and which protocol it carries.
struct LinkLayout {
  std::uint16_t ethertype = 0;      // 0x0800 IPv4, 0x86DD IPv6, any other value as found
  std::size_t network_offset = 0;  // may equal the frame length
  friend bool operator==(const LinkLayout&, const LinkLayout&) = default;
};

// A located IPv4 header.
struct Ipv4HeaderLayout {
  std::size_t offset = 0;
  std::size_t header_len = 0;  // IHL x 4, 20 to 60
  std::size_t total_len = 0;   // the length in use: never more than the bytes present from offset on
  std::uint16_t fragment_offset = 0;  // the 13-bit field, in 8-byte units; the flag bits are not part of it
  std::uint8_t protocol = 0;
  // The more-fragments flag. With a non-zero fragment_offset this tells that the datagram is a fragment, whose
  // transport checksum covers bytes this packet does not hold.
  bool more_fragments = false;
  // The total-length field declares more bytes than are present (a packet cut by the snapshot length).
  bool length_cut = false;
  friend bool operator==(const Ipv4HeaderLayout&, const Ipv4HeaderLayout&) = default;
};

// A located TCP or UDP header after an IPv4 header (or, built by the caller, after an IPv6 header).
struct TransportLayout {
  std::string_view name;  // "tcp" or "udp"
  std::size_t offset = 0;
  std::size_t segment_len = 0;
  std::size_t checksum_offset = 0;  // inside the transport header: 16 for TCP, 6 for UDP
  std::uint8_t protocol = 0;        // 6 or 17
  friend bool operator==(const TransportLayout&, const TransportLayout&) = default;
};

// A located IPv6 header. Extension headers are not followed.
struct Ipv6HeaderLayout {
  std::size_t offset = 0;
  std::size_t payload_len = 0;  // the length in use: never more than the bytes present after the header
  std::uint8_t next_header = 0;
  // A non-zero payload-length field declares more bytes than are present.
  bool length_cut = false;
  friend bool operator==(const Ipv6HeaderLayout&, const Ipv6HeaderLayout&) = default;
};

// The TCP or UDP payload of a packet.
struct L4PayloadLayout {
  std::size_t payload_offset = 0;
  std::size_t payload_len = 0;
  std::uint16_t src_port = 0;
  std::uint16_t dst_port = 0;
  std::uint8_t protocol = 0;  // 6 or 17
  friend bool operator==(const L4PayloadLayout&, const L4PayloadLayout&) = default;
};

// The transport header of an IPv6 packet as the checksum code sees it: next header 17 with a payload of at
// least 8 bytes and the bytes holding offset + 48, or 6 with at least 20 and offset + 60. The layout starts
// right after the 40-byte header and spans the IPv6 payload_len. None for anything else.
std::optional<TransportLayout> ipv6_transport_layout(std::span<const std::uint8_t> bytes,
                                                     const Ipv6HeaderLayout& ipv6);

// [SECTION] Warnings
// Each maker gives the warning of one row of the rewrite-warning table: its code, severity "warning", its
// message with the packet number (and link type) in decimal, and the packet number as the warning's packet.

inline constexpr std::string_view kRewriteUnsupportedLinkType = "rewrite.unsupported-link-type";
inline constexpr std::string_view kRewriteShortLinkLayer = "rewrite.short-link-layer";
inline constexpr std::string_view kRewriteShortIpv4 = "rewrite.short-ipv4";
inline constexpr std::string_view kRewriteShortTransport = "rewrite.short-transport";
inline constexpr std::string_view kRewriteShortEthernet = "rewrite.short-ethernet";
inline constexpr std::string_view kRewriteShortVlan = "rewrite.short-vlan";
inline constexpr std::string_view kRewriteNoVlanTag = "rewrite.no-vlan-tag";

// "packet #{} has unsupported link type {}" (the IPv4 locator).
PcapExportWarning unsupported_link_type_warning(std::uint64_t packet_number, std::uint32_t link_type);
// "packet #{} is link type {}, not Ethernet" (MAC and VLAN rewrites), code "rewrite.unsupported-link-type".
PcapExportWarning not_ethernet_warning(std::uint64_t packet_number, std::uint32_t link_type);
// "packet #{} is too short for link/IP rewrite".
PcapExportWarning short_link_layer_warning(std::uint64_t packet_number);
// "packet #{} is too short for IPv4 rewrite".
PcapExportWarning short_ipv4_warning(std::uint64_t packet_number);
// "packet #{} is too short for transport checksum repair".
PcapExportWarning short_transport_warning(std::uint64_t packet_number);
// "packet #{} is too short for Ethernet MAC rewrite".
PcapExportWarning short_ethernet_warning(std::uint64_t packet_number);
// "packet #{} is too short for VLAN rewrite".
PcapExportWarning short_vlan_warning(std::uint64_t packet_number);
// "packet #{} has no existing VLAN tag to rewrite".
PcapExportWarning no_vlan_tag_warning(std::uint64_t packet_number);

// [SECTION] Locators

// True for the link types the locators read: 0 (null/loopback), 1 (Ethernet), 101 (raw IP), 113 (Linux cooked)
// and 276 (Linux cooked v2).
bool is_supported_link_type(std::uint32_t link_type);

// The network layer of a frame by its link type: null/loopback family 2 (IPv4) or 24, 28, 30 (IPv6) in either
// byte order at offset 4; Ethernet after any number of stacked 0x8100/0x9100/0x88A8 tags (each type field wholly
// present); raw IP by the version nibble; Linux cooked v1 (protocol at 14, network at 16) and v2 (protocol at 0,
// network at 20). None for too few bytes, an unknown family or nibble, or another link type. Raises no warning.
std::optional<LinkLayout> locate_network_layer(std::uint32_t link_type, std::span<const std::uint8_t> bytes);

// The IPv4 header of a packet. Appends at most one warning: "rewrite.unsupported-link-type" for a link type
// the locators do not read, "rewrite.short-link-layer" when the link layer yields nothing, "rewrite.short-ipv4"
// for EtherType 0x0800 with fewer than network_offset + 20 bytes. Not IPv4, a version other than 4, IHL below 5
// or a header that runs past the bytes give none without a warning.
std::optional<Ipv4HeaderLayout> locate_ipv4_header(std::uint64_t packet_number, std::uint32_t link_type,
                                                   std::span<const std::uint8_t> bytes,
                                                   std::vector<PcapExportWarning>& warnings);

// The TCP or UDP header after an IPv4 header. A later fragment (fragment offset not 0) and other protocols give
// none without a warning; a first fragment is treated as whole. A TCP header with a segment under 20 bytes, or a
// UDP header under 8, or one that runs past the bytes, appends "rewrite.short-transport" and gives none.
std::optional<TransportLayout> locate_transport_header(std::uint64_t packet_number, std::span<const std::uint8_t> bytes,
                                                       const Ipv4HeaderLayout& ipv4,
                                                       std::vector<PcapExportWarning>& warnings);

// The two locators above with their warnings discarded: same layouts, and no allocation on any path.
std::optional<Ipv4HeaderLayout> locate_ipv4_header_quiet(std::uint32_t link_type, std::span<const std::uint8_t> bytes);
std::optional<TransportLayout> locate_transport_header_quiet(std::span<const std::uint8_t> bytes,
                                                             const Ipv4HeaderLayout& ipv4);

// The IPv6 header of a packet: EtherType 0x86DD, 40 bytes present and version 6; else none. payload_len is the
// payload-length field when it is not 0 and not more than the bytes after the header, else those bytes.
std::optional<Ipv6HeaderLayout> locate_ipv6_header(std::uint32_t link_type, std::span<const std::uint8_t> bytes);

// The TCP or UDP payload: IPv4 first (its warnings discarded), then IPv6. A TCP data offset below 5 gives none:
// such a header overlaps its own fields, and a payload taken from inside it would let a scrubber overwrite ports
// and sequence numbers. Never reports a warning; allocates nothing.
std::optional<L4PayloadLayout> locate_l4_payload(std::uint64_t packet_number, std::uint32_t link_type,
                                                 std::span<const std::uint8_t> bytes);

}  // namespace pcap
