// Frame builders for tests, benchmarks and fuzz seeds: every link layer the annotation knows (Ethernet with any
// number of VLAN tags, null/loopback, raw IP, Linux cooked v1 and v2), ARP, IPv4 with options and fragment
// fields, IPv6, ICMP, TCP with flags and data offset, UDP, and DNS, HTTP and TLS payload pieces. Checksums are
// correct unless a builder is asked to break them. The header layouts and checksums are the example capture's
// own (pcap/capture/sample_capture_builders.hpp), so the repository has one of each.
//
// Sections: Types · Link layers · Network layers · Transport inside IP · Payload pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/capture/sample_capture_builders.hpp"

namespace pcaptest {

// [SECTION] Types

using pcap::sample::ByteBuffer;
using pcap::sample::Bytes;
using pcap::sample::Ipv4Address;
using pcap::sample::Ipv4Fields;
using pcap::sample::Ipv6Address;
using pcap::sample::MacAddress;
using pcap::sample::TcpFields;
namespace tcp_flags {
using pcap::sample::kTcpAck;
using pcap::sample::kTcpFin;
using pcap::sample::kTcpPsh;
using pcap::sample::kTcpRst;
using pcap::sample::kTcpSyn;
using pcap::sample::kTcpUrg;
}  // namespace tcp_flags

// Whether a builder stores correct checksums or deliberately wrong ones.
enum class Checksum { Correct, Broken };

// A checksum value that is certainly wrong for the given correct one (never 0, which UDP reads as "none").
std::uint16_t broken_checksum(std::uint16_t correct);

// One VLAN tag as written into a frame.
struct VlanSpec {
  std::uint16_t tpid = 0x8100;  // 0x8100, 0x88A8 or 0x9100
  std::uint16_t vlan_id = 0;
  std::uint8_t priority = 0;
  bool drop_eligible = false;
};

// Link-layer types of the capture file header.
inline constexpr std::uint32_t kLinkNull = 0, kLinkEthernet = 1, kLinkRaw = 101, kLinkSll = 113, kLinkSll2 = 276;

inline constexpr MacAddress kMacA = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};
inline constexpr MacAddress kMacB = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};

// [SECTION] Link layers

// Ethernet II with the tags in order (outermost first) and the inner EtherType.
ByteBuffer ethernet(Bytes payload, std::uint16_t ethertype, const std::vector<VlanSpec>& tags = {},
                    const MacAddress& destination = kMacB, const MacAddress& source = kMacA);

// BSD null/loopback: a 4-byte address family (2 IPv4; 24, 28 or 30 IPv6) in little- or big-endian order.
ByteBuffer null_loopback(Bytes payload, std::uint32_t family, bool big_endian = false);

// Linux cooked capture v1 (16-byte header, protocol at 14) and v2 (20-byte header, protocol at 0).
ByteBuffer sll(Bytes payload, std::uint16_t protocol, std::uint16_t packet_type = 0);
ByteBuffer sll2(Bytes payload, std::uint16_t protocol, std::uint32_t interface_index = 1);

// [SECTION] Network layers

// The 28-byte ARP body for IPv4 over Ethernet.
ByteBuffer arp(std::uint16_t operation, const MacAddress& sender_mac, const Ipv4Address& sender_ip,
               const MacAddress& target_mac, const Ipv4Address& target_ip);

// An IPv4 datagram with any options and fragment fields (Ipv4Fields), correct or broken header checksum.
ByteBuffer ipv4(const Ipv4Fields& fields, Bytes payload, Checksum header = Checksum::Correct);

// An IPv6 packet (no extension headers unless the payload carries them).
ByteBuffer ipv6(const Ipv6Address& source, const Ipv6Address& destination, std::uint8_t next_header, Bytes payload);

// Parses "a.b.c.d" and RFC 4291 IPv6 texts; aborts the test on a malformed text (tests write literals).
Ipv4Address ip4(std::string_view text);
Ipv6Address ip6(std::string_view text);

// [SECTION] Transport inside IP

// An ICMP message: type, code, checksum over the message, then rest (identifier, sequence, data, ...).
ByteBuffer icmp(std::uint8_t type, std::uint8_t code, Bytes rest, Checksum checksum = Checksum::Correct);

// A TCP segment or UDP datagram inside its IP datagram with the transport checksum over the pseudo-header.
// The IPv4 protocol field is set from the transport. The data offset of TcpFields may be set to any value,
// also one that does not match the header written.
ByteBuffer ipv4_tcp(Ipv4Fields ip, const TcpFields& tcp, Bytes payload, Checksum transport = Checksum::Correct,
                    Checksum header = Checksum::Correct);
ByteBuffer ipv4_udp(Ipv4Fields ip, std::uint16_t source_port, std::uint16_t destination_port, Bytes payload,
                    Checksum transport = Checksum::Correct, Checksum header = Checksum::Correct);
ByteBuffer ipv6_tcp(const Ipv6Address& source, const Ipv6Address& destination, const TcpFields& tcp, Bytes payload,
                    Checksum transport = Checksum::Correct);
ByteBuffer ipv6_udp(const Ipv6Address& source, const Ipv6Address& destination, std::uint16_t source_port,
                    std::uint16_t destination_port, Bytes payload, Checksum transport = Checksum::Correct);

// IPv4 fields from two address texts and the transport protocol (other fields as in the example capture).
Ipv4Fields ipv4_fields(std::string_view source, std::string_view destination, std::uint8_t protocol = 0);

// TCP fields in one call.
TcpFields tcp_fields(std::uint16_t source_port, std::uint16_t destination_port, std::uint8_t flags,
                     std::uint16_t window = 65535, std::uint32_t sequence = 1, std::uint32_t acknowledgement = 0);

// [SECTION] Payload pieces

// The text's bytes.
ByteBuffer bytes_of(std::string_view text);

// DNS messages (as the example capture builds them). Over TCP, prefix them with dns_over_tcp.
ByteBuffer dns_query(std::uint16_t id, std::string_view name);
ByteBuffer dns_response(std::uint16_t id, std::string_view name, std::uint8_t response_code,
                        std::optional<Ipv4Address> answer);
ByteBuffer dns_over_tcp(Bytes message);

// An HTTP/1.1 request or response with CR LF line ends: the first line, "Name: value" headers, an empty line and
// the body.
ByteBuffer http_request(std::string_view method, std::string_view target, std::string_view host,
                        const std::vector<std::string>& headers = {}, std::string_view body = {});
ByteBuffer http_response(std::string_view status_line, const std::vector<std::string>& headers = {},
                         std::string_view body = {});

// A TLS record of any type and version around a body, and a whole ClientHello record naming a server.
ByteBuffer tls_record(std::uint8_t content_type, std::uint16_t version, Bytes body);
ByteBuffer tls_client_hello(std::string_view server_name);

}  // namespace pcaptest
