// Addresses that packets carry inside their payloads, beside the ones in their headers: the sender and target of
// an Ethernet/IPv4 ARP body, the addresses of DNS A and AAAA answers, and the source and destination of the IP
// header that an ICMP or ICMPv6 error quotes. The address rewrites, their anonymisation maps and the secrets
// scan all find them here, so what a rewrite changes and what the scan looks at cannot drift apart.
//
// Sections: ARP ARP bodies · Quotes ICMP and ICMPv6 error quotes · DNS DNS answers.
//
// Every locator takes the packet's bytes and the bounds of the structure inside them and gives offsets into the
// bytes. An offset is given only when every byte of the field lies inside the bytes and inside the structure's
// own declared length, so lengths that lie can never make a caller read or write past either. Nothing here
// fails or allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pcap/net/bytes.hpp"

namespace pcap::net {

// [SECTION] ARP

struct ArpAddressOffsets {
  std::size_t sender_mac = 0;   // 6 bytes
  std::size_t sender_ipv4 = 0;  // 4 bytes
  std::size_t target_mac = 0;
  std::size_t target_ipv4 = 0;
};

// The addresses of the ARP body at `offset`: hardware type 1 (Ethernet), protocol type 0x0800 (IPv4), address
// lengths 6 and 4, and all 28 bytes present. None for any other body.
std::optional<ArpAddressOffsets> locate_arp_addresses(Bytes bytes, std::size_t offset) noexcept;

// [SECTION] Quotes

// The IP header quoted by an ICMP or ICMPv6 error message, and the checksums that cover its addresses.
struct QuotedIpHeader {
  std::size_t message_checksum = 0;  // the ICMP or ICMPv6 checksum field: message offset + 2
  std::size_t header_offset = 0;     // the quoted header: message offset + 8
  std::size_t end = 0;               // where the message's bytes end (present and declared)
  std::size_t address_length = 4;    // 4 for a quoted IPv4 header, 16 for IPv6
  std::optional<std::size_t> source;       // each when its bytes lie wholly inside the message
  std::optional<std::size_t> destination;
  std::optional<std::size_t> header_checksum;     // IPv4 only: the quoted header's own checksum field
  std::optional<std::size_t> transport_checksum;  // the quoted TCP or UDP checksum field, when quoted
  std::uint8_t transport_protocol = 0;            // 6 or 17 with a transport checksum
};

// The IPv4 header quoted by the ICMP error message at [offset, end) of the bytes (end cut to the bytes):
// types 3 (destination unreachable), 4 (source quench), 5 (redirect), 11 (time exceeded) and 12 (parameter
// problem), the quote 8 bytes in with version 4 and a header length of at least 20. None for anything else.
std::optional<QuotedIpHeader> locate_icmp_quote(Bytes bytes, std::size_t offset, std::size_t end) noexcept;

// The IPv6 header quoted by the ICMPv6 error message at [offset, end): types 1 (destination unreachable), 2
// (packet too big), 3 (time exceeded) and 4 (parameter problem), the quote 8 bytes in with version 6. Extension
// headers of the quote are not walked: its transport is the next header of the fixed header.
std::optional<QuotedIpHeader> locate_icmpv6_quote(Bytes bytes, std::size_t offset, std::size_t end) noexcept;

// [SECTION] DNS

// One address of a DNS answer: the record data of an A record (4 bytes) or an AAAA record (16 bytes).
struct DnsAnswerAddress {
  std::size_t offset = 0;
  std::size_t length = 4;
};

// The answer addresses of the DNS message at [offset, end) of the bytes, one after another: the question
// section is passed over (QDCOUNT names, each with its type and class), then the ANCOUNT answers are read in
// order. Names are passed over label by label or up to a compression pointer, which is never followed.
// Records of another type, or of another data length, are passed over. The walk ends at the first name,
// question or record that does not fit inside the message; authority and additional records are not read.
class DnsAnswerWalk {
 public:
  DnsAnswerWalk(Bytes bytes, std::size_t offset, std::size_t end) noexcept;
  // The next A or AAAA answer address, or none when the answers are done.
  std::optional<DnsAnswerAddress> next() noexcept;

 private:
  std::optional<std::size_t> skip_name(std::size_t at) const noexcept;
  Bytes bytes_;
  std::size_t end_ = 0;
  std::size_t at_ = 0;
  std::size_t answers_left_ = 0;
};

// The DNS message a TCP or UDP payload at [offset, end) carries: the payload itself over UDP; over TCP the
// bytes after its two-byte length prefix, cut to the length the prefix declares. Gives the message's
// [offset, end), or none when a TCP payload has no room for the prefix.
struct DnsMessageBounds {
  std::size_t offset = 0;
  std::size_t end = 0;
};
std::optional<DnsMessageBounds> dns_message_bounds(Bytes bytes, std::size_t offset, std::size_t end,
                                                   bool tcp) noexcept;

// True for the ports DNS messages travel on: 53 and 5353 (multicast DNS).
constexpr bool is_dns_port(std::uint16_t port) noexcept { return port == 53 || port == 5353; }

}  // namespace pcap::net
