// The four built-in sanitisation recipes of the sanitise view, the choice of the incident flow that the
// "AI Debug Safe" recipe isolates, and the recipe file that saving the pipeline writes. All are pure: the worker's apply-preset operation feeds them the capture's
// conversations and the user's anonymisation prefix, then replaces the rule list with the result.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/index/store/analysis_records.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/recipe_file.hpp"

namespace tindral {

// The built-in sanitisation recipes (one byte on the wire). A byte other than 1, 2 or 3 means Vendor.
enum class RecipePreset : std::uint8_t { Vendor = 0, Ai = 1, Headers = 2, Lab = 3 };

// Where anonymised IPv4 addresses go when the user's prefix setting is blank.
inline constexpr std::string_view kDefaultRecipeAnonymizePrefix = "10.77.0.0/16";

// The Lab recipe remaps IPv4 into the RFC 5737 documentation range whatever the user's prefix is.
inline constexpr std::string_view kLabRecipeIpv4Prefix = "198.51.100.0/24";

// The preset's rules in pipeline order: Vendor 7, Ai 8 (9 with the isolation rule first), Headers 5, Lab 4.
// Every rule has an empty id, enabled true, creation time 0, no preview and an all-absent filter; the store
// fills id and time when the rules are stored. `anonymize_prefix` is trimmed, and blank means
// kDefaultRecipeAnonymizePrefix. Only Ai uses `incident_flow`: when it is present and not blank, the list
// begins with a keep-only rule labelled "Isolate incident flow ({id})" whose filter selects that conversation
// (label and filter take the id untrimmed). Never fails.
std::vector<pcap::PcapEditRule> recipe_preset_rules(RecipePreset preset, std::string_view anonymize_prefix,
                                                    const std::optional<std::string>& incident_flow);

// The conversation that the Ai recipe isolates, walked in list order: conversations without issues never win;
// among the rest the most issues win, then the most packets, then the later entry. Returns its id, or nothing
// when no conversation has an issue.
std::optional<std::string> choose_incident_flow(std::span<const pcap::ConversationSummary> conversations);

// The recipe file that saving the pipeline writes: the format tag kRecipeSchema, the name and the rules taken
// over, the description copied. Pure; never fails.
pcap::SavedRecipeFile build_recipe_file(std::string name, std::string_view description,
                                        std::vector<pcap::PcapEditRule> rules);

}  // namespace tindral
