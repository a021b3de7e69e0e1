// Checking and computing anew the IPv4 header checksum and the TCP and UDP checksums of one packet, in place,
// from the layouts of the layer locators. The repairs serve every kernel that changes covered bytes;
// repair_checksums_in_packet is the "repair_checksums" kernel and the repair step of manual byte edits;
// check_packet_checksums feeds the packet detail and the verification of exported files.
//
// All sums go through the one internet-checksum routine of pcap/net/checksum.hpp (wide accumulator, folded
// once). ICMP and ICMPv6 checksums are never computed.
//
// A transport checksum is treated as not applicable, neither checked nor repaired, when the packet cannot hold
// every byte it covers: an IPv4 total length or a non-zero IPv6 payload length larger than the bytes present
// (a packet cut by the snapshot length), or an IPv4 fragment (more-fragments set or a non-zero offset). The
// IPv4 header checksum of such a packet is still checked and repaired.
#pragma once

#include <cstdint>
#include <span>

#include "pcap/editing/layer_layout.hpp"

namespace pcap {

// The state of one checksum. The codes are stable: 0 invalid, 1 valid, 2 not applicable.
enum class ChecksumState : std::uint8_t {
  Invalid = 0,
  Valid = 1,
  NotApplicable = 2,  // no such layer was located, or its checksum covers bytes the packet does not hold
};

// The checksum state of one packet's bytes: four one-byte fields.
struct PacketChecksumStatus {
  bool transport_found = false;          // a TCP or UDP header was located
  std::uint8_t transport_protocol = 0;   // 6 or 17 when transport_found; meaningless otherwise
  ChecksumState ipv4_header = ChecksumState::NotApplicable;
  ChecksumState transport = ChecksumState::NotApplicable;
  friend bool operator==(const PacketChecksumStatus&, const PacketChecksumStatus&) = default;
};
static_assert(sizeof(PacketChecksumStatus) == 4);

// The status in one 32-bit word, the fields from the lowest byte up in the order above; unpack reverses it
// (a state code above 2 reads as not applicable).
std::uint32_t pack_checksum_status(const PacketChecksumStatus& status) noexcept;
PacketChecksumStatus unpack_checksum_status(std::uint32_t word) noexcept;

// Computes the IPv4 header checksum anew (zero the field, sum header_len bytes, write the complement) and adds
// 1 to checksum_repairs; the transport checksum is not touched. Leaves bytes_changed and changed to the caller.
void repair_ipv4_header_checksum(std::span<std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4,
                                 PacketRewriteOutcome& outcome);

// Computes the IPv4 header checksum anew (adds 1 to checksum_repairs), then, when locate_transport_header
// (warnings appended to the outcome) finds TCP or UDP, the transport checksum through
// repair_ipv4_transport_checksum. Leaves bytes_changed and changed to the calling kernel.
void repair_ipv4_checksums(std::uint64_t packet_number, std::span<std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4,
                           PacketRewriteOutcome& outcome);

// Computes the TCP or UDP checksum over the IPv4 pseudo-header and the segment_len bytes of the segment and
// writes it (UDP: a computed 0 as 0xFFFF), adding 1 to checksum_repairs. Does nothing, and counts nothing, when
// the bytes do not hold both addresses, the checksum field and the whole segment, or when the checksum is not
// applicable (see above).
void repair_ipv4_transport_checksum(std::span<std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4,
                                    const TransportLayout& transport, PacketRewriteOutcome& outcome);

// The same over IPv6, with the IPv6 header at ipv6_offset and the transport layout of the segment after its 40
// bytes (see ipv6_transport_layout). Does nothing when the bytes do not hold the header, the field and the
// segment, or when the header's non-zero payload length is larger than the bytes after it.
void repair_ipv6_transport_checksum(std::span<std::uint8_t> bytes, std::size_t ipv6_offset,
                                    const TransportLayout& transport, PacketRewriteOutcome& outcome);

// The repair after a payload edit: the transport checksum only (IPv4 first, then IPv6); the IPv4 header
// checksum is not touched. Raises no warning.
void repair_l4_checksum(std::uint64_t packet_number, std::uint32_t link_type, std::span<std::uint8_t> bytes,
                        PacketRewriteOutcome& outcome);

// The "repair_checksums" kernel: the IPv4 header and transport checksums, or the IPv6 transport checksum.
// Counts 1 repair per checksum computed and 2 changed bytes (and changed) per checksum whose stored value
// differs afterwards; an unfragmented IPv4 TCP or UDP header that does not fit gives "rewrite.short-transport".
// Not IP, or IPv6 without TCP or UDP: a fresh outcome. Keeps the length; never fails.
PacketRewriteOutcome repair_checksums_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                std::span<std::uint8_t> bytes);

// Whether the packet's checksums are right. Reads only, keeps no warning, allocates nothing. Over IPv4 a UDP
// checksum field of 0 counts as valid; over IPv6 as invalid.
PacketChecksumStatus check_packet_checksums(std::uint32_t link_type, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace pcap
