// Address rewrites and anonymisation: the parsers of the addresses and of the anonymisation prefix that rules
// carry as text, the three ordered anonymisation maps, and the five kernels (rewrite_ipv4, anonymize_ipv4,
// rewrite_mac, anonymize_mac, anonymize_ipv6). They change the Ethernet destination and source, the IPv4 and
// IPv6 source and destination, and the same addresses where payloads carry them (pcap/net/embedded_addresses):
// the sender and target of an ARP body, DNS A and AAAA answers, and the header an ICMP or ICMPv6 error quotes.
// A map is built over all of these places, so one original address has one replacement everywhere, and a
// sanitised capture does not keep in its payloads what its headers no longer show.
//
// Sections
//   Addresses    address types, parsers and the MAC text
//   Maps         anonymisation maps, their builders and the per-packet address readers
//   Kernels      the five kernels
//
// Maps give replacements by rank of the sorted addresses, never by order of appearance, so the same set of
// addresses always anonymises the same way. The collectors that read a rule's packets from the index are in
// anonymization_collect.hpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pcap/editing/layer_layout.hpp"
#include "pcap/result.hpp"

namespace pcap {

// [SECTION] Addresses

using Ipv4Address = std::array<std::uint8_t, 4>;  // network order; array order is the numeric order
using MacAddress = std::array<std::uint8_t, 6>;
using Ipv6Address = std::array<std::uint8_t, 16>;  // network order

inline constexpr std::string_view kInvalidIpv4RewriteText = "IPv4 rewrite addresses must be valid IPv4";
inline constexpr std::string_view kMacNotSixBytesText = "MAC address must contain 6 bytes";
inline constexpr std::string_view kMacNonHexText = "MAC address contains a non-hex byte";
inline constexpr std::string_view kPrefixEmptyText = "IPv4 anonymization prefix is empty";
inline constexpr std::string_view kPrefixNotIpv4Text = "IPv4 anonymization prefix must start with an IPv4 address";
inline constexpr std::string_view kDefaultAnonymizationPrefix = "10.77.0.0/16";

// A dotted-quad IPv4 address (four decimal octets 0 to 255, through inet_pton) after trimming white space at
// both ends. Fails with "IPv4 rewrite addresses must be valid IPv4".
Result<Ipv4Address> parse_ipv4_rewrite_address(std::string_view text);

// A MAC address: white space trimmed, every "-", "." and ":" removed, then exactly 12 bytes read as six
// two-digit hexadecimal numbers of either case. Fails with "MAC address must contain 6 bytes" for another
// length and "MAC address contains a non-hex byte" for a pair that is not hexadecimal.
Result<MacAddress> parse_mac_address(std::string_view text);

// The first two octets of the anonymisation prefix; an absent text is "10.77.0.0/16". White space is trimmed;
// the text up to the first "/" must be a dotted-quad IPv4 address. The other octets and the prefix length are
// not used. Fails with "IPv4 anonymization prefix is empty" or "IPv4 anonymization prefix must start with an
// IPv4 address".
Result<std::array<std::uint8_t, 2>> parse_anonymization_prefix(const std::optional<std::string_view>& text);

// Six two-digit lower-case hexadecimal numbers joined by ":" (00:1a:2b:3c:4d:5e). Never fails.
std::string format_mac_address(const MacAddress& mac);

// [SECTION] Maps

// Ordered maps from an address to its replacement, keys in ascending byte (= numeric) order.
using Ipv4AnonymizationMap = std::map<Ipv4Address, Ipv4Address>;
using MacAnonymizationMap = std::map<MacAddress, MacAddress>;
using Ipv6AnonymizationMap = std::map<Ipv6Address, Ipv6Address>;

// The k-th key (from 1) gets p1.p2.H.L, H and L the bytes of k modulo 65,536; the counter wraps. Never fails.
Ipv4AnonymizationMap build_ipv4_anonymization_map(const std::set<Ipv4Address>& addresses,
                                                  const std::array<std::uint8_t, 2>& prefix);
// The k-th key gets 02:54:49 and the three bytes of k modulo 2^24, most significant first.
MacAnonymizationMap build_mac_anonymization_map(const std::set<MacAddress>& addresses);
// The k-th key gets 2001:db8:cafe:G::L, G and L the high and low 16 bits of k modulo 2^32.
Ipv6AnonymizationMap build_ipv6_anonymization_map(const std::set<Ipv6Address>& addresses);

// The same maps as read-only hash tables, for the kernels of a pass over many packets: a lookup reads one or
// two slots where the ordered map's tree reads twenty nodes spread over memory. find() gives a pointer to the
// entry (its `second` the replacement) or end(), a null pointer. Built from the addresses in ascending order
// without repeats (as a std::set holds them), each getting the replacement of its rank as above.
template <std::size_t N>
class AnonymizationTable {
 public:
  using key_type = std::array<std::uint8_t, N>;
  using mapped_type = key_type;
  using value_type = std::pair<key_type, key_type>;

