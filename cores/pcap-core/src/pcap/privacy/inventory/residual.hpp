// The residual search: the distinct identifiers that the secrets scan of the capture as opened found are looked
// for again, at any offset, in every packet of a later scan. The anonymisers rewrite only the outer headers and
// the scrubbers only the places they walk, so an original address or name can outlive them in a payload, a
// tunnel's inner headers, a DUID or a DNS record; the per-packet matcher cannot see it there (it walks the inner
// headers of the tunnels it knows, so their addresses are in the set), this search can. One run of bytes is one
// hit per kind and form where the scan counts them: overlapping hits are not counted again.
//
// What is looked for, and in which forms:
// - IPv4 addresses, MACs and IPv6 addresses as their bytes at any offset, and as text: dotted quads, MACs of six
//   hexadecimal pairs joined by ":" or "-", IPv6 texts that inet_pton reads (any case, any compression).
// - DNS names, HTTP hosts, TLS server names and e-mail addresses as text (ASCII case folded) and, for names, in
//   DNS wire form (length-prefixed labels ending with a zero byte or the packet's end). A name of three labels or
//   more brings its parent domain along (the name without its first label, unless that is a public-suffix-like
//   pair such as "co.uk"): an export that still says "acme-prod.internal" names the organisation although every
//   full host name was scrubbed. A text hit must start and end on a name boundary: the run of name characters it
//   sits in starts there or has a "." or "@" before it, and ends there or has a "." or "@" after it.
// - Not searched: credential header values, cookies and tokens. They are secrets, not identifiers, and the
//   matcher's own rules already find them in every TCP and UDP payload.
//
// Bounds: an address costs its bytes and a name a 64-bit fingerprint of its folded text in open-addressing
// tables at most three quarters full (at most 48 bytes per distinct identifier, a name's parent included),
// whatever the names' lengths. The search is linear in the packet's bytes: an offset tests an 8 KB bitmap of the
// addresses' first two bytes before any table is read (16 bytes at a time are passed when none of them is an
// address's first byte), wire-form names are looked for only just before zero bytes, text forms only in runs of
// the characters they are made of, and no candidate reaches further than the longest name past its start.
//
// Sections: Identifier set · Search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/privacy/inventory/secrets.hpp"

namespace pcap {

// [SECTION] Identifier set

// A set of distinct identifiers, deduplicated as they are added. Filled by one scan, then only read (from any
// thread). Adding never fails; an identifier that the search could never find (an all-zero address, a name with
// a byte that no name holds, a name longer than 253 characters) is not kept.
class ResidualIdentifiers {
 public:
  ResidualIdentifiers();

  void add_ipv4(std::span<const std::uint8_t, 4> address);
  void add_mac(std::span<const std::uint8_t, 6> address);
  void add_ipv6(std::span<const std::uint8_t, 16> address);
  // A DNS name, HTTP host, TLS server name or e-mail address; other kinds are ignored. A host's ":port" is
  // dropped, a final "." too; a host that is an address literal is left to the address tables.
  void add_name(LeakKind kind, std::string_view text);

  std::size_t ipv4_count() const noexcept { return ipv4_.count; }
  std::size_t mac_count() const noexcept { return mac_.count; }
  std::size_t ipv6_count() const noexcept { return ipv6_.count; }
  std::size_t name_count() const noexcept { return names_added_; }
  // Distinct identifiers kept (a name's parent domain not counted).
  std::size_t size() const noexcept { return ipv4_.count + mac_.count + ipv6_.count + names_added_; }
  bool empty() const noexcept { return size() == 0; }
  // The bytes the set holds: its tables and bitmaps.
  std::size_t memory_bytes() const noexcept;

