// The privacy inventory's records and the builder that accumulates them: the seven exposure categories, the six
// kinds of unresolved packets, example texts, the fixed coverage notes and the finished inventory.
//
// Sections: Enumerations · Records · Builder · Bounds and notes.
//
// Every count saturates at its largest value instead of wrapping.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcap {

// A stored row's count or offset read back as unsigned (the index keeps them in signed columns); 0 for a
// negative value, which no writer stores.
inline std::uint64_t non_negative(std::int64_t v) noexcept { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// [SECTION] Enumerations

// What the inventory counts; the ids fix the order of the exposure list and of its JSON.
enum class ExposureCategory : std::uint8_t {
  Ipv4Identifier = 0,
  Ipv6Identifier = 1,
  MacIdentifier = 2,
  DnsName = 3,
  HttpHost = 4,
  TlsSni = 5,
  PrintablePayload = 6,
};
inline constexpr std::size_t kExposureCategoryCount = 7;

// Why a packet was not inspected completely.
enum class UnresolvedKind : std::uint8_t {
  UnsupportedLinkType = 0,
  UnknownProtocol = 1,
  MalformedPacket = 2,
  PacketPrefixTruncated = 3,
  FragmentedPacket = 4,
  DecoderLimitReached = 5,
};
inline constexpr std::size_t kUnresolvedKindCount = 6;

// The JSON values ("ipv4_identifier" ..., "unsupported_link_type" ...).
std::string_view exposure_category_json(ExposureCategory category) noexcept;
std::string_view unresolved_kind_json(UnresolvedKind kind) noexcept;

// [SECTION] Records

struct InventoryExample {
  std::string value;               // the example text of the value (inventory_example_text)
  std::uint64_t packet_number = 0; // of the index row (a copy gives its source's number)
  friend bool operator==(const InventoryExample&, const InventoryExample&) = default;
};

struct ExposureSummary {
  ExposureCategory category = ExposureCategory::Ipv4Identifier;
  std::uint64_t occurrences = 0;
  std::uint64_t packets = 0;  // distinct effective packets that contributed
  std::vector<InventoryExample> examples;
  friend bool operator==(const ExposureSummary&, const ExposureSummary&) = default;
};

struct UnresolvedSummary {
  UnresolvedKind kind = UnresolvedKind::UnsupportedLinkType;
  std::uint64_t packets = 0;
  std::vector<InventoryExample> examples;  // the notes' message texts
  friend bool operator==(const UnresolvedSummary&, const UnresolvedSummary&) = default;
};

struct CoverageNote {
  std::string code;
  std::string message;
  friend bool operator==(const CoverageNote&, const CoverageNote&) = default;
};

enum class CoverageStatus : std::uint8_t { Partial, Complete };
enum class InventoryScope : std::uint8_t { Full, Subset };

struct PrivacyCoverage {
  CoverageStatus status = CoverageStatus::Partial;
  InventoryScope scope = InventoryScope::Full;
  std::uint64_t effective_packets_scanned = 0;  // source + duplicates, saturating
  std::uint64_t source_packets_scanned = 0;
  std::uint64_t duplicate_packets_scanned = 0;
  std::uint64_t dropped_packets_excluded = 0;
  std::uint64_t bytes_inspected = 0;
  std::uint64_t packet_inspection_limit_bytes = 0;
  std::uint64_t packets_prefix_truncated = 0;
  std::uint64_t unresolved_packets = 0;
  std::vector<CoverageNote> limitations;  // always the five notes, in order
  friend bool operator==(const PrivacyCoverage&, const PrivacyCoverage&) = default;
};

struct PrivacyInventory {
  PrivacyCoverage coverage;
  std::vector<ExposureSummary> exposures;    // always seven, in category order
  std::vector<UnresolvedSummary> unresolved; // only kinds with packets, in kind order
  friend bool operator==(const PrivacyInventory&, const PrivacyInventory&) = default;
};

// [SECTION] Builder

// One category or unresolved kind while the inventory accumulates.
struct InventorySlot {
  std::uint64_t occurrences = 0;
  std::uint64_t packets = 0;
  std::optional<std::uint64_t> last_packet_key;
  std::vector<InventoryExample> examples;
};

struct InventoryBuilder {
  explicit InventoryBuilder(std::uint64_t bound) : example_bound(bound) {}
  std::array<InventorySlot, kExposureCategoryCount> categories;
  std::array<InventorySlot, kUnresolvedKindCount> unresolved;
  std::uint64_t example_bound = 0;
  bool packet_has_unresolved = false;  // set by every unresolved note, cleared at the start of each packet
  std::uint64_t unresolved_packets = 0;
};

// Records one value of a category for the packet with this key: occurrences + 1, packets + 1 when the key differs
// from the slot's last one (the values of one packet arrive together), and an example while the slot holds
// fewer than the bound and no example with the same text (an empty example text adds none). Never fails.
void inventory_add_exposure(InventoryBuilder& builder, ExposureCategory category, std::uint64_t packet_key,
                            std::uint64_t packet_number, std::string_view value);

// Records one unresolved note (the message becomes the example text), as inventory_add_exposure does, and sets
// the builder's packet-has-unresolved flag. The two forms behave alike. Never fails.
void inventory_add_unresolved(InventoryBuilder& builder, UnresolvedKind kind, std::uint64_t packet_key,
                              std::uint64_t packet_number, const std::string& message);
void inventory_add_unresolved_text(InventoryBuilder& builder, UnresolvedKind kind, std::uint64_t packet_key,
                                   std::uint64_t packet_number, std::string_view message);

// The example form of a value: trimmed of Unicode white space, each line feed, tab and carriage return inside
// turned into one space, and past 160 characters its first 159 followed by "…". Never fails.
std::string inventory_example_text(std::string_view value);

// The finished inventory: the seven category slots in category order, and the unresolved slots with at least
// one packet in kind order, with the given coverage. Never fails.
PrivacyInventory finish_privacy_inventory(InventoryBuilder&& builder, PrivacyCoverage coverage);

// [SECTION] Bounds and notes

inline constexpr std::uint64_t kMaxInventoryExamples = 32;
inline constexpr std::uint64_t kMinInspectionBytes = 256;
inline constexpr std::uint64_t kMaxInspectionBytes = 1048576;

// The example bound clamped to at most 32, and the byte limit clamped to 256 .. 1,048,576.
constexpr std::uint64_t clamp_example_bound(std::uint64_t bound) noexcept {
  return bound > kMaxInventoryExamples ? kMaxInventoryExamples : bound;
}
constexpr std::uint64_t clamp_inspection_limit(std::uint64_t limit) noexcept {
  return limit < kMinInspectionBytes ? kMinInspectionBytes : (limit > kMaxInspectionBytes ? kMaxInspectionBytes : limit);
}

// The five limitations of every inventory, in order, with the (clamped) bounds written into the last two.
std::vector<CoverageNote> inventory_coverage_notes(std::uint64_t example_bound, std::uint64_t byte_limit);

// a + b, or the largest value instead of wrapping.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
constexpr void saturating_increment(std::uint64_t& n) noexcept {
  if (n != UINT64_MAX) ++n;
}

}  // namespace pcap
