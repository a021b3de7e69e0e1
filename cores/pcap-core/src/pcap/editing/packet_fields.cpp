// Packet field view and field writes.
//
// Sections: Reading · Writing.
#include "pcap/editing/packet_fields.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "pcap/editing/address_rewrite.hpp"
#include "pcap/editing/checksums.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/address_text.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

// The transport header length, or none for a TCP header that is not wholly present (then no flags either). A
// TCP data offset below 5 gives a length below 20: the caller treats that as a segment without a payload.
std::optional<std::size_t> transport_header_len(std::span<const std::uint8_t> bytes, std::size_t t,
                                                std::uint8_t protocol) {
  // Returned without a look at the size of bytes; callers compare the header's end with the data
  // themselves.
  if (protocol == 17) return 8;
  if (bytes.size() < t + 20) return std::nullopt;
  // The upper four bits count 32-bit words: 0x50 gives 5 and so 20 bytes, 0x80 gives 32, and the
  // largest possible result is 60.
  return static_cast<std::size_t>(bytes[t + 12] >> 4) * 4;
}

// A data offset of 4 would give 16 bytes and place the payload inside the fixed TCP header.
bool usable_header_len(std::uint8_t protocol, std::size_t h) { return protocol == 17 || h >= 20; }

bool is_printable_payload(std::span<const std::uint8_t> payload) {
  // Bytes above 126 fail the test, so a payload of valid multi-byte UTF-8 counts as not printable
  // although its text decodes well.
  return std::all_of(payload.begin(), payload.end(),
                     [](std::uint8_t b) { return b == '\t' || b == '\n' || b == '\r' || (b >= 32 && b <= 126); });
}

template <std::size_t N>
std::span<const std::uint8_t, N> fixed_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // There is no bounds check here: at + N must lie within bytes. read_packet_fields calls this
  // only after an IP header has been located.
  return std::span<const std::uint8_t, N>(bytes.data() + at, N);
}

}  // namespace

// [SECTION] Reading

void read_transport_fields(std::span<const std::uint8_t> bytes, const TransportLayout& transport,
                           PacketFields& fields) {
  const std::size_t t = transport.offset;
  fields.protocol = transport.protocol;
  // The ports are filled before the header length is known, so a TCP header that is cut short
  // still shows them while flags and payload stay absent.
  fields.src_port = net::read_be16(bytes, t);
  fields.dst_port = net::read_be16(bytes, t + 2);
  const auto h = transport_header_len(bytes, t, transport.protocol);
  if (!h) return;
  if (transport.protocol == 6) fields.tcp_flags = bytes[t + 13];
  // The last two tests also protect the subtraction below: with both the segment and the captured
  // bytes reaching t + h, end cannot be smaller than the payload start and the unsigned difference
  // cannot wrap.
  if (!usable_header_len(transport.protocol, *h) || transport.segment_len < *h || bytes.size() < t + *h) return;
  // The smaller end wins. In a 60-byte frame with t = 34 and a 20-byte segment, end is 54, so 6
  // bytes of Ethernet padding stay out of the payload; in a capture cut at 100 bytes with a
  // 1020-byte segment, end is 100.
  const std::size_t end = std::min(bytes.size(), t + transport.segment_len);
  const auto payload = bytes.subspan(t + *h, end - (t + *h));
  fields.payload_offset = t + *h;
  fields.payload_len = payload.size();
  fields.payload_printable = is_printable_payload(payload);
  fields.payload_text = text::decode_utf8_lossy(payload);
}

PacketFields read_packet_fields(std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  PacketFields fields;
  fields.link_type = link_type;
  if (link_type == 1 && bytes.size() >= 14) {
    fields.has_ethernet = true;
    // The destination comes first in an Ethernet header, at byte 0, and the source follows at byte
    // 6.
    fields.dst_mac = net::format_mac_text(bytes.subspan(0, 6));
    fields.src_mac = net::format_mac_text(bytes.subspan(6, 6));
  }
  // IPv4 is tried first and returns from inside this branch, so the IPv6 lookup runs only when no
  // IPv4 header was found.
  if (const auto ipv4 = locate_ipv4_header_quiet(link_type, bytes)) {
    const std::size_t o = ipv4->offset;
    fields.src_ip = text::format_ipv4_text(fixed_at<4>(bytes, o + 12));
    fields.dst_ip = text::format_ipv4_text(fixed_at<4>(bytes, o + 16));
    fields.ttl = bytes[o + 8];
    if (const auto transport = locate_transport_header_quiet(bytes, *ipv4))
      read_transport_fields(bytes, *transport, fields);
    return fields;
  }
  if (const auto ipv6 = locate_ipv6_header(link_type, bytes)) {
    const std::size_t o = ipv6->offset;
    fields.is_ipv6 = true;
    fields.src_ip = text::format_ipv6_text(fixed_at<16>(bytes, o + 8));
    fields.dst_ip = text::format_ipv6_text(fixed_at<16>(bytes, o + 24));
    fields.ttl = bytes[o + 7];
    if (const auto transport = ipv6_transport_layout(bytes, *ipv6)) read_transport_fields(bytes, *transport, fields);
  }
  return fields;
}

