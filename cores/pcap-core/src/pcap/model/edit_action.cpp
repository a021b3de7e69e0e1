// Edit action names and JSON form. One field table per kind drives both the writer and the reader.
#include "pcap/model/edit_action.hpp"

#include <array>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "pcap/json/fields.hpp"

namespace pcap {

namespace {

// The three names of one kind: the C++ alternative for reader messages, the JSON tag, and the
// English display text.
struct KindNames {
  std::string_view variant;
  std::string_view tag;
  std::string_view display;
};

// Row i names alternative i of PcapEditAction, and only the order ties them together. A swapped
// row would write and read the wrong tag, and a missing last row would still compile, leaving
// empty names.
constexpr std::array<KindNames, kEditActionKindCount> kNames = {{
    {"DropMatching", "drop_matching", "Drop matching packets"},
    {"KeepOnlyMatching", "keep_only_matching", "Keep only matching packets"},
    {"ExtractMatching", "extract_matching", "Extract matching packets"},
    {"DuplicatePacket", "duplicate_packet", "Duplicate packet"},
    {"InsertDelay", "insert_delay", "Insert delay gap"},
    {"TrimRange", "trim_range", "Trim capture range"},
    {"TimestampScale", "timestamp_scale", "Timestamp tindral"},
    {"RewriteIpv4", "rewrite_ipv4", "Rewrite IPv4 address"},
    {"AnonymizeIpv4", "anonymize_ipv4", "Anonymize IPv4 addresses"},
    {"RewriteMac", "rewrite_mac", "Rewrite MAC address"},
    {"RewritePort", "rewrite_port", "Rewrite TCP/UDP port"},
    {"RewriteVlan", "rewrite_vlan", "Rewrite VLAN tag"},
    {"RewriteIpv4Field", "rewrite_ipv4_field", "Rewrite IPv4 field"},
    {"RewriteTcpFlags", "rewrite_tcp_flags", "Rewrite TCP flags"},
    {"AnnotatePacket", "annotate_packet", "Annotate packet"},
    {"AnonymizeMac", "anonymize_mac", "Anonymize MAC addresses"},
    {"AnonymizeIpv6", "anonymize_ipv6", "Anonymize IPv6 addresses"},
    {"ScrubHttpSecrets", "scrub_http_secrets", "Scrub HTTP headers, tokens & emails"},
    {"ScrubDnsNames", "scrub_dns_names", "Scrub DNS hostnames"},
    {"ScrubTlsSni", "scrub_tls_sni", "Scrub TLS SNI hostnames"},
    {"ScrubPayloadPattern", "scrub_payload_pattern", "Scrub custom secret pattern"},
    {"ReplacePayload", "replace_payload", "Find & replace bytes"},
    {"ZeroPayloads", "zero_payloads", "Zero L4 payloads (headers only)"},
    {"RepairChecksums", "repair_checksums", "Repair L3/L4 checksums"},
}};

// The tag column on its own, computed at compile time from kNames so that the two cannot drift
// apart. The tag reader searches it and hands it whole to the unknown-kind error.
constexpr std::array<std::string_view, kEditActionKindCount> kTags = [] {
  std::array<std::string_view, kEditActionKindCount> tags{};
  for (std::size_t i = 0; i < kEditActionKindCount; ++i) tags[i] = kNames[i].tag;
  return tags;
}();

using json::field;
using json::FieldSpec;
using json::Presence;
using json::Value;
using R = Presence;

// The fields of each kind, in declaration order. Unit kinds have none.
template <class T>
constexpr std::array<FieldSpec<T>, 0> kFields{};

// Each specialization ties a struct member to its JSON name and presence rule, and the array
// length is deduced from the entries. A kind that has fields but no specialization falls back to
// the empty primary table, so its fields would be neither written nor read. Entry order matters as
// well: the array form carries no names, so position is all that links an element to its field.
template <>
constexpr std::array kFields<action::DuplicatePacket> = {
    field<&action::DuplicatePacket::packet_number>("packet_number", R::Required),
    field<&action::DuplicatePacket::after_packet>("after_packet", R::Optional),
};
template <>
constexpr std::array kFields<action::InsertDelay> = {
    field<&action::InsertDelay::after_packet>("after_packet", R::Required),
    field<&action::InsertDelay::delay_seconds>("delay_seconds", R::Required),
};
template <>
constexpr std::array kFields<action::TrimRange> = {
    field<&action::TrimRange::packet_start>("packet_start", R::Optional),
    field<&action::TrimRange::packet_end>("packet_end", R::Optional),
    field<&action::TrimRange::time_start_seconds>("time_start_seconds", R::Optional),
    field<&action::TrimRange::time_end_seconds>("time_end_seconds", R::Optional),
};
// The four optional numbers are std::optional members, so absence stays distinguishable from zero.
// The flag is a plain bool and is marked Defaulted instead.
template <>
constexpr std::array kFields<action::TimestampScale> = {
    field<&action::TimestampScale::factor>("factor", R::Optional),
    field<&action::TimestampScale::target_duration_seconds>("target_duration_seconds", R::Optional),
    field<&action::TimestampScale::offset_seconds>("offset_seconds", R::Optional),
    field<&action::TimestampScale::set_first_timestamp_seconds>("set_first_timestamp_seconds", R::Optional),
    field<&action::TimestampScale::normalize_to_zero>("normalize_to_zero", R::Defaulted),
};
template <>
constexpr std::array kFields<action::RewriteIpv4> = {
    field<&action::RewriteIpv4::from>("from", R::Required),
    field<&action::RewriteIpv4::to>("to", R::Required),
};
template <>
constexpr std::array kFields<action::AnonymizeIpv4> = {
    field<&action::AnonymizeIpv4::prefix>("prefix", R::Optional),
};
template <>
constexpr std::array kFields<action::RewriteMac> = {
    field<&action::RewriteMac::from>("from", R::Required),
    field<&action::RewriteMac::to>("to", R::Required),
};
// The order protocol, from, to is also that of the array form, so the optional protocol stands
// ahead of the two required ports there.
template <>
constexpr std::array kFields<action::RewritePort> = {
    field<&action::RewritePort::protocol>("protocol", R::Optional),
    field<&action::RewritePort::from>("from", R::Required),
    field<&action::RewritePort::to>("to", R::Required),
};
template <>
constexpr std::array kFields<action::RewriteVlan> = {
    field<&action::RewriteVlan::vlan_id>("vlan_id", R::Optional),
    field<&action::RewriteVlan::priority>("priority", R::Optional),
};
template <>
constexpr std::array kFields<action::RewriteIpv4Field> = {
    field<&action::RewriteIpv4Field::ttl>("ttl", R::Optional),
    field<&action::RewriteIpv4Field::dscp>("dscp", R::Optional),
    field<&action::RewriteIpv4Field::ecn>("ecn", R::Optional),
};
template <>
constexpr std::array kFields<action::RewriteTcpFlags> = {
    field<&action::RewriteTcpFlags::flags>("flags", R::Required),
};
template <>
constexpr std::array kFields<action::AnnotatePacket> = {
    field<&action::AnnotatePacket::packet_number>("packet_number", R::Required),
    field<&action::AnnotatePacket::comment>("comment", R::Required),
};
// The Defaulted entries are plain members whose initial values sit in the struct: case_sensitive
// is false and replacement_byte is 88.
template <>
constexpr std::array kFields<action::ScrubPayloadPattern> = {
    field<&action::ScrubPayloadPattern::pattern>("pattern", R::Required),
    field<&action::ScrubPayloadPattern::case_sensitive>("case_sensitive", R::Defaulted),
    field<&action::ScrubPayloadPattern::replacement_byte>("replacement_byte", R::Defaulted),
};
template <>
constexpr std::array kFields<action::ReplacePayload> = {
    field<&action::ReplacePayload::find>("find", R::Required),
    field<&action::ReplacePayload::replace>("replace", R::Required),
    field<&action::ReplacePayload::is_hex>("is_hex", R::Defaulted),
    field<&action::ReplacePayload::case_sensitive>("case_sensitive", R::Defaulted),
};

// The index is passed in because the type alone does not give its row in kNames. The tag goes out
// before the fields; a kind without fields becomes just {"kind":"drop_matching"}.
template <class T>
void write_kind(const T& value, std::size_t index, json::Writer& w) {
  w.begin_object();
  w.key("kind");
  w.string(kNames[index].tag);
  json::write_fields(value, kFields<T>, w);
  w.end_object();
}

// Reads the fields of kind T: from the object's members (all but "kind"), or from the array elements after
// the kind.
template <std::size_t I>
Result<PcapEditAction> read_kind(const Value& v) {
  using T = std::variant_alternative_t<I, PcapEditAction>;
  constexpr auto& fields = kFields<T>;
  // Value-initialization puts the struct's own initial values in place before any field is read.
  // On failure this local is dropped, so the caller never sees a half-filled action.
  T out{};
  Result<void> r;
  if (v.type == json::Type::Object) {
    r = json::read_members(v, out, fields, "kind");
  } else {
    const std::string expecting = fmt::format("struct variant PcapEditAction::{} with {}", kNames[I].variant,
                                              json::element_count_text(fields.size()));
    // Relies on the caller having found a first element, since subspan(1) on an empty span is
    // undefined. For ["rewrite_port", "TCP", 80, 8080] it passes the last three elements, which
    // matches the three entries of the field table.
    r = json::read_positional(std::span<const Value>(v.items).subspan(1), v.close_position, out, fields, expecting,
                              json::element_count_text(fields.size()));
  }
  if (!r) return fail(std::move(r.error()));
  // Building by index rather than by type keeps the alternative tied to the row whose tag was
  // matched.
  return PcapEditAction(std::in_place_index<I>, std::move(out));
}

using KindReader = Result<PcapEditAction> (*)(const Value&);

// Expands to one read_kind instantiation per index, so that entry i builds alternative i.
template <std::size_t... I>
constexpr std::array<KindReader, sizeof...(I)> make_readers(std::index_sequence<I...>) {
  return {&read_kind<I>...};
}

// Bridges from the kind number found at run time to the template argument that read_kind needs at
// compile time. Its length follows the variant, so a new alternative gets its reader
// automatically.
constexpr std::array<KindReader, kEditActionKindCount> kReaders =
    make_readers(std::make_index_sequence<kEditActionKindCount>());

// The kind named by a "kind" value: a string equal to one of the tags, letter case included.
Result<std::size_t> read_kind_tag(const Value& v) {
  // The type is checked first because `text` also holds the digits of a BigInteger and is
  // meaningful for no other type.
  if (v.type != json::Type::String) return fail(json::invalid_type(v, "variant identifier"));
  for (std::size_t i = 0; i < kEditActionKindCount; ++i) {
    if (kTags[i] == v.text) return i;
  }
  return fail(json::unknown_variant(v, kTags));
}

}  // namespace

// The enumerator serves directly as the row number, so it must be one of the declared kinds;
// DuplicatePacket is 3 and gives "Duplicate packet".
std::string_view edit_action_display_name(EditActionKind kind) noexcept {
  return kNames[static_cast<std::size_t>(kind)].display;
}

std::string_view edit_action_tag(EditActionKind kind) noexcept { return kNames[static_cast<std::size_t>(kind)].tag; }

std::string_view edit_action_variant_name(EditActionKind kind) noexcept {
  return kNames[static_cast<std::size_t>(kind)].variant;
}

// The layout is the writer's, not fixed by this function: the compact form below goes through here
// too. action.index() supplies the row in kNames for the visited alternative.
void serialize_edit_action_pretty(const PcapEditAction& action, json::Writer& writer) {
  std::visit([&](const auto& value) { write_kind(value, action.index(), writer); }, action);
}

// A default Writer is compact and appends, so text already in `out` stays.
void serialize_edit_action(const PcapEditAction& action, std::string& out) {
  json::Writer w(out);
  serialize_edit_action_pretty(action, w);
}

// Works in two passes: it settles the kind first, then lets that kind's reader take the fields.
// This is what allows "kind" to stand after other keys. A bad kind is therefore reported before
// any bad field.
Result<PcapEditAction> deserialize_edit_action(const Value& v) {
  // The count is one past the last valid index and so marks "no kind seen yet".
  std::size_t kind = kEditActionKindCount;
  if (v.type == json::Type::Object) {
    // The loop does not stop at the first "kind", because a repeated one further on has to be
    // refused.
    for (const json::Member& m : v.members) {
      if (m.key != "kind") continue;
      // Checked before the second value is read, so a repeat is reported as a duplicate even when
      // its value is also invalid.
      if (kind != kEditActionKindCount) return fail(json::duplicate_field(m.key_position, "kind"));
      auto tag = read_kind_tag(m.value);
      if (!tag) return fail(std::move(tag.error()));
      kind = *tag;
    }
    if (kind == kEditActionKindCount) return fail(json::missing_field(v.close_position, "kind"));
  } else if (v.type == json::Type::Array) {
    // Guards front() here and the subspan(1) in read_kind.
    if (v.items.empty()) return fail(json::missing_field(v.close_position, "kind"));
    auto tag = read_kind_tag(v.items.front());
    if (!tag) return fail(std::move(tag.error()));
    kind = *tag;
  } else {
    return fail(json::invalid_type(v, "internally tagged enum PcapEditAction"));
  }
  // Every path that gets here has set `kind` from read_kind_tag, so it is below
  // kEditActionKindCount.
  return kReaders[kind](v);
}

// The lambda picks the Value overload; the bare overloaded name could not be deduced as a template
// argument.
Result<PcapEditAction> deserialize_edit_action(std::string_view text) {
  return json::read_document(text, [](const Value& v) { return deserialize_edit_action(v); });
}

}  // namespace pcap
