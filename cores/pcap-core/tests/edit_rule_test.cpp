// Edit rules: the golden pretty text, reading rules and refusals, rule lists, validation, and an independent
// parser's view of everything the edit-model writers produce.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pcap/model/edit_rule.hpp"
#include "support/edit_model_samples.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace edit_rule_test {

namespace {

using namespace pcap;

// Checks how whole edit rules are written, read and validated, from a single golden text up to
// random records. The write_rule helper renders a rule in a chosen layout, and most tests feed
// such text back through deserialize_edit_rule and compare the values. Refusal tables pin exact
// messages with their positions, and validation is tested on rules built in memory, because a NaN
// or an infinity has no JSON spelling. The last test passes the written texts as files to Python,
// so that writer and reader cannot agree on a shared mistake.
std::string write_rule(const PcapEditRule& rule, json::Layout layout) {
  std::string out;
  json::Writer w(out, layout);
  serialize_edit_rule_pretty(rule, w);
  return out;
}

// The literal fixes key order, indentation and the null for each unset filter field, so a
// reordered or renamed field shows up here even if reading and writing still match each other.
TEST(EditRuleJson, GoldenPrettyRule) {
  PcapEditRule rule;
  rule.id = "r1";
  rule.label = "Rewrite web port";
  rule.filter.protocol = "TCP";
  rule.filter.dstPort = 80;
  rule.action = action::RewritePort{std::nullopt, 80, 8080};
  rule.createdAtMs = 1732800000000;
  PcapRulePreview preview;
  preview.matchingPackets = 3;
  preview.packetsChanged = 2;
  preview.bytesChanged = 4;
  preview.checksumRepairs = 2;
  preview.warnings.push_back(make_warning("rewrite.short-ipv4", "packet too short", 7));
  preview.summary.key = "edit-plan.summary.rewritePort";
  // The parameters are given as from, count but expected as count, from: they are written in key
  // order, not in insertion order.
  preview.summary.params = {{"from", "80"}, {"count", "3"}};
  rule.preview = preview;
  const std::string expected = R"({
  "id": "r1",
  "label": "Rewrite web port",
  "enabled": true,
  "filter": {
    "protocol": "TCP",
    "src": null,
    "dst": null,
    "srcPort": null,
    "dstPort": 80,
    "anyPort": null,
    "text": null,
    "mark": null,
    "packetStart": null,
    "packetEnd": null,
    "timeStartSeconds": null,
    "timeEndSeconds": null,
    "editedOnly": null,
    "droppedOnly": null,
    "endpoint": null,
    "conversation": null
  },
  "action": {
    "kind": "rewrite_port",
    "protocol": null,
    "from": 80,
    "to": 8080
  },
  "createdAtMs": 1732800000000,
  "preview": {
    "matchingPackets": 3,
    "packetsChanged": 2,
    "bytesChanged": 4,
    "checksumRepairs": 2,
    "warnings": [
      {
        "code": "rewrite.short-ipv4",
        "severity": "warning",
        "message": "packet too short",
        "packetNumber": 7
      }
    ],
    "summary": {
      "key": "edit-plan.summary.rewritePort",
      "params": {
        "count": "3",
        "from": "80"
      }
    }
  }
})";
  EXPECT_EQ(write_rule(rule, json::Layout::Pretty), expected);
  // The same rule must come back from the literal and from the compact layout, so whitespace
  // carries no meaning for the reader.
  EXPECT_EQ(*deserialize_edit_rule(expected), rule);
  EXPECT_EQ(*deserialize_edit_rule(write_rule(rule, json::Layout::Compact)), rule);
}

