// The frame builders behind the example capture, also used by the test builders: one place in the repository
// that lays out Ethernet, ARP, IPv4, IPv6, TCP, UDP, DNS and the TLS ClientHello and fills their checksums.
//
// Sections: Addresses and buffers · Link layer · Network layer · Transport layer · Application payloads ·
//           Capture records · Whole frames of the example capture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pcap::sample {

// [SECTION] Addresses and buffers

using ByteBuffer = std::vector<std::uint8_t>;
using Bytes = std::span<const std::uint8_t>;
using MacAddress = std::array<std::uint8_t, 6>;
using Ipv4Address = std::array<std::uint8_t, 4>;
using Ipv6Address = std::array<std::uint8_t, 16>;

// Appends bytes or the characters of a text to a buffer.
void append_bytes(ByteBuffer& out, Bytes bytes);
void append_text(ByteBuffer& out, std::string_view text);

// [SECTION] Link layer

// An Ethernet II frame: destination, source, EtherType, then the payload.
ByteBuffer build_ethernet_frame(const MacAddress& destination, const MacAddress& source, std::uint16_t ethertype,
                                Bytes payload);

// The 28-byte ARP body for IPv4 over Ethernet (hardware type 1, protocol 0x0800, lengths 6 and 4).
ByteBuffer build_arp_body(std::uint16_t operation, const MacAddress& sender_mac, const Ipv4Address& sender_ip,
                          const MacAddress& target_mac, const Ipv4Address& target_ip);

// [SECTION] Network layer

// The fields of an IPv4 header; the defaults are those of every IPv4 frame of the example capture.
struct Ipv4Fields {
  Ipv4Address source{};
  Ipv4Address destination{};
  std::uint8_t protocol = 0;
  std::uint8_t type_of_service = 0;
  std::uint16_t identification = 0x1234;
  std::uint16_t flags_and_fragment = 0x4000;  // don't fragment, offset 0
  std::uint8_t ttl = 64;
  ByteBuffer options;  // padded with zero bytes to a multiple of four
};

// An IPv4 datagram: the header (length from the options, total length from the payload, correct header
// checksum, computed last over the header bytes) followed by the payload.
ByteBuffer build_ipv4_datagram(const Ipv4Fields& fields, Bytes payload);

// An IPv6 packet: version 6, traffic class 0, flow label 0, the payload length, next header, hop limit, the two
// addresses and the payload. Extension headers, if any, are the caller's payload.
ByteBuffer build_ipv6_packet(const Ipv6Address& source, const Ipv6Address& destination, std::uint8_t next_header,
                             Bytes payload, std::uint8_t hop_limit = 64);

// [SECTION] Transport layer

// TCP flag bits.
inline constexpr std::uint8_t kTcpFin = 0x01, kTcpSyn = 0x02, kTcpRst = 0x04, kTcpPsh = 0x08, kTcpAck = 0x10,
                              kTcpUrg = 0x20;

struct TcpFields {
  std::uint16_t source_port = 0;
  std::uint16_t destination_port = 0;
  std::uint32_t sequence = 0;
  std::uint32_t acknowledgement = 0;
  std::uint8_t flags = 0;
  std::uint16_t window = 0;
  std::uint16_t urgent_pointer = 0;
  ByteBuffer options;                      // padded with zero bytes to a multiple of four
  std::optional<std::uint8_t> data_offset;  // the 4-bit field as written; by default from the options
};

// The fields of a TCP header without options.
TcpFields make_tcp_fields(std::uint16_t source_port, std::uint16_t destination_port, std::uint32_t sequence,
                          std::uint32_t acknowledgement, std::uint8_t flags, std::uint16_t window);

// A TCP header and payload with the checksum left 0 for the caller to fill.
ByteBuffer build_tcp_segment(const TcpFields& fields, Bytes payload);

// A UDP header (length = payload + 8) and payload with the checksum left 0.
ByteBuffer build_udp_datagram(std::uint16_t source_port, std::uint16_t destination_port, Bytes payload);