  // Lookups of the search. A name's kinds are a mask of bits 1 << LeakKind; 0 when it is not in the set.
  bool has_ipv4(std::uint32_t address) const noexcept;
  bool has_mac(std::uint64_t address) const noexcept;
  bool has_ipv6(std::uint64_t high, std::uint64_t low) const noexcept;
  std::uint8_t name_kinds(std::uint64_t fingerprint) const noexcept;
  // Whether some address (of any kind, or of the one kind) may start with the two bytes whose big-endian value is
  // `first_two`, and whether a name may have the fingerprint. No false negatives; the first test reads 8 KB.
  bool address_may_start(unsigned first_two) const noexcept { return test(any_first_, first_two); }
  bool ipv4_may_start(unsigned first_two) const noexcept { return test(ipv4_first_, first_two); }
  bool mac_may_start(unsigned first_two) const noexcept { return test(mac_first_, first_two); }
  bool ipv6_may_start(unsigned first_two) const noexcept { return test(ipv6_first_, first_two); }
  bool name_may_be(std::uint64_t fingerprint) const noexcept;
  // The distinct first bytes of the addresses when there are at most kFewFirstBytes of them, else none.
  static constexpr std::size_t kFewFirstBytes = 8;
  std::span<const std::uint8_t> address_first_bytes() const noexcept {
    if (first_byte_count_ > kFewFirstBytes) return {};
    return std::span<const std::uint8_t>(first_bytes_.data(), first_byte_count_);
  }
  std::size_t longest_name() const noexcept { return longest_name_; }
  std::size_t shortest_name() const noexcept { return shortest_name_; }

 private:
  using FirstBytes = std::array<std::uint64_t, 1024>;  // one bit per value of an address's first two bytes
  template <class Key>
  struct Table {
    std::vector<Key> slots;  // power-of-two size; an all-zero key marks a free slot
    std::size_t count = 0;
  };

  static bool test(const FirstBytes& bits, unsigned v) noexcept { return (bits[v >> 6] >> (v & 63)) & 1u; }
  void mark_first(FirstBytes& bits, std::uint8_t a, std::uint8_t b) noexcept;
  void add_fingerprint(std::uint64_t fingerprint, std::uint8_t kinds);

  Table<std::uint32_t> ipv4_;
  Table<std::uint64_t> mac_;
  Table<std::array<std::uint64_t, 2>> ipv6_;
  Table<std::uint64_t> names_;  // the fingerprint's upper 56 bits, the kinds mask in the low byte
  // One bit per name-table slot, set by the fingerprints held: most words of a text miss here, in a table an
  // eighth of the name table's size, before the name table is read.
  std::vector<std::uint64_t> name_filter_;
  std::size_t names_added_ = 0;
  std::size_t longest_name_ = 0;
  std::size_t shortest_name_ = SIZE_MAX;
  std::array<std::uint8_t, kFewFirstBytes> first_bytes_{};
  std::size_t first_byte_count_ = 0;  // kFewFirstBytes + 1 once there are more
  FirstBytes any_first_{};
  FirstBytes ipv4_first_{};
  FirstBytes mac_first_{};
  FirstBytes ipv6_first_{};
};

// The fingerprint of a name's ASCII-folded text, the key of the name table. Never fails.
std::uint64_t residual_name_fingerprint(std::string_view text) noexcept;
// The fingerprint under which add_name keeps a leak's text (its port and final dot dropped), or 0 when it keeps
// none for that kind and text.
std::uint64_t residual_identifier_fingerprint(LeakKind kind, std::string_view text);

// [SECTION] Search

// Where a hit was found: the identifier's bytes, its text form, or (names only) its DNS wire form.
enum class ResidualForm : std::uint8_t { Bytes, Text, Wire };

// One place in a packet's bytes that holds an identifier of the set: an address by its bytes (`address`, the
// first `address_length` bytes), a name by its fingerprint. Small and built without allocating, since most hits of
// a packet are the matcher's own and are dropped unseen.
struct ResidualHit {
  LeakKind kind = LeakKind::Ipv4;
  ResidualForm form = ResidualForm::Bytes;
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint64_t fingerprint = 0;  // names only
  std::array<std::uint8_t, 16> address{};
  std::uint8_t address_length = 0;  // 4, 6 or 16; 0 for names
};

// Calls `visit` for every hit in `bytes` that starts at `from` or later (a caller that knows the packet's
// leading headers skips them), by offset within each form: address bytes, then wire-form names, then the text
// forms. Hits of one form never overlap one another where they are names, and a text-form name inside a
// wire-form hit is not reported again. Reads nothing outside `bytes`, never fails; allocates only the first
// time a thread meets a packet with many hits or separators.
void for_each_residual_hit(const ResidualIdentifiers& identifiers, std::span<const std::uint8_t> bytes,
                           const std::function<void(const ResidualHit&)>& visit, std::size_t from = 0);

// The hit as the leak list shows it: the address's text form, or the name as it stands in `bytes` (the packet
// the hit was found in; a wire-form name with dots between its labels).
std::string residual_hit_text(const ResidualHit& hit, std::span<const std::uint8_t> bytes);

}  // namespace pcap
