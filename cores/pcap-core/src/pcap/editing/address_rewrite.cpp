// Address parsers, anonymisation maps and the five address kernels.
//
// Sections: Addresses · Maps · Kernels.
#include "pcap/editing/address_rewrite.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>

#include "pcap/editing/checksums.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/checksum.hpp"
#include "pcap/net/embedded_addresses.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// [SECTION] Addresses

namespace {

// inet_pton over a text that is not NUL-terminated. Only the four-part dotted decimal form parses.
bool parse_dotted_quad(std::string_view text, Ipv4Address& out) {
  // inet_pton reads a C string, so the view is copied first. It returns 0 for malformed text; only
  // a result of 1 means that out was filled, with the octets in network order.
  const std::string copy(text);
  return inet_pton(AF_INET, copy.c_str(), out.data()) == 1;
}

// Gives 0 to 15, or -1 for a character outside the three ranges. The sign has to be tested before
// two digits are combined into a byte.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<Ipv4Address> parse_ipv4_rewrite_address(std::string_view text) {
  Ipv4Address address{};
  if (!parse_dotted_quad(text::trim_white_space(text), address)) return fail(std::string(kInvalidIpv4RewriteText));
  return address;
}

Result<MacAddress> parse_mac_address(std::string_view text) {
  std::string digits;
  // Separators are dropped wherever they stand, so 00:1a:2b:3c:4d:5e and 001a.2b3c.4d5e leave the
  // same twelve digits. White space inside the text is kept and fails one of the two checks below.
  for (const char c : text::trim_white_space(text)) {
    if (c != '-' && c != '.' && c != ':') digits += c;
  }
  // The length is tested before the digits, so a text wrong in both ways reports its length. It
  // also keeps the indexing below, up to digits[11], in range.
  if (digits.size() != 12) return fail(std::string(kMacNotSixBytesText));
  MacAddress mac{};
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = hex_value(static_cast<unsigned char>(digits[2 * i]));
    const int low = hex_value(static_cast<unsigned char>(digits[2 * i + 1]));
    if (high < 0 || low < 0) return fail(std::string(kMacNonHexText));
    // The pair "1a" gives 1 * 16 + 10 = 26.
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

Result<std::array<std::uint8_t, 2>> parse_anonymization_prefix(const std::optional<std::string_view>& text) {
  // Only an absent text takes the default; a text that is present but blank is an error.
  const std::string_view trimmed = text::trim_white_space(text.value_or(kDefaultAnonymizationPrefix));
  if (trimmed.empty()) return fail(std::string(kPrefixEmptyText));
  Ipv4Address address{};
  if (!parse_dotted_quad(trimmed.substr(0, trimmed.find('/')), address)) return fail(std::string(kPrefixNotIpv4Text));
  return std::array<std::uint8_t, 2>{address[0], address[1]};
}

std::string format_mac_address(const MacAddress& mac) { return net::format_mac_text(mac); }

// [SECTION] Maps

namespace {

// The replacement of the k-th address (from 1) of each kind, by rank: one rule for the maps and the tables.
Ipv4Address ipv4_replacement(std::uint64_t k, const std::array<std::uint8_t, 2>& prefix) {
  // The cast keeps k modulo 65,536: rank 258 is 0x0102 and ends in .1.2. Rank 65,537 ends in .0.1
  // as rank 1 does, so replacements are distinct only within 65,536 consecutive ranks.
  const auto low16 = static_cast<std::uint16_t>(k);
  return Ipv4Address{prefix[0], prefix[1], static_cast<std::uint8_t>(low16 >> 8), static_cast<std::uint8_t>(low16)};
}

MacAddress mac_replacement(std::uint64_t k) {
  const auto low24 = static_cast<std::uint32_t>(k & 0xFFFFFF);
  // The first byte 0x02 has the locally administered bit set and the group bit clear, so each
  // replacement is itself a unicast address. Rank 1 gives 02:54:49:00:00:01.
  return MacAddress{0x02, 0x54, 0x49, static_cast<std::uint8_t>(low24 >> 16), static_cast<std::uint8_t>(low24 >> 8),
                    static_cast<std::uint8_t>(low24)};
}

Ipv6Address ipv6_replacement(std::uint64_t k) {
  const auto low32 = static_cast<std::uint32_t>(k);
  // The bytes not listed start as zero, and 8 to 13 stay so. Rank 65,538 is 0x00010002 and gives
  // 2001:db8:cafe:1::2, within the 2001:db8::/32 range reserved for documentation.
  Ipv6Address replacement{0x20, 0x01, 0x0d, 0xb8, 0xca, 0xfe};
  replacement[6] = static_cast<std::uint8_t>(low32 >> 24);
  replacement[7] = static_cast<std::uint8_t>(low32 >> 16);
  replacement[14] = static_cast<std::uint8_t>(low32 >> 8);
  replacement[15] = static_cast<std::uint8_t>(low32);
  return replacement;
}

// Walks the set in ascending order and hands each address its position, so the result depends on
// which addresses are present and not on when they were seen. Adding one address shifts the rank,
// and so the replacement, of each larger one.
template <class Map, class Replacement>
Map map_by_rank(const std::set<typename Map::key_type>& addresses, Replacement replacement) {
  Map map;
  std::uint64_t k = 0;
  // Keys arrive in ascending order, so the hint at the end is right each time and spares the tree
  // search. The increment comes before the call, which makes the first rank 1.
  for (const auto& address : addresses) map.emplace_hint(map.end(), address, replacement(++k));
  return map;
}

}  // namespace

Ipv4AnonymizationMap build_ipv4_anonymization_map(const std::set<Ipv4Address>& addresses,
                                                  const std::array<std::uint8_t, 2>& prefix) {
  return map_by_rank<Ipv4AnonymizationMap>(addresses, [&](std::uint64_t k) { return ipv4_replacement(k, prefix); });
}

MacAnonymizationMap build_mac_anonymization_map(const std::set<MacAddress>& addresses) {
  return map_by_rank<MacAnonymizationMap>(addresses, mac_replacement);
}

Ipv6AnonymizationMap build_ipv6_anonymization_map(const std::set<Ipv6Address>& addresses) {
  return map_by_rank<Ipv6AnonymizationMap>(addresses, ipv6_replacement);
}

// The input must be strictly ascending. A repeated address would use up a rank of its own and
// shift the replacements of the addresses after it away from those of the map.
Ipv4AnonymizationTable build_ipv4_anonymization_table(std::span<const Ipv4Address> sorted,
                                                      const std::array<std::uint8_t, 2>& prefix) {
  return Ipv4AnonymizationTable(sorted, [&](std::uint64_t k) { return ipv4_replacement(k, prefix); });
}

MacAnonymizationTable build_mac_anonymization_table(std::span<const MacAddress> sorted) {
  return MacAnonymizationTable(sorted, mac_replacement);
}

Ipv6AnonymizationTable build_ipv6_anonymization_table(std::span<const Ipv6Address> sorted) {
  return Ipv6AnonymizationTable(sorted, ipv6_replacement);
}

namespace {

using net::address_at;

// The lowest bit of the first byte marks group addresses, broadcast included. The all-zero address
// is excluded too, as it stands for an unknown target in ARP requests. Since collection filters by
// this test, maps built from it have no entry for such addresses and the anonymiser leaves them
// alone.
bool is_unicast_mac(const MacAddress& mac) {
  return (mac[0] & 1) == 0 && std::any_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b != 0; });
}

}  // namespace

