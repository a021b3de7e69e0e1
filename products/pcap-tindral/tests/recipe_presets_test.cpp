// The built-in recipe presets and the incident-flow choice, both pure.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/recipe_presets.hpp"

namespace recipe_presets_test {

namespace {

using namespace tindral;
using pcap::EditActionKind;

// A list row fixes only the label and the kind of action. The other fields of a rule are the same
// for every preset and are checked in expect_rules, and the IPv4 prefix has its own test.
struct Expected {
  std::string label;
  EditActionKind kind;
};

// The cast holds only while the enumerators of EditActionKind stand in the same order as the
// alternatives of the action variant. Reordering one without the other makes every kind check here
// compare the wrong pair.
EditActionKind kind_of(const pcap::PcapEditRule& rule) { return static_cast<EditActionKind>(rule.action.index()); }

// The result is nullopt both for a rule of another kind and for an IPv4 rule that carries no
// prefix, so comparing it with a string fails in either case.
std::optional<std::string> ipv4_prefix(const pcap::PcapEditRule& rule) {
  const auto* anonymize = std::get_if<pcap::action::AnonymizeIpv4>(&rule.action);
  return anonymize ? anonymize->prefix : std::nullopt;
}

// The fatal size check returns from this helper before any index is used, so expected[i] stays in
// range. It does not stop the calling test, which goes on with its next row.
void expect_rules(const std::vector<pcap::PcapEditRule>& rules, const std::vector<Expected>& expected) {
  ASSERT_EQ(rules.size(), expected.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(rules[i].label, expected[i].label);
    EXPECT_EQ(kind_of(rules[i]), expected[i].kind);
    EXPECT_TRUE(rules[i].id.empty());
    EXPECT_TRUE(rules[i].enabled);
    EXPECT_EQ(rules[i].createdAtMs, 0u);
    EXPECT_FALSE(rules[i].preview.has_value());
    // A KeepOnlyMatching rule is let off because its filter names the conversation to keep; the
    // test that builds such a rule compares that filter itself.
    if (kind_of(rules[i]) != EditActionKind::KeepOnlyMatching) {
      EXPECT_EQ(rules[i].filter, pcap::PacketFilter{});
    }
    // The whole action is compared with a default one that has only normalize_to_zero set, so a
    // scale or shift that slipped in next to the flag would fail too.
    if (const auto* scale = std::get_if<pcap::action::TimestampScale>(&rules[i].action)) {
      pcap::action::TimestampScale normalize;
      normalize.normalize_to_zero = true;
      EXPECT_EQ(*scale, normalize);
    }
  }
}

// Two tests share this list: it is the full result of the Ai preset when no flow is named, and
// what remains after the leading isolate rule when one is.
const std::vector<Expected> kAiTail = {
    {"Anonymize IPv4 (RFC 5737 / 10.77)", EditActionKind::AnonymizeIpv4},
    {"Anonymize IPv6 (2001:db8::)", EditActionKind::AnonymizeIpv6},
    {"Anonymize MAC addresses", EditActionKind::AnonymizeMac},
    {"Scrub HTTP credentials & emails", EditActionKind::ScrubHttpSecrets},
    {"Scrub DNS hostnames", EditActionKind::ScrubDnsNames},
    {"Scrub TLS SNI hostnames", EditActionKind::ScrubTlsSni},
    {"Normalize timestamps to t=0", EditActionKind::TimestampScale},
    {"Repair all L3/L4 checksums", EditActionKind::RepairChecksums},
};

TEST(RecipePresets, EachPresetGivesItsRuleListInOrder) {
  const std::vector<Expected> vendor = {
      {"Anonymize IPv4 endpoints", EditActionKind::AnonymizeIpv4},
      {"Anonymize IPv6 endpoints", EditActionKind::AnonymizeIpv6},
      {"Anonymize MAC addresses", EditActionKind::AnonymizeMac},
      {"Scrub HTTP auth, cookies, host & emails", EditActionKind::ScrubHttpSecrets},
      {"Scrub DNS hostnames", EditActionKind::ScrubDnsNames},
      {"Scrub TLS SNI hostnames", EditActionKind::ScrubTlsSni},
      {"Repair all L3/L4 checksums", EditActionKind::RepairChecksums},
  };
  const std::vector<Expected> headers = {
      {"Zero all L4 application payloads", EditActionKind::ZeroPayloads},
      {"Anonymize IPv4 endpoints", EditActionKind::AnonymizeIpv4},
      {"Anonymize IPv6 endpoints", EditActionKind::AnonymizeIpv6},
      {"Anonymize MAC addresses", EditActionKind::AnonymizeMac},
      {"Repair all L3/L4 checksums", EditActionKind::RepairChecksums},
  };
  // The IPv4 rule stands at index 1 here, behind the timestamp rule. The prefix test reads the lab
  // list at that index, so a new rule in front of it must be followed there.
  const std::vector<Expected> lab = {
      {"Normalize timestamps to t=0", EditActionKind::TimestampScale},
      {"Remap IPv4 to lab subnet", EditActionKind::AnonymizeIpv4},
      {"Anonymize MAC addresses", EditActionKind::AnonymizeMac},
      {"Repair all L3/L4 checksums", EditActionKind::RepairChecksums},
  };
  // The rows point at the lists above, which outlive the table. The last two rows cast 4 and 255
  // to the enum and expect the vendor list, so a number without a preset falls back instead of
  // giving an empty recipe.
  const std::vector<std::pair<RecipePreset, const std::vector<Expected>*>> table = {
      {RecipePreset::Vendor, &vendor},
      {RecipePreset::Ai, &kAiTail},
      {RecipePreset::Headers, &headers},
      {RecipePreset::Lab, &lab},
      {static_cast<RecipePreset>(4), &vendor},
      {static_cast<RecipePreset>(255), &vendor},
  };
  for (const auto& [preset, expected] : table) {
    SCOPED_TRACE(static_cast<int>(preset));
    // No flow is passed, so the Ai row expects exactly the eight rules of kAiTail with no isolate
    // rule in front.
    expect_rules(recipe_preset_rules(preset, "10.1.0.0/16", std::nullopt), *expected);
  }
}

TEST(RecipePresets, PrefixIsTrimmedBlankMeansDefaultAndLabKeepsItsOwn) {
  const std::vector<std::pair<std::string, std::string>> prefixes = {
      {"", "10.77.0.0/16"}, {"   \t", "10.77.0.0/16"}, {" 172.16.0.0/12 ", "172.16.0.0/12"}};
  for (const auto& [given, used] : prefixes) {
    SCOPED_TRACE(given);
    for (auto preset : {RecipePreset::Vendor, RecipePreset::Ai, RecipePreset::Headers}) {
      // Without this count a preset that lost its IPv4 rule would pass, because the loop would
      // skip every rule and compare nothing.
      std::size_t anonymizers = 0;
      for (const auto& rule : recipe_preset_rules(preset, given, std::nullopt)) {
        if (kind_of(rule) != EditActionKind::AnonymizeIpv4) continue;
        ++anonymizers;
        EXPECT_EQ(ipv4_prefix(rule), used);
      }
      EXPECT_EQ(anonymizers, 1u);
    }
    EXPECT_EQ(ipv4_prefix(recipe_preset_rules(RecipePreset::Lab, given, std::nullopt)[1]), "198.51.100.0/24");
  }
}

TEST(RecipePresets, AiIsolatesTheIncidentFlowOnlyWhenOneIsNamed) {
  // An absent id and a blank one must behave alike; a blank one that got through would isolate a
  // conversation with no name and keep no useful packet.
  for (const std::optional<std::string>& none : {std::optional<std::string>{}, std::optional<std::string>{" \t "}}) {
    expect_rules(recipe_preset_rules(RecipePreset::Ai, "", none), kAiTail);
  }

  // The leading space is deliberate test data. A blank check may trim, but the label and the
  // filter below must carry the id exactly as given, or it would no longer equal the
  // conversation's id.
  const std::string id = " TCP:10.0.0.1:443<->10.0.0.2:51000";
  auto rules = recipe_preset_rules(RecipePreset::Ai, "", id);
  // One isolate rule plus the eight of the tail. The check is fatal because rules[0] and the erase
  // below need a filled list.
  ASSERT_EQ(rules.size(), 9u);
  EXPECT_EQ(rules[0].label, "Isolate incident flow (" + id + ")");
  EXPECT_EQ(kind_of(rules[0]), EditActionKind::KeepOnlyMatching);
  // Setting one field on a default filter also proves that the rule narrows by nothing but the
  // conversation.
  pcap::PacketFilter only_conversation;
  only_conversation.conversation = id;
  EXPECT_EQ(rules[0].filter, only_conversation);
  rules.erase(rules.begin());
  expect_rules(rules, kAiTail);

  // The other presets never isolate a flow.
  EXPECT_EQ(recipe_preset_rules(RecipePreset::Vendor, "", id).size(), 7u);
  EXPECT_EQ(recipe_preset_rules(RecipePreset::Headers, "", id).size(), 5u);
  EXPECT_EQ(recipe_preset_rules(RecipePreset::Lab, "", id).size(), 4u);
}

// Sets the id and the two counts that the choice is tested on; the rest of the summary keeps its
// defaults.
pcap::ConversationSummary conversation(std::string id, std::uint64_t issues, std::uint64_t packets) {
  pcap::ConversationSummary c;
  c.id = std::move(id);
  c.issue_count = issues;
  c.packets = packets;
  return c;
}

TEST(IncidentFlow, MostIssuesThenMostPacketsThenTheLaterEntry) {
  struct Case {
    const char* name;
    std::vector<pcap::ConversationSummary> conversations;
    std::optional<std::string> chosen;
  };
  // Issues are compared first, then packets, then position. In "issues beat packets" the counts
  // are 2, 5 and 4, so "b" wins with a single packet against 500 and 900. A flow with zero issues
  // is no candidate, however busy it is.
  const std::vector<Case> cases = {
      {"empty list", {}, std::nullopt},
      {"no issues anywhere", {conversation("a", 0, 90), conversation("b", 0, 5)}, std::nullopt},
      {"more packets wins a tie of issues", {conversation("a", 3, 10), conversation("b", 3, 12)}, "b"},
      {"more packets first still wins", {conversation("a", 3, 12), conversation("b", 3, 10)}, "a"},
      {"full tie goes to the later entry", {conversation("a", 3, 10), conversation("b", 3, 10)}, "b"},
      {"issues beat packets", {conversation("a", 2, 500), conversation("b", 5, 1), conversation("c", 4, 900)}, "b"},
      {"an issue-free flow never wins", {conversation("a", 0, 900), conversation("b", 1, 1)}, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_incident_flow(c.conversations), c.chosen);
  }
}

}  // namespace

}  // namespace recipe_presets_test
