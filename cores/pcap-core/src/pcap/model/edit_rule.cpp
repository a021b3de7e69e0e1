// The edit rule's JSON form and its validation.
#include "pcap/model/edit_rule.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "pcap/json/fields.hpp"

namespace pcap {

namespace {

using json::FieldSpec;
using json::Presence;
using json::Value;

// Only "action" is required; in the array form everything up to the action must be there.
const std::array<FieldSpec<PcapEditRule>, 7> kRuleFields = {{
    json::field<&PcapEditRule::id>("id", Presence::Defaulted),
    json::field<&PcapEditRule::label>("label", Presence::Defaulted),
    json::field<&PcapEditRule::enabled>("enabled", Presence::Defaulted),
    json::FieldOf<&PcapEditRule::filter>::with<deserialize_packet_filter, serialize_packet_filter_pretty>(
        "filter", Presence::Defaulted),
    json::FieldOf<&PcapEditRule::action>::with<deserialize_edit_action, serialize_edit_action_pretty>(
        "action", Presence::Required),
    json::field<&PcapEditRule::createdAtMs>("createdAtMs", Presence::Defaulted),
    json::FieldOf<&PcapEditRule::preview>::with<deserialize_rule_preview, serialize_rule_preview_pretty>(
        "preview", Presence::Defaulted),
}};

// An absent value passes, since only a stored number can be NaN or infinite. The key goes into the
// text: an infinite "factor" gives "factor must be a finite number".
Result<void> require_finite(const std::optional<double>& value, std::string_view key) {
  if (value && !std::isfinite(*value)) {
    return fail(fmt::format("{} must be a finite number", key), ErrorKind::InvalidData);
  }
  return {};
}

}  // namespace

void serialize_edit_rule_pretty(const PcapEditRule& rule, json::Writer& writer) {
  writer.begin_object();
  // The table supplies keys and values but no braces, so this call has to stand between
  // begin_object and end_object.
  json::write_fields(rule, kRuleFields, writer);
  writer.end_object();
}

Result<PcapEditRule> deserialize_edit_rule(const Value& value) {
  // The fresh PcapEditRule brings the member defaults into the read, such as enabled = true and
  // createdAtMs = 0. Nothing here calls validate_edit_rule, so a successful read says nothing
  // about finite floats. The element count in the text has to follow the size of kRuleFields.
  return json::read_record(value, PcapEditRule{}, kRuleFields, "struct PcapEditRule",
                           "struct PcapEditRule with 7 elements");
}

Result<PcapEditRule> deserialize_edit_rule(std::string_view text) {
  // The parameter type of the lambda selects the Value overload, so a whole text and an embedded
  // value go through the same record reader.
  return json::read_document(text, [](const Value& v) { return deserialize_edit_rule(v); });
}

Result<std::vector<PcapEditRule>> deserialize_edit_rule_list(const Value& value) {
  return json::read_list(value, [](const Value& v) { return deserialize_edit_rule(v); });
}

Result<std::vector<PcapEditRule>> deserialize_edit_rule_list(std::string_view text) {
  return json::read_document(text, [](const Value& v) { return deserialize_edit_rule_list(v); });
}

// Checks run in a fixed order and the first failure is returned: a rule with an infinite
// timeStartSeconds and a NaN delay reports only timeStartSeconds.
Result<void> validate_edit_rule(const PcapEditRule& rule) {
  if (auto r = require_finite(rule.filter.timeStartSeconds, "timeStartSeconds"); !r) return r;
  if (auto r = require_finite(rule.filter.timeEndSeconds, "timeEndSeconds"); !r) return r;
  // The action variant holds one alternative at a time, so at most one branch runs. An alternative
  // without a branch passes unchecked, so a new action that carries floats needs its own branch
  // here.
  if (const auto* delay = std::get_if<action::InsertDelay>(&rule.action)) {
    // The delay is a plain number that is always present, hence its own check and message. Only
    // finiteness counts: -1.5 passes.
    if (!std::isfinite(delay->delay_seconds)) {
      return fail("insert delay requires a finite delay in seconds", ErrorKind::InvalidData);
    }
  } else if (const auto* trim = std::get_if<action::TrimRange>(&rule.action)) {
    // Each bound is checked alone; a start later than the end passes here.
    if (auto r = require_finite(trim->time_start_seconds, "time_start_seconds"); !r) return r;
    if (auto r = require_finite(trim->time_end_seconds, "time_end_seconds"); !r) return r;
  } else if (const auto* scale = std::get_if<action::TimestampScale>(&rule.action)) {
    // All four values are optional and are tested independently, so a zero factor or a combination
    // of several values is not refused at this point.
    if (auto r = require_finite(scale->factor, "factor"); !r) return r;
    if (auto r = require_finite(scale->target_duration_seconds, "target_duration_seconds"); !r) return r;
    if (auto r = require_finite(scale->offset_seconds, "offset_seconds"); !r) return r;
    if (auto r = require_finite(scale->set_first_timestamp_seconds, "set_first_timestamp_seconds"); !r) return r;
  }
  return {};
}

}  // namespace pcap