std::optional<std::pair<Ipv4Address, Ipv4Address>> ipv4_endpoints_of_packet(std::uint32_t link_type,
                                                                            std::span<const std::uint8_t> bytes) {
  const auto ipv4 = locate_ipv4_header_quiet(link_type, bytes);
  if (!ipv4) return std::nullopt;
  // The IPv4 source is at byte 12 of the header and the destination at byte 16, before the
  // options, so the header's length does not matter here.
  return std::pair{address_at<4>(bytes, ipv4->offset + 12), address_at<4>(bytes, ipv4->offset + 16)};
}

std::pair<std::optional<MacAddress>, std::optional<MacAddress>> unicast_macs_of_frame(
    std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  if (link_type != 1 || bytes.size() < 14) return {};
  std::pair<std::optional<MacAddress>, std::optional<MacAddress>> out;
  // A frame has its destination first, at byte 0, and its source at byte 6: the reverse of the IP
  // headers. The returned pair keeps the frame's order.
  const MacAddress destination = address_at<6>(bytes, 0), source = address_at<6>(bytes, 6);
  if (is_unicast_mac(destination)) out.first = destination;
  if (is_unicast_mac(source)) out.second = source;
  return out;
}

std::optional<std::pair<Ipv6Address, Ipv6Address>> ipv6_endpoints_of_packet(std::uint32_t link_type,
                                                                            std::span<const std::uint8_t> bytes) {
  const auto ipv6 = locate_ipv6_header(link_type, bytes);
  if (!ipv6) return std::nullopt;
  // In the fixed 40-byte IPv6 header the source fills bytes 8 to 23 and the destination bytes 24
  // to 39.
  return std::pair{address_at<16>(bytes, ipv6->offset + 8), address_at<16>(bytes, ipv6->offset + 24)};
}

