// The one-line annotation of a packet for the packet index: protocol, source and destination texts, ports and
// an info line, from one shallow pass over fixed header offsets of the captured bytes. No reassembly, no state
// between packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pcap/capture/records.hpp"

namespace pcap {

// The per-packet summary that the readers' records get before they become index rows.
struct PacketAnnotation {
  // Where and when the packet is, copied from its PacketRecordHeader.
  std::uint64_t packet_number = 0;
  std::uint64_t record_offset = 0;
  std::uint64_t data_offset = 0;
  std::uint32_t timestamp_sec = 0;
  std::uint32_t timestamp_frac = 0;
  std::uint32_t captured_len = 0;
  std::uint32_t original_len = 0;
  std::uint32_t link_type = 0;

  std::string protocol = "UNKNOWN";  // the deepest protocol recognised, or the link layer's name
  std::optional<std::string> src;    // source address text
  std::optional<std::string> dst;    // destination address text
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::string> info;  // one-line description

  friend bool operator==(const PacketAnnotation&, const PacketAnnotation&) = default;
};

// The annotation of a record before its bytes are looked at: the record's fields, protocol "UNKNOWN", nothing
// else set.
PacketAnnotation new_packet_annotation(const PacketRecordHeader& record);

// Fills protocol, src, dst, the ports and info from the captured bytes and the annotation's link_type. Always
// sets protocol (never leaves "UNKNOWN"); every text it sets is valid UTF-8. Never fails, never reads outside
// `bytes`, keeps no state between calls.
void fill_packet_annotation(PacketAnnotation& annotation, std::span<const std::uint8_t> bytes);

// new_packet_annotation followed by fill_packet_annotation, for bytes that an edit produced.
PacketAnnotation reannotate_packet(const PacketRecordHeader& record, std::span<const std::uint8_t> bytes);

// The same for the std::byte views that the capture readers deliver.
inline void fill_packet_annotation(PacketAnnotation& annotation, std::span<const std::byte> bytes) {
  fill_packet_annotation(annotation, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}
inline PacketAnnotation reannotate_packet(const PacketRecordHeader& record, std::span<const std::byte> bytes) {
  return reannotate_packet(record, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The TCP rules on a segment (the bytes that the IP layer allows): protocol "TCP", "HTTP", "TLS" or "DNS",
// the ports and the info line. Never reads outside `segment`.
void annotate_tcp_segment(PacketAnnotation& annotation, std::span<const std::uint8_t> segment);

// The UDP rules on a datagram (the bytes that the IP layer allows): protocol "UDP", "DNS" or "TLS", the ports
// and the info line. Never reads outside `datagram`.
void annotate_udp_datagram(PacketAnnotation& annotation, std::span<const std::uint8_t> datagram);

}  // namespace pcap
