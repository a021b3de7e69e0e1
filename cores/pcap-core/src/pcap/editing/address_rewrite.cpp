// Address parsers, anonymisation maps and the five address kernels.
//
// Sections: [ADDRESSES] [MAPS] [KERNELS]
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
#include "pcap/net/vlan.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// ---------------------------------------------------------------------------------------------------------------
// [ADDRESSES]
// ---------------------------------------------------------------------------------------------------------------

namespace {

// inet_pton over a text that is not NUL-terminated. Only the four-part dotted decimal form parses.
bool parse_dotted_quad(std::string_view text, Ipv4Address& out) {
  const std::string copy(text);
  return inet_pton(AF_INET, copy.c_str(), out.data()) == 1;
}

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
  for (const char c : text::trim_white_space(text)) {
    if (c != '-' && c != '.' && c != ':') digits += c;
  }
  if (digits.size() != 12) return fail(std::string(kMacNotSixBytesText));
  MacAddress mac{};
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = hex_value(static_cast<unsigned char>(digits[2 * i]));
    const int low = hex_value(static_cast<unsigned char>(digits[2 * i + 1]));
    if (high < 0 || low < 0) return fail(std::string(kMacNonHexText));
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

Result<std::array<std::uint8_t, 2>> parse_anonymization_prefix(const std::optional<std::string_view>& text) {
  const std::string_view trimmed = text::trim_white_space(text.value_or(kDefaultAnonymizationPrefix));
  if (trimmed.empty()) return fail(std::string(kPrefixEmptyText));
  Ipv4Address address{};
  if (!parse_dotted_quad(trimmed.substr(0, trimmed.find('/')), address)) return fail(std::string(kPrefixNotIpv4Text));
  return std::array<std::uint8_t, 2>{address[0], address[1]};
}

std::string format_mac_address(const MacAddress& mac) { return net::format_mac_text(mac); }

// ---------------------------------------------------------------------------------------------------------------
// [MAPS]
// ---------------------------------------------------------------------------------------------------------------

Ipv4AnonymizationMap build_ipv4_anonymization_map(const std::set<Ipv4Address>& addresses,
                                                  const std::array<std::uint8_t, 2>& prefix) {
  Ipv4AnonymizationMap map;
  std::uint64_t k = 0;
  for (const Ipv4Address& address : addresses) {
    ++k;
    const auto low16 = static_cast<std::uint16_t>(k);
    map.emplace_hint(
        map.end(), address,
        Ipv4Address{prefix[0], prefix[1], static_cast<std::uint8_t>(low16 >> 8), static_cast<std::uint8_t>(low16)});
  }
  return map;
}

MacAnonymizationMap build_mac_anonymization_map(const std::set<MacAddress>& addresses) {
  MacAnonymizationMap map;
  std::uint64_t k = 0;
  for (const MacAddress& address : addresses) {
    ++k;
    const auto low24 = static_cast<std::uint32_t>(k & 0xFFFFFF);
    map.emplace_hint(map.end(), address,
                     MacAddress{0x02, 0x54, 0x49, static_cast<std::uint8_t>(low24 >> 16),
                                static_cast<std::uint8_t>(low24 >> 8), static_cast<std::uint8_t>(low24)});
  }
  return map;
}

Ipv6AnonymizationMap build_ipv6_anonymization_map(const std::set<Ipv6Address>& addresses) {
  Ipv6AnonymizationMap map;
  std::uint64_t k = 0;
  for (const Ipv6Address& address : addresses) {
    ++k;
    const auto low32 = static_cast<std::uint32_t>(k);
    Ipv6Address replacement{0x20, 0x01, 0x0d, 0xb8, 0xca, 0xfe};
    replacement[6] = static_cast<std::uint8_t>(low32 >> 24);
    replacement[7] = static_cast<std::uint8_t>(low32 >> 16);
    replacement[14] = static_cast<std::uint8_t>(low32 >> 8);
    replacement[15] = static_cast<std::uint8_t>(low32);
    map.emplace_hint(map.end(), address, replacement);
  }
  return map;
}

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> address_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes.data() + at, N);
  return out;
}

bool is_unicast_mac(const MacAddress& mac) {
  return (mac[0] & 1) == 0 && std::any_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b != 0; });
}

}  // namespace

std::optional<std::pair<Ipv4Address, Ipv4Address>> ipv4_endpoints_of_packet(std::uint32_t link_type,
                                                                            std::span<const std::uint8_t> bytes) {
  const auto ipv4 = locate_ipv4_header_quiet(link_type, bytes);
  if (!ipv4) return std::nullopt;
  return std::pair{address_at<4>(bytes, ipv4->offset + 12), address_at<4>(bytes, ipv4->offset + 16)};
}

std::pair<std::optional<MacAddress>, std::optional<MacAddress>> unicast_macs_of_frame(
    std::uint32_t link_type, std::span<const std::uint8_t> bytes) {
  if (link_type != 1 || bytes.size() < 14) return {};
  std::pair<std::optional<MacAddress>, std::optional<MacAddress>> out;
  const MacAddress destination = address_at<6>(bytes, 0), source = address_at<6>(bytes, 6);
  if (is_unicast_mac(destination)) out.first = destination;
  if (is_unicast_mac(source)) out.second = source;
  return out;
}