namespace {

// The payload places of a packet, found from its layers. Each is none when the packet has no such place.

std::optional<net::ArpAddressOffsets> arp_of(std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  const auto link = locate_network_layer(link_type, bytes);
  if (!link || link->ethertype != 0x0806) return std::nullopt;
  return net::locate_arp_addresses(bytes, link->network_offset);
}

// An ICMP error inside an unfragmented (or first-fragment) IPv4 datagram.
std::optional<net::QuotedIpHeader> icmp_quote_of(std::span<const std::uint8_t> bytes, const Ipv4HeaderLayout& ipv4) {
  // Protocol 1 is ICMP. A later fragment starts in the middle of a message, so its first bytes
  // would be misread as an ICMP header.
  if (ipv4.protocol != 1 || ipv4.fragment_offset != 0) return std::nullopt;
  // The message ends where the IPv4 total length says, not at the end of the captured bytes, which
  // can include link-layer padding.
  return net::locate_icmp_quote(bytes, ipv4.offset + ipv4.header_len, ipv4.offset + ipv4.total_len);
}

std::optional<net::QuotedIpHeader> icmpv6_quote_of(std::span<const std::uint8_t> bytes, const Ipv6HeaderLayout& ipv6) {
  // 58 is ICMPv6. The test reads the fixed header's own next-header field, so a packet that has an
  // extension header there gives no quote.
  if (ipv6.next_header != 58) return std::nullopt;
  return net::locate_icmpv6_quote(bytes, ipv6.offset + 40, ipv6.offset + 40 + ipv6.payload_len);
}

// The DNS message of a TCP or UDP payload on a DNS port.
std::optional<net::DnsMessageBounds> dns_message_of(std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  const auto payload = locate_l4_payload(0, link_type, bytes);
  // One DNS port is enough: queries have it as destination, responses as source. The flag for
  // protocol 6 matters because DNS over TCP puts a two-byte length before each message.
  if (!payload || (!net::is_dns_port(payload->src_port) && !net::is_dns_port(payload->dst_port))) return std::nullopt;
  return net::dns_message_bounds(bytes, payload->payload_offset, payload->payload_offset + payload->payload_len,
                                 payload->protocol == 6);
}

// Calls visit(offset) for each quoted address that lies wholly inside the quote.
template <class Visit>
void for_each_quoted_address(const net::QuotedIpHeader& quote, Visit&& visit) {
  if (quote.source) visit(*quote.source);
  if (quote.destination) visit(*quote.destination);
}

// Calls visit(offset) for each DNS answer address of N bytes (4: A, 16: AAAA).
template <std::size_t N, class Visit>
void for_each_dns_answer(std::span<const std::uint8_t> bytes, const net::DnsMessageBounds& message, Visit&& visit) {
  net::DnsAnswerWalk walk(bytes, message.offset, message.end);
  while (const auto answer = walk.next()) {
    if (answer->length == N) visit(answer->offset);
  }
}

}  // namespace