// Fill the transport checksum (TCP at offset 16, UDP at offset 6) of a segment over the pseudo-header. A UDP
// checksum that computes to 0 is stored as 0xFFFF. The segment must hold the checksum field.
void fill_tcp_checksum_ipv4(ByteBuffer& segment, const Ipv4Address& source, const Ipv4Address& destination);
void fill_udp_checksum_ipv4(ByteBuffer& segment, const Ipv4Address& source, const Ipv4Address& destination);
void fill_tcp_checksum_ipv6(ByteBuffer& segment, const Ipv6Address& source, const Ipv6Address& destination);
void fill_udp_checksum_ipv6(ByteBuffer& segment, const Ipv6Address& source, const Ipv6Address& destination);

// [SECTION] Application payloads

// A DNS name: each dot-separated label as a length byte and its bytes, then a zero byte. Labels are taken as
// given (the caller keeps them within 63 bytes).
ByteBuffer encode_dns_name(std::string_view name);

// A DNS query: the identifier, flags 0x0100 (recursion desired), one question (name, type A, class IN).
ByteBuffer build_dns_query(std::uint16_t id, std::string_view name);

// A DNS response: the identifier, flags 0x8180 with the response code in the low bits, the question as in the
// query and, when an address is given, one answer (a pointer to offset 12, type A, class IN, TTL 60, the
// address).
ByteBuffer build_dns_response(std::uint16_t id, std::string_view name, std::uint8_t response_code,
                              const std::optional<Ipv4Address>& answer);

// A TLS record (type 22, version 3.1) holding a ClientHello (version 3.3, a random of 32 bytes 0xAA, no session
// id, the one suite 0x1301, no compression) with a server_name and an ALPN "h2" extension.
ByteBuffer build_tls_client_hello(std::string_view server_name);

// [SECTION] Capture records

// The example capture's base time, 2024-11-28 13:20:00 UTC.
inline constexpr std::uint32_t kSampleBaseSeconds = 1732800000;

// Appends a classic pcap file header: little-endian, microsecond magic, version 2.4, snaplen 65535, the link
// type.
void push_pcap_file_header(ByteBuffer& capture, std::uint32_t link_type);

// Appends one classic little-endian record header (captured and original length = the frame's length) and
// the frame.
void push_pcap_record(ByteBuffer& capture, std::uint32_t seconds, std::uint32_t fraction, Bytes frame);

// Appends one classic record whose seconds are the base time plus seconds_offset and whose captured and
// original lengths are the frame's length.
void push_sample_record(ByteBuffer& capture, std::uint32_t seconds_offset, std::uint32_t microseconds, Bytes frame);

// [SECTION] Whole frames of the example capture

struct SampleTime {
  std::uint32_t seconds_offset = 0;
  std::uint32_t microseconds = 0;
};

// The two ends of one frame.
struct Ipv4Ends {
  MacAddress source_mac{};
  MacAddress destination_mac{};
  Ipv4Address source{};
  Ipv4Address destination{};
};
struct Ipv6Ends {
  MacAddress source_mac{};
  MacAddress destination_mac{};
  Ipv6Address source{};
  Ipv6Address destination{};
};

// Wraps a transport segment (checksum already filled) in the IPv4 header of the example capture and an
// Ethernet header.
ByteBuffer build_ipv4_packet(const Ipv4Ends& ends, std::uint8_t protocol, Bytes segment);

// Build one Ethernet frame (IPv4 TCP, IPv4 UDP or IPv6 TCP with correct checksums) and append it as a record.
void push_ipv4_tcp_frame(ByteBuffer& capture, SampleTime time, const Ipv4Ends& ends, const TcpFields& tcp,
                         Bytes payload);
void push_ipv4_udp_frame(ByteBuffer& capture, SampleTime time, const Ipv4Ends& ends, std::uint16_t source_port,
                         std::uint16_t destination_port, Bytes payload);
void push_ipv6_tcp_frame(ByteBuffer& capture, SampleTime time, const Ipv6Ends& ends, const TcpFields& tcp,
                         Bytes payload);

}  // namespace pcap::sample