// [SECTION] Writing

namespace {

// The trimmed text of an edit, or none when it is absent or blank.
std::optional<std::string_view> edit_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Writes `value` (N bytes) at `at` when it differs; counts N.
void write_if_different(std::span<std::uint8_t> bytes, std::size_t at, std::span<const std::uint8_t> value,
                        PacketRewriteOutcome& outcome) {
  if (std::equal(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) return;
  std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  outcome.bytes_changed += value.size();
  outcome.changed = true;
}

Result<void> write_mac(std::span<std::uint8_t> bytes, std::size_t at, const std::optional<std::string>& edit,
                       PacketRewriteOutcome& outcome) {
  const auto text = edit_text(edit);
  if (!text) return {};
  const Result<MacAddress> mac = parse_mac_address(*text);
  if (!mac) return fail(mac.error());
  write_if_different(bytes, at, *mac, outcome);
  return {};
}

// An IP address edit: the text parsed with inet_pton for `family` (4 or 16 bytes) and written at `at`.
Result<void> write_ip(std::span<std::uint8_t> bytes, std::size_t at, int family, const std::optional<std::string>& edit,
                      std::string_view error_format, PacketRewriteOutcome& outcome) {
  const auto text = edit_text(edit);
  if (!text) return {};
  std::array<std::uint8_t, 16> address{};
  // inet_pton needs a null-terminated string, which a trimmed view into a longer text does not
  // give.
  const std::string copy(*text);
  if (inet_pton(family, copy.c_str(), address.data()) != 1) {
    return fail(fmt::format(fmt::runtime(error_format), copy));
  }
  // For AF_INET only the first 4 bytes of the array were filled; writing all 16 would overwrite
  // the header fields behind the address.
  write_if_different(bytes, at, std::span<const std::uint8_t>(address.data(), family == AF_INET ? 4 : 16), outcome);
  return {};
}

void write_ttl(std::span<std::uint8_t> bytes, std::size_t at, const std::optional<std::uint8_t>& ttl,
               PacketRewriteOutcome& outcome) {
  // Only an absent value means unchanged; 0 is written like any other number.
  if (!ttl) return;
  const std::uint8_t value = *ttl;
  write_if_different(bytes, at, std::span<const std::uint8_t>(&value, 1), outcome);
}

// Where the length field of the IP layer is and how the new value is made from the new payload length.
struct LengthRule {
  std::size_t field_at = 0;     // IPv4 total length or IPv6 payload length
  std::size_t fixed_bytes = 0;  // IPv4: header_len + transport header; IPv6: the transport header
  std::string_view too_large_text;
};

// Puts the new payload in place of the old one; the bytes may be replaced by a longer or shorter vector.
Result<void> write_payload(std::vector<std::uint8_t>& bytes, const TransportLayout& transport, LengthRule rule,
                           const std::optional<std::vector<std::uint8_t>>& payload, PacketRewriteOutcome& outcome) {
  if (!payload) return {};
  const std::size_t t = transport.offset;
  const auto h = transport_header_len(bytes, t, transport.protocol);
  // A TCP header that is incomplete or too short gives no place to put a payload, so the edit is
  // dropped and the call still succeeds.
  if (!h || !usable_header_len(transport.protocol, *h)) return {};
  const std::size_t start = t + *h;
  const std::size_t end = std::min(bytes.size(), t + transport.segment_len);
  // The header runs past the segment or the captured bytes, and end - start would wrap. Equality
  // is allowed, so an empty payload can be filled.
  if (start > end) return {};
  const std::size_t old_len = end - start;
  // An identical payload must not set changed, because that alone would make write_packet_fields
  // repair checksums.
  if (payload->size() == old_len &&
      std::equal(payload->begin(), payload->end(), bytes.begin() + static_cast<std::ptrdiff_t>(start))) {
    return {};
  }
  // The transport header is added here, so fixed_bytes carries only what precedes it in the
  // counted length: the IPv4 header length, or 0 for IPv6. With a 20-byte TCP header and 100
  // payload bytes that makes 20 + 20 + 100 = 140 for a plain IPv4 header, and 120 for IPv6.
  const std::size_t new_length = rule.fixed_bytes + *h + payload->size();
  // Tested before bytes is replaced, since the length field holds 16 bits. With 20-byte IPv4 and
  // TCP headers a payload of 65495 bytes still fits and 65496 fails.
  if (new_length > 65535) return fail(std::string(rule.too_large_text));
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() - old_len + payload->size());
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
  out.insert(out.end(), payload->begin(), payload->end());
  // What lies behind the segment moves along with it: with start and end both 54 in a 60-byte
  // frame, a 10-byte payload gives 70 bytes and the 6 trailer bytes begin at 64.
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
  bytes = std::move(out);
  // The length fields lie before start, so their offsets still hold in the new vector. Spans taken
  // over the old vector do not survive the move above.
  net::write_be16(bytes, rule.field_at, static_cast<std::uint16_t>(new_length));
  // The UDP length counts its own 8-byte header. The cast loses nothing, because new_length
  // already includes these bytes and passed the limit. TCP has no such field.
  if (transport.protocol == 17) net::write_be16(bytes, t + 4, static_cast<std::uint16_t>(8 + payload->size()));
  outcome.changed = true;
  // The larger length counts, so replacing 10 bytes by 4, or by none, adds 10.
  outcome.bytes_changed += std::max(old_len, payload->size());
  return {};
}

}  // namespace