namespace {

// Into needs only insert(), so a set and a collector both fit. The places visited here must stay
// the same as those of rewrite_ipv4_addresses: an address that is rewritten but not collected
// would miss its map lookup and keep its original value.
template <class Into>
void collect_ipv4_into(std::uint32_t link_type, std::span<const std::uint8_t> bytes, Into& into) {
  const auto add = [&](std::size_t at) { into.insert(address_at<4>(bytes, at)); };
  if (const auto ipv4 = locate_ipv4_header_quiet(link_type, bytes)) {
    add(ipv4->offset + 12);
    add(ipv4->offset + 16);
    if (const auto quote = icmp_quote_of(bytes, *ipv4)) for_each_quoted_address(*quote, add);
  } else if (const auto arp = arp_of(link_type, bytes)) {
    add(arp->sender_ipv4);
    add(arp->target_ipv4);
  }
  // This stands outside the header branches because A answers are recognised by their length of 4,
  // whatever carries the DNS message.
  if (const auto dns = dns_message_of(link_type, bytes)) for_each_dns_answer<4>(bytes, *dns, add);
}

// Collects for anonymize_macs_with and applies the unicast test to both the frame's header and the
// ARP body.
template <class Into>
void collect_macs_into(std::uint32_t link_type, std::span<const std::uint8_t> bytes, Into& into) {
  const auto [destination, source] = unicast_macs_of_frame(link_type, bytes);
  if (destination) into.insert(*destination);
  if (source) into.insert(*source);
  // An ARP body can also be found behind another link type, but the MAC kernels edit Ethernet
  // frames only, so its addresses would take up ranks without being replaced.
  if (link_type != 1) return;
  if (const auto arp = arp_of(link_type, bytes)) {
    for (const std::size_t at : {arp->sender_mac, arp->target_mac}) {
      const MacAddress mac = address_at<6>(bytes, at);
      if (is_unicast_mac(mac)) into.insert(mac);
    }
  }
}

// The IPv6 counterpart of collect_ipv4_into, to be kept in step with anonymize_ipv6_with. There is
// no ARP branch, since ARP resolves IPv4 addresses.
template <class Into>
void collect_ipv6_into(std::uint32_t link_type, std::span<const std::uint8_t> bytes, Into& into) {
  const auto add = [&](std::size_t at) { into.insert(address_at<16>(bytes, at)); };
  if (const auto ipv6 = locate_ipv6_header(link_type, bytes)) {
    add(ipv6->offset + 8);
    add(ipv6->offset + 24);
    if (const auto quote = icmpv6_quote_of(bytes, *ipv6)) for_each_quoted_address(*quote, add);
  }
  if (const auto dns = dns_message_of(link_type, bytes)) for_each_dns_answer<16>(bytes, *dns, add);
}

}  // namespace

void collect_ipv4_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      std::set<Ipv4Address>& into) {
  collect_ipv4_into(link_type, bytes, into);
}
// The collector may hold repeats until its take() sorts them out; after that it yields the same
// addresses as the set overload.
void collect_ipv4_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      AddressCollector<4>& into) {
  collect_ipv4_into(link_type, bytes, into);
}
void collect_macs_of_frame(std::uint32_t link_type, std::span<const std::uint8_t> bytes, std::set<MacAddress>& into) {
  collect_macs_into(link_type, bytes, into);
}
void collect_macs_of_frame(std::uint32_t link_type, std::span<const std::uint8_t> bytes, AddressCollector<6>& into) {
  collect_macs_into(link_type, bytes, into);
}
void collect_ipv6_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      std::set<Ipv6Address>& into) {
  collect_ipv6_into(link_type, bytes, into);
}
void collect_ipv6_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      AddressCollector<16>& into) {
  collect_ipv6_into(link_type, bytes, into);
}

// [SECTION] Kernels

