// Checksums. Sections: Status, Helpers, Repair, Check.
#include "pcap/editing/checksums.hpp"

#include "pcap/net/bytes.hpp"
#include "pcap/net/checksum.hpp"

namespace pcap {

// [SECTION] Status

std::uint32_t pack_checksum_status(const PacketChecksumStatus& status) noexcept {
  return std::uint32_t{status.transport_found ? 1u : 0u} | (std::uint32_t{status.transport_protocol} << 8) |
         (std::uint32_t(status.ipv4_header) << 16) | (std::uint32_t(status.transport) << 24);
}

PacketChecksumStatus unpack_checksum_status(std::uint32_t word) noexcept {
  auto state = [](std::uint32_t code) {
    return code <= 2 ? ChecksumState(code) : ChecksumState::NotApplicable;
  };
  PacketChecksumStatus status;
  status.transport_found = (word & 0xFF) != 0;
  status.transport_protocol = std::uint8_t(word >> 8);
  status.ipv4_header = state((word >> 16) & 0xFF);
  status.transport = state(word >> 24);
  return status;
}

// [SECTION] Helpers

namespace {

using net::read_be16;
using net::write_be16;

// A transport checksum covers the whole datagram: a fragment or a packet cut by the snapshot length holds only
// part of it, so neither a check nor a repair can be right.
bool ipv4_transport_checkable(const Ipv4HeaderLayout& ipv4) {
  return !ipv4.length_cut && !ipv4.more_fragments && ipv4.fragment_offset == 0;
}

bool ipv6_payload_cut(std::span<const std::uint8_t> bytes, std::size_t ipv6_offset) {
  const std::size_t field = read_be16(bytes, ipv6_offset + 4);
  return field != 0 && field > bytes.size() - (ipv6_offset + 40);
}

// Whether the bytes hold the checksum field and the whole segment of a transport layout.
bool holds_segment(std::span<const std::uint8_t> bytes, const TransportLayout& transport) {
  const std::size_t field_end = transport.offset + transport.checksum_offset + 2;
  return bytes.size() >= field_end && bytes.size() >= transport.offset + transport.segment_len &&
         transport.segment_len >= transport.checksum_offset + 2;
}

std::uint16_t ipv4_segment_sum(std::span<const std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4,
                               const TransportLayout& transport) {
  const std::size_t o = ipv4.offset;
  return net::ipv4_pseudo_header_sum(bytes.subspan(o + 12).first<4>(), bytes.subspan(o + 16).first<4>(),
                                     transport.protocol, bytes.subspan(transport.offset, transport.segment_len));
}

std::uint16_t ipv6_segment_sum(std::span<const std::uint8_t> bytes, std::size_t ipv6_offset,
                               const TransportLayout& transport) {
  const std::size_t n = ipv6_offset;
  return net::ipv6_pseudo_header_sum(bytes.subspan(n + 8).first<16>(), bytes.subspan(n + 24).first<16>(),
                                     transport.protocol, bytes.subspan(transport.offset, transport.segment_len));
}

// The checksum with the field counted as zero, from the checksum computed with the stored field in place:
// one's-complement subtraction of the field. Summing over the field as it stands, instead of zeroing it first,
// keeps the sum from reading bytes just written (a store-forwarding stall that doubled the cost of small
// packets). Exact because every covered sum is non-zero (the IPv4 version byte, the transport protocol).
std::uint16_t checksum_without_field(std::uint16_t checksum_with_field, std::uint16_t field) {
  const std::uint64_t sum = std::uint16_t(~checksum_with_field) + std::uint64_t(std::uint16_t(~field));
  return std::uint16_t(~net::fold_ones_complement(sum));
}

// The value a checksum field takes: UDP sends a computed 0 as 0xFFFF, because 0 means "no checksum".
std::uint16_t stored_form(std::uint8_t protocol, std::uint16_t checksum) {
  return (protocol == 17 && checksum == 0) ? 0xFFFF : checksum;
}

}  // namespace

// [SECTION] Repair

void repair_ipv4_header_checksum(std::span<std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4,
                                 PacketRewriteOutcome& outcome) {
  const std::size_t o = ipv4.offset;
  if (bytes.size() < o + ipv4.header_len || ipv4.header_len < 20) return;
  const std::uint16_t stored = read_be16(bytes, o + 10);
  write_be16(bytes, o + 10, checksum_without_field(net::internet_checksum(bytes.subspan(o, ipv4.header_len)), stored));
  outcome.checksum_repairs += 1;
}

void repair_ipv4_checksums(std::uint64_t packet_number, std::span<std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4,
                           PacketRewriteOutcome& outcome) {
  repair_ipv4_header_checksum(bytes, ipv4, outcome);
  if (auto transport = locate_transport_header(packet_number, bytes, ipv4, outcome.warnings)) {
    repair_ipv4_transport_checksum(bytes, ipv4, *transport, outcome);
  }
}

void repair_ipv4_transport_checksum(std::span<std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4,
                                    const TransportLayout& transport, PacketRewriteOutcome& outcome) {
  if (bytes.size() < ipv4.offset + 20 || !holds_segment(bytes, transport) || !ipv4_transport_checkable(ipv4)) return;
  const std::size_t c = transport.offset + transport.checksum_offset;
  const std::uint16_t stored = read_be16(bytes, c);
  write_be16(bytes, c,
             stored_form(transport.protocol, checksum_without_field(ipv4_segment_sum(bytes, ipv4, transport), stored)));
  outcome.checksum_repairs += 1;
}

void repair_ipv6_transport_checksum(std::span<std::uint8_t> bytes, std::size_t ipv6_offset,
                                    const TransportLayout& transport, PacketRewriteOutcome& outcome) {
  if (bytes.size() < ipv6_offset + 40 || !holds_segment(bytes, transport) || ipv6_payload_cut(bytes, ipv6_offset)) {
    return;
  }
  const std::size_t c = transport.offset + transport.checksum_offset;
  const std::uint16_t stored = read_be16(bytes, c);
  write_be16(bytes, c, stored_form(transport.protocol,
                                   checksum_without_field(ipv6_segment_sum(bytes, ipv6_offset, transport), stored)));
  outcome.checksum_repairs += 1;
}

void repair_l4_checksum(std::uint64_t /*packet_number*/, std::uint32_t link_type, std::span<std::uint8_t> bytes,
                        PacketRewriteOutcome& outcome) {
  if (auto ipv4 = locate_ipv4_header_quiet(link_type, bytes)) {
    if (auto transport = locate_transport_header_quiet(bytes, *ipv4)) {
      repair_ipv4_transport_checksum(bytes, *ipv4, *transport, outcome);
    }
    return;
  }
  if (auto ipv6 = locate_ipv6_header(link_type, bytes)) {
    if (auto transport = ipv6_transport_layout(bytes, *ipv6)) {
      repair_ipv6_transport_checksum(bytes, ipv6->offset, *transport, outcome);
    }
  }
}

PacketRewriteOutcome repair_checksums_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                std::span<std::uint8_t> bytes) {
  PacketRewriteOutcome outcome;
  auto count_if_changed = [&](std::size_t at, std::uint16_t before) {
    if (read_be16(bytes, at) != before) {
      outcome.bytes_changed += 2;
      outcome.changed = true;
    }
  };
  if (auto ipv4 = locate_ipv4_header_quiet(link_type, bytes)) {
    const std::size_t header_field = ipv4->offset + 10;
    const std::uint16_t header_before = read_be16(bytes, header_field);
    auto transport = locate_transport_header_quiet(bytes, *ipv4);
    std::size_t transport_field = 0;
    std::uint16_t transport_before = 0;
    if (transport && holds_segment(bytes, *transport)) {
      transport_field = transport->offset + transport->checksum_offset;
      transport_before = read_be16(bytes, transport_field);
    } else {
      transport.reset();
    }
    // As repair_ipv4_checksums, with the transport located once: the warning-raising locator runs only when
    // the quiet one found nothing, to add "rewrite.short-transport" where it applies.
    repair_ipv4_header_checksum(bytes, *ipv4, outcome);
    if (transport) {
      repair_ipv4_transport_checksum(bytes, *ipv4, *transport, outcome);
    } else {
      (void)locate_transport_header(packet_number, bytes, *ipv4, outcome.warnings);
    }
    count_if_changed(header_field, header_before);
    if (transport) count_if_changed(transport_field, transport_before);
    return outcome;
  }
  if (auto ipv6 = locate_ipv6_header(link_type, bytes)) {
    if (auto transport = ipv6_transport_layout(bytes, *ipv6); transport && holds_segment(bytes, *transport)) {
      const std::size_t field = transport->offset + transport->checksum_offset;
      const std::uint16_t before = read_be16(bytes, field);
      repair_ipv6_transport_checksum(bytes, ipv6->offset, *transport, outcome);
      count_if_changed(field, before);
    }
  }
  return outcome;
}