void write_ports_and_tcp_flags(std::span<std::uint8_t> bytes, std::size_t transport_offset, std::uint8_t protocol,
                               const PacketFieldEdits& edits, PacketRewriteOutcome& outcome) {
  const std::size_t t = transport_offset;
  for (const auto& [port, at] : {std::pair{edits.src_port, t}, std::pair{edits.dst_port, t + 2}}) {
    if (!port || net::read_be16(bytes, at) == *port) continue;
    net::write_be16(bytes, at, *port);
    outcome.bytes_changed += 2;
    outcome.changed = true;
  }
  // The whole flag byte is replaced, not merged: 0x02 written over 0x18 leaves SYN alone and
  // clears PSH and ACK.
  if (protocol == 6 && edits.tcp_flags && t + 13 < bytes.size() && bytes[t + 13] != *edits.tcp_flags) {
    bytes[t + 13] = *edits.tcp_flags;
    outcome.bytes_changed += 1;
    outcome.changed = true;
  }
}

Result<std::pair<std::vector<std::uint8_t>, PacketRewriteOutcome>> write_packet_fields(std::uint64_t packet_number,
                                                                                       std::uint32_t link_type,
                                                                                       std::vector<std::uint8_t> bytes,
                                                                                       const PacketFieldEdits& edits) {
  PacketRewriteOutcome outcome;
  // Without an Ethernet header the MAC edits are skipped unread, so even a malformed address text
  // causes no error here.
  if (link_type == 1 && bytes.size() >= 14) {
    if (auto r = write_mac(bytes, 0, edits.dst_mac, outcome); !r) return fail(r.error());
    if (auto r = write_mac(bytes, 6, edits.src_mac, outcome); !r) return fail(r.error());
  }
  std::vector<PcapExportWarning> discarded;
  if (const auto ipv4 = locate_ipv4_header(packet_number, link_type, bytes, discarded)) {
    const std::size_t o = ipv4->offset;
    // The packet decides the address family, not the edit: an IPv6 text given for an IPv4 packet
    // fails as an invalid IPv4 source.
    if (auto r = write_ip(bytes, o + 12, AF_INET, edits.src_ip, "invalid IPv4 source: {}", outcome); !r)
      return fail(r.error());
    if (auto r = write_ip(bytes, o + 16, AF_INET, edits.dst_ip, "invalid IPv4 destination: {}", outcome); !r) {
      return fail(r.error());
    }
    write_ttl(bytes, o + 8, edits.ttl, outcome);
    // Without a located transport header the port, flag and payload edits have no effect, while
    // the address and TTL edits above remain.
    if (const auto transport = locate_transport_header(packet_number, bytes, *ipv4, discarded)) {
      write_ports_and_tcp_flags(bytes, transport->offset, transport->protocol, edits, outcome);
      const LengthRule rule{o + 2, ipv4->header_len, kIpv4PacketTooLargeText};
      // The payload goes last because it may replace the vector, and the steps before it write at
      // fixed places without changing its size.
      if (auto r = write_payload(bytes, *transport, rule, edits.payload, outcome); !r) return fail(r.error());
    }
  } else if (const auto ipv6 = locate_ipv6_header(link_type, bytes)) {
    const std::size_t o = ipv6->offset;
    if (auto r = write_ip(bytes, o + 8, AF_INET6, edits.src_ip, "invalid IPv6 source: {}", outcome); !r)
      return fail(r.error());
    if (auto r = write_ip(bytes, o + 24, AF_INET6, edits.dst_ip, "invalid IPv6 destination: {}", outcome); !r) {
      return fail(r.error());
    }
    write_ttl(bytes, o + 7, edits.ttl, outcome);
    if (const auto transport = ipv6_transport_layout(bytes, *ipv6)) {
      write_ports_and_tcp_flags(bytes, transport->offset, transport->protocol, edits, outcome);
      const LengthRule rule{o + 4, 0, kIpv6PayloadTooLargeText};
      if (auto r = write_payload(bytes, *transport, rule, edits.payload, outcome); !r) return fail(r.error());
    }
  }
  // Repair has to follow all writes, since TCP and UDP checksums cover the addresses, the length
  // and the payload. Edits that repeat the stored values change nothing, so checksums then stay as
  // they were, even wrong ones.
  if (outcome.changed && edits.repair_checksums) {
    // Only the repair count is taken over; bytes_changed keeps counting the edits alone.
    outcome.checksum_repairs += repair_checksums_in_packet(packet_number, link_type, bytes).checksum_repairs;
  }
  return std::pair{std::move(bytes), std::move(outcome)};
}

}  // namespace pcap
