/*
 * Builds byte-exact frames for tests, from the link layer up to DNS, HTTP and TLS payloads. Layers
 * are composed from the inside out: a payload goes into a transport segment, that into an IP
 * packet, and that into a link header. Correct checksums are filled in first and then spoiled on
 * request, so a broken frame differs from the good one only in its checksum fields. Address texts
 * are parsed strictly, and a bad one ends the test program.
 */
#include "support/frames.hpp"

#include <arpa/inet.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "pcap/net/bytes.hpp"
#include "pcap/net/checksum.hpp"

namespace pcaptest {
namespace {

namespace s = pcap::sample;
using pcap::net::append_be16;
using pcap::net::append_be32;

// `at` is the offset of a checksum already filled in; calling this before the fill would have its
// change overwritten.
void apply_broken(ByteBuffer& bytes, std::size_t at, Checksum checksum) {
  if (checksum == Checksum::Correct) return;
  pcap::net::write_be16(bytes, at, broken_checksum(pcap::net::read_be16(bytes, at)));
}

}  // namespace

// Flips the lowest bit, so the result differs from the correct value. It also avoids 0, which in
// UDP over IPv4 means that no checksum was sent: 0x0001 would flip to 0 and becomes 0x0003
// instead.
std::uint16_t broken_checksum(std::uint16_t correct) {
  const auto flipped = static_cast<std::uint16_t>(correct ^ 0x0001);
  return flipped == 0 ? 0x0003 : flipped;
}

// Tags are written in the given order, outermost first, and the payload's ethertype follows the
// last one. The frame is neither padded to the Ethernet minimum nor given a trailing check
// sequence.
ByteBuffer ethernet(Bytes payload, std::uint16_t ethertype, const std::vector<VlanSpec>& tags,
                    const MacAddress& destination, const MacAddress& source) {
  ByteBuffer frame;
  frame.reserve(14 + 4 * tags.size() + payload.size());
  s::append_bytes(frame, destination);
  s::append_bytes(frame, source);
  for (const VlanSpec& tag : tags) {
    append_be16(frame, tag.tpid);
    // Priority takes the top three bits, the drop flag bit 12 and the id the low twelve. Priority
    // 5, drop eligible, VLAN 100 gives 0xB064.
    append_be16(frame, static_cast<std::uint16_t>((tag.priority & 0x7) << 13 | (tag.drop_eligible ? 0x1000 : 0) |
                                                  (tag.vlan_id & 0x0FFF)));
  }
  append_be16(frame, ethertype);
  s::append_bytes(frame, payload);
  return frame;
}

ByteBuffer null_loopback(Bytes payload, std::uint32_t family, bool big_endian) {
  ByteBuffer frame;
  if (big_endian) {
    append_be32(frame, family);
  } else {
    // Lowest byte first, so family 2 becomes 02 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<std::uint8_t>(family >> shift));
  }
  s::append_bytes(frame, payload);
  return frame;
}

ByteBuffer sll(Bytes payload, std::uint16_t protocol, std::uint16_t packet_type) {
  ByteBuffer frame;
  append_be16(frame, packet_type);
  append_be16(frame, 1);  // ARPHRD_ETHER
  // The length of the address that follows. Its field is eight bytes wide, so the MAC address is
  // filled up with two zeros, for a header of 16 bytes.
  append_be16(frame, 6);
  s::append_bytes(frame, kMacA);
  frame.push_back(0);
  frame.push_back(0);
  append_be16(frame, protocol);
  s::append_bytes(frame, payload);
  return frame;
}

// Unlike in sll(), the protocol comes first, and the header has 20 bytes.
ByteBuffer sll2(Bytes payload, std::uint16_t protocol, std::uint32_t interface_index) {
  ByteBuffer frame;
  append_be16(frame, protocol);
  append_be16(frame, 0);  // reserved
  append_be32(frame, interface_index);
  append_be16(frame, 1);  // ARPHRD_ETHER
  frame.push_back(0);     // packet type
  frame.push_back(6);
  s::append_bytes(frame, kMacA);
  frame.push_back(0);
  frame.push_back(0);
  s::append_bytes(frame, payload);
  return frame;
}

ByteBuffer arp(std::uint16_t operation, const MacAddress& sender_mac, const Ipv4Address& sender_ip,
               const MacAddress& target_mac, const Ipv4Address& target_ip) {
  return s::build_arp_body(operation, sender_mac, sender_ip, target_mac, target_ip);
}

ByteBuffer ipv4(const Ipv4Fields& fields, Bytes payload, Checksum header) {
  ByteBuffer packet = s::build_ipv4_datagram(fields, payload);
  // The header checksum lies at offset 10 of the IPv4 header; spoiling it leaves the transport
  // checksum as it was.
  apply_broken(packet, 10, header);
  return packet;
}

ByteBuffer ipv6(const Ipv6Address& source, const Ipv6Address& destination, std::uint8_t next_header, Bytes payload) {
  return s::build_ipv6_packet(source, destination, next_header, payload);
}

Ipv4Address ip4(std::string_view text) {
  Ipv4Address out{};
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  if (inet_pton(AF_INET, copy.c_str(), out.data()) != 1) {
    ADD_FAILURE() << "bad IPv4 literal " << copy;
    // There is no address worth returning, and going on would test a frame nobody asked for.
    std::abort();
  }
  return out;
}

Ipv6Address ip6(std::string_view text) {
  Ipv6Address out{};
  const std::string copy(text);
  if (inet_pton(AF_INET6, copy.c_str(), out.data()) != 1) {
    ADD_FAILURE() << "bad IPv6 literal " << copy;
    std::abort();
  }
  return out;
}

ByteBuffer icmp(std::uint8_t type, std::uint8_t code, Bytes rest, Checksum checksum) {
  ByteBuffer message = {type, code, 0, 0};
  s::append_bytes(message, rest);
  // Computed while the checksum field is still zero, over the message alone. ICMPv6 would also
  // need a pseudo-header, so this form fits only ICMP over IPv4.
  pcap::net::write_be16(message, 2, pcap::net::internet_checksum(message));
  apply_broken(message, 2, checksum);
  return message;
}

// The fields are taken by value, so setting the protocol does not touch the caller's copy, and
// whatever protocol it held is ignored. The two checksum choices act separately on the segment and
// the IP header.
ByteBuffer ipv4_tcp(Ipv4Fields ip, const TcpFields& tcp, Bytes payload, Checksum transport, Checksum header) {
  ip.protocol = 6;
  ByteBuffer segment = s::build_tcp_segment(tcp, payload);
  // The checksum covers the addresses through the pseudo-header, so it needs the same source and
  // destination that the IP header gets below.
  s::fill_tcp_checksum_ipv4(segment, ip.source, ip.destination);
  // The TCP checksum sits at offset 16 of the segment.
  apply_broken(segment, 16, transport);
  return ipv4(ip, segment, header);
}

ByteBuffer ipv4_udp(Ipv4Fields ip, std::uint16_t source_port, std::uint16_t destination_port, Bytes payload,
                    Checksum transport, Checksum header) {
  ip.protocol = 17;
  ByteBuffer datagram = s::build_udp_datagram(source_port, destination_port, payload);
  s::fill_udp_checksum_ipv4(datagram, ip.source, ip.destination);
  // The UDP checksum sits at offset 6 of the datagram.
  apply_broken(datagram, 6, transport);
  return ipv4(ip, datagram, header);
}

// Takes a single checksum choice because an IPv6 header has no checksum of its own.
ByteBuffer ipv6_tcp(const Ipv6Address& source, const Ipv6Address& destination, const TcpFields& tcp, Bytes payload,
                    Checksum transport) {
  ByteBuffer segment = s::build_tcp_segment(tcp, payload);
  s::fill_tcp_checksum_ipv6(segment, source, destination);
  apply_broken(segment, 16, transport);
  return ipv6(source, destination, 6, segment);
}

ByteBuffer ipv6_udp(const Ipv6Address& source, const Ipv6Address& destination, std::uint16_t source_port,
                    std::uint16_t destination_port, Bytes payload, Checksum transport) {
  ByteBuffer datagram = s::build_udp_datagram(source_port, destination_port, payload);
  s::fill_udp_checksum_ipv6(datagram, source, destination);
  apply_broken(datagram, 6, transport);
  return ipv6(source, destination, 17, datagram);
}

Ipv4Fields ipv4_fields(std::string_view source, std::string_view destination, std::uint8_t protocol) {
  Ipv4Fields fields;
  fields.source = ip4(source);
  fields.destination = ip4(destination);
  fields.protocol = protocol;
  return fields;
}

TcpFields tcp_fields(std::uint16_t source_port, std::uint16_t destination_port, std::uint8_t flags,
                     std::uint16_t window, std::uint32_t sequence, std::uint32_t acknowledgement) {
  // The order changes here: sequence and acknowledgement go before flags and window. All are
  // integers, so a mix-up would still compile.
  return s::make_tcp_fields(source_port, destination_port, sequence, acknowledgement, flags, window);
}

ByteBuffer bytes_of(std::string_view text) { return ByteBuffer(text.begin(), text.end()); }

ByteBuffer dns_query(std::uint16_t id, std::string_view name) { return s::build_dns_query(id, name); }

ByteBuffer dns_response(std::uint16_t id, std::string_view name, std::uint8_t response_code,
                        std::optional<Ipv4Address> answer) {
  return s::build_dns_response(id, name, response_code, answer);
}

// Puts the two-byte length that DNS uses over TCP before the message. The length does not count
// itself, and the message must fit in 65535 bytes.
ByteBuffer dns_over_tcp(Bytes message) {
  ByteBuffer out;
  append_be16(out, static_cast<std::uint16_t>(message.size()));
  s::append_bytes(out, message);
  return out;
}

namespace {
// Headers are passed without line ends, and an empty host leaves the Host line out. No
// Content-Length is added, so a caller that needs one passes it among the headers.
ByteBuffer http_message(std::string first_line, std::string_view host, const std::vector<std::string>& headers,
                        std::string_view body) {
  std::string text = std::move(first_line) + "\r\n";
  if (!host.empty()) text += "Host: " + std::string(host) + "\r\n";
  for (const std::string& header : headers) text += header + "\r\n";
  // The blank line that ends the headers is written even when there is no body.
  text += "\r\n";
  text += body;
  return bytes_of(text);
}
}  // namespace

ByteBuffer http_request(std::string_view method, std::string_view target, std::string_view host,
                        const std::vector<std::string>& headers, std::string_view body) {
  return http_message(std::string(method) + " " + std::string(target) + " HTTP/1.1", host, headers, body);
}

ByteBuffer http_response(std::string_view status_line, const std::vector<std::string>& headers,
                         std::string_view body) {
  return http_message(std::string(status_line), {}, headers, body);
}

ByteBuffer tls_record(std::uint8_t content_type, std::uint16_t version, Bytes body) {
  ByteBuffer record = {content_type};
  append_be16(record, version);
  // The length covers the body and not the five header bytes. Type 22, version 0x0303 and a body
  // of five bytes start with 16 03 03 00 05.
  append_be16(record, static_cast<std::uint16_t>(body.size()));
  s::append_bytes(record, body);
  return record;
}

ByteBuffer tls_client_hello(std::string_view server_name) { return s::build_tls_client_hello(server_name); }

}  // namespace pcaptest
