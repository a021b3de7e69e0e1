/*
 * Accumulates counts and example texts in fixed arrays of slots, one array for exposure categories
 * and one for unresolved kinds, and turns them into the finished inventory. Both sorts of note go
 * through add_to_slot, which keeps the counts and picks the examples. Enumeration values serve as
 * array indexes and are cast back at the end, so they must run from 0 without gaps and agree with
 * the count constants. Finishing moves the examples out of the builder, so it has to come after
 * the last note.
 */
#include "pcap/privacy/inventory/builder.hpp"

#include <fmt/format.h>

#include "pcap/editing/scrub_text.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

std::string_view exposure_category_json(ExposureCategory category) noexcept {
  switch (category) {
    case ExposureCategory::Ipv4Identifier: return "ipv4_identifier";
    case ExposureCategory::Ipv6Identifier: return "ipv6_identifier";
    case ExposureCategory::MacIdentifier: return "mac_identifier";
    case ExposureCategory::DnsName: return "dns_name";
    case ExposureCategory::HttpHost: return "http_host";
    case ExposureCategory::TlsSni: return "tls_sni";
    case ExposureCategory::PrintablePayload: return "printable_payload";
  }
  // Reached only by a value outside the enumeration; with no default case, a compiler can warn
  // when a new enumerator is left out above.
  return "printable_payload";
}

std::string_view unresolved_kind_json(UnresolvedKind kind) noexcept {
  switch (kind) {
    case UnresolvedKind::UnsupportedLinkType: return "unsupported_link_type";
    case UnresolvedKind::UnknownProtocol: return "unknown_protocol";
    case UnresolvedKind::MalformedPacket: return "malformed_packet";
    case UnresolvedKind::PacketPrefixTruncated: return "packet_prefix_truncated";
    case UnresolvedKind::FragmentedPacket: return "fragmented_packet";
    case UnresolvedKind::DecoderLimitReached: return "decoder_limit_reached";
  }
  return "decoder_limit_reached";
}

namespace {

// Occurrences grow on every call, packets only when the key differs from the previous one in this
// slot. Keys 7, 7, 9 give 3 occurrences and 2 packets; 7, 9, 7 would give 3 packets, so a packet's
// values must not be interleaved with another's.
void add_to_slot(InventorySlot& slot, std::uint64_t bound, std::uint64_t packet_key, std::uint64_t packet_number,
                 std::string_view value) {
  saturating_increment(slot.occurrences);
  // An empty optional differs from every key, so a slot's first value counts its packet even when
  // the key is 0.
  if (slot.last_packet_key != packet_key) {
    saturating_increment(slot.packets);
    slot.last_packet_key = packet_key;
  }
  // Example texts are computed only while the slot can still take one, so a busy category costs a count.
  if (slot.examples.size() >= bound) return;
  std::string text = inventory_example_text(value);
  if (text.empty()) return;
  // Compares the shortened texts, not the raw values: two values that differ only beyond the cut
  // share one example, which keeps the number of the packet that came first.
  for (const InventoryExample& held : slot.examples) {
    if (held.value == text) return;
  }
  slot.examples.push_back(InventoryExample{std::move(text), packet_number});
}

}  // namespace

void inventory_add_exposure(InventoryBuilder& builder, ExposureCategory category, std::uint64_t packet_key,
                            std::uint64_t packet_number, std::string_view value) {
  add_to_slot(builder.categories[static_cast<std::size_t>(category)], builder.example_bound, packet_key,
              packet_number, value);
}

void inventory_add_unresolved_text(InventoryBuilder& builder, UnresolvedKind kind, std::uint64_t packet_key,
                                   std::uint64_t packet_number, std::string_view message) {
  // A flag rather than a count, because one packet can add several notes of different kinds.
  // Nothing here changes unresolved_packets.
  builder.packet_has_unresolved = true;
  add_to_slot(builder.unresolved[static_cast<std::size_t>(kind)], builder.example_bound, packet_key, packet_number,
              message);
}

void inventory_add_unresolved(InventoryBuilder& builder, UnresolvedKind kind, std::uint64_t packet_key,
                              std::uint64_t packet_number, const std::string& message) {
  inventory_add_unresolved_text(builder, kind, packet_key, packet_number, message);
}

std::string inventory_example_text(std::string_view value) {
  constexpr std::size_t kMaxChars = 160;
  // Trimming comes before the replacement below, so line breaks at either end vanish instead of
  // turning into spaces.
  const std::string_view trimmed = text::trim_white_space(value);
  std::string text(trimmed);
  for (char& c : text) {
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  }
  // The limit counts Unicode scalar values, not bytes. A text of 160 is returned whole; one of 161
  // becomes 159 plus the ellipsis, again 160.
  if (text::scalar_value_count(text) <= kMaxChars) return text;
  std::string cut = truncate_chars(text, kMaxChars - 1);
  cut += "\u2026";
  return cut;
}

PrivacyInventory finish_privacy_inventory(InventoryBuilder&& builder, PrivacyCoverage coverage) {
  PrivacyInventory inventory;
  inventory.coverage = std::move(coverage);
  inventory.exposures.reserve(kExposureCategoryCount);
  // Categories without any value still get a summary with zero counts, so an entry's position in
  // the list equals its category value.
  for (std::size_t i = 0; i < kExposureCategoryCount; ++i) {
    InventorySlot& slot = builder.categories[i];
    inventory.exposures.push_back(ExposureSummary{static_cast<ExposureCategory>(i), slot.occurrences, slot.packets,
                                                  std::move(slot.examples)});
  }
  for (std::size_t i = 0; i < kUnresolvedKindCount; ++i) {
    InventorySlot& slot = builder.unresolved[i];
    // The first note of a kind already raises packets to 1, so zero means the kind never occurred.
    // Occurrences are not carried into these summaries.
    if (slot.packets == 0) continue;
    inventory.unresolved.push_back(
        UnresolvedSummary{static_cast<UnresolvedKind>(i), slot.packets, std::move(slot.examples)});
  }
  return inventory;
}

// Writes both numbers exactly as given; clamping them is left to the caller.
std::vector<CoverageNote> inventory_coverage_notes(std::uint64_t example_bound, std::uint64_t byte_limit) {
  return {
      {"partial.protocol-scope",
       "Decoders inspect Ethernet/VLAN, ARP, IPv4, IPv6, TCP, UDP, DNS question names, HTTP/1 Host, and TLS "
       "ClientHello SNI; other protocol bytes are not classified."},
      {"partial.no-reassembly",
       "IP fragments and TCP streams are not reassembled, so values split across packets can be missed."},
      {"partial.no-decryption",
       "Encrypted payloads are not decrypted; TLS coverage is limited to visible ClientHello SNI."},
      {"partial.bounded-prefix", fmt::format("At most {} bytes are inspected per effective packet.", byte_limit)},
      {"partial.bounded-examples",
       fmt::format("At most {} examples are retained per category; examples are samples, not a complete value list.",
                   example_bound)},
  };
}

}  // namespace pcap
