// Address texts of the whole system: dotted-quad IPv4 and the RFC 5952 text form of IPv6. Our own code rather
// than inet_ntop, whose IPv6 text also writes the deprecated IPv4-compatible addresses (::/96) dotted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pcap::text {

// Four bytes as a dotted quad of decimal numbers without leading zeros ("10.24.8.14"). Never fails; the result
// fits the small-string buffer, so it does not allocate.
std::string format_ipv4_text(std::span<const std::uint8_t, 4> address);

// Sixteen bytes in the RFC 5952 text form: lower-case hexadecimal groups without leading zeros; the longest run
// of two or more zero groups (the first of equal runs) as "::"; a single zero group is written "0"; only
// IPv4-mapped addresses (::ffff:0:0/96) end in the dotted quad ("::ffff:1.2.3.4"). Never fails.
std::string format_ipv6_text(std::span<const std::uint8_t, 16> address);

}  // namespace pcap::text