namespace {

// Does no bounds check: at + N must not exceed the size of bytes. The offsets passed here come
// from the locators and from the DNS walk.
template <std::size_t N>
void write_at(std::span<std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, N>& address) {
  std::memcpy(bytes.data() + at, address.data(), N);
}

// Writes the address `pick` gives for the one of N bytes at `at`, if it gives one, counting its N bytes.
template <std::size_t N, class Pick>
bool rewrite_address_at(std::span<std::uint8_t> bytes, std::size_t at, Pick& pick, PacketRewriteOutcome& outcome) {
  // Whatever pick returns counts as a change, even a replacement equal to the old address. A pick
  // that wants equal addresses left uncounted has to return none for them, as
  // differing_replacement does.
  const std::optional<std::array<std::uint8_t, N>> to = pick(address_at<N>(bytes, at));
  if (!to) return false;
  write_at(bytes, at, *to);
  outcome.bytes_changed += N;
  outcome.changed = true;
  return true;
}

// The bytes a quote's rewrite can touch: the quoted header (at most 60 bytes for IPv4, 40 for IPv6) and the
// quoted transport header up to its checksum field (18 bytes for TCP).
constexpr std::size_t kQuoteSpan = 60 + 18;

// Rewrites the source and destination that an ICMP or ICMPv6 error quotes, then brings every checksum that
// covers them up to date: the quoted IPv4 header's own, the quoted TCP or UDP checksum (a UDP checksum of 0
// means none and stays), and, unless the caller computes it anew, the message's checksum; one repair each.
// Returns whether an address was written.
template <std::size_t N, class Pick>
bool rewrite_quoted_addresses(std::span<std::uint8_t> bytes, const net::QuotedIpHeader& quote, Pick& pick,
                              bool update_message_checksum, PacketRewriteOutcome& outcome) {
  const std::size_t start = quote.header_offset;
  // A short quote is copied only to its end: a 20-byte IPv4 header with 8 bytes of UDP gives 28,
  // well under the limit of 78.
  const std::size_t length = std::min(quote.end - start, kQuoteSpan);
  std::array<std::uint8_t, kQuoteSpan> before{};
  // The copy has to be made before the first write, because the incremental updates below need the
  // old bytes as well as the new ones.
  std::memcpy(before.data(), bytes.data() + start, length);
  bool wrote = false;
  for_each_quoted_address(quote, [&](std::size_t at) {
    // The call stands before the || so that it runs for the destination even when the source was
    // already written.
    wrote = rewrite_address_at<N>(bytes, at, pick, outcome) || wrote;
  });
  // With no address written the checksums keep their stored values, right or wrong.
  if (!wrote) return false;

  // The addresses lie side by side, each at an even distance from the start of every sum that covers them.
  const std::size_t first = quote.source.value_or(quote.destination.value_or(start)) - start;
  // One of the two offsets is present, since something was written. For a quoted IPv4 header with
  // both addresses, first is 12 and last is 16 + 4 = 20, a span of 8 bytes; with the source alone
  // last is 16.
  const std::size_t last = (quote.destination ? *quote.destination : *quote.source) + N - start;
  const auto old_addresses = std::span<const std::uint8_t>(before).subspan(first, last - first);
  const auto new_addresses = std::span<const std::uint8_t>(bytes).subspan(start + first, last - first);
  // Adjusts a stored checksum by the difference between the old and the new bytes, so the rest of
  // the data it covers need not be present.
  const auto update = [&](std::size_t field, std::span<const std::uint8_t> old_bytes,
                          std::span<const std::uint8_t> new_bytes) {
    net::write_be16(bytes, field, net::updated_checksum(net::read_be16(bytes, field), old_bytes, new_bytes));
    outcome.checksum_repairs += 1;
  };
  // The order of the updates matters: the quoted header and transport checksums lie inside the
  // ICMP message, so both must have their final values before the message checksum is updated.
  if (quote.header_checksum) update(*quote.header_checksum, old_addresses, new_addresses);
  if (quote.transport_checksum) {
    // The transport checksum covers the addresses through its pseudo-header, so it changes
    // although no transport byte did.
    const std::size_t field = *quote.transport_checksum;
    if (quote.transport_protocol != 17 || net::read_be16(bytes, field) != 0) {
      update(field, old_addresses, new_addresses);
      // A UDP checksum that comes out as 0 is stored as 0xFFFF, its equal in ones' complement,
      // because a stored 0 would say that there is no checksum.
      if (quote.transport_protocol == 17 && net::read_be16(bytes, field) == 0) net::write_be16(bytes, field, 0xFFFF);
    }
  }
  if (update_message_checksum) {
    // Compares the whole copied span and not just the addresses, so that the changes to the two
    // inner checksums enter the message checksum as well.
    update(quote.message_checksum, std::span<const std::uint8_t>(before).first(length),
           std::span<const std::uint8_t>(bytes).subspan(start, length));
  }
  return true;
}

// Rewrites the DNS answer addresses of N bytes by `pick`; returns whether one was written.
template <std::size_t N, class Pick>
bool rewrite_dns_answers(std::span<std::uint8_t> bytes, const net::DnsMessageBounds& message, Pick& pick,
                         PacketRewriteOutcome& outcome) {
  bool wrote = false;
  // The walk reads the same buffer that is being rewritten. That works because a replacement has
  // the length of the old address, so the records after it stay where they are.
  for_each_dns_answer<N>(bytes, message, [&](std::size_t at) {
    wrote = rewrite_address_at<N>(bytes, at, pick, outcome) || wrote;
  });
  return wrote;
}

// The IPv4 kernels share everything but the choice of the new address: `pick` gives the replacement of an
// address, or none to leave it.
template <class Pick>
PacketRewriteOutcome rewrite_ipv4_addresses(std::uint64_t packet_number, std::uint32_t link_type,
                                            std::span<std::uint8_t> bytes, Pick&& pick) {
  PacketRewriteOutcome outcome;
  // Unlike the quiet locator used for collecting, this one puts its warnings into the outcome, so
  // they reach the caller together with the changes.
  const auto ipv4 = locate_ipv4_header(packet_number, link_type, bytes, outcome.warnings);
  // Kept apart from outcome.changed, which quotes, ARP bodies and DNS answers set too. Only a
  // change to the header itself calls for the full IPv4 repair below.
  bool header_written = false;
  if (ipv4) {
    for (const std::size_t at : {ipv4->offset + 12, ipv4->offset + 16}) {
      header_written = rewrite_address_at<4>(bytes, at, pick, outcome) || header_written;
    }
    // The ICMP checksum does not cover the IPv4 header, so the quote always updates it.
    if (const auto quote = icmp_quote_of(bytes, *ipv4)) {
      rewrite_quoted_addresses<4>(bytes, *quote, pick, true, outcome);
    }
  } else if (const auto arp = arp_of(link_type, bytes)) {
    for (const std::size_t at : {arp->sender_ipv4, arp->target_ipv4}) rewrite_address_at<4>(bytes, at, pick, outcome);
  }
  bool answers_written = false;
  if (const auto dns = dns_message_of(link_type, bytes)) {
    answers_written = rewrite_dns_answers<4>(bytes, *dns, pick, outcome);
  }
  // The transport checksum covers both the header's addresses and the answers: one repair serves both.
  if (header_written) {
    // header_written implies that ipv4 holds a value. The repair comes after all rewrites, since
    // the checksums must be taken over the final bytes.
    repair_ipv4_checksums(packet_number, bytes, *ipv4, outcome);
  } else if (answers_written) {
    // The IPv4 header checksum does not cover the payload, so changed answers call for the
    // transport repair only.
    repair_l4_checksum(packet_number, link_type, bytes, outcome);
  }
  return outcome;
}

// The map lookup of the MAC and IPv6 anonymisers: an address present in the map whose replacement differs.
template <class Map>
auto differing_replacement(const Map& map) {
  // The returned function refers to the map and must not outlive it. It uses only find(), end()
  // and the entry's second, which std::map and AnonymizationTable both offer.
  return [&map](const typename Map::key_type& address) -> std::optional<typename Map::mapped_type> {
    const auto it = map.find(address);
    // Giving none for an equal replacement also means no checksum repair is started on its
    // account.
    if (it == map.end() || it->second == address) return std::nullopt;
    return it->second;
  };
}

// The MAC and IPv6 anonymisers: each address at the offsets that the map holds and whose replacement differs
// from it is replaced, counting its length.
template <class Map>
void replace_from_map(std::span<std::uint8_t> bytes, std::initializer_list<std::size_t> offsets, const Map& map,
                      PacketRewriteOutcome& outcome) {
  // The address length follows from the map's key type, so the byte count cannot disagree with the
  // map.
  constexpr std::size_t N = std::tuple_size_v<typename Map::key_type>;
  auto pick = differing_replacement(map);
  for (const std::size_t at : offsets) rewrite_address_at<N>(bytes, at, pick, outcome);
}

// Recomputes the ICMPv6 checksum (message offset 2, a result of 0 written as 0) when the message is whole.
void repair_icmpv6_checksum(std::span<std::uint8_t> bytes, const Ipv6HeaderLayout& ipv6,
                            PacketRewriteOutcome& outcome) {
  const std::size_t start = ipv6.offset + 40;
  // The checksum covers the whole message, so one that is cut short cannot be summed and is left
  // as it is. Four bytes are the least that contain the checksum field at offsets 2 and 3.
  if (ipv6.length_cut || ipv6.payload_len < 4 || start + ipv6.payload_len > bytes.size()) return;
  // The field lies within the bytes being summed and must count as zero, or the old checksum would
  // enter the new one.
  bytes[start + 2] = bytes[start + 3] = 0;
  // The sum takes the addresses from the packet itself, so the header must have been rewritten
  // before this runs.
  const std::uint16_t sum =
      net::ipv6_pseudo_header_sum(std::span<const std::uint8_t, 16>(bytes.data() + ipv6.offset + 8, 16),
                                  std::span<const std::uint8_t, 16>(bytes.data() + ipv6.offset + 24, 16), 58,
                                  std::span<const std::uint8_t>(bytes.data() + start, ipv6.payload_len));
  net::write_be16(bytes, start + 2, sum);
  outcome.checksum_repairs += 1;
}

}  // namespace