// Shows which parts of a rule may be left out. Just the action is required in the object form;
// everything else falls back to the values of a default rule.
TEST(EditRuleJson, ReadingAcceptsAndRefuses) {
  auto only_action = deserialize_edit_rule(R"({"action":{"kind":"drop_matching"}})");
  ASSERT_TRUE(only_action) << only_action.error().message;
  // This equality also relies on drop_matching being the action of a default-constructed rule.
  EXPECT_EQ(*only_action, PcapEditRule{});
  EXPECT_TRUE(only_action->enabled);
  EXPECT_EQ(deserialize_edit_rule(R"({"action":{"kind":"drop_matching"},"createdAtMs":18446744073709551615})")
                ->createdAtMs,
            18446744073709551615ull);
  // The snake_case spelling is not an alias: it is skipped as an unknown key, so the time stays 0.
  EXPECT_EQ(deserialize_edit_rule(R"({"action":{"kind":"drop_matching"},"created_at_ms":5})")->createdAtMs, 0u);
  EXPECT_EQ(*deserialize_edit_rule(R"({"action":{"kind":"drop_matching"},"preview":null})"), PcapEditRule{});
  EXPECT_TRUE(deserialize_edit_rule(R"({"x":[{"a":[{}]}],"action":{"kind":"drop_matching"},"x":1})"));
  // In the array form the last two elements, creation time and preview, may be missing. Five
  // elements are enough, while the four-element row below is refused because the action is absent.
  auto five = deserialize_edit_rule(R"(["id","label",false,{},{"kind":"zero_payloads"}])");
  ASSERT_TRUE(five) << five.error().message;
  EXPECT_EQ(five->id, "id");
  EXPECT_FALSE(five->enabled);
  EXPECT_EQ(five->createdAtMs, 0u);
  EXPECT_FALSE(five->preview);
  EXPECT_TRUE(deserialize_edit_rule(R"(["","",true,{},{"kind":"zero_payloads"},3,null])"));

  struct Case {
    std::string text;
    std::string error;
  };
  // Null is refused for fields that merely have a default, such as enabled, id and filter; it is
  // accepted for preview, which is truly optional. A rule array has no tag, so its reported length
  // counts each element. An error inside the action keeps its own position: the missing `to` is
  // reported at column 42, the inner closing brace, not at 43 where the rule ends.
  const std::vector<Case> cases = {
      {R"({"action":{"kind":"drop_matching"},"enabled":null})",
       "invalid type: null, expected a boolean at line 1 column 49"},
      {R"({"action":{"kind":"drop_matching"},"id":null})", "invalid type: null, expected a string at line 1 column 44"},
      {R"({"action":{"kind":"drop_matching"},"filter":null})",
       "invalid type: null, expected struct PacketFilter at line 1 column 48"},
      {R"({"action":{"kind":"drop_matching"},"createdAtMs":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 51"},
      {R"({"action":{"kind":"drop_matching"},"createdAtMs":1.5})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 52"},
      {R"({"id":"a","label":"b","enabled":true,"filter":{},"createdAtMs":1,"preview":null})",
       "missing field `action` at line 1 column 80"},
      {R"({"label":"a","action":{"kind":"drop_matching"},"label":"a"})", "duplicate field `label` at line 1 column 54"},
      {R"(["id","label",true,{}])", "invalid length 4, expected struct PcapEditRule with 7 elements at line 1 column 22"},
      {R"(["","",true,{},{"kind":"zero_payloads"},0,null,1])",
       "invalid length 8, expected struct PcapEditRule with 7 elements at line 1 column 49"},
      {"true", "invalid type: boolean `true`, expected struct PcapEditRule at line 1 column 4"},
      {R"({"action":{"kind":"rewrite_port","from":1}})", "missing field `to` at line 1 column 42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = deserialize_edit_rule(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
}

// One bad rule fails the whole list, so a caller gets either all the rules or an error, never the
// readable part.
TEST(EditRuleJson, ListsAreAllOrNothing) {
  EXPECT_TRUE(deserialize_edit_rule_list("[]")->empty());
  EXPECT_EQ(deserialize_edit_rule_list(" [ {\"action\":[\"zero_payloads\"]} ] ")->size(), 1u);
  EXPECT_EQ(deserialize_edit_rule_list("[{\"action\":{\"kind\":\"drop_matching\"}},\n {\"label\":\"x\"}]")
                .error()
                .message,
            "missing field `action` at line 2 column 14");
  EXPECT_EQ(deserialize_edit_rule_list("null").error().message,
            "invalid type: null, expected a sequence at line 1 column 4");
  // A map is refused at its opening brace, hence column 1, while null is first read to its end at
  // column 4.
  EXPECT_EQ(deserialize_edit_rule_list("{}").error().message, "invalid type: map, expected a sequence at line 1 column 1");
  const std::vector<PcapEditRule> rules = pcaptest::sample_rules();
  for (const auto layout : {json::Layout::Compact, json::Layout::Pretty}) {
    std::string text;
    json::Writer w(text, layout);
    // The rule writer is called inside an open array on the same json::Writer, which checks that
    // rules nest properly with separators and indentation in both layouts.
    w.begin_array();
    for (const PcapEditRule& rule : rules) serialize_edit_rule_pretty(rule, w);
    w.end_array();
    auto back = deserialize_edit_rule_list(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, rules);
  }
}

// Each floating-point field gets a NaN or an infinity in turn, and the message must name that
// field. Action fields are named in snake_case, filter fields in camelCase.
TEST(EditRuleValidation, RefusesNonFiniteFloats) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  struct Case {
    PcapEditRule rule;
    std::string error;  // empty: accepted
  };
  // Builds a default rule with just the action and, if given, the filter replaced, so nothing else
  // in the rule can cause the refusal.
  auto with = [](PcapEditAction a, PacketFilter f = {}) {
    PcapEditRule r;
    r.action = std::move(a);
    r.filter = std::move(f);
    return r;
  };
  PacketFilter bad_start;
  bad_start.timeStartSeconds = nan;
  PacketFilter bad_end;
  bad_end.timeEndSeconds = -inf;
  PacketFilter fine;
  // Huge and negative but still finite, so it must pass: the check is about finiteness, not about
  // a sensible range.
  fine.timeStartSeconds = -1e300;
  // Timestamp_scale with all its options set at once is accepted too; this validation does not
  // object to the combination.
  const std::vector<Case> cases = {
      {with(action::InsertDelay{1, 0.5}), ""},
      {with(action::InsertDelay{1, inf}), "insert delay requires a finite delay in seconds"},
      {with(action::InsertDelay{1, nan}), "insert delay requires a finite delay in seconds"},
      {with(action::TrimRange{1, 2, nan, 3}), "time_start_seconds must be a finite number"},
      {with(action::TrimRange{1, 2, 3, inf}), "time_end_seconds must be a finite number"},
      {with(action::TimestampScale{nan, {}, {}, {}, false}), "factor must be a finite number"},
      {with(action::TimestampScale{{}, inf, {}, {}, false}), "target_duration_seconds must be a finite number"},
      {with(action::TimestampScale{{}, {}, -inf, {}, false}), "offset_seconds must be a finite number"},
      {with(action::TimestampScale{{}, {}, {}, nan, false}), "set_first_timestamp_seconds must be a finite number"},
      {with(action::TimestampScale{2, 60, -1, 0, true}), ""},
      {with(action::DropMatching{}, bad_start), "timeStartSeconds must be a finite number"},
      {with(action::DropMatching{}, bad_end), "timeEndSeconds must be a finite number"},
      {with(action::DropMatching{}, fine), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto r = validate_edit_rule(c.rule);
    if (c.error.empty()) {
      EXPECT_TRUE(r);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.error);
      EXPECT_EQ(r.error().kind, ErrorKind::InvalidData);
    }
  }
}

// Random records with finite floats survive compact and pretty round trips.
TEST(EditRuleJson, RandomRulesRoundTrip) {
  // The fixed seed makes the generator deliver the same numbers in each run, so a failing round
  // can be repeated.
  std::mt19937_64 rng(20261215);
  // True about two times in three, so optional fields occur both set and unset in many
  // combinations.
  auto maybe = [&] { return rng() % 3 != 0; };
  // Draws from four groups of doubles: multiples of 1/8 below 12500, full 53-bit values at
  // moderate scale, negative values over a very wide scale, and raw bit patterns. The scaled ones
  // stay finite: below 2^53 times at most 2^899 is far under the limit of 2^1024.
  auto number = [&] {
    switch (rng() % 4) {
      case 0: return static_cast<double>(rng() % 100000) / 8;
      case 1: return std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 100);
      case 2: return -std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 1900) - 1000);
      // The mask clears the lowest exponent bit, so the exponent can never be all ones and the
      // result is neither an infinity nor a NaN. A NaN would break the comparison, as it is
      // unequal to itself. The sign bit comes from a second draw.
      default: return std::bit_cast<double>((rng() & 0x7FEFFFFFFFFFFFFFull) | (rng() & 0x8000000000000000ull));
    }
  };
  // Joins zero to five pieces picked for their JSON handling: quote, backslash, newline, a control
  // character, two- and four-byte UTF-8 and DEL. Each piece is complete UTF-8, so the joined text
  // is valid too. The 10 in the index must match the length of the array.
  auto text = [&] {
    std::string s;
    const char* pieces[] = {"a", "\"", "\\", "\n", "\x01", "\xC3\xA9", "\xF0\x9F\x98\x80", " ", "\x7f", "/"};
    for (std::size_t i = rng() % 6; i > 0; --i) s += pieces[rng() % 10];
    return s;
  };
  const std::vector<PcapEditAction> kinds = pcaptest::sample_edit_actions();
  for (int round = 0; round < 300; ++round) {
    PcapEditRule rule;
    rule.id = text();
    rule.label = text();
    rule.enabled = rng() % 2;
    PacketFilter& f = rule.filter;
    if (maybe()) f.protocol = text();
    if (maybe()) f.src = text();
    // The cast keeps the low 16 bits, so the full port range from 0 to 65535 can occur.
    if (maybe()) f.srcPort = static_cast<std::uint16_t>(rng());
    if (maybe()) f.anyPort = static_cast<std::uint16_t>(rng());
    if (maybe()) f.mark = rng() % 2 ? PacketMark::Keep : PacketMark::Drop;
    if (maybe()) f.packetEnd = rng();
    if (maybe()) f.timeStartSeconds = number();
    if (maybe()) f.timeEndSeconds = number();
    if (maybe()) f.editedOnly = rng() % 2;
    if (maybe()) f.conversation = text();
    // Starts from a copy of a sample, so kinds that are not randomized below still carry the
    // sample's field values.
    PcapEditAction a = kinds[rng() % kinds.size()];
    // The lambda takes the active alternative by reference and overwrites it in place. The
    // constexpr tests are needed because the body is compiled for each alternative, and these
    // braces fit just the one type named.
    std::visit(
        [&](auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, action::InsertDelay>) k = {rng(), number()};
          if constexpr (std::is_same_v<K, action::TimestampScale>) k = {number(), {}, number(), {}, false};
          if constexpr (std::is_same_v<K, action::AnnotatePacket>) k = {rng(), text()};
          if constexpr (std::is_same_v<K, action::RewritePort>)
            k = {maybe() ? std::optional<std::string>(text()) : std::nullopt, static_cast<std::uint16_t>(rng()),
                 static_cast<std::uint16_t>(rng())};
        },
        a);
    rule.action = a;
    // Uses the whole unsigned 64-bit range, so times above 2^53, which a double cannot hold
    // exactly, are covered.
    rule.createdAtMs = rng();
    if (maybe()) {
      PcapRulePreview p = pcaptest::sample_preview();
      p.matchingPackets = rng();
      p.warnings.push_back(make_rewrite_warning(text(), text(), maybe() ? std::optional<std::uint64_t>(rng())
                                                                        : std::nullopt));
      // The key may be empty, and the two calls draw separately, so key and value usually differ.
      p.summary.params[text()] = text();
      rule.preview = p;
    }
    for (const auto layout : {json::Layout::Compact, json::Layout::Pretty}) {
      const std::string written = write_rule(rule, layout);
      auto back = deserialize_edit_rule(written);
      ASSERT_TRUE(back) << back.error().message << "\n" << written;
      ASSERT_EQ(*back, rule) << written;
      // Writing the value again must give the same bytes. This is stricter than equality, since
      // 0.0 and -0.0 compare equal but are written differently if the sign is kept.
      ASSERT_EQ(write_rule(*back, layout), written);
    }
  }
}

