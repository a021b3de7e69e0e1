// The network layers of the packet detail decoder (IPv4, IPv6, ARP, ICMP, ICMPv6) and the four small parsers
// that the capture analysis uses. The parsers take Ethernet frames only (link type 1, or no link type for ARP);
// every function here is pure, reads only inside the bytes it is given and never fails.
//
// Sections: Layers · Parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pcap/index/store/decode.hpp"

namespace pcap {

// [SECTION] Layers

// Each appends to the list; `offset` is where its header begins (never past the bytes).

// The IPv4 layer at `offset`, then ICMP, TCP or UDP; "truncated IPv4 header" for fewer than 20 bytes, a version
// other than 4, IHL below 5 or a header past the bytes.
void decode_ipv4_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t offset);
// The IPv6 layer at `offset`, then TCP, UDP or ICMPv6 (no extension headers walked); "truncated IPv6 header"
// for fewer than 40 bytes or a version other than 6.
void decode_ipv6_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t offset);
// The ARP layer ("truncated ARP packet" for fewer than 28 bytes). Opcode 2 reads "{sender ip} is at {sender
// mac}", every other opcode "{sender ip} asks for {target ip}".
void decode_arp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t offset);
// The ICMP layer, or nothing when fewer than 2 bytes are present.
void decode_icmp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t offset);

// [SECTION] Parsers

// The IPv4 header of an Ethernet frame as the analysis reads it.
struct Ipv4HeaderFacts {
  std::size_t offset = 0;      // of the IPv4 header in the packet
  std::size_t header_len = 0;  // IHL x 4
  std::size_t total_len = 0;   // the effective datagram length: the field, or the bytes present when it is
                               // below the header length or above them
  std::uint16_t fragment_offset = 0;  // the 13-bit field, in 8-byte units
  std::uint8_t protocol = 0;
  friend bool operator==(const Ipv4HeaderFacts&, const Ipv4HeaderFacts&) = default;
};

// The sender of an ARP packet.
struct ArpSenderBinding {
  std::string ip;   // dotted quad of the sender protocol address
  std::string mac;  // MAC text of the sender hardware address
  friend bool operator==(const ArpSenderBinding&, const ArpSenderBinding&) = default;
};

// The TCP or UDP payload of a packet, as a view of its bytes.
struct TransportPayload {
  PacketBytes payload;
  std::uint8_t protocol = 0;  // 6 or 17
};

// The facts of a valid IPv4 header in an Ethernet frame (after its VLAN tags); none for another link type,
// another EtherType or a header the decoder would call truncated.
std::optional<Ipv4HeaderFacts> ipv4_header_facts(PacketBytes bytes, std::uint32_t link_type);

// "destination unreachable fragmentation needed, next-hop MTU {}" for an ICMP type 3 code 4 message with its
// 8 bytes present; none otherwise.
std::optional<std::string> icmp_frag_needed_text(std::uint32_t link_type, PacketBytes bytes);

// The sender of an ARP packet in an Ethernet frame, whatever the capture's link type; none for another
// EtherType or fewer than 28 ARP bytes. arp_sender_offset gives where the ARP body starts in such a frame (the
// sender's hardware address at +8, its protocol address at +14), arp_sender_binding the sender's texts.
std::optional<std::size_t> arp_sender_offset(PacketBytes bytes);
std::optional<ArpSenderBinding> arp_sender_binding(PacketBytes bytes);

// The TCP payload (after the data offset, which is not checked against 5, up to the effective length) or the
// UDP payload (up to the smaller of the effective length and the UDP length field, which must be at least 8) of
// an IPv4 packet in an Ethernet frame; none otherwise.
std::optional<TransportPayload> locate_transport_payload(std::uint32_t link_type, PacketBytes bytes);

}  // namespace pcap