PacketRewriteOutcome rewrite_ipv4_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                            std::span<std::uint8_t> bytes, const Ipv4Address& from,
                                            const Ipv4Address& to) {
  // A packet whose source and one DNS A answer both equal from reports 4 + 4 = 8 bytes changed.
  return rewrite_ipv4_addresses(packet_number, link_type, bytes,
                                [&](const Ipv4Address& a) { return a == from ? std::optional(to) : std::nullopt; });
}

namespace {

template <class Map>
PacketRewriteOutcome anonymize_ipv4_with(std::uint64_t packet_number, std::uint32_t link_type,
                                         std::span<std::uint8_t> bytes, const Map& map) {
  return rewrite_ipv4_addresses(packet_number, link_type, bytes, [&](const Ipv4Address& a) {
    const auto it = map.find(a);
    // An address missing from the map stays as it is. One that is found is written and counted
    // without comparing it with its replacement, unlike in the MAC and IPv6 anonymisers.
    return it == map.end() ? std::nullopt : std::optional<Ipv4Address>(it->second);
  });
}

}  // namespace

PacketRewriteOutcome anonymize_ipv4_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                              std::span<std::uint8_t> bytes, const Ipv4AnonymizationMap& map) {
  return anonymize_ipv4_with(packet_number, link_type, bytes, map);
}

