// Sections: Link layer · ARP · IPv4 and ICMP · IPv6 · Application guesses · Entry points: TCP, UDP, packet.
#include "pcap/capture/annotation.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/address_text.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {
namespace {

using Bytes = std::span<const std::uint8_t>;
using net::looks_like_tls_record;
using net::read_be16;

// Turns a packet's bytes into the short description of a packet list: protocol, addresses, ports
// and an info line. The link type selects a link-layer function, which finds the network header
// and passes the rest on through IP to TCP or UDP, each step working on a narrower view of the
// same bytes. Every layer writes its own protocol name before it checks lengths, so a cut or
// malformed packet keeps the name of the deepest layer reached and what was filled in so far.
// Nothing reports an error.
std::string ipv4_at(Bytes bytes, std::size_t at) { return text::format_ipv4_text(bytes.subspan(at).first<4>()); }
// Neither helper checks the range, so the caller must know that the address fits: annotate_ipv6
// tests for 40 bytes before it reads 16 at offsets 8 and 24.
std::string ipv6_at(Bytes bytes, std::size_t at) { return text::format_ipv6_text(bytes.subspan(at).first<16>()); }

void annotate_ipv4(PacketAnnotation& a, Bytes bytes);
void annotate_ipv6(PacketAnnotation& a, Bytes bytes);
void annotate_arp(PacketAnnotation& a, Bytes bytes);

// [SECTION] Link layer

// The EtherType rule, shared by Ethernet and both cooked-capture link types.
void annotate_ethertype(PacketAnnotation& a, std::uint16_t ethertype, Bytes network) {
  // The default case also serves the cooked link types, where ETHERNET replaces the SLL or SLL2
  // set by the caller.
  switch (ethertype) {
    case 0x0800: annotate_ipv4(a, network); return;
    case 0x0806: annotate_arp(a, network); return;
    case 0x86DD: annotate_ipv6(a, network); return;
    default: a.protocol = "ETHERNET"; return;
  }
}

// An unknown family, or fewer than 4 bytes, leaves the protocol as LOOPBACK with no addresses.
void annotate_loopback(PacketAnnotation& a, Bytes bytes) {
  a.protocol = "LOOPBACK";
  if (bytes.size() < 4) return;
  // The address family is written in the capturing host's byte order, so both readings are tried.
  const std::uint32_t big = net::read_be32(bytes, 0);
  // Reverses the four bytes. A little-endian host writes family 2 as 02 00 00 00, which reads as
  // 0x02000000 in big and as 2 here.
  const std::uint32_t little = (big >> 24) | ((big >> 8) & 0xFF00) | ((big << 8) & 0xFF0000) | (big << 24);
  // The number for IPv6 differs between BSD systems and macOS, so all three are accepted.
  const auto is_ipv6_family = [](std::uint32_t f) { return f == 24 || f == 28 || f == 30; };
  if (big == 2 || little == 2) {
    annotate_ipv4(a, bytes.subspan(4));
  } else if (is_ipv6_family(big) || is_ipv6_family(little)) {
    annotate_ipv6(a, bytes.subspan(4));
  }
}

void annotate_ethernet(PacketAnnotation& a, Bytes bytes) {
  a.protocol = "ETHERNET";
  const auto stack = net::parse_vlan_stack(bytes);
  if (!stack) return;
  // The offset already counts the tags: 14 for a plain frame, 22 behind two VLAN tags. The
  // EtherType is the one after the last tag.
  annotate_ethertype(a, stack->ethertype, bytes.subspan(stack->payload_offset));
}

void annotate_raw_ip(PacketAnnotation& a, Bytes bytes) {
  a.protocol = "RAW";
  if (bytes.empty()) return;
  // Raw captures have no type field, so the version in the first half byte decides. Other versions
  // stay RAW.
  const unsigned version = bytes[0] >> 4;
  if (version == 4) annotate_ipv4(a, bytes);
  else if (version == 6) annotate_ipv6(a, bytes);
}

// The caller gives the layout: SLL has a 16-byte header with the type at 14, SLL2 a 20-byte header
// with the type at 0. The length check covers the type read only while type_at + 2 is within
// header.
void annotate_cooked(PacketAnnotation& a, Bytes bytes, const char* name, std::size_t header, std::size_t type_at) {
  a.protocol = name;
  if (bytes.size() < header) return;
  annotate_ethertype(a, read_be16(bytes, type_at), bytes.subspan(header));
}

// [SECTION] ARP

void annotate_arp(PacketAnnotation& a, Bytes arp) {
  a.protocol = "ARP";
  // 28 bytes is the size of ARP for 6-byte hardware and 4-byte IPv4 addresses: 8 + 2 * (6 + 4).
  // The fixed offsets below follow from it, with the sender address at 8 + 6 = 14 and the target
  // address at 14 + 4 + 6 = 24.
  if (arp.size() < 28 || read_be16(arp, 2) != 0x0800) return;
  std::string sender = ipv4_at(arp, 14);
  std::string target = ipv4_at(arp, 24);
  const std::uint16_t operation = read_be16(arp, 6);
  if (operation == 1) {
    a.info = fmt::format("Who has {}? Tell {}", target, sender);
  } else if (operation == 2) {
    a.info = fmt::format("{} is at {}", sender, net::format_mac_text(arp.subspan(8, 6)));
  } else {
    a.info = fmt::format("ARP opcode {} ({} -> {})", operation, sender, target);
  }
  // The strings are moved only now because the info text above still reads them.
  a.src = std::move(sender);
  a.dst = std::move(target);
}

// [SECTION] IPv4 and ICMP

void annotate_icmp(PacketAnnotation& a, Bytes payload) {
  a.protocol = "ICMP";
  if (payload.size() < 2) return;
  const unsigned type = payload[0];
  const unsigned code = payload[1];
  // The echo texts need code 0; type 8 with code 1 falls through to "type 8 code 1".
  if (type == 0 && code == 0) a.info = "Echo (ping) reply";
  else if (type == 8 && code == 0) a.info = "Echo (ping) request";
  else if (type == 3) a.info = fmt::format("Destination unreachable (code {})", code);
  else if (type == 11) a.info = fmt::format("Time exceeded (code {})", code);
  else a.info = fmt::format("type {} code {}", type, code);
}

void annotate_ipv4(PacketAnnotation& a, Bytes ip) {
  a.protocol = "IPv4";
  const std::size_t n = ip.size();
  if (n < 20 || (ip[0] >> 4) != 4) return;
  // The low half byte counts 4-byte words: 0x45 gives 20 bytes and 0x4F gives 60. A value below 5
  // would place the payload inside the fixed header, so it ends the annotation before the
  // addresses are set.
  const std::size_t h = std::size_t{ip[0] & 0x0Fu} * 4;
  if (h < 20 || n < h) return;
  a.src = ipv4_at(ip, 12);
  a.dst = ipv4_at(ip, 16);
  const std::size_t total = read_be16(ip, 2);
  // A believable total length cuts off link padding: 46 bytes with a total of 40 and a 20-byte
  // header give 20 bytes of payload, not 26. A total of 0, or one past a truncated capture, falls
  // back to the bytes present.
  const std::size_t d = (total >= h && total <= n) ? total : n;
  const Bytes payload = ip.subspan(h, d - h);
  const unsigned fragment_offset = read_be16(ip, 6) & 0x1FFFu;
  // A later fragment starts in the middle of the transport data, so reading ports there would give
  // nonsense. The first fragment has offset 0 and goes on to its TCP or UDP header.
  if (fragment_offset != 0) {
    a.info = fmt::format("IPv4 fragment offset {}", fragment_offset * 8);
    return;
  }
  switch (const unsigned protocol = ip[9]) {
    case 1: annotate_icmp(a, payload); return;
    case 6: annotate_tcp_segment(a, payload); return;
    case 17: annotate_udp_datagram(a, payload); return;
    default: a.info = fmt::format("IP proto {} ({} B)", protocol, payload.size()); return;
  }
}

// [SECTION] IPv6

void annotate_ipv6(PacketAnnotation& a, Bytes ip) {
  a.protocol = "IPv6";
  const std::size_t n = ip.size();
  if (n < 40 || (ip[0] >> 4) != 6) return;
  a.src = ipv6_at(ip, 8);
  a.dst = ipv6_at(ip, 24);
  // Unlike the IPv4 total, this length leaves out the 40-byte header, so it is compared with n -
  // 40, which cannot wrap after the size check above.
  const std::size_t field = read_be16(ip, 4);
  // A field of 0 is a jumbogram (or a cut header): the captured bytes give the length.
  const std::size_t length = (field != 0 && field <= n - 40) ? field : n - 40;
  const Bytes payload = ip.subspan(40, length);
  // Only the fixed header's next-header byte is looked at. Extension headers are not walked, so a
  // packet with hop-by-hop options shows as "next header 0" and gets no ports.
  switch (const unsigned next = ip[6]) {
    case 6: annotate_tcp_segment(a, payload); return;
    case 17: annotate_udp_datagram(a, payload); return;
    case 58:
      a.protocol = "ICMPv6";
      if (payload.size() >= 2) a.info = fmt::format("type {} code {}", payload[0], payload[1]);
      return;
    default: a.info = fmt::format("next header {} ({} B)", next, payload.size()); return;
  }
}

// [SECTION] Application guesses

bool is_dns_port(std::uint16_t port) { return port == 53 || port == 5353; }
bool is_tls_port(std::uint16_t port) { return port == 443 || port == 8443; }
bool is_http_port(std::uint16_t port) {
  return port == 80 || port == 8000 || port == 8080 || port == 8081 || port == 8888;
}

bool starts_with_http_prefix(Bytes payload) {
  static constexpr std::array<std::string_view, 10> kPrefixes = {
      "GET ", "PUT ", "POST ", "HEAD ", "HTTP/", "PATCH ", "TRACE ", "DELETE ", "OPTIONS ", "CONNECT "};
  // A payload shorter than a prefix, even an empty one, simply does not match, so no length check
  // is needed.
  const std::string_view start(reinterpret_cast<const char*>(payload.data()), payload.size());
  return std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view p) { return start.starts_with(p); });
}

