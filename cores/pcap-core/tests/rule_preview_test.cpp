// Warnings, summaries and previews: constructors, the outcome accumulator, JSON forms and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcap/model/rule_preview.hpp"
#include "support/edit_model_samples.hpp"

namespace rule_preview_test {

namespace {

using namespace pcap;

// Warnings are numbered from first_id in both text and packet number: three from 100 give w100,
// w101 and w102. The changed flag is independent of the counts, so an outcome can carry bytes
// without counting as a changed packet.
PacketRewriteOutcome outcome_with(std::size_t warnings, bool changed, std::uint64_t bytes, std::uint64_t sums,
                                  std::size_t first_id = 0) {
  PacketRewriteOutcome o;
  for (std::size_t i = 0; i < warnings; ++i) {
    o.warnings.push_back(make_rewrite_warning("rewrite.w", "w" + std::to_string(first_id + i), first_id + i));
  }
  o.bytes_changed = bytes;
  o.checksum_repairs = sums;
  o.changed = changed;
  return o;
}

TEST(RulePreview, ConstructorsSetSeverityAndPacket) {
  // An info warning has no packet number, while the two constructors below give the severity
  // "warning" and take a packet, optional in the first and a plain number in the second.
  EXPECT_EQ(make_info_warning("export.empty", "nothing"), (PcapExportWarning{"export.empty", "info", "nothing", {}}));
  EXPECT_EQ(make_warning("rule.invalid-delay", "bad", std::nullopt),
            (PcapExportWarning{"rule.invalid-delay", "warning", "bad", {}}));
  std::string message = "short packet";
  EXPECT_EQ(make_rewrite_warning("rewrite.short-ipv4", std::move(message), 9),
            (PcapExportWarning{"rewrite.short-ipv4", "warning", "short packet", 9}));
}

TEST(RulePreview, OutcomesKeepTheFirstTwentyWarningsAndCountEverything) {
  PcapRulePreview p;
  // The 25 outcomes carry one warning, 3 bytes and 2 repairs each, hence the sums 75 and 50 below.
  // The limit of 20 applies to the warnings and not to the sums.
  for (std::size_t i = 0; i < 25; ++i) add_packet_outcome(p, outcome_with(1, true, 3, 2, i));
  ASSERT_EQ(p.warnings.size(), 20u);
  EXPECT_EQ(p.warnings.front().message, "w0");
  // Warnings w20 to w24 are dropped. They do not push out the older ones.
  EXPECT_EQ(p.warnings.back().message, "w19");
  EXPECT_EQ(p.packetsChanged, 25u);
  EXPECT_EQ(p.bytesChanged, 75u);
  EXPECT_EQ(p.checksumRepairs, 50u);

  PcapRulePreview q;
  // Fills 19 of the 20 places, so the next outcome, with three warnings, has to be cut in the
  // middle: w100 fits, w101 and w102 do not.
  for (std::size_t i = 0; i < 19; ++i) add_packet_outcome(q, outcome_with(1, false, 0, 0, i));
  add_packet_outcome(q, outcome_with(3, true, 0, 0, 100));
  ASSERT_EQ(q.warnings.size(), 20u);
  EXPECT_EQ(q.warnings.back().message, "w100");

  PcapRulePreview r;
  // An outcome that is not marked as changed still adds its 7 bytes and 1 repair. Only
  // packetsChanged depends on the flag.
  add_packet_outcome(r, outcome_with(2, false, 7, 1));
  EXPECT_EQ(r.packetsChanged, 0u);
  EXPECT_EQ(r.bytesChanged, 7u);
  EXPECT_EQ(r.checksumRepairs, 1u);
  EXPECT_EQ(r.warnings.size(), 2u);
  // The accumulator leaves matchingPackets alone, so whoever builds the preview has to set it.
  EXPECT_EQ(r.matchingPackets, 0u);
}

TEST(RulePreview, AMillionWarningOutcomesStaySmall) {
  PcapRulePreview p;
  // One warning per outcome would make a text of many megabytes. The limit on kept warnings is
  // what holds the JSON below 8192 bytes.
  for (std::size_t i = 0; i < 1000000; ++i) add_packet_outcome(p, outcome_with(1, true, 1, 1, i));
  std::string json;
  serialize_rule_preview(p, json);
  EXPECT_LT(json.size(), 8192u);
  EXPECT_EQ(p.packetsChanged, 1000000u);
}

TEST(RulePreview, CompactTextsAndRoundTrips) {
  // Empty params are left out of the text altogether, here and inside the preview further down.
  ActionSummary bare{"edit-plan.summary.dropMatching", {}};
  std::string out;
  serialize_action_summary(bare, out);
  EXPECT_EQ(out, R"({"key":"edit-plan.summary.dropMatching"})");
  out.clear();
  serialize_export_warning(make_info_warning("export.empty", "none"), out);
  // A missing packet number is written as null, unlike empty params, which lose their key.
  EXPECT_EQ(out, R"({"code":"export.empty","severity":"info","message":"none","packetNumber":null})");
  out.clear();
  PcapRulePreview empty;
  empty.summary = bare;
  serialize_rule_preview(empty, out);
  EXPECT_EQ(out, R"({"matchingPackets":0,"packetsChanged":0,"bytesChanged":0,"checksumRepairs":0,"warnings":[],)"
                 R"("summary":{"key":"edit-plan.summary.dropMatching"}})");
  std::string pretty;
  json::Writer w(pretty, json::Layout::Pretty);
  serialize_rule_preview_pretty(empty, w);
  // In the pretty layout an empty list stays on one line, and the fields of the outer object are
  // indented by two spaces.
  EXPECT_NE(pretty.find("\n  \"warnings\": [],\n"), std::string::npos) << pretty;
  // The reader takes the indented text as well as the compact one, and missing params come back as
  // an empty map.
  EXPECT_EQ(*deserialize_rule_preview(pretty), empty);

  const PcapRulePreview sample = pcaptest::sample_preview();
  out.clear();
  serialize_rule_preview(sample, out);
  EXPECT_EQ(*deserialize_rule_preview(out), sample);
}

TEST(RulePreview, ReadingAcceptsAndRefuses) {
  // The unknown field x is skipped. A key repeated inside params is allowed and its last value
  // wins, so a becomes 3, whereas a repeated field of the record itself is refused in the cases
  // below.
  auto summary = deserialize_action_summary(R"({"key":"k","x":1,"params":{"a":"1","b":"2","a":"3"}})");
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->params, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
  EXPECT_TRUE(deserialize_action_summary(R"({"key":"k"})")->params.empty());
  // The array form may stop before params, just as the object form may leave it out.
  EXPECT_TRUE(deserialize_action_summary(R"(["k"])")->params.empty());
  // Severity is read as free text, with no check against "info" and "warning", and the packet
  // number may be absent.
  auto odd = deserialize_export_warning(R"({"code":"c","severity":"error","message":"m"})");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->severity, "error");
  EXPECT_FALSE(odd->packetNumber);
  // In array form a warning needs its four elements. The same array without the last one is among
  // the refused texts.
  EXPECT_EQ(deserialize_export_warning(R"(["c","warning","m",4])")->packetNumber, 4u);
  // A whole preview in array form, with the nested records in either form. Blanks after the end
  // are accepted, other characters are not.
  EXPECT_TRUE(deserialize_rule_preview(
      R"([1,2,3,4,[["c","info","m",null]],{"key":"k","params":{}}]  )"));