PacketRewriteOutcome anonymize_ipv4_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                              std::span<std::uint8_t> bytes, const Ipv4AnonymizationTable& table) {
  return anonymize_ipv4_with(packet_number, link_type, bytes, table);
}

PacketRewriteOutcome rewrite_mac_in_frame(std::uint64_t packet_number, std::uint32_t link_type,
                                          std::span<std::uint8_t> bytes, const MacAddress& from, const MacAddress& to) {
  PacketRewriteOutcome outcome;
  // Both checks return before a byte is written, and the link type comes first, so a short frame
  // of another link type gets only the link type warning.
  if (link_type != 1) {
    outcome.warnings.push_back(not_ethernet_warning(packet_number, link_type));
    return outcome;
  }
  if (bytes.size() < 14) {
    outcome.warnings.push_back(short_ethernet_warning(packet_number));
    return outcome;
  }
  auto pick = [&](const MacAddress& mac) { return mac == from ? std::optional(to) : std::nullopt; };
  // There is no unicast test here, so a rule may also name a group address such as broadcast as
  // from.
  for (const std::size_t at : {std::size_t{0}, std::size_t{6}}) rewrite_address_at<6>(bytes, at, pick, outcome);
  if (const auto arp = arp_of(link_type, bytes)) {
    for (const std::size_t at : {arp->sender_mac, arp->target_mac}) rewrite_address_at<6>(bytes, at, pick, outcome);
  }
  return outcome;
}