std::optional<std::pair<Ipv6Address, Ipv6Address>> ipv6_endpoints_of_packet(std::uint32_t link_type,
                                                                            std::span<const std::uint8_t> bytes) {
  const auto ipv6 = locate_ipv6_header(link_type, bytes);
  if (!ipv6) return std::nullopt;
  return std::pair{address_at<16>(bytes, ipv6->offset + 8), address_at<16>(bytes, ipv6->offset + 24)};
}

// ---------------------------------------------------------------------------------------------------------------
// [KERNELS]
// ---------------------------------------------------------------------------------------------------------------

namespace {

template <std::size_t N>
bool equals_at(std::span<const std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, N>& address) {
  return std::memcmp(bytes.data() + at, address.data(), N) == 0;
}

template <std::size_t N>
void write_at(std::span<std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, N>& address) {
  std::memcpy(bytes.data() + at, address.data(), N);
}

// The IPv4 kernels share everything but the choice of the new address: `pick` gives the replacement of an
// address, or none to leave it.
template <class Pick>
PacketRewriteOutcome rewrite_ipv4_addresses(std::uint64_t packet_number, std::uint32_t link_type,
                                            std::span<std::uint8_t> bytes, Pick&& pick) {
  PacketRewriteOutcome outcome;
  const auto ipv4 = locate_ipv4_header(packet_number, link_type, bytes, outcome.warnings);
  if (!ipv4) return outcome;
  for (const std::size_t at : {ipv4->offset + 12, ipv4->offset + 16}) {
    if (const std::optional<Ipv4Address> to = pick(address_at<4>(bytes, at))) {
      write_at(bytes, at, *to);
      outcome.bytes_changed += 4;
      outcome.changed = true;
    }
  }
  if (outcome.changed) repair_ipv4_checksums(packet_number, bytes, *ipv4, outcome);
  return outcome;
}

// The MAC and IPv6 anonymisers: each address at the offsets that the map holds and whose replacement differs
// from it is replaced, counting its length.
template <class Map>
void replace_from_map(std::span<std::uint8_t> bytes, std::initializer_list<std::size_t> offsets, const Map& map,
                      PacketRewriteOutcome& outcome) {
  constexpr std::size_t N = std::tuple_size_v<typename Map::key_type>;
  for (const std::size_t at : offsets) {
    const auto it = map.find(address_at<N>(bytes, at));
    if (it != map.end() && !equals_at(bytes, at, it->second)) {
      write_at(bytes, at, it->second);
      outcome.bytes_changed += N;
      outcome.changed = true;
    }
  }
}

// Recomputes the ICMPv6 checksum (message offset 2, a result of 0 written as 0) when the message is whole.
void repair_icmpv6_checksum(std::span<std::uint8_t> bytes, const Ipv6HeaderLayout& ipv6,
                            PacketRewriteOutcome& outcome) {
  const std::size_t start = ipv6.offset + 40;
  if (ipv6.length_cut || ipv6.payload_len < 4 || start + ipv6.payload_len > bytes.size()) return;
  bytes[start + 2] = bytes[start + 3] = 0;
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
  return rewrite_ipv4_addresses(packet_number, link_type, bytes,
                                [&](const Ipv4Address& a) { return a == from ? std::optional(to) : std::nullopt; });
}

PacketRewriteOutcome anonymize_ipv4_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                              std::span<std::uint8_t> bytes, const Ipv4AnonymizationMap& map) {
  return rewrite_ipv4_addresses(packet_number, link_type, bytes, [&](const Ipv4Address& a) {
    const auto it = map.find(a);
    return it == map.end() ? std::nullopt : std::optional(it->second);
  });
}

PacketRewriteOutcome rewrite_mac_in_frame(std::uint64_t packet_number, std::uint32_t link_type,
                                          std::span<std::uint8_t> bytes, const MacAddress& from, const MacAddress& to) {
  PacketRewriteOutcome outcome;
  if (link_type != 1) {
    outcome.warnings.push_back(not_ethernet_warning(packet_number, link_type));
    return outcome;
  }
  if (bytes.size() < 14) {
    outcome.warnings.push_back(short_ethernet_warning(packet_number));
    return outcome;
  }
  for (const std::size_t at : {std::size_t{0}, std::size_t{6}}) {
    if (equals_at(bytes, at, from)) {
      write_at(bytes, at, to);
      outcome.bytes_changed += 6;
      outcome.changed = true;
    }
  }
  return outcome;
}

PacketRewriteOutcome anonymize_macs_in_frame(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                             const MacAnonymizationMap& map) {
  PacketRewriteOutcome outcome;
  if (link_type != 1 || bytes.size() < 14) return outcome;
  replace_from_map(bytes, {std::size_t{0}, std::size_t{6}}, map, outcome);
  return outcome;
}

PacketRewriteOutcome anonymize_ipv6_in_packet(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                              const Ipv6AnonymizationMap& map) {
  PacketRewriteOutcome outcome;
  const auto ipv6 = locate_ipv6_header(link_type, bytes);
  if (!ipv6) return outcome;
  replace_from_map(bytes, {ipv6->offset + 8, ipv6->offset + 24}, map, outcome);
  if (!outcome.changed) return outcome;
  if (const auto transport = ipv6_transport_layout(bytes, *ipv6)) {
    repair_ipv6_transport_checksum(bytes, ipv6->offset, *transport, outcome);
  } else if (ipv6->next_header == 58) {
    repair_icmpv6_checksum(bytes, *ipv6, outcome);
  }
  return outcome;
}

}  // namespace pcap
