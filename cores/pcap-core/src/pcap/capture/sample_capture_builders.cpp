/*
 * Builds network packets byte by byte and appends them to a growing capture buffer. Data moves
 * from the inside out: a payload becomes a TCP or UDP segment, then an IP packet, then an Ethernet
 * frame, then a timestamped record. The transport builders leave the checksum at 0, and it has to
 * be filled before the segment is wrapped, since the outer layers copy the bytes. Packet fields
 * are written big-endian, while the capture's own headers are little-endian. No state is kept
 * between calls; the push functions change only the buffer they are given, which should already
 * hold the file header.
 */
#include "pcap/capture/sample_capture_builders.hpp"

#include "pcap/net/bytes.hpp"
#include "pcap/net/checksum.hpp"

namespace pcap::sample {
namespace {

using net::append_be16;
using net::append_be32;

// Rounds the length counted from `from` up to a multiple of four: 22 bytes become 24, and 20 stay
// 20. The IP and TCP length fields count 32-bit words, so a header of any other size couldn't be
// expressed.
void pad_to_four(ByteBuffer& out, std::size_t from) {
  while ((out.size() - from) % 4 != 0) out.push_back(0);
}

void store_checksum(ByteBuffer& segment, std::size_t at, std::uint16_t value) {
  net::write_be16(segment, at, value);
}

}  // namespace

// `bytes` must not be a view into `out`: inserting a vector's own elements into itself is
// undefined.
void append_bytes(ByteBuffer& out, Bytes bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void append_text(ByteBuffer& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Adds neither padding nor a frame check sequence, so an ARP frame comes out at 14 + 28 = 42
// bytes.
ByteBuffer build_ethernet_frame(const MacAddress& destination, const MacAddress& source, std::uint16_t ethertype,
                                Bytes payload) {
  ByteBuffer frame;
  frame.reserve(14 + payload.size());
  append_bytes(frame, destination);
  append_bytes(frame, source);
  append_be16(frame, ethertype);
  append_bytes(frame, payload);
  return frame;
}

ByteBuffer build_arp_body(std::uint16_t operation, const MacAddress& sender_mac, const Ipv4Address& sender_ip,
                          const MacAddress& target_mac, const Ipv4Address& target_ip) {
  ByteBuffer arp;
  // 8 fixed bytes plus two pairs of a 6-byte MAC and a 4-byte IP address.
  arp.reserve(28);
  append_be16(arp, 1);
  append_be16(arp, 0x0800);
  arp.push_back(6);
  arp.push_back(4);
  append_be16(arp, operation);
  append_bytes(arp, sender_mac);
  append_bytes(arp, sender_ip);
  append_bytes(arp, target_mac);
  append_bytes(arp, target_ip);
  return arp;
}

ByteBuffer build_ipv4_datagram(const Ipv4Fields& fields, Bytes payload) {
  ByteBuffer packet;
  // The 3 is the most padding the options can need.
  packet.reserve(20 + fields.options.size() + 3 + payload.size());
  // Zero-fills the fixed header, so the checksum field at offset 10 still counts as 0 when the sum
  // is taken.
  packet.resize(20);
  append_bytes(packet, fields.options);
  pad_to_four(packet, 0);
  const std::size_t header_length = packet.size();
  // Version 4 in the high half, the header length in 32-bit words in the low half: 20 bytes give
  // 0x45. Four bits hold at most 15 words, so the options must fit in 40 bytes.
  packet[0] = static_cast<std::uint8_t>(0x40 | ((header_length / 4) & 0x0F));
  packet[1] = fields.type_of_service;
  // A 16-bit field: header and payload together must not exceed 65535 bytes, or the cast drops the
  // high bits.
  net::write_be16(packet, 2, static_cast<std::uint16_t>(header_length + payload.size()));
  net::write_be16(packet, 4, fields.identification);
  net::write_be16(packet, 6, fields.flags_and_fragment);
  packet[8] = fields.ttl;
  packet[9] = fields.protocol;
  std::copy(fields.source.begin(), fields.source.end(), packet.begin() + 12);
  std::copy(fields.destination.begin(), fields.destination.end(), packet.begin() + 16);
  // Taken once the other header fields are in place, and over the header only, because the IPv4
  // checksum doesn't cover the payload.
  net::write_be16(packet, 10, net::internet_checksum(Bytes(packet).first(header_length)));
  append_bytes(packet, payload);
  return packet;
}

ByteBuffer build_ipv6_packet(const Ipv6Address& source, const Ipv6Address& destination, std::uint8_t next_header,
                             Bytes payload, std::uint8_t hop_limit) {
  ByteBuffer packet;
  packet.reserve(40 + payload.size());
  // The top four bits are the version, 6; traffic class and flow label are the zero bits after it.
  append_be32(packet, 0x60000000);
  // Unlike the IPv4 total length, this leaves out the 40-byte header. IPv6 has no header checksum
  // to fill.
  append_be16(packet, static_cast<std::uint16_t>(payload.size()));
  packet.push_back(next_header);
  packet.push_back(hop_limit);
  append_bytes(packet, source);
  append_bytes(packet, destination);
  append_bytes(packet, payload);
  return packet;
}

// Leaves the options empty and `data_offset` unset, so build_tcp_segment works out a plain 20-byte
// header.
TcpFields make_tcp_fields(std::uint16_t source_port, std::uint16_t destination_port, std::uint32_t sequence,
                          std::uint32_t acknowledgement, std::uint8_t flags, std::uint16_t window) {
  TcpFields f;
  f.source_port = source_port;
  f.destination_port = destination_port;
  f.sequence = sequence;
  f.acknowledgement = acknowledgement;
  f.flags = flags;
  f.window = window;
  return f;
}

ByteBuffer build_tcp_segment(const TcpFields& fields, Bytes payload) {
  ByteBuffer segment;
  segment.reserve(20 + fields.options.size() + 3 + payload.size());
  append_be16(segment, fields.source_port);
  append_be16(segment, fields.destination_port);
  append_be32(segment, fields.sequence);
  append_be32(segment, fields.acknowledgement);
  segment.push_back(0);  // data offset, below
  segment.push_back(fields.flags);
  append_be16(segment, fields.window);
  append_be16(segment, 0);  // checksum, filled by the caller
  append_be16(segment, fields.urgent_pointer);
  append_bytes(segment, fields.options);
  pad_to_four(segment, 0);
  // Must run after the padding and before the payload is appended, while the buffer holds the
  // header alone: 20 bytes give 5 words, stored as 0x50. A `data_offset` set by the caller is
  // written as given, even if it disagrees with the real header length.
  const std::uint8_t words = fields.data_offset.value_or(static_cast<std::uint8_t>(segment.size() / 4));
  segment[12] = static_cast<std::uint8_t>(words << 4);
  append_bytes(segment, payload);
  return segment;
}

ByteBuffer build_udp_datagram(std::uint16_t source_port, std::uint16_t destination_port, Bytes payload) {
  ByteBuffer datagram;
  datagram.reserve(8 + payload.size());
  append_be16(datagram, source_port);
  append_be16(datagram, destination_port);
  // The length field has 16 bits, so the payload may hold at most 65527 bytes.
  append_be16(datagram, static_cast<std::uint16_t>(payload.size() + 8));
  append_be16(datagram, 0);
  append_bytes(datagram, payload);
  return datagram;
}

// The field is zeroed first because the sum runs over the whole segment, including the field
// itself. This also lets a segment that already has a checksum be filled again after a change. 6
// is the protocol number of TCP.
void fill_tcp_checksum_ipv4(ByteBuffer& segment, const Ipv4Address& source, const Ipv4Address& destination) {
  store_checksum(segment, 16, 0);
  store_checksum(segment, 16, net::ipv4_pseudo_header_sum(source, destination, 6, segment));
}

void fill_udp_checksum_ipv4(ByteBuffer& segment, const Ipv4Address& source, const Ipv4Address& destination) {
  store_checksum(segment, 6, 0);
  const std::uint16_t sum = net::ipv4_pseudo_header_sum(source, destination, 17, segment);
  // In UDP over IPv4 a stored 0 means that no checksum was computed. 0xFFFF is the other form of
  // zero in one's complement, so the receiver's check still comes out right.
  store_checksum(segment, 6, sum == 0 ? 0xFFFF : sum);
}

void fill_tcp_checksum_ipv6(ByteBuffer& segment, const Ipv6Address& source, const Ipv6Address& destination) {
  store_checksum(segment, 16, 0);
  store_checksum(segment, 16, net::ipv6_pseudo_header_sum(source, destination, 6, segment));
}

// The same substitution as for IPv4; over IPv6 a UDP checksum of 0 is not normally allowed at all.
void fill_udp_checksum_ipv6(ByteBuffer& segment, const Ipv6Address& source, const Ipv6Address& destination) {
  store_checksum(segment, 6, 0);
  const std::uint16_t sum = net::ipv6_pseudo_header_sum(source, destination, 17, segment);
  store_checksum(segment, 6, sum == 0 ? 0xFFFF : sum);
}

// Cuts one label off the front per round. "checkout.acme-prod.internal" becomes 8 and "checkout",
// 9 and "acme-prod", 8 and "internal", then 0: 29 bytes for 27 characters. An empty name gives the
// single byte 0, and one trailing dot changes nothing. Labels must not be empty, since a length of
// 0 ends the name.
ByteBuffer encode_dns_name(std::string_view name) {
  ByteBuffer out;
  out.reserve(name.size() + 2);
  while (!name.empty()) {
    const std::size_t dot = name.find('.');
    const std::string_view label = name.substr(0, dot);
    out.push_back(static_cast<std::uint8_t>(label.size()));
    append_text(out, label);
    // Without a further dot the last label has been taken, and the empty view ends the loop.
    name = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  }
  out.push_back(0);
  return out;
}

namespace {

// Writes the 12-byte header and the one question shared by queries and responses. `answers` only
// sets the count; the caller must append that many records afterwards.
void append_dns_question_message(ByteBuffer& out, std::uint16_t id, std::uint16_t flags, std::uint16_t answers,
                                 std::string_view name) {
  append_be16(out, id);
  append_be16(out, flags);
  append_be16(out, 1);  // questions
  append_be16(out, answers);
  append_be16(out, 0);  // authority
  append_be16(out, 0);  // additional
  append_bytes(out, encode_dns_name(name));
  append_be16(out, 1);  // type A
  append_be16(out, 1);  // class IN
}

}  // namespace

ByteBuffer build_dns_query(std::uint16_t id, std::string_view name) {
  ByteBuffer message;
  append_dns_question_message(message, id, 0x0100, 0, name);
  return message;
}

ByteBuffer build_dns_response(std::uint16_t id, std::string_view name, std::uint8_t response_code,
                              const std::optional<Ipv4Address>& answer) {
  ByteBuffer message;
  // The mask keeps the code within its four bits: code 3 gives 0x8183.
  append_dns_question_message(message, id, static_cast<std::uint16_t>(0x8180 | (response_code & 0x0F)),
                              answer ? 1 : 0, name);
  if (answer) {
    // The two top bits mark a pointer and the rest is the offset. 12 is right because the message
    // starts at the beginning of its own buffer and the header is six 16-bit fields.
    append_be16(message, 0xC00C);  // the name: a pointer to the question's name at offset 12
    append_be16(message, 1);
    append_be16(message, 1);
    append_be32(message, 60);
    append_be16(message, 4);
    append_bytes(message, *answer);
  }
  return message;
}

// Lengths stand before the data they count, so the parts are built from the inside out:
// extensions, then the hello body, then the record. For a 27-character name these are 45, 88 and
// 97 bytes.
ByteBuffer build_tls_client_hello(std::string_view server_name) {
  const auto name_length = static_cast<std::uint16_t>(server_name.size());
  ByteBuffer extensions;
  append_be16(extensions, 0);  // server_name
  // The 5 is the list length (2), the name type (1) and the name length (2). The list length on
  // the next line doesn't count itself, hence 3. A 27-character name gives 32 and 30.
  append_be16(extensions, static_cast<std::uint16_t>(name_length + 5));
  append_be16(extensions, static_cast<std::uint16_t>(name_length + 3));  // server name list
  extensions.push_back(0);                                               // host_name
  append_be16(extensions, name_length);
  append_text(extensions, server_name);
  append_be16(extensions, 16);  // application_layer_protocol_negotiation
  // 5 is the 2-byte list length plus the 3-byte list, which is one length byte and "h2".
  append_be16(extensions, 5);
  append_be16(extensions, 3);
  extensions.push_back(2);
  append_text(extensions, "h2");

  ByteBuffer hello;
  append_be16(hello, 0x0303);
  hello.insert(hello.end(), 32, 0xAA);
  hello.push_back(0);  // session id length
  append_be16(hello, 2);
  append_be16(hello, 0x1301);
  hello.push_back(1);  // compression methods
  hello.push_back(0);
  append_be16(hello, static_cast<std::uint16_t>(extensions.size()));
  append_bytes(hello, extensions);

  ByteBuffer record;
  record.reserve(9 + hello.size());
  record.push_back(22);
  append_be16(record, 0x0301);
  // The record length includes the 4-byte handshake header (type and 24-bit length): 88 + 4 = 92.
  append_be16(record, static_cast<std::uint16_t>(hello.size() + 4));
  record.push_back(1);  // ClientHello
  // The handshake length has three bytes: the top one here, the low 16 bits on the next line.
  record.push_back(static_cast<std::uint8_t>(hello.size() >> 16));
  append_be16(record, static_cast<std::uint16_t>(hello.size()));
  append_bytes(record, hello);
  return record;
}

namespace {
void append_le16(ByteBuffer& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Lowest byte first whatever the host's byte order: 0xA1B2C3D4 is stored as D4 C3 B2 A1, from
// which a reader recognises the file's byte order.
void append_le32(ByteBuffer& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
}  // namespace

void push_pcap_file_header(ByteBuffer& capture, std::uint32_t link_type) {
  append_le32(capture, 0xA1B2C3D4);
  append_le16(capture, 2);
  append_le16(capture, 4);
  append_le32(capture, 0);  // thiszone
  append_le32(capture, 0);  // sigfigs
  append_le32(capture, 65535);
  append_le32(capture, link_type);
}

// Equal captured and original lengths mark the frame as not truncated. The unit of `fraction` is
// set by the magic number in the file header, here microseconds.
void push_pcap_record(ByteBuffer& capture, std::uint32_t seconds, std::uint32_t fraction, Bytes frame) {
  append_le32(capture, seconds);
  append_le32(capture, fraction);
  append_le32(capture, static_cast<std::uint32_t>(frame.size()));
  append_le32(capture, static_cast<std::uint32_t>(frame.size()));
  append_bytes(capture, frame);
}

// `microseconds` should stay below 1,000,000, because nothing is carried into the seconds.
void push_sample_record(ByteBuffer& capture, std::uint32_t seconds_offset, std::uint32_t microseconds,
                        Bytes frame) {
  push_pcap_record(capture, kSampleBaseSeconds + seconds_offset, microseconds, frame);
}

ByteBuffer build_ipv4_packet(const Ipv4Ends& ends, std::uint8_t protocol, Bytes segment) {
  Ipv4Fields fields;
  fields.source = ends.source;
  fields.destination = ends.destination;
  fields.protocol = protocol;
  return build_ethernet_frame(ends.destination_mac, ends.source_mac, 0x0800, build_ipv4_datagram(fields, segment));
}

// The checksum covers the IP addresses as well as the segment, so it is filled here, where both
// are known. Without payload the frame is 14 + 20 + 20 = 54 bytes.
void push_ipv4_tcp_frame(ByteBuffer& capture, SampleTime time, const Ipv4Ends& ends, const TcpFields& tcp,
                         Bytes payload) {
  ByteBuffer segment = build_tcp_segment(tcp, payload);
  fill_tcp_checksum_ipv4(segment, ends.source, ends.destination);
  push_sample_record(capture, time.seconds_offset, time.microseconds, build_ipv4_packet(ends, 6, segment));
}

// 17, the protocol number of UDP, goes into the IP header and must match the one used in the
// checksum.
void push_ipv4_udp_frame(ByteBuffer& capture, SampleTime time, const Ipv4Ends& ends, std::uint16_t source_port,
                         std::uint16_t destination_port, Bytes payload) {
  ByteBuffer datagram = build_udp_datagram(source_port, destination_port, payload);
  fill_udp_checksum_ipv4(datagram, ends.source, ends.destination);
  push_sample_record(capture, time.seconds_offset, time.microseconds, build_ipv4_packet(ends, 17, datagram));
}

// Differs from the IPv4 path in its pseudo-header, its EtherType 0x86DD and its 40-byte IP header,
// so a frame without payload is 74 bytes.
void push_ipv6_tcp_frame(ByteBuffer& capture, SampleTime time, const Ipv6Ends& ends, const TcpFields& tcp,
                         Bytes payload) {
  ByteBuffer segment = build_tcp_segment(tcp, payload);
  fill_tcp_checksum_ipv6(segment, ends.source, ends.destination);
  push_sample_record(
      capture, time.seconds_offset, time.microseconds,
      build_ethernet_frame(ends.destination_mac, ends.source_mac, 0x86DD,
                           build_ipv6_packet(ends.source, ends.destination, 6, segment)));
}

}  // namespace pcap::sample