  // bytesChanged is left out so that a case can omit it or give it a wrong type. The string is 59
  // characters long, which the expected columns depend on.
  const std::string counts = R"("matchingPackets":1,"packetsChanged":1,"checksumRepairs":0,)";
  struct Case {
    std::string text;
    std::string error;
    int record;  // 0 warning, 1 summary, 2 preview
  };
  // Columns count characters from 1 up to where reading stopped. For the missing summary, the
  // brace, the 59 characters of counts and 31 more give 91. Changing a text therefore means
  // recounting its column.
  const std::vector<Case> cases = {
      {R"({"key":"k","params":null})", "invalid type: null, expected a map at line 1 column 24", 1},
      {R"({"key":"k","params":{"a":null}})", "invalid type: null, expected a string at line 1 column 29", 1},
      {R"({"key":7})", "invalid type: integer `7`, expected a string at line 1 column 8", 1},
      {R"(["k",{},1])", "invalid length 3, expected struct ActionSummary with 2 elements at line 1 column 10", 1},
      {R"([])", "invalid length 0, expected struct ActionSummary with 2 elements at line 1 column 2", 1},
      {R"({"code":null,"severity":"info","message":"m"})", "invalid type: null, expected a string at line 1 column 12",
       0},
      {R"({"code":"a","code":"b","severity":"info","message":"m"})", "duplicate field `code` at line 1 column 18", 0},
      {R"({"code":"a","message":"m"})", "missing field `severity` at line 1 column 26", 0},
      {R"(["c","warning","m"])",
       "invalid length 3, expected struct PcapExportWarning with 4 elements at line 1 column 19", 0},
      {R"({"code":"a","severity":"info","message":"m","packetNumber":-4})",
       "invalid value: integer `-4`, expected u64 at line 1 column 61", 0},
      {R"("w")", "invalid type: string \"w\", expected struct PcapExportWarning at line 1 column 3", 0},
      {"{" + counts + R"("bytesChanged":0,"warnings":[]})", "missing field `summary` at line 1 column 91", 2},
      {"{" + counts + R"("summary":{"key":"k"}})", "missing field `bytesChanged` at line 1 column 82", 2},
      {"{" + counts + R"("bytesChanged":1.0,"warnings":[],"summary":{"key":"k"}})",
       "invalid type: floating point `1.0`, expected u64 at line 1 column 78", 2},
      {"{" + counts + R"("bytesChanged":0,"warnings":{},"summary":{"key":"k"}})",
       "invalid type: map, expected a sequence at line 1 column 89", 2},
      {"{" + counts + R"("bytesChanged":0,"warnings":[],"summary":{"key":"k"}} x)",
       "trailing characters at line 1 column 115", 2},
      {"7", "invalid type: integer `7`, expected struct PcapRulePreview at line 1 column 1", 2},
  };
  // A case must be a text that its reader refuses, because error() is taken without testing the
  // result first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    if (c.record == 0) error = deserialize_export_warning(c.text).error().message;
    if (c.record == 1) error = deserialize_action_summary(c.text).error().message;
    if (c.record == 2) error = deserialize_rule_preview(c.text).error().message;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace

}  // namespace rule_preview_test
