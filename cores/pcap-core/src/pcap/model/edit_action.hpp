// The edit action: what a rule does to the packets its filter selects. Twenty-four kinds in a fixed
// declaration order (the order of the unknown-kind message and of the display names), written in JSON as an
// object tagged by "kind" with snake_case tags and fields.
//
// Sections: Kinds · Names · JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "pcap/json/value.hpp"
#include "pcap/json/write.hpp"
#include "pcap/result.hpp"

namespace pcap {

// [SECTION] Kinds

namespace action {

#define PCAP_UNIT_ACTION(Name) \
  struct Name {                \
    friend bool operator==(const Name&, const Name&) = default; \
  }

PCAP_UNIT_ACTION(DropMatching);
PCAP_UNIT_ACTION(KeepOnlyMatching);
PCAP_UNIT_ACTION(ExtractMatching);

struct DuplicatePacket {
  std::uint64_t packet_number = 0;
  std::optional<std::uint64_t> after_packet;  // nothing: directly after packet_number
  friend bool operator==(const DuplicatePacket&, const DuplicatePacket&) = default;
};

struct InsertDelay {
  std::uint64_t after_packet = 0;
  double delay_seconds = 0.0;
  friend bool operator==(const InsertDelay&, const InsertDelay&) = default;
};

// Each bound that is present takes the place of the same bound of the rule's filter.
struct TrimRange {
  std::optional<std::uint64_t> packet_start;
  std::optional<std::uint64_t> packet_end;
  std::optional<double> time_start_seconds;
  std::optional<double> time_end_seconds;
  friend bool operator==(const TrimRange&, const TrimRange&) = default;
};

struct TimestampScale {
  std::optional<double> factor;
  std::optional<double> target_duration_seconds;
  std::optional<double> offset_seconds;
  std::optional<double> set_first_timestamp_seconds;
  bool normalize_to_zero = false;
  friend bool operator==(const TimestampScale&, const TimestampScale&) = default;
};

struct RewriteIpv4 {
  std::string from;
  std::string to;
  friend bool operator==(const RewriteIpv4&, const RewriteIpv4&) = default;
};

struct AnonymizeIpv4 {
  std::optional<std::string> prefix;  // nothing: "10.77.0.0/16"
  friend bool operator==(const AnonymizeIpv4&, const AnonymizeIpv4&) = default;
};

struct RewriteMac {
  std::string from;
  std::string to;
  friend bool operator==(const RewriteMac&, const RewriteMac&) = default;
};

struct RewritePort {
  std::optional<std::string> protocol;  // nothing or blank: TCP and UDP alike
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  friend bool operator==(const RewritePort&, const RewritePort&) = default;
};

struct RewriteVlan {
  std::optional<std::uint16_t> vlan_id;
  std::optional<std::uint8_t> priority;
  friend bool operator==(const RewriteVlan&, const RewriteVlan&) = default;
};

struct RewriteIpv4Field {
  std::optional<std::uint8_t> ttl;
  std::optional<std::uint8_t> dscp;
  std::optional<std::uint8_t> ecn;
  friend bool operator==(const RewriteIpv4Field&, const RewriteIpv4Field&) = default;
};

// The nine TCP flag bits: bit 8 NS, 7 CWR, 6 ECE, 5 URG, 4 ACK, 3 PSH, 2 RST, 1 SYN, 0 FIN.
struct RewriteTcpFlags {
  std::uint16_t flags = 0;
  friend bool operator==(const RewriteTcpFlags&, const RewriteTcpFlags&) = default;
};

struct AnnotatePacket {
  std::uint64_t packet_number = 0;
  std::string comment;
  friend bool operator==(const AnnotatePacket&, const AnnotatePacket&) = default;
};

PCAP_UNIT_ACTION(AnonymizeMac);
PCAP_UNIT_ACTION(AnonymizeIpv6);
PCAP_UNIT_ACTION(ScrubHttpSecrets);
PCAP_UNIT_ACTION(ScrubDnsNames);
PCAP_UNIT_ACTION(ScrubTlsSni);

struct ScrubPayloadPattern {
  std::string pattern;
  bool case_sensitive = false;
  std::uint8_t replacement_byte = 88;  // the letter X
  friend bool operator==(const ScrubPayloadPattern&, const ScrubPayloadPattern&) = default;
};

struct ReplacePayload {
  std::string find;
  std::string replace;
  bool is_hex = false;
  bool case_sensitive = false;
  friend bool operator==(const ReplacePayload&, const ReplacePayload&) = default;
};

PCAP_UNIT_ACTION(ZeroPayloads);
PCAP_UNIT_ACTION(RepairChecksums);

#undef PCAP_UNIT_ACTION

}  // namespace action

// The alternatives stand in declaration order; EditActionKind numbers them the same way.
using PcapEditAction =
    std::variant<action::DropMatching, action::KeepOnlyMatching, action::ExtractMatching, action::DuplicatePacket,
                 action::InsertDelay, action::TrimRange, action::TimestampScale, action::RewriteIpv4,
                 action::AnonymizeIpv4, action::RewriteMac, action::RewritePort, action::RewriteVlan,
                 action::RewriteIpv4Field, action::RewriteTcpFlags, action::AnnotatePacket, action::AnonymizeMac,
                 action::AnonymizeIpv6, action::ScrubHttpSecrets, action::ScrubDnsNames, action::ScrubTlsSni,
                 action::ScrubPayloadPattern, action::ReplacePayload, action::ZeroPayloads,
                 action::RepairChecksums>;

enum class EditActionKind : std::uint8_t {
  DropMatching,
  KeepOnlyMatching,
  ExtractMatching,
  DuplicatePacket,
  InsertDelay,
  TrimRange,
  TimestampScale,
  RewriteIpv4,
  AnonymizeIpv4,
  RewriteMac,
  RewritePort,
  RewriteVlan,
  RewriteIpv4Field,
  RewriteTcpFlags,
  AnnotatePacket,
  AnonymizeMac,
  AnonymizeIpv6,
  ScrubHttpSecrets,
  ScrubDnsNames,
  ScrubTlsSni,
  ScrubPayloadPattern,
  ReplacePayload,
  ZeroPayloads,
  RepairChecksums,
};

inline constexpr std::size_t kEditActionKindCount = std::variant_size_v<PcapEditAction>;
static_assert(kEditActionKindCount == 24);

inline EditActionKind edit_action_kind(const PcapEditAction& action) noexcept {
  return static_cast<EditActionKind>(action.index());
}

// [SECTION] Names

// The English display name of a kind ("Drop matching packets"); not translated.
std::string_view edit_action_display_name(EditActionKind kind) noexcept;
// The JSON tag of a kind ("drop_matching").
std::string_view edit_action_tag(EditActionKind kind) noexcept;
// The variant name of a kind ("DropMatching"), used in the reader's expecting texts.
std::string_view edit_action_variant_name(EditActionKind kind) noexcept;

// [SECTION] JSON

// Appends the compact JSON of an action: {"kind":"...", then every field in declaration order}. Never fails.
void serialize_edit_action(const PcapEditAction& action, std::string& out);

// Writes an action as one object value at the writer's position, in the writer's layout. Never fails.
void serialize_edit_action_pretty(const PcapEditAction& action, json::Writer& writer);

// Reads an action from a value inside a larger document: an object with "kind" anywhere among its keys, or an
// array that begins with the kind. On failure the reader's error with its position; never a partial action.
Result<PcapEditAction> deserialize_edit_action(const json::Value& value);

// Reads an action from a whole text (a stored `action_json`): only white space may follow it.
Result<PcapEditAction> deserialize_edit_action(std::string_view text);

}  // namespace pcap
