// Edit actions: names, the JSON writer and the reader's acceptances and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcap/model/edit_action.hpp"
#include "support/edit_model_samples.hpp"

namespace edit_action_test {

namespace {

using namespace pcap;
namespace a = pcap::action;

// Checks the JSON form of an edit action in both directions: exact text out, and text in with
// either the resulting value or the exact error message. The compact helper gives the one-line
// form that the exact-text and round-trip tests compare, while the pretty form goes through a
// json::Writer that the caller sets up. Accepted and refused inputs sit in tables, and each row is
// traced by its own text so that a failure names the input. The last test ties both directions
// together by reading back what was written for a sample of each kind.
std::string compact(const PcapEditAction& action) {
  std::string out;
  serialize_edit_action(action, out);
  return out;
}

// The tag is the spelling used in JSON, the display name is for people and the variant name
// appears in error messages, so a changed tag also changes which stored texts can be read.
TEST(EditActionNames, TagsDisplayNamesAndOrder) {
  EXPECT_EQ(edit_action_tag(EditActionKind::DropMatching), "drop_matching");
  EXPECT_EQ(edit_action_tag(EditActionKind::RepairChecksums), "repair_checksums");
  EXPECT_EQ(edit_action_display_name(EditActionKind::TimestampScale), "Timestamp tindral");
  EXPECT_EQ(edit_action_display_name(EditActionKind::ScrubHttpSecrets), "Scrub HTTP headers, tokens & emails");
  EXPECT_EQ(edit_action_display_name(EditActionKind::ZeroPayloads), "Zero L4 payloads (headers only)");
  EXPECT_EQ(edit_action_variant_name(EditActionKind::RewriteIpv4Field), "RewriteIpv4Field");
  EXPECT_EQ(edit_action_kind(a::ReplacePayload{}), EditActionKind::ReplacePayload);
  EXPECT_EQ(edit_action_kind(a::AnonymizeMac{}), EditActionKind::AnonymizeMac);
}

// Unset optional fields are written as null rather than left out, and keys follow a fixed order,
// so comparing whole strings is meaningful.
TEST(EditActionJson, ExactCompactTexts) {
  EXPECT_EQ(compact(a::ZeroPayloads{}), R"({"kind":"zero_payloads"})");
  EXPECT_EQ(compact(a::RewritePort{std::nullopt, 80, 8080}),
            R"({"kind":"rewrite_port","protocol":null,"from":80,"to":8080})");
  // Reading an object that holds only its kind must give the same value as a default-constructed
  // action, which then writes all five fields out.
  auto scale = deserialize_edit_action(R"({"kind":"timestamp_scale"})");
  ASSERT_TRUE(scale);
  EXPECT_EQ(*scale, PcapEditAction(a::TimestampScale{}));
  EXPECT_EQ(compact(*scale),
            R"({"kind":"timestamp_scale","factor":null,"target_duration_seconds":null,"offset_seconds":null,)"
            R"("set_first_timestamp_seconds":null,"normalize_to_zero":false})");
  // The whole number 2 is written as 2.0 because the delay is a double; the packet number next to
  // it stays a plain 3.
  EXPECT_EQ(compact(a::InsertDelay{3, 2}), R"({"kind":"insert_delay","after_packet":3,"delay_seconds":2.0})");
  EXPECT_EQ(compact(a::ScrubPayloadPattern{"s\"k", true, 0}),
            R"({"kind":"scrub_payload_pattern","pattern":"s\"k","case_sensitive":true,"replacement_byte":0})");
  std::string pretty;
  json::Writer w(pretty, json::Layout::Pretty);
  serialize_edit_action_pretty(a::RewriteVlan{4095, std::nullopt}, w);
  EXPECT_EQ(pretty, "{\n  \"kind\": \"rewrite_vlan\",\n  \"vlan_id\": 4095,\n  \"priority\": null\n}");
}

// Two input shapes are accepted: an object whose kind may stand at any position, and an array
// whose first element is the tag and whose remaining elements are the fields in order.
TEST(EditActionJson, Acceptances) {
  struct Case {
    std::string text;
    PcapEditAction expected;
  };
  // Unknown keys are skipped, even when repeated or when their value holds a nested kind. Missing
  // fields take defaults: scrub_payload_pattern with just a pattern gets case_sensitive false and
  // replacement_byte 88, in object and array form alike. The largest 64-bit packet number must
  // arrive exactly, which a detour through a double would not allow.
  const std::vector<Case> cases = {
      {R"({"from":80,"to":81,"kind":"rewrite_port"})", a::RewritePort{std::nullopt, 80, 81}},
      {R"({"kind":"drop_matching","note":1})", a::DropMatching{}},
      {R"({"kind":"drop_matching","kind_":[{"x":1}],"note":1,"note":2})", a::DropMatching{}},
      {R"({"kind":"scrub_payload_pattern","pattern":"x"})", a::ScrubPayloadPattern{"x", false, 88}},
      {R"({"kind":"replace_payload","find":"a","replace":"b"})", a::ReplacePayload{"a", "b", false, false}},
      {R"({"kind":"insert_delay","after_packet":3,"delay_seconds":2})", a::InsertDelay{3, 2.0}},
      {R"({"kind":"rewrite_vlan","vlan_id":null})", a::RewriteVlan{}},
      {R"({"kind":"rewrite_vlan","vlan_id":4095,"priority":7})", a::RewriteVlan{4095, 7}},
      {R"({"kind":"annotate_packet","packet_number":1,"comment":"x","extra":{"kind":5}})",
       a::AnnotatePacket{1, "x"}},
      {R"(["insert_delay",3,1.5])", a::InsertDelay{3, 1.5}},
      {R"(["drop_matching"])", a::DropMatching{}},
      {R"(["scrub_payload_pattern","p"])", a::ScrubPayloadPattern{"p", false, 88}},
      {R"(["timestamp_scale",null,null,null,null])", a::TimestampScale{}},
      {R"(["duplicate_packet",18446744073709551615,null])", a::DuplicatePacket{18446744073709551615ull, {}}},
      {" {\"kind\":\"zero_payloads\"} \n\t\r", a::ZeroPayloads{}},
      {R"({"kind":"trim_range","time_start_seconds":-1e-7,"packet_end":5})",
       a::TrimRange{std::nullopt, 5, -1e-7, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = deserialize_edit_action(c.text);
    // The assertion has to stop the test here, since the next line dereferences the result.
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, c.expected);
  }
}

// Messages are compared whole, including the position, so rewording an error or reporting it one
// character earlier breaks a row.
TEST(EditActionJson, Refusals) {
  // Builds the list of tags in enumerator order as the unknown-variant message prints it: each in
  // backquotes, joined by a comma and a space, with no separator before the first.
  std::string all_tags;
  for (std::size_t i = 0; i < kEditActionKindCount; ++i) {
    all_tags += (i ? ", `" : "`") + std::string(edit_action_tag(static_cast<EditActionKind>(i))) + "`";
  }
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns count from 1 and point at the last character consumed. In the first row 70000 occupies
  // columns 39 to 43, so the error says 43; a missing field is reported at the closing brace
  // instead. Array lengths leave out the tag, which is why ["insert_delay",3] has length 1. A
  // repeated known key is refused, unlike a repeated unknown one.
  const std::vector<Case> cases = {
      {R"({"kind":"rewrite_port","from":80,"to":70000})",
       "invalid value: integer `70000`, expected u16 at line 1 column 43"},
      {R"({"kind":"rewrite_port","from":-1,"to":1})", "invalid value: integer `-1`, expected u16 at line 1 column 32"},
      {R"({"kind":"rewrite_port","from":80.0,"to":1})",
       "invalid type: floating point `80.0`, expected u16 at line 1 column 34"},
      {R"(["insert_delay",3])",
       "invalid length 1, expected struct variant PcapEditAction::InsertDelay with 2 elements at line 1 column 18"},
      {R"(["insert_delay",3,1.5,7])", "invalid length 3, expected 2 elements at line 1 column 24"},
      {R"(["drop_matching",1])", "invalid length 1, expected 0 elements at line 1 column 19"},
      {R"(["trim_range",1])",
       "invalid length 1, expected struct variant PcapEditAction::TrimRange with 4 elements at line 1 column 16"},
      {R"(["anonymize_ipv4"])",
       "invalid length 0, expected struct variant PcapEditAction::AnonymizeIpv4 with 1 element at line 1 column 18"},
      {R"({"kind":"Drop_matching"})",
       "unknown variant `Drop_matching`, expected one of " + all_tags + " at line 1 column 23"},
      {R"({"kind":7})", "invalid type: integer `7`, expected variant identifier at line 1 column 9"},
      {R"({"kind":"drop_matching","kind":"drop_matching"})", "duplicate field `kind` at line 1 column 30"},
      {R"({"kind":"rewrite_vlan","vlan_id":null,"vlan_id":1})", "duplicate field `vlan_id` at line 1 column 47"},
      {R"({"kind":"insert_delay","after_packet":1,"delay_seconds":null})",
       "invalid type: null, expected f64 at line 1 column 60"},
      {R"({"kind":"timestamp_scale","normalize_to_zero":null})",
       "invalid type: null, expected a boolean at line 1 column 50"},
      {R"({"kind":"scrub_payload_pattern","pattern":"x","replacement_byte":null})",
       "invalid type: null, expected u8 at line 1 column 69"},
      {R"({"kind":"scrub_payload_pattern","pattern":"x","replacement_byte":256})",
       "invalid value: integer `256`, expected u8 at line 1 column 68"},
      {R"({"kind":"annotate_packet","packet_number":1})", "missing field `comment` at line 1 column 44"},
      {R"({"kind":"rewrite_ipv4","to":"1.2.3.4"})", "missing field `from` at line 1 column 38"},
      {R"({"kind":"rewrite_ipv4","from":1,"to":"x"})", "invalid type: integer `1`, expected a string at line 1 column 31"},
      {"{}", "missing field `kind` at line 1 column 2"},
      {"[]", "missing field `kind` at line 1 column 2"},
      {R"("drop_matching")",
       "invalid type: string \"drop_matching\", expected internally tagged enum PcapEditAction at line 1 column 15"},
      {"null", "invalid type: null, expected internally tagged enum PcapEditAction at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"kind":"drop_matching"} {"kind":"drop_matching"})", "trailing characters at line 1 column 26"},
      {"{\"kind\":\"drop_matching\",\n  \"x\": [1, 2,]}", ""},  // position checked below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = deserialize_edit_action(c.text);
    ASSERT_FALSE(r);
    // An empty expected text means that only the refusal itself is checked here.
    if (!c.error.empty()) {
      EXPECT_EQ(r.error().message, c.error);
    }
  }
  // An unknown key's value must still be well-formed, and the error says where it is not.
  auto bad = deserialize_edit_action("{\"kind\":\"drop_matching\",\n  \"x\": [1, 2,]}");
  // Column 14 is the bracket right after the trailing comma, and columns restart after the
  // newline. Only the position is searched for, so the wording stays free.
  EXPECT_NE(bad.error().message.find(" at line 2 column 14"), std::string::npos) << bad.error().message;
}

// Guards against a field that the writer and the reader treat differently, in either layout.
TEST(EditActionJson, EveryKindRoundTripsInBothLayouts) {
  const std::vector<PcapEditAction> actions = pcaptest::sample_edit_actions();

  // A new kind without a sample fails here, and the loop then requires sample i to be the kind
  // with enumerator value i, so no kind can be covered twice while another is left out.
  ASSERT_EQ(actions.size(), kEditActionKindCount);
  for (std::size_t i = 0; i < actions.size(); ++i) {
    ASSERT_EQ(static_cast<std::size_t>(edit_action_kind(actions[i])), i);
    const std::string text = compact(actions[i]);
    SCOPED_TRACE(text);
    EXPECT_EQ(*deserialize_edit_action(text), actions[i]);
    std::string pretty;
    json::Writer w(pretty, json::Layout::Pretty);
    serialize_edit_action_pretty(actions[i], w);
    EXPECT_EQ(*deserialize_edit_action(pretty), actions[i]);
  }
}

}  // namespace

}  // namespace edit_action_test