std::string tcp_flags_line(std::uint8_t flags, std::uint16_t window, std::size_t payload_length) {
  // The table's order is the order of the output: flags 0x12 give "SYN, ACK" and 0x18 give "ACK,
  // PSH". The bits 0x40 and 0x80 have no entry, so alone they print as NONE.
  static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 6> kNames = {
      {{0x02, "SYN"}, {0x10, "ACK"}, {0x08, "PSH"}, {0x01, "FIN"}, {0x04, "RST"}, {0x20, "URG"}}};
  std::string names;
  for (const auto& [bit, name] : kNames) {
    if ((flags & bit) == 0) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  if (names.empty()) names = "NONE";
  return fmt::format("[{}] Win={} Len={}", names, window, payload_length);
}

// The request or status line: the bytes before the first CR LF, or the first 80 bytes when there is none.
// Empty when that text is empty or not valid UTF-8, so that the caller falls back to the flags line.
std::string_view http_first_line(Bytes payload) {
  const std::string_view all(reinterpret_cast<const char*>(payload.data()), payload.size());
  const std::size_t crlf = all.find("\r\n");
  // A cut at 80 can split a multi-byte character; the text then fails the UTF-8 check and the
  // result is empty. The view points into the payload, so the caller copies it before the packet's
  // bytes go away.
  const std::string_view line = crlf != std::string_view::npos ? all.substr(0, crlf) : all.substr(0, 80);
  return text::is_valid_utf8(line) ? line : std::string_view{};
}

// Reads up to byte 7 without a check. Both callers make sure that a whole 12-byte DNS header is
// there.
std::string dns_info(Bytes message) {
  return fmt::format("id 0x{:04x} qd {} an {}", read_be16(message, 0), read_be16(message, 4), read_be16(message, 6));
}

}  // namespace

