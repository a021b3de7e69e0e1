// The rule composer's kinds and the rule each builds from the composer's texts: drawing-free, so the tests,
// the fuzz target and the composer share one build.
//
//   kind  name                 fields              rule
//   0     FindReplaceText      find, replace       replace_payload (text, as typed)
//   1     FindReplaceHex       find, replace       replace_payload (hex)
//   2     RewriteIpv4Address   from, to            rewrite_ipv4
//   3     AnonymizeIpv4Prefix  prefix              anonymize_ipv4
//   4     RewritePort          from, to            rewrite_port
//   5     RewriteMacAddress    from, to            rewrite_mac
//   6     RewriteVlanTag       VLAN id, priority   rewrite_vlan
//   7     RewriteIpv4Fields    TTL, DSCP           rewrite_ipv4_field
//   8     RewriteTcpFlags      flags               rewrite_tcp_flags
//   9     MaskLiteral          pattern             scrub_payload_pattern
//   10    ScaleTimestamps      scale factor        timestamp_scale (normalised to 0)
//   11    DropMatching         none                drop_matching
//   12    KeepOnlyMatching     none                keep_only_matching
//
// The engine keeps only the low bits of a VLAN id (12), a priority (3) and a DSCP (6), so a value past the
// field's range would silently become another one: such a value makes the rule invalid and names the range.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app_catalog.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/packet_filter.hpp"

namespace tindral {

enum class RuleKind : std::uint8_t {
  FindReplaceText = 0,
  FindReplaceHex = 1,
  RewriteIpv4Address = 2,
  AnonymizeIpv4Prefix = 3,
  RewritePort = 4,
  RewriteMacAddress = 5,
  RewriteVlanTag = 6,
  RewriteIpv4Fields = 7,
  RewriteTcpFlags = 8,
  MaskLiteral = 9,
  ScaleTimestamps = 10,
  DropMatching = 11,
  KeepOnlyMatching = 12,
};

inline constexpr std::size_t kRuleKindCount = 13;

// The draft keeps the kind as a number: the kind it names, nothing above 12.
std::optional<RuleKind> rule_kind_from_draft(std::uint64_t value) noexcept;

// One text field of a kind: its id salt, its hint and whether it is set in the monospace font.
struct RuleFieldSpec {
  std::string_view id;
  std::string_view hint;
  bool monospace = false;
};

// What the composer shows for a kind: the select's text and the fields (none, A alone, or A and B).
struct RuleKindSpec {
  std::string_view title;
  std::optional<RuleFieldSpec> field_a;
  std::optional<RuleFieldSpec> field_b;
};

// The kinds in select order.
const std::array<RuleKindSpec, kRuleKindCount>& rule_kind_specs() noexcept;

// The whole text: an optional "+" and one or more ASCII digits whose value is at most `max`.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max) noexcept;
// The flags text trimmed, its leading "0x" removed (repeatedly), then its leading "0X" (repeatedly): an
// optional "+" and hexadecimal digits (either case) of at most 16 bits.
std::optional<std::uint16_t> parse_tcp_flags(std::string_view text) noexcept;
// The trimmed text as a decimal floating-point number (optional sign, digits, fraction, exponent, "inf",
// "infinity", "nan" in either case), present only when finite and above 0.
std::optional<double> parse_scale_factor(std::string_view text) noexcept;

// What the composer shows under a field that names a value out of its range (catalog keys).
inline constexpr std::string_view kVlanRangeKey = app_key("sanitize.vlan_range");
inline constexpr std::string_view kPriorityRangeKey = app_key("sanitize.priority_range");
inline constexpr std::string_view kDscpRangeKey = app_key("sanitize.dscp_range");

struct ComposerRule {
  std::optional<pcap::PcapEditRule> rule;      // absent: the texts make no valid rule
  std::optional<std::string_view> field_a_error;  // the catalog key of field A's message
  std::optional<std::string_view> field_b_error;
};

// The rule of the kind from the composer's two texts: id empty, enabled, created 0, no preview, the filter a
// copy of `filter` when `scoped`, else all absent. Pure; never fails.
ComposerRule build_composer_rule(RuleKind kind, std::string_view field_a, std::string_view field_b, bool scoped,
                                 const pcap::PacketFilter& filter);

}  // namespace tindral
