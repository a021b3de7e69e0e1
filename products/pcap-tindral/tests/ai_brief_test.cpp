// The AI brief: the pure rendering on built inputs (a table of cases), the example capture through the
// index, and the clean rule on captures the secrets scan cannot or need not count.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "deliverables/ai_brief.hpp"
#include "deliverables/review_report_parts.hpp"
#include "support/example_capture_fixture.hpp"
#include "pcap/editing/address_rewrite.hpp"
#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/sample.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "support/effective_capture.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace ai_brief_test {

namespace {

using namespace tindral;

// Splits on newlines and keeps blank lines in the middle, so a fixed index counts them: the
// brief's title is lines[0], the blank after it lines[1], and the two quoted status lines are
// lines[2] and lines[3]. A final newline adds no extra empty element.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Matches a whole line, not a substring. This is what lets a test tell the heading "## 2. Active
// Conversations (Endpoints)" from its sanitised variant.
bool has_line(const std::string& text, const std::string& line) {
  const auto lines = lines_of(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Parity picks the severity: even numbers are "high", odd ones "warning", so finding 14 is
// expected as HIGH and finding 1 as WARNING. The evidence holds double quotes so that JSON output
// has something to escape.
pcap::CaptureFinding finding(std::uint64_t i, std::optional<std::uint64_t> packet) {
  pcap::CaptureFinding f;
  f.severity = i % 2 == 0 ? "high" : "warning";
  f.category = "tcp";
  f.title = "Finding " + std::to_string(i);
  f.evidence = "evidence \"" + std::to_string(i) + "\"";
  f.packet_number = packet;
  return f;
}

// The argument feeds the port, the packet count and the issue count, so each row can be recognised
// in the output. For i = 10 the row has port 10, 10 + 10 = 20 packets and 10 issues; 1536 bytes
// show as 1.5 KB.
pcap::ConversationSummary conversation(std::uint64_t i) {
  pcap::ConversationSummary c;
  c.id = "TCP:10.0.0.1:" + std::to_string(i) + "<->10.0.0.2:443";
  c.protocol = "TCP";
  c.endpoint_a = "10.0.0.1:" + std::to_string(i);
  c.endpoint_b = "10.0.0.2:443";
  c.packets = 10 + i;
  c.bytes = 1536;
  c.duration_seconds = 2.5;
  c.issue_count = i;
  return c;
}

// Builds a fully populated row. Cases that need absent optional fields reset them afterwards.
pcap::SamplePacketRow row(std::int64_t number, std::uint32_t sec, std::uint32_t usec) {
  pcap::SamplePacketRow r;
  r.packet_number = number;
  r.timestamp_sec = sec;
  r.timestamp_usec = usec;
  r.captured_len = 60;
  r.protocol = "UDP";
  r.src = "10.0.0.1";
  r.src_port = 5000;
  r.dst = "10.0.0.2";
  r.dst_port = 53;
  r.info = "query";
  return r;
}

pcap::PcapEditRule rule(std::string label, bool enabled) {
  pcap::PcapEditRule r;
  r.label = std::move(label);
  r.enabled = enabled;
  return r;
}

// Sets just the two counters these tests vary; the rest of the report keeps its defaults.
pcap::SecretsScanReport scan(std::uint64_t leaks, std::uint64_t undecodable) {
  pcap::SecretsScanReport report;
  report.total_leaks = leaks;
  report.undecodable_packets = undecodable;
  return report;
}

// One brief's inputs; every case changes what it needs.
struct Inputs {
  pcap::CaptureOverview overview;
  std::vector<pcap::PcapEditRule> rules;
  pcap::SecretsScanReport secrets;
  std::vector<pcap::SamplePacketRow> sample;
  std::string name = "capture.pcap";
  AiBriefOptions options;
  // Packets the privacy inventory could not resolve. They reach the renderer apart from the scan
  // report, because the scan keeps its own undecodable count.
  std::uint64_t unresolved = 0;

  // Works on a copy of the options, so one set of inputs can be rendered first as Markdown and
  // then as JSON without the first call changing the second.
  AiBriefDocument render(std::uint8_t format = 0) const {
    AiBriefOptions o = options;
    o.format = format;
    return render_ai_brief(overview, rules, secrets, unresolved, sample, name, o);
  }
};

// Reads JSON briefs back with Python's json module, all in one run: each file with its assertions on `d`.
void check_json(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& briefs) {
  // Builds one script for the whole list so that Python starts once. Each brief rebinds `d` before
  // its own assertions, which therefore have to be top-level statements ending in a newline.
  std::string script = "import json,sys\n";
  for (std::size_t i = 0; i < briefs.size(); ++i) {
    const std::string path = folder + "/brief-" + std::to_string(i) + ".json";
    pcaptest::write_file(path, briefs[i].first);
    // The path goes into a single-quoted Python literal, so the folder name must not contain a
    // quote or a backslash.
    script += "d=json.load(open('" + path + "',encoding='utf-8'))\n" + briefs[i].second;
  }
  // The first assertion that fails ends the script with a non-zero status, so briefs after it are
  // not checked in that run. The captured error output becomes the failure message.
  const auto result = pcaptest::run_process({"python3", "-c", script});
  EXPECT_EQ(result.status, 0) << result.err;
}

class AiBriefRender : public pcaptest::TempDirTest {};

// Each case is rendered in both forms from the same inputs. Markdown is checked by substring
// inside the loop; the JSON texts are collected and checked together at the end.
TEST_F(AiBriefRender, TableOfCases) {
  struct Case {
    const char* what;
    std::function<void(Inputs&)> change;
    std::vector<std::string> markdown_has;      // substrings
    std::vector<std::string> markdown_lacks;    // substrings
    std::string json_assertions;                // Python on d
  };
  // The first rows pin the size units, which step by 1024: 1023 stays in bytes, 1024 becomes 1.0
  // KB with one decimal, and 1048576 becomes 1.00 MB with two. Later rows cover list limits,
  // switched-off sections, absent fields and escaping.
  const std::vector<Case> cases{
      {"1023 bytes", [](Inputs& in) { in.overview.facts.bytes = 1023; }, {"\xC2\xB7 **1023 B** \xC2\xB7"}, {}, ""},
      {"1 KiB", [](Inputs& in) { in.overview.facts.bytes = 1024; }, {"\xC2\xB7 **1.0 KB** \xC2\xB7"}, {}, ""},
      {"1.5 KiB", [](Inputs& in) { in.overview.facts.bytes = 1536; }, {"**1.5 KB**"}, {}, ""},
      {"1 MiB", [](Inputs& in) { in.overview.facts.bytes = 1048576; }, {"**1.00 MB**"}, {}, ""},
      {"3 MiB", [](Inputs& in) { in.overview.facts.bytes = 3145728; }, {"**3.00 MB**"}, {}, ""},
      {"16 findings",
       [](Inputs& in) {
         // Sixteen is one more than Markdown lists: the heading still says 16 and finding 15
         // (packet 30) appears, but finding 16 does not. JSON keeps all sixteen, so the two forms
         // have different limits.
         for (std::uint64_t i = 1; i <= 16; ++i) in.overview.analysis.findings.push_back(finding(i, i * 2));
       },
       {"## 1. Detected Network Anomalies (16)\n",
        "- **[WARNING / tcp]** Finding 1 (pkt #2) \xE2\x80\x94 evidence \"1\"\n",
        "- **[HIGH / tcp]** Finding 14 (pkt #28)", "Finding 15 (pkt #30)"},
       {"Finding 16"},
       "assert len(d['issues'])==16\n"
       "assert list(d['issues'][0])==['severity','category','title','evidence','packetNumber']\n"
       "assert d['issues'][0]['packetNumber']==2 and d['issues'][0]['evidence']=='evidence \"1\"'\n"},
      {"25 findings, 13 conversations",
       [](Inputs& in) {
         // Goes past the JSON limits as well: 25 findings are cut to 20 and 13 conversations to
         // 12. Without a packet number, Markdown drops the "(pkt #" part and JSON writes null.
         for (std::uint64_t i = 1; i <= 25; ++i) in.overview.analysis.findings.push_back(finding(i, std::nullopt));
         // Markdown stops at ten conversations, so port 10 is the last one shown and port 11 must
         // be absent.
         for (std::uint64_t i = 1; i <= 13; ++i) in.overview.analysis.conversations.push_back(conversation(i));
       },
       {"- **[WARNING / tcp]** Finding 1 \xE2\x80\x94 evidence",
        "| `10.0.0.1:10` \xE2\x86\x94 `10.0.0.2:443` | TCP | 20 | 1.5 KB | 2.500s | 10 |\n"},
       {"(pkt #", "`10.0.0.1:11`"},
       "assert len(d['issues'])==20 and d['issues'][0]['packetNumber'] is None\n"
       "assert len(d['conversations'])==12\n"
       "c=d['conversations'][0]\n"
       "assert list(c)==['id','protocol','endpointA','endpointB','packets','bytes','durationSeconds','issueCount']\n"
       "assert c['durationSeconds']==2.5 and c['bytes']==1536\n"},
      {"no findings, no conversations", [](Inputs&) {},
       {"## 1. Detected Network Anomalies (0)\n- No high-severity TCP/DNS/ARP anomalies detected.\n\n"
        "## 2. Active Conversations (Sanitized Endpoints)\n"
        "| Flow | Proto | Packets | Bytes | Duration | Issues |\n"
        "| --- | --- | ---: | ---: | ---: | ---: |\n\n"},
       {},
       "assert d['issues']==[] and d['conversations']==[]\n"},
      {"pipeline off",
       [](Inputs& in) {
         // Turning the pipeline off removes section 4 and empties rulesApplied, but the status
         // line still counts the enabled rule.
         in.options.include_pipeline = false;
         in.rules = {rule("Anonymize", true)};
       },
       {"Active rules: **1**"},
       {"## 4."},
       "assert d['rulesApplied']==[]\n"},
      {"only disabled rules", [](Inputs& in) { in.rules = {rule("a", false), rule("b", false)}; },
       {"Active rules: **0**", "## 4. Sanitization & Transformation Pipeline (0)\n- None (raw original capture view).\n"},
       {},
       "assert d['rulesApplied']==[]\n"},
      {"enabled rules in JSON", [](Inputs& in) { in.rules = {rule("a \"1\"", true), rule("b", false), rule("c", true)}; },
       {"1. a \"1\"\n2. c\n"},
       {},
       "assert d['rulesApplied']==['a \"1\"','c']\n"},
      {"empty sample", [](Inputs& in) { in.sample.clear(); },
       {},
       {"## 3.", "```"},
       "assert d['samplePackets']==[]\n"},
      {"ladder off", [](Inputs& in) { in.options.include_ladder = false; },
       {},
       {"## 3."},
       "assert len(d['samplePackets'])==1\n"},
      {"one row", [](Inputs&) {},
       {"## 3. Sanitized Packet Sequence Ladder\n```text\n"
        "#7      0.000s    UDP  10.0.0.1:5000 -> 10.0.0.2:53  [60B] query\n```\n\n"},
       {},
       "r=d['samplePackets'][0]\n"
       "assert r['src']=='10.0.0.1' and r['srcPort']==5000 and r['info']=='query' and r['duplicate'] is False\n"},
      {"rows out of order, bare rows, a long protocol",
       [](Inputs& in) {
         // Ladder times are relative to the first row in the list, not to the earliest: 99.5 s
         // minus 100.25 s gives -0.750s. Keep this row second, or the sign changes.
         auto earlier = row(8, 99, 500'000);
         // An absent address prints as "-" and an absent port drops its colon. With no info text
         // the line still ends in a space after the length, which the expected string includes.
         earlier.src.reset();
         earlier.src_port.reset();
         earlier.dst_port.reset();
         earlier.info.reset();
         // Longer than the protocol column of the ladder; the name must widen the line rather than
         // be cut.
         earlier.protocol = "ICMPv6-Echo";
         in.sample.push_back(earlier);
       },
       {"#8     -0.750s  ICMPv6-Echo  - -> 10.0.0.2  [60B] \n"},
       {},
       "r=d['samplePackets'][1]\n"
       "assert r['src'] is None and r['srcPort'] is None and r['dst']=='10.0.0.2' and r['dstPort'] is None\n"
       "assert r['info'] is None and r['protocol']=='ICMPv6-Echo'\n"},
      {"path-like name", [](Inputs& in) { in.name = "/srv/captures/incident-\xC3\xA9.pcap"; },
       {"# PCAP Diagnostic Brief \xE2\x80\x94 incident-\xC3\xA9.pcap\n\n"},
       {"/srv/"},
       "assert d['captureName']=='/srv/captures/incident-\\u00e9.pcap'\n"},
      {"name without a last component", [](Inputs& in) { in.name = "/"; },
       {"# PCAP Diagnostic Brief \xE2\x80\x94 /\n"},
       {},
       "assert d['captureName']=='/'\n"},
      {"texts with escapes", [](Inputs& in) {
         auto f = finding(1, 3);
         // Holds a backslash, a control character, quotes and a slash. Markdown passes them
         // through unchanged, while JSON has to escape them so that Python reads back the same
         // text. The space after \x01 also ends the C++ hex escape.
         f.title = "back\\slash \x01 \"q\" /";
         in.overview.analysis.findings.push_back(f);
         in.name = "tab\there";
       },
       {"back\\slash \x01 \"q\" /"},
       {},
       "assert d['issues'][0]['title']=='back\\\\slash \\x01 \"q\" /' and d['captureName']=='tab\\there'\n"},
  };
  std::vector<std::pair<std::string, std::string>> briefs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh inputs for each case, so no change carries over to the next one.
    Inputs in;
    in.overview.facts.packet_count = 37;
    in.overview.analysis.duration_seconds = 2.5;
    in.sample = {row(7, 100, 250'000)};
    // Runs after the common values are set, so a case can override them; the empty-sample case
    // depends on this to clear the row added just above.
    c.change(in);
    const AiBriefDocument md = in.render();
    for (const auto& needle : c.markdown_has) EXPECT_NE(md.text.find(needle), std::string::npos) << needle << "\n" << md.text;
    for (const auto& needle : c.markdown_lacks) EXPECT_EQ(md.text.find(needle), std::string::npos) << needle << "\n" << md.text;
    // The estimate is one token per four bytes, rounded down, with a floor of 1. A text of 4003
    // bytes gives 1000.
    EXPECT_EQ(md.estimated_tokens, std::max<std::uint64_t>(1, md.text.size() / 4));
    // Counts what was found, not what was printed: with 16 findings this is 16 although the
    // Markdown lists 15.
    EXPECT_EQ(md.issue_count, in.overview.analysis.findings.size());
    EXPECT_EQ(md.sampled_packets, in.sample.size());
    const AiBriefDocument js = in.render(kAiBriefJson);
    // The JSON form ends at its closing brace, with no newline after it.
    EXPECT_EQ(js.text.back(), '}');
    EXPECT_EQ(js.issue_count, md.issue_count);
    // The size is read before the new element is added, so the assertion message carries the same
    // number as the brief-N.json file that check_json writes. A case with no assertions of its own
    // still has its schema checked.
    briefs.emplace_back(js.text, "assert d['schema']=='pcap-tindral.ai-brief.v1', " + std::to_string(briefs.size()) +
                                     "\n" + c.json_assertions);
  }
  check_json(dir_.path().string(), briefs);
}

TEST(AiBriefRenderCounts, StatusLineAndDocumentCounts) {
  Inputs in;
  in.overview.facts.packet_count = 5;
  // Half a millisecond must show as 0.001s, which pins rounding to three decimals; cutting off the
  // digits would print 0.000s.
  in.overview.analysis.duration_seconds = 0.0005;
  in.rules = {rule("a", true), rule("b", true), rule("c", false)};
  in.secrets = scan(4, 2);
  const AiBriefDocument md = in.render();
  const auto lines = lines_of(md.text);
  // Stops the test before lines[2] and lines[3] are read from a text that is too short.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2],
            "> Generated locally by **PCAP Tindral** \xC2\xB7 Privacy status: **UNSCRUBBED WARNING (run Auto-Scrub "
            "before pasting to external AI)**");
  EXPECT_EQ(lines[3],
            "> Capture: **5 packets** \xC2\xB7 **0.001s** \xC2\xB7 **0 B** \xC2\xB7 Active rules: **2** \xC2\xB7 "
            "Detected leaks remaining: **4**");
  EXPECT_EQ(md.remaining_leaks, 4u);
  // The two undecodable packets of the scan alone make this count, since the inventory's share is
  // left at zero here.
  EXPECT_EQ(md.uninspected_packets, 2u);
  // A format byte other than 1 is Markdown.
  EXPECT_EQ(in.render(7).text, md.text);
  // The size choices 0, 1 and 2 give 12, 24 and 48 rows. A value beyond them, such as 9, falls
  // back to the largest limit instead of failing.
  EXPECT_EQ(ai_brief_sample_limit(0), 12u);
  EXPECT_EQ(ai_brief_sample_limit(1), 24u);
  EXPECT_EQ(ai_brief_sample_limit(2), 48u);
  EXPECT_EQ(ai_brief_sample_limit(9), 48u);
}

// The two headings over what the brief lists call it sanitised only under a clean verdict; the JSON form has no
// such heading in any verdict.
TEST(AiBriefRenderCounts, HeadingsCallTheEndpointsSanitizedOnlyUnderACleanVerdict) {
  struct Case {
    const char* what;
    pcap::SecretsScanReport secrets;
    std::uint64_t unresolved;
    bool sanitized;
  };
  // Remaining leaks alone decide the expected heading. Uninspected packets, whichever of the two
  // counters reports them, qualify the verdict but keep the sanitised wording, as long as no leak
  // is left.
  const Case cases[] = {
      {"clean", scan(0, 0), 0, true},
      {"clean on inspected packets (undecodable)", scan(0, 3), 0, true},
      {"clean on inspected packets (unresolved)", scan(0, 0), 2, true},
      {"leaks remain", scan(4, 0), 0, false},
      {"leaks remain, some uninspected", scan(1, 5), 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inputs in;
    // A row is needed because an empty sample drops section 3 altogether, and then neither ladder
    // heading would be there to check.
    in.sample = {row(7, 100, 250'000)};
    in.secrets = c.secrets;
    in.unresolved = c.unresolved;
    const std::string md = in.render().text;
    // Each heading is checked in both wordings, so a brief that printed both, or neither, would
    // fail.
    EXPECT_EQ(has_line(md, "## 2. Active Conversations (Sanitized Endpoints)"), c.sanitized) << md;
    EXPECT_EQ(has_line(md, "## 2. Active Conversations (Endpoints)"), !c.sanitized) << md;
    EXPECT_EQ(has_line(md, "## 3. Sanitized Packet Sequence Ladder"), c.sanitized) << md;
    EXPECT_EQ(has_line(md, "## 3. Packet Sequence Ladder"), !c.sanitized) << md;
    EXPECT_EQ(in.render(kAiBriefJson).text.find("Sanitized"), std::string::npos);
  }
}

// The example capture with two stored rules that drop nothing.
class AiBriefExample : public pcaptest::TempDirTest {
 protected:
  // The rules are stored before they are listed, so rules_ holds both. Each ASSERT comes before
  // its result is dereferenced, and a fatal failure here keeps the test body from running.
  void SetUp() override {
    capture_ = tindraltest::index_example_capture(dir_);
    tindraltest::store_example_rules(capture_);
    auto overview = pcap::load_capture_overview(capture_);
    ASSERT_TRUE(overview) << overview.error().message;
    overview_ = *overview;
    auto rules = pcap::list_edit_rules(capture_);
    ASSERT_TRUE(rules);
    rules_ = *rules;
    auto secrets = pcap::scan_secrets(capture_, std::nullopt);
    ASSERT_TRUE(secrets);
    secrets_ = *secrets;
  }

  // Hands over the data loaded in SetUp and returns the result unopened, so that tests can look at
  // a failure too. The inventory count is fixed at zero.
  Result<AiBriefDocument> brief(AiBriefOptions options, std::optional<pcap::PacketFilter> filter = std::nullopt) {
    return build_ai_brief(capture_, "checkout-incident.pcap", overview_, rules_, secrets_, 0, std::move(filter),
                          options);
  }

  pcap::IndexedCapture capture_;
  pcap::CaptureOverview overview_;
  std::vector<pcap::PcapEditRule> rules_;
  pcap::SecretsScanReport secrets_;
};

TEST_F(AiBriefExample, MarkdownForm) {
  const auto md = brief(AiBriefOptions{});
  ASSERT_TRUE(md) << md.error().message;
  const auto lines = lines_of(md->text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "# PCAP Diagnostic Brief \xE2\x80\x94 checkout-incident.pcap");
  EXPECT_NE(lines[3].find("Active rules: **2**"), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("> Capture: **37 packets**"), std::string::npos) << lines[3];
  EXPECT_TRUE(has_line(md->text, "| Flow | Proto | Packets | Bytes | Duration | Issues |"));
  EXPECT_TRUE(has_line(md->text, "| --- | --- | ---: | ---: | ---: | ---: |"));

  // The example still leaks, so nothing it lists is headed as sanitised.
  ASSERT_GT(md->remaining_leaks, 0u);
  EXPECT_TRUE(has_line(md->text, "## 2. Active Conversations (Endpoints)"));
  EXPECT_EQ(md->text.find("Sanitized"), std::string::npos) << md->text;
  const auto ladder = std::find(lines.begin(), lines.end(), "## 3. Packet Sequence Ladder");
  ASSERT_NE(ladder, lines.end());
  ASSERT_EQ(*(ladder + 1), "```text");
  std::size_t ladder_lines = 0;
  // Counts rows up to the closing fence. Default options give 24, the same number as
  // ai_brief_sample_limit(1).
  for (auto it = ladder + 2; it != lines.end() && *it != "```"; ++it) ++ladder_lines;
  EXPECT_EQ(ladder_lines, 24u);
  // A prefix test: rfind with position 0 can match only at the start of the line. The first row is
  // its own time base, hence 0.000s.
  EXPECT_EQ((ladder + 2)->rfind("#1      0.000s", 0), 0u) << *(ladder + 2);
  EXPECT_EQ(md->sampled_packets, 24u);

  const auto pipeline = std::find(lines.begin(), lines.end(), "## 4. Sanitization & Transformation Pipeline (2)");
  ASSERT_NE(pipeline, lines.end());
  EXPECT_EQ((pipeline + 1)->rfind("1. Anonymize IPv4 (", 0), 0u) << *(pipeline + 1);
  EXPECT_EQ((pipeline + 2)->rfind("2. Repair checksums (", 0), 0u) << *(pipeline + 2);
  // The blank line directly after the second entry shows that the list ends there.
  EXPECT_EQ(*(pipeline + 3), "");

  const std::string prompt =
      "## Prompt Task\nAnalyze the anomalies and packet sequence above. Identify the root cause, pinpoint the exact "
      "packet numbers proving the failure boundary, and recommend concrete remediation steps.\n";
  // Guards the subtraction below, which is unsigned and would wrap around for a text shorter than
  // the prompt. The prompt has to be the very last thing in the brief.
  ASSERT_GE(md->text.size(), prompt.size());
  EXPECT_EQ(md->text.substr(md->text.size() - prompt.size()), prompt);
  EXPECT_EQ(md->issue_count, overview_.analysis.findings.size());
  EXPECT_EQ(md->remaining_leaks, secrets_.total_leaks);
}

TEST_F(AiBriefExample, JsonFormAndSampleOptions) {
  AiBriefOptions options;
  options.format = kAiBriefJson;
  // Size 0 selects the smallest sample, 12 rows.
  options.sample_size = 0;
  const auto js = brief(options);
  ASSERT_TRUE(js) << js.error().message;
  EXPECT_EQ(js->sampled_packets, 12u);
  const std::string path = dir_.file("brief.json");
  pcaptest::write_file(path, js->text);
  // The hook turns objects into lists of pairs, which lets the script compare key order as well as
  // key names; just the outer one is made a dict afterwards. The last assertion needs the duration
  // written as a JSON real number, because Python would read a bare 2 as an int.
  const std::string script = R"py(
import json, sys
raw = open(sys.argv[1], 'rb').read()
assert raw[-1:] == b'}'
d = json.loads(raw.decode('utf-8'), object_pairs_hook=lambda p: p)
keys = [k for k, _ in d]
assert keys == ['schema', 'captureName', 'packetsTotal', 'durationSeconds', 'remainingLeaks', 'sanitizedClean',
                'issues', 'conversations', 'rulesApplied', 'samplePackets'], keys
d = dict(d)
assert d['captureName'] == 'checkout-incident.pcap' and d['packetsTotal'] == 37
assert d['rulesApplied'] == ['Anonymize IPv4', 'Repair checksums']
assert len(d['samplePackets']) == 12
assert [k for k, _ in d['samplePackets'][0]] == ['packetNumber', 'timestampSec', 'timestampUsec', 'capturedLen',
    'protocol', 'src', 'dst', 'srcPort', 'dstPort', 'info', 'duplicate']
assert isinstance(d['durationSeconds'], float)
)py";
  const auto result = pcaptest::run_process({"python3", "-c", script, path});
  EXPECT_EQ(result.status, 0) << result.err;

  // The filter counts only with filtered_sample set.
  pcap::PacketFilter arp_only;
  arp_only.protocol = "ARP";
  options.format = 0;
  // Allows up to 48 rows, more than the 37 packets in the capture. A lower number in the checks
  // below can therefore come only from the filter and not from the limit.
  options.sample_size = 2;
  const auto unfiltered = brief(options, arp_only);
  ASSERT_TRUE(unfiltered);
  EXPECT_EQ(unfiltered->sampled_packets, 37u);
  options.filtered_sample = true;
  const auto filtered = brief(options, arp_only);
  ASSERT_TRUE(filtered);
  // Both bounds matter: zero would mean the filter matched nothing, and 37 that it was ignored.
  EXPECT_GT(filtered->sampled_packets, 0u);
  EXPECT_LT(filtered->sampled_packets, 37u);
}

TEST_F(AiBriefExample, SampleErrorIsTheOnlyFailure) {
  // The overview, rules and scan were already loaded by SetUp, so the broken path affects only
  // what build_ai_brief reads from the index itself.
  capture_.index_path = dir_.file("missing/none.sqlite");
  const auto md = brief(AiBriefOptions{});
  ASSERT_FALSE(md);
  EXPECT_FALSE(md.error().message.empty());
}

// The clean rule: no leaks and every packet inspected.
class AiBriefClean : public pcaptest::TempDirTest {
 protected:
  // Takes frames through the whole chain: index, overview, secrets scan, privacy inventory, brief.
  // Unlike the example fixture it passes the inventory's real unresolved count, which the verdict
  // needs next to the scan's own figures.
  AiBriefDocument brief_of(const std::vector<pcaptest::FixtureFrame>& frames, std::uint8_t format) {
    // The counter gives each call its own capture file, because tests call this more than once in
    // the same folder.
    const std::string name = "c" + std::to_string(++captures_) + ".pcap";
    const pcap::IndexedCapture capture = pcaptest::effective_capture(dir_.path().string(), name, frames);
    auto overview = pcap::load_capture_overview(capture);
    EXPECT_TRUE(overview);
    auto secrets = pcap::scan_secrets(capture, std::nullopt);
    EXPECT_TRUE(secrets);
    auto inventory = pcap::build_privacy_inventory(capture, 5, 65536);
    EXPECT_TRUE(inventory);
    AiBriefOptions options;
    options.format = format;
    auto brief = build_ai_brief(capture, "c.pcap", *overview, {}, *secrets, inventory->coverage.unresolved_packets,
                                std::nullopt, options);
    EXPECT_TRUE(brief);
    return *brief;
  }
  int captures_ = 0;
};

TEST_F(AiBriefClean, CookedCaptureIsCleanOnlyOnInspectedPackets) {
  using namespace pcaptest;
  // The request carries an Authorization header, yet the expected leak count is zero: the cooked
  // frames are not inspected. The uninspected count is what keeps the brief from claiming more
  // than it knows.
  const auto request = http_request("GET", "/", "203.0.113.5", {"Authorization: Basic dXNlcjpwYXNz"});
  const auto cooked = sll(ipv4_tcp(ipv4_fields("192.0.2.1", "203.0.113.5"), tcp_fields(40000, 80, tcp_flags::kTcpAck),
                                   request),
                          0x0800);
  // Broadcast addresses on both ends keep the Ethernet frame from adding a leak of its own, which
  // would replace the verdict under test with the warning.
  const MacAddress broadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  const auto inspected = ethernet(ipv4_udp(ipv4_fields("192.0.2.1", "198.51.100.2"), 1, 2, bytes_of("x")), 0x0800,
                                  {}, broadcast, broadcast);
  // Two cooked frames and one Ethernet frame, so two of three packets count as uninspected and the
  // verdict is qualified rather than withheld.
  const std::vector<FixtureFrame> frames{{cooked, kLinkSll}, {cooked, kLinkSll}, {inspected}};
  const AiBriefDocument md = brief_of(frames, 0);
  EXPECT_NE(md.text.find("Privacy status: **CLEAN ON INSPECTED PACKETS (uninspected packets: 2)**"),
            std::string::npos)
      << md.text;
  EXPECT_EQ(md.remaining_leaks, 0u);
  EXPECT_EQ(md.uninspected_packets, 2u);
  const AiBriefDocument js = brief_of(frames, kAiBriefJson);
  // False despite zero leaks, because JSON has just a yes or no here and no room for the qualified
  // wording. The newline and two spaces in the search text tie the match to a top-level key.
  EXPECT_NE(js.text.find("\n  \"sanitizedClean\": false,\n"), std::string::npos) << js.text;

  // With no packet inspected at all, not even that claim is made.
  const std::vector<FixtureFrame> cooked_only{{cooked, kLinkSll}, {cooked, kLinkSll}};
  const AiBriefDocument none = brief_of(cooked_only, 0);
  EXPECT_NE(none.text.find("Privacy status: **NOT INSPECTED (0 of 2 packets)**"), std::string::npos) << none.text;
  EXPECT_NE(brief_of(cooked_only, kAiBriefJson).text.find("\n  \"sanitizedClean\": false,\n"), std::string::npos);
}

// A packet the scan decodes but the privacy inventory leaves unresolved (an IP protocol it does not decode, here
// ESP) is not inspected either: no leak, and still no unqualified clean claim.
TEST_F(AiBriefClean, APacketTheInventoryLeavesUnresolvedIsNotInspected) {
  using namespace pcaptest;
  const MacAddress broadcast = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  // The third argument, 50, is the IP protocol number of ESP. The payload is arbitrary text.
  const auto esp = ethernet(ipv4(ipv4_fields("192.0.2.1", "198.51.100.2", 50), bytes_of("spi, sequence, cipher")),
                            0x0800, {}, broadcast, broadcast);
  const auto inspected = ethernet(ipv4_udp(ipv4_fields("192.0.2.1", "198.51.100.2"), 1, 2, bytes_of("x")), 0x0800,
                                  {}, broadcast, broadcast);
  const AiBriefDocument md = brief_of({{esp}, {inspected}}, 0);
  EXPECT_NE(md.text.find("Privacy status: **CLEAN ON INSPECTED PACKETS (uninspected packets: 1)**"),
            std::string::npos)
      << md.text;
  // The one packet comes from the inventory's unresolved count, which shows that the verdict does
  // not rest on the scan alone.
  EXPECT_EQ(md.uninspected_packets, 1u);
  const AiBriefDocument js = brief_of({{esp}, {inspected}}, kAiBriefJson);
  EXPECT_NE(js.text.find("\n  \"sanitizedClean\": false,\n"), std::string::npos) << js.text;
}

TEST_F(AiBriefClean, UncountedAddressesAreCleanAndOneCountedAddressIsNot) {
  using namespace pcaptest;
  // Addresses the MAC anonymiser writes, and RFC 5737 documentation addresses: the scan counts neither.
  const auto anonymised = pcap::build_mac_anonymization_map({{0, 0x1a, 0, 0, 0, 1}, {0, 0x1a, 0, 0, 0, 2}});
  // Takes the replacement addresses, not the originals. The two inputs differ, so the map has a
  // second entry for std::next to reach.
  const pcap::MacAddress a = anonymised.begin()->second, b = std::next(anonymised.begin())->second;
  // Only the IP addresses vary between frames, so a change of verdict can be traced to them.
  const auto frame = [&](const char* src, const char* dst) {
    return FixtureFrame{ethernet(ipv4_udp(ipv4_fields(src, dst), 40000, 9, bytes_of("ok")), 0x0800, {}, b, a)};
  };
  {
    const AiBriefDocument md = brief_of({frame("192.0.2.1", "198.51.100.2")}, 0);
    EXPECT_NE(md.text.find("Privacy status: **VERIFIED CLEAN (0 detected secret/identifier leaks)**"),
              std::string::npos)
        << md.text;
    EXPECT_EQ(md.uninspected_packets, 0u);
    // The JSON flag is true only here among the tests of this fixture: no leak and no uninspected
    // packet.
    const AiBriefDocument js = brief_of({frame("192.0.2.1", "198.51.100.2")}, kAiBriefJson);
    EXPECT_NE(js.text.find("\n  \"sanitizedClean\": true,\n"), std::string::npos) << js.text;
  }
  // Same frame with a private destination address in place of the documentation one. Exactly one
  // leak is expected, so neither the MAC addresses nor the source address add to it.
  const AiBriefDocument md = brief_of({frame("192.0.2.1", "172.16.5.9")}, 0);
  EXPECT_NE(md.text.find("Privacy status: **UNSCRUBBED WARNING"), std::string::npos) << md.text;
  EXPECT_EQ(md.remaining_leaks, 1u);
}

// The sample's fraction is microseconds on every capture: the example written in microseconds and the same
// capture converted to nanoseconds by editcap give the same brief, in both forms, and the same report sample.
TEST(AiBriefTimestamps, AMicrosecondAndANanosecondCaptureGiveTheSameBriefAndReportSample) {
  pcaptest::TempDir dir;
  // Separate folders let both captures, and the indexes written beside them, keep the same file
  // name without overwriting each other.
  std::filesystem::create_directory(dir.file("us"));
  std::filesystem::create_directory(dir.file("ns"));
  const std::string us = dir.file("us/checkout-incident.pcap"), ns = dir.file("ns/checkout-incident.pcap");
  ASSERT_TRUE(pcap::write_sample_capture(us));
  pcaptest::run_checker({"editcap", "-F", "nsecpcap", us, ns});
  // Confirms that the conversion took place; comparing two microsecond files would prove nothing.
  pcaptest::expect_capinfos_format(ns, "nanosecond pcap");

  struct Made {
    std::string markdown, json;
    std::vector<std::vector<std::string>> report_sample;
    std::vector<pcap::SamplePacketRow> sample;
  };
  // Runs one capture through indexing, brief and report sample. ASSERT cannot be used in a lambda
  // that returns a value, so failures are recorded with EXPECT and the partly filled result is
  // returned.
  const auto make = [&](const std::string& path, std::uint32_t resolution) {
    Made made;
    auto capture = pcap::index_capture_file(path, path + ".sqlite");
    EXPECT_TRUE(capture) << capture.error().message;
    if (!capture) return made;
    // Ticks per second as the index recorded them: a million for the first file, a billion for the
    // second. The two runs therefore really start from different units.
    EXPECT_EQ(capture->facts.timestamp_resolution, resolution);
    auto overview = pcap::load_capture_overview(*capture);
    auto secrets = pcap::scan_secrets(*capture, std::nullopt);
    EXPECT_TRUE(overview && secrets);
    if (!overview || !secrets) return made;
    // The zero is spelled as std::uint8_t because the elements of a braced list in a range-for
    // must all have the same type.
    for (const std::uint8_t format : {std::uint8_t{0}, kAiBriefJson}) {
      AiBriefOptions options;
      options.format = format;
      // The largest sample, up to 48 rows, so every packet's time takes part in the comparison and
      // not just the first few.
      options.sample_size = 2;
      auto brief =
          build_ai_brief(*capture, "checkout-incident.pcap", *overview, {}, *secrets, 0, std::nullopt, options);
      EXPECT_TRUE(brief);
      if (brief) (format == 0 ? made.markdown : made.json) = brief->text;
    }
    auto sample = pcap::load_packet_sample(capture->index_path, std::nullopt, 32);
    EXPECT_TRUE(sample);
    if (sample) {
      made.sample = *sample;
      made.report_sample = build_report_sample_rows(*sample);
    }
    return made;
  };
  const Made micro = make(us, 1000000), nano = make(ns, 1000000000);
  EXPECT_EQ(nano.markdown, micro.markdown);
  EXPECT_EQ(nano.json, micro.json);
  EXPECT_EQ(nano.report_sample, micro.report_sample);
  // Needed before the indexing below, and it also rules out two empty samples passing as equal.
  ASSERT_GE(micro.sample.size(), 3u);
  // The example's first packets are 10 ms, 12.4 ms and 45 ms into their second.
  EXPECT_EQ(micro.sample[0].timestamp_usec, 10000u);
  // Read from the nanosecond capture: 45 ms is 45,000,000 ns there, and must arrive divided by
  // 1000.
  EXPECT_EQ(nano.sample[2].timestamp_usec, 45000u);
  // The report prints six fraction digits with leading zeros, so 45000 microseconds end in .045000
  // and not .45000.
  EXPECT_TRUE(nano.report_sample[2][1].ends_with(".045000")) << nano.report_sample[2][1];
}

}  // namespace

}  // namespace ai_brief_test
