// An edit rule: a filter that selects packets, an action that says what happens to them, the fields that
// identify, label, switch and order the rule, and its last dry-run result. Its JSON form is the pretty one of
// recipe files and manifests (the packet index keeps the parts in columns of their own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/json/value.hpp"
#include "pcap/json/write.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/model/rule_preview.hpp"
#include "pcap/result.hpp"

namespace pcap {

struct PcapEditRule {
  std::string id;     // blank: the store gives it a new UUID
  std::string label;  // blank: the store gives it the action's display name
  bool enabled = true;
  PacketFilter filter;
  PcapEditAction action;
  std::uint64_t createdAtMs = 0;  // 0: not yet set
  std::optional<PcapRulePreview> preview;

  friend bool operator==(const PcapEditRule&, const PcapEditRule&) = default;
};

// Writes a rule as one object with all seven keys ("id", "label", "enabled", "filter", "action", "createdAtMs",
// "preview", null when absent) at the writer's position, in the writer's layout. Never fails.
void serialize_edit_rule_pretty(const PcapEditRule& rule, json::Writer& writer);

// Reads one rule from a value of a larger document: an object in which only "action" is required, or an array
// of 5 to 7 values by position. On failure the reader's error with its position; never a partial rule.
Result<PcapEditRule> deserialize_edit_rule(const json::Value& value);
Result<PcapEditRule> deserialize_edit_rule(std::string_view text);

// Reads a JSON array of rules in order, all or nothing: the first rule that fails fails the list; any value
// other than an array (null included) is refused.
Result<std::vector<PcapEditRule>> deserialize_edit_rule_list(const json::Value& value);
Result<std::vector<PcapEditRule>> deserialize_edit_rule_list(std::string_view text);

// Refuses a rule whose floats would not read back with their meaning: a non-finite insert-delay length
// ("insert delay requires a finite delay in seconds"), and a non-finite trim bound, timestamp-scale value or
// filter time bound ("{key} must be a finite number", with the field's JSON key). Error kind InvalidData. The
// rule store and the rule operations call it before every preview and every store. Never touches the rule.
Result<void> validate_edit_rule(const PcapEditRule& rule);

}  // namespace pcap
