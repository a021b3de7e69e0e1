// The per-kind parameter table of the action summaries.
#include "pcap/model/action_summary.hpp"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

// Turns the snake_case tag into lower camel case: an underscore is dropped and raises the next
// character, so "rewrite_ipv4_field" gives "edit-plan.summary.rewriteIpv4Field". A changed tag
// therefore changes the message key too.
std::string summary_key(EditActionKind kind) {
  std::string key = "edit-plan.summary.";
  bool upper = false;
  for (char c : edit_action_tag(kind)) {
    if (c == '_') {
      upper = true;
      continue;
    }
    // toupper is undefined for negative values other than EOF, hence the detour through unsigned
    // char.
    key += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return key;
}

// Fixed decimals without exponent; non-finite values by name. `unit` follows the number in both cases.
std::string fixed(double value, int decimals, std::string_view unit = {}) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    // The inner braces take the precision from `decimals`, so 1.5 with 6 decimals and unit "s"
    // ends up as "1.500000s".
    text = fmt::format("{:.{}f}", value, decimals);
  }
  text += unit;
  return text;
}

// An absent value gives a bare "-" without the unit.
std::string fixed_or_dash(const std::optional<double>& value, int decimals, std::string_view unit) {
  return value ? fixed(*value, decimals, unit) : std::string("-");
}

// Widening to 64 bits lets one format call serve all the field widths; an 8-bit 65 prints as "65",
// not as a letter.
template <class U>
std::string decimal_or_dash(const std::optional<U>& value) {
  return value ? fmt::format("{}", static_cast<std::uint64_t>(*value)) : std::string("-");
}

using Params = std::map<std::string, std::string>;

// Visitor that fills the referenced map, one overload per kind with parameters of its own. A plain
// overload wins over the template at the end for its exact type; a new kind without an overload
// still compiles and silently lands in the template, which adds nothing.
struct ParamsOf {
  Params& p;
  void operator()(const action::DuplicatePacket& a) const {
    p["packetNumber"] = fmt::format("{}", a.packet_number);
    // With no explicit target the copy goes directly after its source, so packet 7 shows "7" in
    // both parameters.
    p["afterPacket"] = fmt::format("{}", a.after_packet.value_or(a.packet_number));
  }
  void operator()(const action::InsertDelay& a) const {
    p["seconds"] = fixed(a.delay_seconds, 6);
    p["afterPacket"] = fmt::format("{}", a.after_packet);
  }
  void operator()(const action::TimestampScale& a) const {
    p["factor"] = fixed_or_dash(a.factor, 4, "x");
    p["target"] = fixed_or_dash(a.target_duration_seconds, 3, "s");
    p["offset"] = fixed_or_dash(a.offset_seconds, 6, "s");
    p["setFirst"] = fixed_or_dash(a.set_first_timestamp_seconds, 6, "s");
    p["normalize"] = a.normalize_to_zero ? "true" : "false";
  }
  void operator()(const action::RewriteIpv4& a) const {
    p["from"] = a.from;
    p["to"] = a.to;
  }
  // The fallback text repeats the default noted at the prefix member of the struct; keep the two
  // in step.
  void operator()(const action::AnonymizeIpv4& a) const { p["prefix"] = a.prefix.value_or("10.77.0.0/16"); }
  void operator()(const action::RewriteMac& a) const {
    p["from"] = a.from;
    p["to"] = a.to;
  }
  void operator()(const action::RewritePort& a) const {
    p["protocol"] = a.protocol.value_or("TCP/UDP");
    p["from"] = fmt::format("{}", a.from);
    p["to"] = fmt::format("{}", a.to);
  }
  void operator()(const action::RewriteVlan& a) const {
    p["vlanId"] = decimal_or_dash(a.vlan_id);
    p["priority"] = decimal_or_dash(a.priority);
  }
  void operator()(const action::RewriteIpv4Field& a) const {
    p["ttl"] = decimal_or_dash(a.ttl);
    p["dscp"] = decimal_or_dash(a.dscp);
    p["ecn"] = decimal_or_dash(a.ecn);
  }
  // Pads to three digits because nine flag bits can need them: SYN and ACK, 0x12, show as "012".
  void operator()(const action::RewriteTcpFlags& a) const { p["flags"] = fmt::format("{:03x}", a.flags); }
  void operator()(const action::AnnotatePacket& a) const {
    p["packetNumber"] = fmt::format("{}", a.packet_number);
    p["comment"] = text::truncate_chars(a.comment, 80);
  }
  void operator()(const action::ScrubPayloadPattern& a) const { p["pattern"] = text::truncate_chars(a.pattern, 32); }
  void operator()(const action::ReplacePayload& a) const {
    p["find"] = text::truncate_chars(a.find, 24);
    p["replace"] = text::truncate_chars(a.replace, 24);
  }
  // Every other kind carries only the count.
  template <class Other>
  void operator()(const Other&) const {}
};

}  // namespace

// The key comes from the kind's tag and the parameters from the visitor, which writes straight
// into summary.params. The count is added last, under a name that none of the overloads uses.
ActionSummary summarize_edit_action(const PcapEditAction& action, std::uint64_t count) {
  const EditActionKind kind = edit_action_kind(action);
  ActionSummary summary;
  summary.key = summary_key(kind);
  std::visit(ParamsOf{summary.params}, action);
  // The two kinds aimed at one packet carry no count.
  if (kind != EditActionKind::DuplicatePacket && kind != EditActionKind::AnnotatePacket) {
    summary.params["count"] = fmt::format("{}", count);
  }
  return summary;
}

}  // namespace pcap
