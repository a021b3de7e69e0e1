/*
 * Builds the ordered lists of packet edit rules for four sanitisation presets, picks a
 * conversation to isolate and wraps a finished list for saving. recipe_preset_rules settles the
 * IPv4 prefix first and then calls one list builder, and the builders make each rule through
 * preset_rule. Position in a list matters: each builder puts checksum repair last, after the rules
 * that change addresses or payloads. The id from choose_incident_flow fits the incident_flow
 * argument, which only the Ai list reads. No state is kept between calls.
 */
#include "backend/recipe_presets.hpp"

#include <utility>

#include "pcap/text/utf8.hpp"

namespace tindral {

namespace {

namespace action = pcap::action;

pcap::PcapEditRule preset_rule(std::string label, pcap::PcapEditAction act) {
  pcap::PcapEditRule rule;
  rule.label = std::move(label);
  rule.action = std::move(act);
  return rule;
}

// Copies the prefix into the action, so the rule does not depend on the caller's view staying
// alive.
action::AnonymizeIpv4 anonymize_into(std::string_view prefix) { return {std::string(prefix)}; }

action::TimestampScale normalize_to_zero() {
  action::TimestampScale scale;
  scale.normalize_to_zero = true;
  return scale;
}

std::vector<pcap::PcapEditRule> vendor_rules(std::string_view prefix) {
  std::vector<pcap::PcapEditRule> rules;
  rules.push_back(preset_rule("Anonymize IPv4 endpoints", anonymize_into(prefix)));
  rules.push_back(preset_rule("Anonymize IPv6 endpoints", action::AnonymizeIpv6{}));
  rules.push_back(preset_rule("Anonymize MAC addresses", action::AnonymizeMac{}));
  rules.push_back(preset_rule("Scrub HTTP auth, cookies, host & emails", action::ScrubHttpSecrets{}));
  rules.push_back(preset_rule("Scrub DNS hostnames", action::ScrubDnsNames{}));
  rules.push_back(preset_rule("Scrub TLS SNI hostnames", action::ScrubTlsSni{}));
  rules.push_back(preset_rule("Repair all L3/L4 checksums", action::RepairChecksums{}));
  return rules;
}

std::vector<pcap::PcapEditRule> ai_rules(std::string_view prefix, const std::optional<std::string>& incident_flow) {
  std::vector<pcap::PcapEditRule> rules;
  // A blank id counts as absent, so no keep-only rule is built around a conversation id that names
  // nothing.
  if (incident_flow && !pcap::text::is_blank(*incident_flow)) {
    auto isolate = preset_rule("Isolate incident flow (" + *incident_flow + ")", action::KeepOnlyMatching{});
    isolate.filter.conversation = *incident_flow;
    rules.push_back(std::move(isolate));
  }
  rules.push_back(preset_rule("Anonymize IPv4 (RFC 5737 / 10.77)", anonymize_into(prefix)));
  rules.push_back(preset_rule("Anonymize IPv6 (2001:db8::)", action::AnonymizeIpv6{}));
  rules.push_back(preset_rule("Anonymize MAC addresses", action::AnonymizeMac{}));
  rules.push_back(preset_rule("Scrub HTTP credentials & emails", action::ScrubHttpSecrets{}));
  rules.push_back(preset_rule("Scrub DNS hostnames", action::ScrubDnsNames{}));
  rules.push_back(preset_rule("Scrub TLS SNI hostnames", action::ScrubTlsSni{}));
  rules.push_back(preset_rule("Normalize timestamps to t=0", normalize_to_zero()));
  rules.push_back(preset_rule("Repair all L3/L4 checksums", action::RepairChecksums{}));
  return rules;
}

// Has no HTTP, DNS or TLS scrub rules, since those protocols travel in the L4 payloads that the
// first rule zeroes.
std::vector<pcap::PcapEditRule> headers_rules(std::string_view prefix) {
  std::vector<pcap::PcapEditRule> rules;
  rules.push_back(preset_rule("Zero all L4 application payloads", action::ZeroPayloads{}));
  rules.push_back(preset_rule("Anonymize IPv4 endpoints", anonymize_into(prefix)));
  rules.push_back(preset_rule("Anonymize IPv6 endpoints", action::AnonymizeIpv6{}));
  rules.push_back(preset_rule("Anonymize MAC addresses", action::AnonymizeMac{}));
  rules.push_back(preset_rule("Repair all L3/L4 checksums", action::RepairChecksums{}));
  return rules;
}

// Takes no prefix parameter, so the user's setting cannot reach this list.
std::vector<pcap::PcapEditRule> lab_rules() {
  std::vector<pcap::PcapEditRule> rules;
  rules.push_back(preset_rule("Normalize timestamps to t=0", normalize_to_zero()));
  rules.push_back(preset_rule("Remap IPv4 to lab subnet", anonymize_into(kLabRecipeIpv4Prefix)));
  rules.push_back(preset_rule("Anonymize MAC addresses", action::AnonymizeMac{}));
  rules.push_back(preset_rule("Repair all L3/L4 checksums", action::RepairChecksums{}));
  return rules;
}

}  // namespace

std::vector<pcap::PcapEditRule> recipe_preset_rules(RecipePreset preset, std::string_view anonymize_prefix,
                                                    const std::optional<std::string>& incident_flow) {
  std::string_view prefix = pcap::text::trim_white_space(anonymize_prefix);
  if (prefix.empty()) prefix = kDefaultRecipeAnonymizePrefix;
  // Vendor breaks out to the return below the switch, so a value that matches no enumerator also
  // ends in the Vendor list instead of running off the end.
  switch (preset) {
    case RecipePreset::Ai: return ai_rules(prefix, incident_flow);
    case RecipePreset::Headers: return headers_rules(prefix);
    case RecipePreset::Lab: return lab_rules();
    case RecipePreset::Vendor: break;
  }
  return vendor_rules(prefix);
}

std::optional<std::string> choose_incident_flow(std::span<const pcap::ConversationSummary> conversations) {
  const pcap::ConversationSummary* chosen = nullptr;
  for (const auto& conversation : conversations) {
    if (conversation.issue_count == 0) continue;
    // The >= on packets lets a later entry replace an equal earlier one. With (issues, packets) of
    // (2, 90), (3, 5), (3, 5), the second wins on issues despite fewer packets, then the third
    // wins the full tie.
    if (chosen == nullptr || conversation.issue_count > chosen->issue_count ||
        (conversation.issue_count == chosen->issue_count && conversation.packets >= chosen->packets)) {
      chosen = &conversation;
    }
  }
  if (chosen == nullptr) return std::nullopt;
  return chosen->id;
}

pcap::SavedRecipeFile build_recipe_file(std::string name, std::string_view description,
                                        std::vector<pcap::PcapEditRule> rules) {
  return pcap::SavedRecipeFile{.schema = std::string(pcap::kRecipeSchema),
                               .name = std::move(name),
                               .description = std::string(description),
                               .rules = std::move(rules)};
}

}  // namespace tindral