namespace {

template <class Map>
PacketRewriteOutcome anonymize_macs_with(std::uint32_t link_type, std::span<std::uint8_t> bytes, const Map& map) {
  PacketRewriteOutcome outcome;
  // The same limits as in unicast_macs_of_frame, so frames that gave no header addresses to the
  // map are not edited either.
  if (link_type != 1 || bytes.size() < 14) return outcome;
  replace_from_map(bytes, {std::size_t{0}, std::size_t{6}}, map, outcome);
  if (const auto arp = arp_of(link_type, bytes)) {
    replace_from_map(bytes, {arp->sender_mac, arp->target_mac}, map, outcome);
  }
  return outcome;
}

// Rewrites first the header, then the quote, then the DNS answers, and repairs at the end.
// header_written decides how checksums follow: afresh after a header change, otherwise by an
// incremental update for a quote or a transport repair for answers.
template <class Map>
PacketRewriteOutcome anonymize_ipv6_with(std::uint32_t link_type, std::span<std::uint8_t> bytes, const Map& map) {
  PacketRewriteOutcome outcome;
  auto pick = differing_replacement(map);
  const auto ipv6 = locate_ipv6_header(link_type, bytes);
  bool header_written = false;
  if (ipv6) {
    for (const std::size_t at : {ipv6->offset + 8, ipv6->offset + 24}) {
      header_written = rewrite_address_at<16>(bytes, at, pick, outcome) || header_written;
    }
    // With new header addresses the ICMPv6 checksum is computed anew below (its pseudo-header changed too).
    if (const auto quote = icmpv6_quote_of(bytes, *ipv6)) {
      rewrite_quoted_addresses<16>(bytes, *quote, pick, !header_written, outcome);
    }
  }
  bool answers_written = false;
  if (const auto dns = dns_message_of(link_type, bytes)) {
    answers_written = rewrite_dns_answers<16>(bytes, *dns, pick, outcome);
  }
  if (header_written) {
    // TCP and UDP are tried first. ICMPv6 needs its own repair because its checksum, unlike that
    // of ICMP for IPv4, includes the addresses of the IP header.
    if (const auto transport = ipv6_transport_layout(bytes, *ipv6)) {
      repair_ipv6_transport_checksum(bytes, ipv6->offset, *transport, outcome);
    } else if (ipv6->next_header == 58) {
      repair_icmpv6_checksum(bytes, *ipv6, outcome);
    }
  } else if (answers_written) {
    // Does not use ipv6, so it also serves AAAA answers in a packet without an IPv6 header. The
    // packet number is 0 because this kernel is not given one.
    repair_l4_checksum(0, link_type, bytes, outcome);
  }
  return outcome;
}

}  // namespace

PacketRewriteOutcome anonymize_macs_in_frame(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                             const MacAnonymizationMap& map) {
  return anonymize_macs_with(link_type, bytes, map);
}

PacketRewriteOutcome anonymize_macs_in_frame(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                             const MacAnonymizationTable& table) {
  return anonymize_macs_with(link_type, bytes, table);
}

PacketRewriteOutcome anonymize_ipv6_in_packet(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                              const Ipv6AnonymizationMap& map) {
  return anonymize_ipv6_with(link_type, bytes, map);
}

// A map and a table built from the same addresses hold the same replacements, so both overloads
// make the same edits.
PacketRewriteOutcome anonymize_ipv6_in_packet(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                              const Ipv6AnonymizationTable& table) {
  return anonymize_ipv6_with(link_type, bytes, table);
}

}  // namespace pcap
