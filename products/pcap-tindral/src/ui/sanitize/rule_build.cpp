/*
 * Turns a rule kind and two typed texts into an edit rule, or into no rule and, for some fields,
 * the catalog key of a range message. build_composer_rule trims the texts, switches on the kind,
 * runs the number parsers where the kind has numbers, and passes a label and an action to rule_of,
 * which adds the enabled flag and the optional filter. Addresses and hex strings go into the
 * action as text; only their emptiness is tested here. The spec table and the switch both follow
 * RuleKind, so a new kind has to be added to each of them and to kRuleKindCount.
 */
#include "ui/sanitize/rule_build.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "backend/recipe_presets.hpp"
#include "base/utf8.hpp"

namespace tindral {

namespace rule_build {
namespace {

// These limits are inclusive: 4095 is accepted as a VLAN id and 4096 is reported as out of range.
constexpr std::uint64_t kMaxVlanId = 4095;
constexpr std::uint64_t kMaxPriority = 7;
constexpr std::uint64_t kMaxDscp = 63;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of an optional "+" and one or more ASCII digits, saturated at the largest u64; nothing for any
// other text. Telling "too large" apart from "not a number" lets a range message name what was typed.
std::optional<std::uint64_t> digits_value(std::string_view text) {
  // Just one plus is removed, so "++5" fails at the second sign and a lone "+" is left empty.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The test is arranged so that it cannot overflow itself. For digit 6, (kMax - 6) / 10 is
    // 1844674407370955160, so a value of 1844674407370955161 saturates; for digit 5 the quotient
    // is 1844674407370955161 and the same value still fits exactly. The loop goes on after
    // saturating, because a later character that is no digit must still reject the text.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

// Returns -1 for a character that is no hex digit, so callers must test the sign before using the
// result; 'c' gives 2 + 10 = 12.
int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trimmed(std::string_view text) { return text::trim_white_space(text); }

// A field that names a number in a range: the value when it is in range; a text that does not read as a number
// is absent, a number past the range is an error.
struct RangedValue {
  // Absent both for unreadable text and for a number past the limit; `out_of_range` tells the two
  // apart.
  std::optional<std::uint64_t> value;
  bool out_of_range = false;
};

// With a `max` of 7, " 3 " gives the value 3 and "9" sets `out_of_range`, while "" and "x" give
// neither, which callers treat as a field left out.
RangedValue ranged(std::string_view text, std::uint64_t max) {
  const std::optional<std::uint64_t> value = digits_value(trimmed(text));
  if (!value) return {};
  if (*value > max) return {.value = std::nullopt, .out_of_range = true};
  return {.value = value, .out_of_range = false};
}

// An unscoped rule ignores `filter`; it and whatever else is not set here keep the defaults of
// PcapEditRule.
pcap::PcapEditRule rule_of(std::string label, pcap::PcapEditAction action, bool scoped,
                           const pcap::PacketFilter& filter) {
  pcap::PcapEditRule rule;
  rule.label = std::move(label);
  rule.enabled = true;
  if (scoped) rule.filter = filter;
  rule.action = std::move(action);
  return rule;
}

}  // namespace
}  // namespace rule_build

std::optional<RuleKind> rule_kind_from_draft(std::uint64_t value) noexcept {
  // Tested before the cast: 13 would otherwise become a RuleKind without an enumerator, match no
  // case in build_composer_rule and index past the spec table.
  if (value >= kRuleKindCount) return std::nullopt;
  return static_cast<RuleKind>(value);
}

// An entry's position is its kind's number, so the order must stay that of RuleKind. An entry left
// out at the end would still compile and give an empty title with no fields. The table is static,
// so the returned reference stays valid between calls.
const std::array<RuleKindSpec, kRuleKindCount>& rule_kind_specs() noexcept {
  // The kind-0 hints use names under the reserved "example" top-level domain.
  static const std::array<RuleKindSpec, kRuleKindCount> specs{{
      {"Find & Replace Payload (Text)", RuleFieldSpec{"rule-find-txt", "Find text (e.g. api.internal.example)", false},
       RuleFieldSpec{"rule-rep-txt", "Replace with (e.g. api.staging.example)", false}},
      {"Find & Replace Payload (Hex)", RuleFieldSpec{"rule-find-hex", "Find hex (e.g. de ad be ef)", true},
       RuleFieldSpec{"rule-rep-hex", "Replace hex (e.g. ca fe ba be)", true}},
      {"Rewrite IPv4 Address", RuleFieldSpec{"rule-from", "From IPv4 (10.24.8.14)", true},
       RuleFieldSpec{"rule-to", "To IPv4 (198.51.100.14)", true}},
      {"Anonymize IPv4 Prefix", RuleFieldSpec{"rule-prefix", "CIDR prefix (e.g. 10.77.0.0/16)", true}, std::nullopt},
      {"Rewrite TCP/UDP Port", RuleFieldSpec{"rule-from-p", "From Port (8080)", true},
       RuleFieldSpec{"rule-to-p", "To Port (8443)", true}},
      {"Rewrite MAC Address", RuleFieldSpec{"rule-from-m", "From MAC (00:1a:2b:3c:4d:5e)", true},
       RuleFieldSpec{"rule-to-m", "To MAC (02:00:00:00:00:01)", true}},
      {"Rewrite VLAN Tag", RuleFieldSpec{"rule-vlan", "VLAN ID (0\u20134095)", true},
       RuleFieldSpec{"rule-prio", "Priority 0\u20137 (optional)", true}},
      {"Rewrite IPv4 TTL / DSCP", RuleFieldSpec{"rule-ttl", "TTL (e.g. 64)", true},
       RuleFieldSpec{"rule-dscp", "DSCP 0\u201363 (optional)", true}},
      {"Rewrite TCP Flags", RuleFieldSpec{"rule-flags", "TCP flags hex (e.g. 0x18 for PSH+ACK)", true}, std::nullopt},
      {"Mask Literal String", RuleFieldSpec{"rule-pat", "Literal string to mask with X", false}, std::nullopt},
      {"Normalize / Scale Timestamps", RuleFieldSpec{"rule-scale", "Time scale factor (optional, e.g. 1.0)", true},
       std::nullopt},
      {"Drop Matching Packets", std::nullopt, std::nullopt},
      {"Keep Only Matching Packets", std::nullopt, std::nullopt},
  }};
  return specs;
}

// The text is not trimmed here, so a surrounding space makes it fail; build_composer_rule passes
// trimmed texts. Too large a number and unreadable text both give nothing, so a caller that must
// tell them apart uses `ranged`.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max) noexcept {
  const std::optional<std::uint64_t> value = rule_build::digits_value(text);
  if (!value || *value > max) return std::nullopt;
  return value;
}

std::optional<std::uint16_t> parse_tcp_flags(std::string_view text) noexcept {
  text = rule_build::trimmed(text);
  while (text.starts_with("0x")) text.remove_prefix(2);
  while (text.starts_with("0X")) text.remove_prefix(2);
  // The sign is looked for after the prefixes are gone: "0x+18" reads as 0x18, while "+0x18" stops
  // at the 'x' and gives nothing.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = rule_build::hex_digit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
    // Checking after each digit keeps the next step small: at most 0xffff * 16 + 15 = 0xfffff, far
    // inside 32 bits. Leading zeros do no harm, so "00018" gives 0x18, while "10000" is rejected.
    if (value > 0xffff) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<double> parse_scale_factor(std::string_view text) noexcept {
  text = rule_build::trimmed(text);
  // from_chars reads a "-" but never a "+": the sign is read here, and a second sign is not a number.
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Without the test for a second sign, "--2" would be read as -2, negated and accepted as 2.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double value = 0.0;
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // The pointer test rejects trailing text: "1.5x" stops at the 'x', before `end`.
  if (ec != std::errc{} || ptr != end) return std::nullopt;  // out of range ("1e309") included
  if (negative) value = -value;
  // from_chars also accepts "inf" and "nan", which the first test removes; zero and negative
  // factors fail the second.
  if (!std::isfinite(value) || !(value > 0.0)) return std::nullopt;
  return value;
}

ComposerRule build_composer_rule(RuleKind kind, std::string_view field_a, std::string_view field_b, bool scoped,
                                 const pcap::PacketFilter& filter) {
  using rule_build::rule_of;
  using rule_build::trimmed;
  namespace action = pcap::action;
  const std::string_view a = trimmed(field_a);
  const std::string_view b = trimmed(field_b);
  ComposerRule out;
  // `out` starts with no rule and no errors, and calling `make` is what fills in the rule. A case
  // that breaks without calling it therefore reports that the texts are not enough for a rule.
  const auto make = [&](std::string label, pcap::PcapEditAction act) {
    out.rule = rule_of(std::move(label), std::move(act), scoped, filter);
  };
  switch (kind) {
    case RuleKind::FindReplaceText:
      // The find text is taken as typed: a run of spaces is a valid thing to replace.
      if (!field_a.empty()) {
        // Only the find text is required: an empty replacement still builds a rule, here and in
        // the hex case.
        make(fmt::format("Replace text '{}' \u2192 '{}'", field_a, field_b),
             action::ReplacePayload{.find = std::string(field_a), .replace = std::string(field_b), .is_hex = false,
                                    .case_sensitive = false});
      }
      break;
    case RuleKind::FindReplaceHex:
      if (!a.empty()) {
        make(fmt::format("Replace hex {} \u2192 {}", a, b),
             action::ReplacePayload{.find = std::string(a), .replace = std::string(b), .is_hex = true,
                                    .case_sensitive = false});
      }
      break;
    case RuleKind::RewriteIpv4Address:
      if (!a.empty() && !b.empty()) {
        make(fmt::format("Rewrite IPv4 {} \u2192 {}", a, b),
             action::RewriteIpv4{.from = std::string(a), .to = std::string(b)});
      }
      break;
    case RuleKind::AnonymizeIpv4Prefix: {
      // A blank field stands for the default prefix, so this kind always yields a rule, and its
      // label shows the prefix really used.
      const std::string prefix(a.empty() ? kDefaultRecipeAnonymizePrefix : a);
      make(fmt::format("Anonymize IPv4 ({})", prefix), action::AnonymizeIpv4{.prefix = prefix});
      break;
    }
    case RuleKind::RewritePort: {
      const std::optional<std::uint64_t> from = parse_unsigned_decimal(a, 0xffff);
      const std::optional<std::uint64_t> to = parse_unsigned_decimal(b, 0xffff);
      // The limit of 0xffff makes both casts below lossless. A port past it is handled like
      // unreadable text: no rule and no error key.
      if (from && to) {
        make(fmt::format("Rewrite port {} \u2192 {}", *from, *to),
             action::RewritePort{.protocol = std::nullopt, .from = static_cast<std::uint16_t>(*from),
                                 .to = static_cast<std::uint16_t>(*to)});
      }
      break;
    }
    case RuleKind::RewriteMacAddress:
      if (!a.empty() && !b.empty()) {
        make(fmt::format("Rewrite MAC {} \u2192 {}", a, b),
             action::RewriteMac{.from = std::string(a), .to = std::string(b)});
      }
      break;
    case RuleKind::RewriteVlanTag: {
      const rule_build::RangedValue vlan = rule_build::ranged(a, rule_build::kMaxVlanId);
      const rule_build::RangedValue priority = rule_build::ranged(b, rule_build::kMaxPriority);
      // The two errors are set independently, so both fields can show a message at once.
      if (vlan.out_of_range) out.field_a_error = kVlanRangeKey;
      if (priority.out_of_range) out.field_b_error = kPriorityRangeKey;
      // One readable value is enough, and the other member then stays as it was. "100" with a
      // blank priority sets only the VLAN id, while "100" with "9" builds nothing and reports the
      // priority range.
      if (!vlan.out_of_range && !priority.out_of_range && (vlan.value || priority.value)) {
        action::RewriteVlan act;
        if (vlan.value) act.vlan_id = static_cast<std::uint16_t>(*vlan.value);
        if (priority.value) act.priority = static_cast<std::uint8_t>(*priority.value);
        make("Rewrite VLAN tag", act);
      }
      break;
    }
    case RuleKind::RewriteIpv4Fields: {
      const std::optional<std::uint64_t> ttl = parse_unsigned_decimal(a, 0xff);
      const rule_build::RangedValue dscp = rule_build::ranged(b, rule_build::kMaxDscp);
      if (dscp.out_of_range) out.field_b_error = kDscpRangeKey;
      // Either value alone is enough for a rule, but a DSCP past 63 blocks it even when the TTL is
      // readable.
      if (!dscp.out_of_range && (ttl || dscp.value)) {
        action::RewriteIpv4Field act;
        if (ttl) act.ttl = static_cast<std::uint8_t>(*ttl);
        if (dscp.value) act.dscp = static_cast<std::uint8_t>(*dscp.value);
        make("Rewrite IPv4 header fields", act);
      }
      break;
    }
    case RuleKind::RewriteTcpFlags:
      if (const std::optional<std::uint16_t> flags = parse_tcp_flags(field_a)) {
        // The label pads to two digits, so 0x2 shows as 0x02, while a longer value such as 0x118
        // is shown whole.
        make(fmt::format("Rewrite TCP flags 0x{:02x}", *flags), action::RewriteTcpFlags{.flags = *flags});
      }
      break;
    case RuleKind::MaskLiteral:
      if (!a.empty()) {
        // 88 is the ASCII code of 'X', the letter named in the field's hint.
        make(fmt::format("Mask '{}'", a),
             action::ScrubPayloadPattern{.pattern = std::string(a), .case_sensitive = false, .replacement_byte = 88});
      }
      break;
    case RuleKind::ScaleTimestamps:
      make("Normalize timestamps to t=0",
           action::TimestampScale{.factor = parse_scale_factor(field_a),
                                  .target_duration_seconds = std::nullopt,
                                  .offset_seconds = std::nullopt,
                                  .set_first_timestamp_seconds = std::nullopt,
                                  .normalize_to_zero = true});
      break;
    case RuleKind::DropMatching: make("Drop matching packets", action::DropMatching{}); break;
    case RuleKind::KeepOnlyMatching: make("Keep only matching packets", action::KeepOnlyMatching{}); break;
  }
  return out;
}

}  // namespace tindral