// Python's json module, an independent parser that keeps pairs in order, reads every compact and pretty text
// we write to the same data, and its own writer gives our texts back byte for byte (its float forms agree with
// ours for the values used here; our exponent forms below 1e-5 are checked by the float table).
class EditModelPython : public pcaptest::TempDirTest {};

TEST_F(EditModelPython, PythonReadsOurTextsToTheSameDataAndOrder) {
  std::vector<std::string> paths;
  // Stores one rule as a compact and a pretty file. Two paths are added per call, so half the size
  // is the index of the rule: t0 for the first, t1 for the second. The script relies on this
  // alternating order.
  auto add = [&](const std::string& compact, const std::string& pretty) {
    const std::string base = dir_.file("t" + std::to_string(paths.size() / 2));
    pcaptest::write_file(base + ".compact.json", compact);
    pcaptest::write_file(base + ".pretty.json", pretty);
    paths.push_back(base + ".compact.json");
    paths.push_back(base + ".pretty.json");
  };
  for (const PcapEditRule& rule : pcaptest::sample_rules()) {
    add(write_rule(rule, json::Layout::Compact), write_rule(rule, json::Layout::Pretty));
  }
  // Loading objects as lists of pairs makes the first comparison sensitive to key order, which
  // plain dicts would ignore. The second load gives dicts for dumps, with ensure_ascii off because
  // our texts keep non-ASCII characters unescaped. Any difference prints a message and exits with
  // status 1.
  const char* script = R"PY(
import json, sys
args = sys.argv[1:]
for i in range(0, len(args), 2):
    compact = open(args[i], encoding='utf-8').read()
    pretty = open(args[i + 1], encoding='utf-8').read()
    a = json.loads(compact, object_pairs_hook=list)
    b = json.loads(pretty, object_pairs_hook=list)
    if a != b:
        print('data differs:', args[i]); sys.exit(1)
    d = json.loads(compact)
    if json.dumps(d, ensure_ascii=False, separators=(',', ':')) != compact:
        print('compact differs:', args[i]); sys.exit(1)
    if json.dumps(d, ensure_ascii=False, indent=2) != pretty:
        print('pretty differs:', args[i + 1]); sys.exit(1)
print('ok', len(args) // 2)
)PY";
  std::vector<std::string> argv = {"python3", "-c", script};
  // With -c, Python puts "-c" itself in sys.argv[0], so the paths start at index 1, where the
  // script begins reading.
  argv.insert(argv.end(), paths.begin(), paths.end());
  // The count in the output proves that each pair was compared; print supplies the final newline.
  EXPECT_EQ(pcaptest::run_checker(argv), "ok " + std::to_string(paths.size() / 2) + "\n");
}

}  // namespace

}  // namespace edit_rule_test
