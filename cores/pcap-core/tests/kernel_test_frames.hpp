// Frames for the kernel tests, made by the test builders with right checksums, and the checks the tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pcap/editing/checksums.hpp"
#include "support/frames.hpp"

namespace kerneltest {

using Bytes = std::vector<std::uint8_t>;
using pcaptest::bytes_of;
using pcaptest::Checksum;
using pcaptest::dns_over_tcp;
using pcaptest::ethernet;
using pcaptest::ip4;
using pcaptest::ip6;
using pcaptest::ipv4;
using pcaptest::ipv4_fields;
using pcaptest::ipv4_tcp;
using pcaptest::ipv4_udp;
using pcaptest::Ipv4Fields;
using pcaptest::ipv6;
using pcaptest::ipv6_tcp;
using pcaptest::ipv6_udp;
using pcaptest::kMacA;
using pcaptest::kMacB;
using pcaptest::sll;
using pcaptest::tcp_fields;
using pcaptest::TcpFields;
using pcaptest::tls_client_hello;
using pcaptest::VlanSpec;
namespace tcp_flags = pcaptest::tcp_flags;

// Wraps the shared packet builders so that a kernel test gets a complete Ethernet frame from
// addresses, ports and a payload. Each builder makes the transport and IP layers first and then
// adds the link header with the matching EtherType, 0x0800 for IPv4 or 0x86DD for IPv6. The two
// helpers at the end serve the checks after an edit: one cuts out bytes as text, the other looks
// at checksums.
inline Bytes eth4_tcp(std::string_view src, std::string_view dst, std::uint16_t sport, std::uint16_t dport,
                      const Bytes& payload, std::uint8_t flags = tcp_flags::kTcpPsh | tcp_flags::kTcpAck) {
  return ethernet(ipv4_tcp(ipv4_fields(src, dst), tcp_fields(sport, dport, flags), payload), 0x0800);
}
inline Bytes eth4_udp(std::string_view src, std::string_view dst, std::uint16_t sport, std::uint16_t dport,
                      const Bytes& payload) {
  return ethernet(ipv4_udp(ipv4_fields(src, dst), sport, dport, payload), 0x0800);
}
inline Bytes eth6_tcp(std::string_view src, std::string_view dst, std::uint16_t sport, std::uint16_t dport,
                      const Bytes& payload) {
  return ethernet(ipv6_tcp(ip6(src), ip6(dst), tcp_fields(sport, dport, tcp_flags::kTcpAck), payload), 0x86DD);
}
inline Bytes eth6_udp(std::string_view src, std::string_view dst, std::uint16_t sport, std::uint16_t dport,
                      const Bytes& payload) {
  return ethernet(ipv6_udp(ip6(src), ip6(dst), sport, dport, payload), 0x86DD);
}

// The range must lie inside the frame, since from + len is not checked against its size. Zero
// bytes are kept in the string.
inline std::string text_of(const Bytes& bytes, std::size_t from, std::size_t len) {
  return std::string(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + len));
}

// Every checksum our checker can judge is valid (IPv4 header and transport where applicable).
inline void expect_checksums_valid(std::uint32_t link_type, const Bytes& bytes) {
  // Comparing against Invalid, not for a valid state, lets one call serve frames where a checksum
  // is absent or can't be judged.
  const pcap::PacketChecksumStatus status = pcap::check_packet_checksums(link_type, bytes);
  EXPECT_NE(status.ipv4_header, pcap::ChecksumState::Invalid);
  EXPECT_NE(status.transport, pcap::ChecksumState::Invalid);
}

}  // namespace kerneltest