// [SECTION] Entry points

void annotate_tcp_segment(PacketAnnotation& a, std::span<const std::uint8_t> segment) {
  a.protocol = "TCP";
  const std::size_t m = segment.size();
  if (m < 20) return;
  const std::uint16_t src_port = read_be16(segment, 0);
  const std::uint16_t dst_port = read_be16(segment, 2);
  a.src_port = src_port;
  a.dst_port = dst_port;
  // The header length in 4-byte words is the high half of byte 12: 5 gives 20 bytes, 15 gives 60.
  // The ports are stored before this check, so a segment with a bad length still shows them.
  const std::size_t h = static_cast<std::size_t>(segment[12] >> 4) * 4;
  if (h < 20 || h > m) return;
  const Bytes payload = segment.subspan(h);
  const std::size_t p = payload.size();
  const std::uint8_t flags = segment[13];
  const std::uint16_t window = read_be16(segment, 14);

  // The order of the tests settles conflicts. A DNS port wins over any content, HTTP text on port
  // 443 is called HTTP, and a TLS record on port 8080 is called HTTP too, because the HTTP ports
  // are tested before the TLS ones.
  if (is_dns_port(src_port) || is_dns_port(dst_port)) {
    a.protocol = "DNS";
    // Over TCP the message follows a two-byte length prefix.
    a.info = p >= 14 ? dns_info(payload.subspan(2)) : tcp_flags_line(flags, window, p);
  } else if (starts_with_http_prefix(payload) || is_http_port(src_port) || is_http_port(dst_port)) {
    a.protocol = "HTTP";
    const std::string_view line = http_first_line(payload);
    a.info = line.empty() ? tcp_flags_line(flags, window, p) : std::string(line);
  } else if (looks_like_tls_record(payload) || is_tls_port(src_port) || is_tls_port(dst_port)) {
    a.protocol = "TLS";
    // The record header is 5 bytes, and a TLS port alone does not promise them. Bytes 16 03 03 00
    // 2A give "record type 22 version 3.3 length 42"; the version is printed as the raw bytes.
    a.info = p >= 5 && looks_like_tls_record(payload)
                 ? fmt::format("record type {} version {}.{} length {}", payload[0], payload[1], payload[2],
                               read_be16(payload, 3))
                 : tcp_flags_line(flags, window, p);
  } else {
    a.info = tcp_flags_line(flags, window, p);
  }
}