  // `replacement(k)` gives the k-th key's (from 1) replacement.
  template <class Replacement>
  AnonymizationTable(std::span<const key_type> sorted, Replacement replacement) : size_(sorted.size()) {
    std::size_t capacity = 16;
    while (capacity < sorted.size() * 2) capacity *= 2;
    mask_ = capacity - 1;
    slots_.resize(capacity);
    used_.resize(capacity);
    std::uint64_t k = 0;
    for (const key_type& key : sorted) {
      std::size_t at = slot_of(key);
      while (used_[at]) at = (at + 1) & mask_;
      used_[at] = 1;
      slots_[at] = value_type{key, replacement(++k)};
    }
  }

  const value_type* find(const key_type& key) const noexcept {
    for (std::size_t at = slot_of(key); used_[at]; at = (at + 1) & mask_) {
      if (slots_[at].first == key) return &slots_[at];
    }
    return nullptr;
  }
  const value_type* end() const noexcept { return nullptr; }
  std::size_t size() const noexcept { return size_; }

 private:
  std::size_t slot_of(const key_type& key) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint8_t b : key) h = (h ^ b) * 0x100000001B3ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32)) & mask_;
  }

  std::vector<value_type> slots_;
  std::vector<std::uint8_t> used_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};
using Ipv4AnonymizationTable = AnonymizationTable<4>;
using MacAnonymizationTable = AnonymizationTable<6>;
using Ipv6AnonymizationTable = AnonymizationTable<16>;

// The tables of the three maps above over sorted addresses without repeats; never fail.
Ipv4AnonymizationTable build_ipv4_anonymization_table(std::span<const Ipv4Address> sorted,
                                                      const std::array<std::uint8_t, 2>& prefix);
MacAnonymizationTable build_mac_anonymization_table(std::span<const MacAddress> sorted);
Ipv6AnonymizationTable build_ipv6_anonymization_table(std::span<const Ipv6Address> sorted);

// The source and destination of the packet's IPv4 header (locate_ipv4_header, warnings discarded), whatever
// their kind; none without an IPv4 header. Allocates nothing.
std::optional<std::pair<Ipv4Address, Ipv4Address>> ipv4_endpoints_of_packet(std::uint32_t link_type,
                                                                            std::span<const std::uint8_t> bytes);
// The unicast destination and source of an Ethernet frame (link type 1, at least 14 bytes): each only when it
// is not a group address (lowest bit of its first byte set) and not all zero.
std::pair<std::optional<MacAddress>, std::optional<MacAddress>> unicast_macs_of_frame(
    std::uint32_t link_type, std::span<const std::uint8_t> bytes);
// The source and destination of the packet's IPv6 header (locate_ipv6_header); none without one.
std::optional<std::pair<Ipv6Address, Ipv6Address>> ipv6_endpoints_of_packet(std::uint32_t link_type,
                                                                            std::span<const std::uint8_t> bytes);

// Every address of one kind that the kernels of that kind rewrite, added to `into`: the header's (IPv4 and
// IPv6: whatever their kind; MAC: the unicast ones of unicast_macs_of_frame) and those the payloads carry
// (an ARP body's sender and target, DNS answers, an ICMP or ICMPv6 error's quoted source and destination; MAC:
// the ARP body's unicast, non-zero sender and target of an Ethernet frame).
void collect_ipv4_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      std::set<Ipv4Address>& into);
void collect_macs_of_frame(std::uint32_t link_type, std::span<const std::uint8_t> bytes, std::set<MacAddress>& into);
void collect_ipv6_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      std::set<Ipv6Address>& into);

