// The transport layers of the packet detail decoder (TCP, UDP) and the TCP facts of the capture analysis.
// Pure functions that read only inside the bytes they are given and never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pcap/index/store/decode.hpp"

namespace pcap {

// The TCP layer at `offset`, with the segment length the network layer gives (never beyond the bytes
// present), then the HTTP or TLS layer of its payload. "truncated TCP header" when the segment or the bytes
// hold fewer than 20 bytes. The data offset is shown as found: a value below 5 is not refused.
void decode_tcp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t offset, std::size_t segment_len);

// The UDP layer at `offset`, then the DNS layer when a port is 53 or 5353. "truncated UDP header" when the
// segment or the bytes hold fewer than 8 bytes.
void decode_udp_layer(DecodedLayers& layers, PacketBytes bytes, std::size_t offset, std::size_t segment_len);

// The names of the set TCP flag bits joined by "|" in the order NS (any bit from 0x100 up), CWR, ECE, URG, ACK,
// PSH, RST, SYN, FIN; "0" when none is set.
std::string tcp_flag_names(std::uint16_t flags);

// The TCP facts of the capture analysis.
struct TcpSegmentInfo {
  std::uint64_t payload_len = 0;  // declared by the IPv4 total-length field, also when fewer bytes were captured
  std::uint32_t seq = 0;
  std::uint32_t ack = 0;
  std::uint16_t flags = 0;  // the nine flag bits, NS as 0x100
  std::uint16_t window = 0; // as stored, not scaled
  friend bool operator==(const TcpSegmentInfo&, const TcpSegmentInfo&) = default;
};

// The TCP facts of an unfragmented (or first-fragment) IPv4 TCP segment in an Ethernet frame with its 20
// header bytes present and a data offset of at least 5; none otherwise.
std::optional<TcpSegmentInfo> parse_tcp_segment_info(std::uint32_t link_type, PacketBytes bytes);

}  // namespace pcap