void annotate_udp_datagram(PacketAnnotation& a, std::span<const std::uint8_t> datagram) {
  a.protocol = "UDP";
  const std::size_t m = datagram.size();
  if (m < 8) return;
  const std::uint16_t src_port = read_be16(datagram, 0);
  const std::uint16_t dst_port = read_be16(datagram, 2);
  a.src_port = src_port;
  a.dst_port = dst_port;
  const std::size_t field = read_be16(datagram, 4);
  // The length field includes the 8-byte header: a field of 20 in 26 bytes leaves 12 bytes of
  // payload. A field below 8 or past the captured bytes is ignored, which also keeps u - 8 from
  // wrapping.
  const std::size_t u = (field >= 8 && field <= m) ? field : m;
  const Bytes payload = datagram.subspan(8, u - 8);
  const std::size_t p = payload.size();
  const bool dns = is_dns_port(src_port) || is_dns_port(dst_port);
  if (dns) a.protocol = "DNS";
  else if (looks_like_tls_record(payload) || is_tls_port(src_port) || is_tls_port(dst_port)) a.protocol = "TLS";
  // A datagram on a DNS port that is too short for the DNS header keeps the DNS name but gets the
  // plain port line, as does one named TLS.
  a.info = dns && p >= 12 ? dns_info(payload) : fmt::format("{} -> {} Len={}", src_port, dst_port, p);
}

// Copies the record's fields only. Protocol, addresses, ports and info wait for
// fill_packet_annotation, which needs the link type set here.
PacketAnnotation new_packet_annotation(const PacketRecordHeader& record) {
  PacketAnnotation a;
  a.packet_number = record.packet_number;
  a.record_offset = record.record_offset;
  a.data_offset = record.data_offset;
  a.timestamp_sec = record.timestamp_sec;
  a.timestamp_frac = record.timestamp_frac;
  a.captured_len = record.captured_len;
  a.original_len = record.original_len;
  a.link_type = record.link_type;
  return a;
}

void fill_packet_annotation(PacketAnnotation& a, std::span<const std::uint8_t> bytes) {
  // A reused annotation must not keep fields of the bytes it described before.
  a.src.reset();
  a.dst.reset();
  a.src_port.reset();
  a.dst_port.reset();
  a.info.reset();
  // The protocol needs no reset above, as each case assigns it first. The link type is read from
  // the annotation itself, so it must be set before the call.
  switch (a.link_type) {
    case 0: annotate_loopback(a, bytes); return;
    case 1: annotate_ethernet(a, bytes); return;
    case 101: annotate_raw_ip(a, bytes); return;
    case 113: annotate_cooked(a, bytes, "SLL", 16, 14); return;
    case 276: annotate_cooked(a, bytes, "SLL2", 20, 0); return;
    default: a.protocol = fmt::format("LINKTYPE_{}", a.link_type); return;
  }
}

// For a single packet, when there is no annotation to reuse.
PacketAnnotation reannotate_packet(const PacketRecordHeader& record, std::span<const std::uint8_t> bytes) {
  PacketAnnotation a = new_packet_annotation(record);
  fill_packet_annotation(a, bytes);
  return a;
}

}  // namespace pcap