// Gathers the addresses of many packets for a table: kept in a vector, sorted and freed of repeats whenever it
// has doubled, so a pass costs a sort instead of a tree insert per address. take() gives them in ascending
// order without repeats, as a std::set of the same addresses holds them.
template <std::size_t N>
class AddressCollector {
 public:
  using key_type = std::array<std::uint8_t, N>;
  void insert(const key_type& address) {
    if (!addresses_.empty() && addresses_.back() == address) return;  // the same address again, as in a flow
    addresses_.push_back(address);
    if (addresses_.size() >= compact_at_) compact();
  }
  std::vector<key_type> take() {
    compact();
    return std::move(addresses_);
  }

 private:
  void compact() {
    std::sort(addresses_.begin(), addresses_.end());
    addresses_.erase(std::unique(addresses_.begin(), addresses_.end()), addresses_.end());
    compact_at_ = std::max<std::size_t>(addresses_.size() * 2, 1 << 16);
  }
  std::vector<key_type> addresses_;
  std::size_t compact_at_ = 1 << 16;
};

// collect_ipv4_addresses_of_packet and its kin into a collector: the same addresses.
void collect_ipv4_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      AddressCollector<4>& into);
void collect_macs_of_frame(std::uint32_t link_type, std::span<const std::uint8_t> bytes, AddressCollector<6>& into);
void collect_ipv6_addresses_of_packet(std::uint32_t link_type, std::span<const std::uint8_t> bytes,
                                      AddressCollector<16>& into);

// [SECTION] Kernels
// Each edits the bytes in place and keeps their length; none fails. A packet it cannot handle comes back
// unchanged, with the locators' warnings (IPv4 and MAC rewrites) or none (the anonymisers). Besides the header,
// each rewrites its kind of address in the payload places above; a DNS answer changed repairs the transport
// checksum, and a quoted header changed updates the checksums that cover it (the quoted IPv4 header's, the
// quoted TCP or UDP checksum, the ICMP or ICMPv6 message's) incrementally, one repair each, since the quote
// holds too little to compute them anew. ARP bodies carry no checksum.

// Replaces the IPv4 source and then the destination when equal to `from` (4 bytes each, counted also when
// `to` equals `from`), then repairs the header checksum and, when the TCP or UDP header fits, the transport
// checksum (repair_ipv4_checksums). The ARP, ICMP-quote and DNS A places are rewritten alike.
PacketRewriteOutcome rewrite_ipv4_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                            std::span<std::uint8_t> bytes, const Ipv4Address& from,
                                            const Ipv4Address& to);

// As rewrite_ipv4_in_packet with each address looked up in the map (4 bytes per address found, also when its
// replacement equals it).
PacketRewriteOutcome anonymize_ipv4_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                              std::span<std::uint8_t> bytes, const Ipv4AnonymizationMap& map);
PacketRewriteOutcome anonymize_ipv4_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                              std::span<std::uint8_t> bytes, const Ipv4AnonymizationTable& table);

// Replaces the Ethernet destination and then the source when equal to `from` (6 bytes each), and likewise the
// sender and target of an ARP body. Another link type warns "packet #{} is link type {}, not Ethernet"; fewer
// than 14 bytes warn "rewrite.short-ethernet".
PacketRewriteOutcome rewrite_mac_in_frame(std::uint64_t packet_number, std::uint32_t link_type,
                                          std::span<std::uint8_t> bytes, const MacAddress& from, const MacAddress& to);

// Replaces the Ethernet destination and source, and an ARP body's sender and target, by their map values when
// present and different (6 bytes each). No warnings, no checksums.
PacketRewriteOutcome anonymize_macs_in_frame(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                             const MacAnonymizationMap& map);
PacketRewriteOutcome anonymize_macs_in_frame(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                             const MacAnonymizationTable& table);

// Replaces the IPv6 source and destination by their map values when present and different (16 bytes each),
// then repairs the TCP or UDP checksum over the new pseudo-header. An ICMPv6 message held whole gets its
// checksum recomputed too (1 repair), so the new addresses leave no stale checksum behind. The quoted header
// of an ICMPv6 error and DNS AAAA answers are rewritten alike.
PacketRewriteOutcome anonymize_ipv6_in_packet(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                              const Ipv6AnonymizationMap& map);
PacketRewriteOutcome anonymize_ipv6_in_packet(std::uint32_t link_type, std::span<std::uint8_t> bytes,
                                              const Ipv6AnonymizationTable& table);

}  // namespace pcap
