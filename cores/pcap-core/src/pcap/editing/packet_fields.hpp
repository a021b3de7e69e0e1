// The editable field view of one packet (MAC and IP addresses, TTL or hop limit, ports, TCP flags, the transport
// payload), read from its effective bytes, and the writing of changed fields back, which keeps the IP and UDP
// length fields consistent when the payload changes length and can repair the checksums afterwards.
//
// Both functions are pure and keep no state. IPv6 texts use the one RFC 5952 formatter of pcap/text; text input
// is parsed with inet_pton.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pcap/editing/layer_layout.hpp"

namespace pcap {

// The field view of one packet. Every optional field is absent when its layer was not found.
struct PacketFields {
  std::uint32_t link_type = 0;
  bool has_ethernet = false;  // link type 1 and at least 14 bytes
  std::optional<std::string> src_mac;
  std::optional<std::string> dst_mac;
  bool is_ipv6 = false;  // no IPv4 header was found, an IPv6 header was
  std::optional<std::string> src_ip;
  std::optional<std::string> dst_ip;
  std::optional<std::uint8_t> ttl;       // the IPv4 TTL or the IPv6 hop limit
  std::optional<std::uint8_t> protocol;  // 6 or 17
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::uint8_t> tcp_flags;  // TCP header byte 13
  std::optional<std::size_t> payload_offset;
  std::size_t payload_len = 0;
  bool payload_printable = false;  // tab, LF, CR or 32..126 only; true for an empty payload
  std::string payload_text;        // lossy UTF-8
  friend bool operator==(const PacketFields&, const PacketFields&) = default;
};

// What the user changed; an absent field, or a blank text, means unchanged.
struct PacketFieldEdits {
  std::optional<std::string> src_mac;
  std::optional<std::string> dst_mac;
  std::optional<std::string> src_ip;
  std::optional<std::string> dst_ip;
  std::optional<std::vector<std::uint8_t>> payload;
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::uint8_t> ttl;
  std::optional<std::uint8_t> tcp_flags;
  bool repair_checksums = false;
};

inline constexpr std::string_view kIpv4PacketTooLargeText =
    "edited payload exceeds maximum IPv4 packet size (65535 bytes)";
inline constexpr std::string_view kIpv6PayloadTooLargeText =
    "edited payload exceeds maximum IPv6 payload size (65535 bytes)";

// The field view of a packet. Never fails: missing or short layers leave their fields absent. A TCP data offset
// below 5 gives the ports and flags but no payload.
PacketFields read_packet_fields(std::uint32_t link_type, std::span<const std::uint8_t> bytes);

// Fills protocol, the ports, tcp_flags and the payload fields from a transport layout.
void read_transport_fields(std::span<const std::uint8_t> bytes, const TransportLayout& transport, PacketFields& fields);

// Writes the edits into the bytes: MACs, IP addresses, TTL, ports and flags, then the payload with the IPv4
// total length or IPv6 payload length (and the UDP length) rewritten; bytes behind the datagram (an Ethernet
// trailer) follow the new payload. With repair_checksums and any change, repair_checksums_in_packet runs. The
// outcome never holds warnings. Fails with the MAC parser's texts, "invalid IPv4 source: {}" and its three
// siblings (the trimmed text in the braces) or the two size texts; nothing of a failed edit survives. A payload
// edit of a TCP segment whose data offset is below 5 is ignored.
Result<std::pair<std::vector<std::uint8_t>, PacketRewriteOutcome>> write_packet_fields(std::uint64_t packet_number,
                                                                                       std::uint32_t link_type,
                                                                                       std::vector<std::uint8_t> bytes,
                                                                                       const PacketFieldEdits& edits);

// The port and flag part of write_packet_fields at transport offset t: each written when present and different
// (+2 per port, +1 for the flag byte, which only TCP takes and only when byte t + 13 is present).
void write_ports_and_tcp_flags(std::span<std::uint8_t> bytes, std::size_t transport_offset, std::uint8_t protocol,
                               const PacketFieldEdits& edits, PacketRewriteOutcome& outcome);

}  // namespace pcap
