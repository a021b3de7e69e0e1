// TCP and UDP layers and the TCP facts. Sections: Flags, Tcp, Udp, TCP FACTS.
#include "pcap/index/store/decode_transport.hpp"

#include <fmt/format.h>

#include "pcap/index/store/decode_application.hpp"
#include "pcap/index/store/decode_network.hpp"
#include "pcap/net/bytes.hpp"

namespace pcap {

namespace {
using net::read_be16;
using net::read_be32;
}  // namespace

// [SECTION] Flags

std::string tcp_flag_names(std::uint16_t flags) {
  // The table runs from the high bit to the low one, and that order is the order of the names:
  // 0x012 gives "ACK|SYN".
  static constexpr struct {
    std::uint16_t bit;
    const char* name;
  } kFlags[] = {{0x80, "CWR"}, {0x40, "ECE"}, {0x20, "URG"}, {0x10, "ACK"},
                {0x08, "PSH"}, {0x04, "RST"}, {0x02, "SYN"}, {0x01, "FIN"}};
  std::string text;
  // NS is the ninth bit, above the eight in the table: 0x112 gives "NS|ACK|SYN".
  if (flags >= 0x100) text = "NS";
  for (const auto& flag : kFlags) {
    if ((flags & flag.bit) == 0) continue;
    if (!text.empty()) text += '|';
    text += flag.name;
  }
  return text.empty() ? "0" : text;
}

// [SECTION] Tcp

void decode_tcp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t o, std::size_t d) {
  const std::size_t n = bytes.size();
  // d is the segment length that the IP layer worked out. The 20 fixed header bytes must be both
  // inside the datagram and present in the packet.
  if (d < 20 || n < o + 20) {
    layers.push_back(new_decoded_layer("TCP", "truncated TCP header"));
    return;
  }
  const std::size_t h = std::size_t(bytes[o + 12] >> 4) * 4;
  // With d = 40 and a data offset byte of 0x50, h is 20 and the summary says "payload 20B". A
  // header length above d gives 0 instead of wrapping around.
  const std::size_t payload = d > h ? d - h : 0;
  // Byte 13 holds eight flags and the lowest bit of byte 12 the ninth: 0x51 followed by 0x02 gives
  // 0x102, shown as "NS|SYN".
  const std::uint16_t flags = std::uint16_t(((bytes[o + 12] & 1) << 8) | bytes[o + 13]);
  const std::uint16_t src_port = read_be16(bytes, o);
  const std::uint16_t dst_port = read_be16(bytes, o + 2);
  std::string flag_names = tcp_flag_names(flags);
  std::string summary = fmt::format("{} -> {} {} payload {}B", src_port, dst_port, flag_names, payload);
  std::vector<DecodedField> fields;
  fields.reserve(6);
  fields.push_back(new_decoded_field("src_port", std::to_string(src_port), o, 2));
  fields.push_back(new_decoded_field("dst_port", std::to_string(dst_port), o + 2, 2));
  fields.push_back(new_decoded_field("seq", std::to_string(read_be32(bytes, o + 4)), o + 4, 4));
  fields.push_back(new_decoded_field("ack", std::to_string(read_be32(bytes, o + 8)), o + 8, 4));
  fields.push_back(new_decoded_field("flags", std::move(flag_names), o + 13, 1));
  fields.push_back(new_decoded_field("window", std::to_string(read_be16(bytes, o + 14)), o + 14, 2));
  layers.push_back(new_decoded_layer("TCP", std::move(summary), std::move(fields)));

  // The segment length bounds the payload, so frame padding after the datagram is not read as data.
  const std::size_t r = std::min(n - o, d);
  // The data offset may claim more header than the segment holds. With d = 24 and h = 32 the
  // payload is empty, and neither the subtraction nor the subspan goes out of range.
  const PacketBytes app = r >= h ? bytes.subspan(o + h, r - h) : PacketBytes{};
  decode_application_layer(layers, app, o + h);
}

// [SECTION] Udp

void decode_udp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t o, std::size_t d) {
  const std::size_t n = bytes.size();
  if (n < o + 8 || d < 8) {
    layers.push_back(new_decoded_layer("UDP", "truncated UDP header"));
    return;
  }
  const std::uint16_t src_port = read_be16(bytes, o);
  const std::uint16_t dst_port = read_be16(bytes, o + 2);
  const std::uint16_t length = read_be16(bytes, o + 4);
  std::vector<DecodedField> fields;
  fields.reserve(3);
  fields.push_back(new_decoded_field("src_port", std::to_string(src_port), o, 2));
  fields.push_back(new_decoded_field("dst_port", std::to_string(dst_port), o + 2, 2));
  // The length is shown as the packet states it; the DNS payload below is bounded by d and the
  // bytes present.
  fields.push_back(new_decoded_field("length", std::to_string(length), o + 4, 2));
  layers.push_back(
      new_decoded_layer("UDP", fmt::format("{} -> {} len {}", src_port, dst_port, length), std::move(fields)));

  // Port 53 is DNS and 5353 multicast DNS. Either end may hold it, so that queries and answers are
  // both decoded.
  auto is_dns_port = [](std::uint16_t port) { return port == 53 || port == 5353; };
  if (!is_dns_port(src_port) && !is_dns_port(dst_port)) return;
  const std::size_t f = std::min(n - o, d);
  const PacketBytes payload = f >= 8 ? bytes.subspan(o + 8, f - 8) : PacketBytes{};
  decode_dns_layer(layers, payload, o + 8);
}

// [SECTION] TCP FACTS

std::optional<TcpSegmentInfo> parse_tcp_segment_info(std::uint32_t link_type, PacketBytes bytes) {
  auto facts = ipv4_header_facts(bytes, link_type);
  // Only the first fragment starts with the TCP header; in a later one the same offsets would read
  // payload as ports and sequence numbers.
  if (!facts || facts->fragment_offset != 0 || facts->protocol != 6) return std::nullopt;
  const std::size_t o = facts->offset;
  const std::size_t i = facts->header_len;
  const std::size_t total = facts->total_len;
  if (bytes.size() < o + i + 20 || total < i + 20) return std::nullopt;
  const std::size_t t = o + i;
  // The upper half of this byte is the header length in 32-bit words, so anything under 0x50
  // claims less than the 20-byte minimum.
  if (bytes[t + 12] < 0x50) return std::nullopt;
  const std::size_t h = std::size_t(bytes[t + 12] >> 4) * 4;
  if (total < i + h) return std::nullopt;
  // Read again from the packet because total_len is cut to the bytes present. For a datagram of
  // 1500 bytes with two 20-byte headers, payload_len is 1460 even when the capture kept fewer
  // bytes. A field of 0 gives a payload length of 0.
  const std::size_t declared = read_be16(bytes, o + 2);
  TcpSegmentInfo info;
  info.payload_len = declared > i + h ? declared - i - h : 0;
  info.seq = read_be32(bytes, t + 4);
  info.ack = read_be32(bytes, t + 8);
  info.window = read_be16(bytes, t + 14);
  // The same nine-bit form as in decode_tcp_layer, so tcp_flag_names can name these flags too.
  info.flags = std::uint16_t(((bytes[t + 12] & 1) << 8) | bytes[t + 13]);
  return info;
}

}  // namespace pcap
