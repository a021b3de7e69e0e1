// The internet checksum (RFC 1071) and the transport pseudo-headers of IPv4 (RFC 793/768) and IPv6 (RFC 8200,
// section 8.1). One implementation serves the example capture, the test builders, checksum checking and
// checksum repair.
//
// The arithmetic runs in a 64-bit accumulator of big-endian 16-bit words, folded only at the end, so a packet
// of any length (up to 2^48 words) cannot overflow it.
#pragma once

#include <cstdint>
#include <span>

#include "pcap/net/bytes.hpp"

namespace pcap::net {

// acc plus every big-endian 16-bit word of `bytes`; an odd last byte counts as the high byte of a word.
// Never fails, never allocates.
std::uint64_t ones_complement_add(std::uint64_t acc, Bytes bytes) noexcept;

// The accumulator folded to 16 bits (upper bits added to the lower 16 until no carry is left), not complemented.
std::uint16_t fold_ones_complement(std::uint64_t acc) noexcept;

// The internet checksum of `bytes`: the complement of their folded sum. Over bytes whose checksum field
// already holds the correct value the result is 0. Used for the IPv4 header checksum.
std::uint16_t internet_checksum(Bytes bytes) noexcept;

// The TCP or UDP checksum over IPv4: the complement of the folded sum of the pseudo-header (source, destination,
// a zero byte, the protocol, the length of `segment` as 16 bits) and `segment`. A result of 0 stays 0; sending
// 0xFFFF for a UDP checksum of 0 is the caller's task.
std::uint16_t ipv4_pseudo_header_sum(std::span<const std::uint8_t, 4> source,
                                     std::span<const std::uint8_t, 4> destination, std::uint8_t protocol,
                                     Bytes segment) noexcept;

// The TCP or UDP checksum over IPv6: the complement of the folded sum of the two 16-byte addresses, the length
// of `bytes` as a 32-bit number, the next-header value and `bytes`. A result of 0 stays 0 (mapping it to
// 0xFFFF for UDP is the caller's task). Over bytes whose checksum field is correct the result is 0.
std::uint16_t ipv6_pseudo_header_sum(std::span<const std::uint8_t, 16> source,
                                     std::span<const std::uint8_t, 16> destination, std::uint8_t next_header,
                                     Bytes bytes) noexcept;

// The checksum field's new value after bytes it covers changed from `before` to `after` (the incremental update
// of RFC 1624, equation 3): both of the same length, starting at an even distance from the start of what the
// checksum covers. A right checksum stays right and a wrong one stays wrong by the same amount, so it serves
// where the covered bytes are not all present (an ICMP error quotes only the start of a datagram).
std::uint16_t updated_checksum(std::uint16_t checksum, Bytes before, Bytes after) noexcept;

}  // namespace pcap::net