// [SECTION] Check

PacketChecksumStatus check_packet_checksums(std::uint32_t link_type, std::span<const std::uint8_t> bytes) noexcept {
  PacketChecksumStatus status;
  auto state = [](bool valid) { return valid ? ChecksumState::Valid : ChecksumState::Invalid; };
  if (auto ipv4 = locate_ipv4_header_quiet(link_type, bytes)) {
    status.ipv4_header = state(net::internet_checksum(bytes.subspan(ipv4->offset, ipv4->header_len)) == 0);
    auto transport = locate_transport_header_quiet(bytes, *ipv4);
    if (!transport) return status;
    status.transport_found = true;
    status.transport_protocol = transport->protocol;
    // A UDP field of 0 says "no checksum": valid without a sum, so also in a fragment or a cut packet.
    const std::size_t c = transport->offset + transport->checksum_offset;
    if (transport->protocol == 17 && read_be16(bytes, c) == 0) {
      status.transport = ChecksumState::Valid;
    } else if (ipv4_transport_checkable(*ipv4) && holds_segment(bytes, *transport)) {
      status.transport = state(ipv4_segment_sum(bytes, *ipv4, *transport) == 0);
    }
    return status;
  }
  if (auto ipv6 = locate_ipv6_header(link_type, bytes)) {
    auto transport = ipv6_transport_layout(bytes, *ipv6);
    if (!transport) return status;
    status.transport_found = true;
    status.transport_protocol = transport->protocol;
    if (ipv6->length_cut || !holds_segment(bytes, *transport)) return status;
    const std::size_t c = transport->offset + transport->checksum_offset;
    if (transport->protocol == 17 && read_be16(bytes, c) == 0) {
      status.transport = ChecksumState::Invalid;  // a UDP checksum is mandatory over IPv6
    } else {
      status.transport = state(ipv6_segment_sum(bytes, ipv6->offset, *transport) == 0);
    }
  }
  return status;
}

}  // namespace pcap
