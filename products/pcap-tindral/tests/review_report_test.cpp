// The review report: the composition block by block on built facts, and the PDF of the example capture
// written by export_review_pdf, checked with qpdf and pdftotext, with the refusals of the output guard.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "deliverables/review_report.hpp"
#include "support/example_capture_fixture.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace review_report_test {

namespace {

using namespace tindral;
using std::chrono::system_clock;

// One line per block: "H text", "P text", "K key=value|...", "T header|...: n rows".
std::vector<std::string> outline(const pdf::ReportDocument& document) {
  std::vector<std::string> lines;
  for (const auto& block : document.blocks) {
    if (const auto* h = std::get_if<pdf::Heading>(&block)) {
      lines.push_back("H " + h->text);
    } else if (const auto* p = std::get_if<pdf::Paragraph>(&block)) {
      lines.push_back("P " + p->text);
    } else if (const auto* k = std::get_if<pdf::KeyValues>(&block)) {
      std::string line = "K";
      // The "|" after each value marks where it ends, so a test can match a whole value by prefix
      // without accepting a longer one.
      for (const auto& [key, value] : k->pairs) line += " " + key + "=" + value + "|";
      lines.push_back(line);
    } else {
      // What remains must be a table: std::get throws on another block type, so a new kind of
      // block fails the test instead of being left out. Only the row count is kept; cells are
      // checked through table_after.
      const auto& t = std::get<pdf::Table>(block);
      std::string line = "T";
      for (const auto& header : t.headers) line += " " + header;
      lines.push_back(line + ": " + std::to_string(t.rows.size()) + " rows");
    }
  }
  return lines;
}

// Each heading sets or clears the flag, so a section without a table leads to the exception and
// not to the table of the next section. The result refers into the document, which must outlive
// it.
const pdf::Table& table_after(const pdf::ReportDocument& document, const std::string& heading) {
  bool seen = false;
  for (const auto& block : document.blocks) {
    const auto* h = std::get_if<pdf::Heading>(&block);
    if (h) seen = h->text == heading;
    const auto* t = std::get_if<pdf::Table>(&block);
    if (seen && t) return *t;
  }
  throw std::runtime_error("no table after " + heading);
}

// Lists ten kinds, but only IPv4 gets a count, and the total equals it. The category table can
// therefore have one row at most, and none when the count is zero on both sides. packets_scanned
// keeps its default.
pcap::SecretsScanReport scan(std::uint64_t ipv4, std::uint64_t undecodable) {
  pcap::SecretsScanReport report;
  for (std::uint8_t k = 0; k < 10; ++k) {
    pcap::LeakKindSummary summary;
    summary.kind = static_cast<pcap::LeakKind>(k);
    if (summary.kind == pcap::LeakKind::Ipv4) summary.occurrences = ipv4;
    report.kinds.push_back(summary);
  }
  report.total_leaks = ipv4;
  report.undecodable_packets = undecodable;
  return report;
}

// Facts for a scope that overflows the table limits: 31 findings for 30 rows, 16 conversations for
// 15 and 40 sample packets for 32. Changing these counts changes what the row numbers in the
// composition test prove.
ReviewReportFacts busy_facts() {
  ReviewReportFacts facts;
  facts.overview.facts.source_text = "/srv/captures/checkout-incident.pcap";
  facts.overview.analysis.duration_seconds = 2.5;
  for (std::uint64_t i = 1; i <= 31; ++i) {
    pcap::CaptureFinding finding;
    finding.severity = "warning";
    finding.category = "tcp";
    finding.title = "Retransmission " + std::to_string(i);
    // Quotes and backslashes go in raw, and the composed cell must still hold them raw: escaping
    // belongs to the PDF step, not to the composition.
    finding.evidence = "seq \"" + std::to_string(i) + "\" \\ /";
    // Findings with an even number have no packet, so their Packet cell is empty: finding 1 shows
    // "#1", finding 2 shows "".
    if (i % 2 == 1) finding.packet_number = i;
    facts.overview.analysis.findings.push_back(finding);
  }
  for (std::uint64_t i = 1; i <= 16; ++i) {
    pcap::ConversationSummary conversation;
    conversation.protocol = "TCP";
    conversation.endpoint_a = "10.0.0.1:" + std::to_string(40000 + i);
    conversation.endpoint_b = "10.0.0.2:443";
    conversation.packets = i;
    conversation.bytes = 100 * i;
    conversation.duration_seconds = 0.25;
    facts.overview.analysis.conversations.push_back(conversation);
  }
  // The enabled flag is left at its default here, and the single pipeline row expected below
  // depends on that default being true.
  pcap::PcapEditRule enabled;
  enabled.label = "Anonymize IPv4";
  pcap::PcapEditRule disabled;
  disabled.label = "Drop ARP";
  disabled.enabled = false;
  // The disabled rule stands first, so the enabled one is at index 1, where the test with odd
  // texts changes its label.
  facts.rules = {disabled, enabled};
  facts.preflight.packets = 40;
  facts.preflight.changed = 12;
  facts.after = scan(2, 0);
  for (std::uint32_t i = 1; i <= 40; ++i) {
    pcap::SamplePacketRow row;
    row.packet_number = i;
    row.timestamp_sec = 10;
    // Row 1 gets microsecond 5 instead of 1, so its timestamp "10.000005" cannot come from the row
    // number by chance.
    row.timestamp_usec = i == 1 ? 5 : i;
    row.protocol = "TCP";
    facts.sample.push_back(row);
  }
  return facts;
}

// A fixed time keeps the Generated value the same on every run.
const auto kNow = system_clock::time_point(std::chrono::seconds(1'781'000'000));

TEST(ReviewReportCompose, BusyScopeBlockByBlock) {
  // The scan passed here is the state before the rules, and facts.after is the state after them.
  // With 0 before and 2 after, the status must report remaining exposures.
  const auto document = compose_review_report(busy_facts(), scan(0, 0), kNow);
  EXPECT_EQ(document.title, "PCAP Tindral \xE2\x80\x94 Verified Artifact Review");
  // The outline fixes the order of the sections and the row limits together. The category table
  // has one row out of ten kinds because kinds with no count on either side are left out.
  const std::vector<std::string> expected{
      "K Generated=2026-06-09T10:13:20+00:00| Source file=checkout-incident.pcap| Export scope=Full effective "
      "capture| Packets written=40| Packets dropped=0| Packets modified=12| Checksums repaired=0| Capture "
      "duration=2.500s|",
      "H Privacy & Secret Sanitization Scorecard",
      "K Status=EXPOSURES REMAINING \xE2\x80\x94 REVIEW BEFORE EXTERNAL SHARING| Exposures before tindral=0| "
      "Exposures after tindral=2| Uninspected packets=0|",
      "T Category Before After Status: 1 rows",
      "H Applied Tindral Pipeline",
      "T # Rule Packets Changed Checksum Repairs: 1 rows",
      "H Detected Network Anomalies",
      "T Severity Category Title Evidence Packet: 30 rows",
      "H Conversations",
      "T Proto Endpoint A Endpoint B Pkts Bytes Duration Issues: 15 rows",
      "H Effective Packet Sample",
      "T # Timestamp Proto Source Destination Len Info: 32 rows",
  };
  EXPECT_EQ(outline(document), expected);
  EXPECT_EQ(table_after(document, "Privacy & Secret Sanitization Scorecard").rows,
            (std::vector<std::vector<std::string>>{{"IPv4 Addresses", "0", "2", "Remaining"}}));
  const auto& findings = table_after(document, "Detected Network Anomalies").rows;
  EXPECT_EQ(findings[0], (std::vector<std::string>{"warning", "tcp", "Retransmission 1", "seq \"1\" \\ /", "#1"}));
  // Finding 2 has no packet number, which gives an empty cell and not "#0".
  EXPECT_EQ(findings[1][4], "");
  // Index 29 is the last row, and it holds finding 30: the list is cut at its end and keeps its
  // order.
  EXPECT_EQ(findings[29][2], "Retransmission 30");
  EXPECT_EQ(table_after(document, "Conversations").rows[14][5], "0.250s");
  const auto& sample = table_after(document, "Effective Packet Sample").rows;
  EXPECT_EQ(sample[0][1], "10.000005");
  // The last of the 32 rows is packet 32, so the first packets of the 40 are kept, not a spread
  // over the whole scope.
  EXPECT_EQ(sample[31][0], "32");
}

// The opposite extreme to the busy scope. Sections differ in how they treat having nothing to
// show: the pipeline disappears, findings and sample give a sentence, and conversations keep a
// bare heading.
TEST(ReviewReportCompose, EmptyFilteredScope) {
  ReviewReportFacts facts;
  facts.overview.facts.source_text = "/";
  facts.preflight.subset = true;
  // No leaks but three undecodable packets: the status is clean for the inspected packets only.
  facts.after = scan(0, 3);
  pcap::PcapEditRule disabled;
  disabled.enabled = false;
  facts.rules = {disabled};
  const auto document = compose_review_report(facts, scan(5, 0), kNow + std::chrono::milliseconds(500));
  const std::vector<std::string> expected{
      "K Generated=2026-06-09T10:13:20.500+00:00| Source file=capture.pcap| Export scope=Filtered subset| Packets "
      "written=0| Packets dropped=0| Packets modified=0| Checksums repaired=0| Capture duration=0.000s|",
      "H Privacy & Secret Sanitization Scorecard",
      "K Status=CLEAN ON INSPECTED PACKETS (see uninspected packet count)| Exposures before tindral=5| Exposures "
      "after tindral=0| Uninspected packets=3|",
      "T Category Before After Status: 1 rows",
      "H Detected Network Anomalies",
      "P No anomalies detected.",
      "H Sanitized Conversations",
      "H Effective Packet Sample",
      "P Selected scope produces 0 packets.",
  };
  EXPECT_EQ(outline(compose_review_report(facts, scan(5, 0), kNow + std::chrono::milliseconds(500))), expected);
  // A kind that had leaks only before the rules still gets its row, so the reader sees that 5
  // became 0.
  EXPECT_EQ(table_after(document, "Privacy & Secret Sanitization Scorecard").rows,
            (std::vector<std::vector<std::string>>{{"IPv4 Addresses", "5", "0", "Cleared"}}));

  // No kind with counts on either side: the four pairs stand alone, and a clean verdict needs every packet.
  facts.after = scan(0, 0);
  const auto clean = outline(compose_review_report(facts, scan(0, 0), kNow));
  // Index 2 is the scorecard's key-value block, after the header pairs and the section heading.
  EXPECT_EQ(clean[2],
            "K Status=CLEAN (0 detected exposures across all inspected packets)| Exposures before tindral=0| "
            "Exposures after tindral=0| Uninspected packets=0|");
  EXPECT_EQ(clean[3], "H Detected Network Anomalies");
}

// Two packets scanned, neither inspected.
pcap::SecretsScanReport none_inspected() {
  // The count of undecodable packets equals the count scanned. The scan(0, 2) case below differs
  // only in packets_scanned, yet its status is clean on inspected packets, so this field is what
  // separates the two.
  pcap::SecretsScanReport r = scan(0, 2);
  r.packets_scanned = 2;
  return r;
}

// The conversations are headed as sanitised only under one of the two clean statuses.
TEST(ReviewReportCompose, ConversationsHeadingFollowsTheStatus) {
  struct Case {
    pcap::SecretsScanReport after;
    std::uint64_t unresolved;
    const char* status;
    const char* heading;
  };
  // Undecodable packets and unresolved ones each weaken the clean status on their own, as cases
  // two and three show. In case four both are present along with three leaks, and the leaks
  // decide.
  const Case cases[] = {
      {scan(0, 0), 0, "CLEAN (0 detected exposures across all inspected packets)", "Sanitized Conversations"},
      {scan(0, 2), 0, "CLEAN ON INSPECTED PACKETS (see uninspected packet count)", "Sanitized Conversations"},
      {scan(0, 0), 4, "CLEAN ON INSPECTED PACKETS (see uninspected packet count)", "Sanitized Conversations"},
      {scan(3, 1), 1, "EXPOSURES REMAINING \xE2\x80\x94 REVIEW BEFORE EXTERNAL SHARING", "Conversations"},
      {none_inspected(), 0, "NOT INSPECTED \xE2\x80\x94 NO PACKET COULD BE SCANNED", "Conversations"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so no value carries over from the one before.
    ReviewReportFacts facts = busy_facts();
    facts.after = c.after;
    facts.after_unresolved = c.unresolved;
    const auto lines = outline(compose_review_report(facts, scan(3, 0), kNow));
    ASSERT_GE(lines.size(), 3u);
    // rfind from position 0 is a prefix test. The closing "|" makes it cover the whole status
    // text.
    EXPECT_EQ(lines[2].rfind(std::string("K Status=") + c.status + "|", 0), 0u) << lines[2];
    // Gathers all lines with the word, so the comparison below also fails when both headings
    // appear or one appears twice. The conversation table's own line lists only column names and
    // does not match.
    const std::vector<std::string> headings = [&] {
      std::vector<std::string> found;
      for (const auto& line : lines) {
        if (line.find("Conversations") != std::string::npos) found.push_back(line);
      }
      return found;
    }();
    EXPECT_EQ(headings, std::vector<std::string>{std::string("H ") + c.heading}) << c.status;
  }
}

TEST(ReviewReportCompose, GeneratedFractions) {
  using std::chrono::nanoseconds;
  // The fraction takes the shortest of zero, three, six or nine digits that loses nothing: 500 ms
  // gives ".500", 1 µs gives ".000001" and 1 ns gives ".000000001".
  const std::vector<std::pair<nanoseconds, std::string>> cases{
      {nanoseconds(0), "2026-06-09T10:13:20+00:00"},
      {nanoseconds(500'000'000), "2026-06-09T10:13:20.500+00:00"},
      {nanoseconds(1'000), "2026-06-09T10:13:20.000001+00:00"},
      {nanoseconds(1), "2026-06-09T10:13:20.000000001+00:00"},
  };
  for (const auto& [fraction, text] : cases) {
    // Adding nanoseconds to the whole-second time gives a sum at least that fine, so the 1 ns case
    // is not rounded off by the addition.
    const auto document = compose_review_report(ReviewReportFacts{}, scan(0, 0),
                                                system_clock::time_point(std::chrono::seconds(1'781'000'000)) + fraction);
    EXPECT_EQ(std::get<pdf::KeyValues>(document.blocks[0]).pairs[0].second, text);
  }
}

// Texts from packets and users with quotes, backslashes, control bytes, "/" and non-ASCII still give a PDF
// that qpdf accepts.
class ReviewReportTexts : public pcaptest::TempDirTest {};

TEST_F(ReviewReportTexts, HostileTextsRenderToACheckedPdf) {
  ReviewReportFacts facts = busy_facts();
  // The closing parenthesis has no partner, which would end a PDF string early if written
  // unescaped. The emoji takes four bytes in UTF-8, the é two.
  facts.overview.analysis.findings[0].title = "(unbalanced \\ ) \" / \x01\x7f caf\xC3\xA9 \xF0\x9F\x98\x80";
  facts.overview.analysis.conversations[0].endpoint_a = "fe80::1%eth0 \t\n";
  // Index 1 is the enabled rule; a label on the disabled one would not reach the PDF. The byte
  // 0xFF makes this text invalid UTF-8.
  facts.rules[1].label = "label \xFF invalid";
  facts.sample[0].info = "GET /a?b=\"c\"\r\n";
  auto bytes = pdf::build_pdf(compose_review_report(facts, scan(1, 0), kNow));
  ASSERT_TRUE(bytes) << pdf::display_report_error(bytes.error());
  const std::string path = dir_.file("hostile.pdf");
  pcaptest::write_file(path, std::string(bytes->begin(), bytes->end()));
  pcaptest::run_checker({"qpdf", "--check", path});
  const std::string text = pcaptest::run_checker({"pdftotext", "-layout", path, "-"});
  // A valid file could still have lost the text, so two pieces of the changed title are looked up:
  // the word next to the parenthesis and the accented one.
  EXPECT_NE(text.find("unbalanced"), std::string::npos);
  EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos);
}

// The example capture with its two rules, written by export_review_pdf.
class ReviewReportExample : public pcaptest::TempDirTest {
 protected:
  // The order matters: the baseline scan runs before the rules are stored, because a scan made
  // afterwards finds fewer leaks. Storing the rules first would make the before and after figures
  // equal.
  void SetUp() override {
    capture_ = tindraltest::index_example_capture(dir_);
    auto baseline = pcap::scan_secrets(capture_, std::nullopt);
    ASSERT_TRUE(baseline);
    baseline_ = *baseline;
    tindraltest::store_example_rules(capture_);
  }

  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no set order, so the names are sorted to make two
    // listings comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  pcap::IndexedCapture capture_;
  pcap::SecretsScanReport baseline_;
};

TEST_F(ReviewReportExample, WritesACheckedPdf) {
  const std::string output = dir_.file("review.pdf");
  auto written = export_review_pdf(capture_, baseline_, nullptr, output, std::nullopt);
  ASSERT_TRUE(written) << written.error().message;
  pcaptest::run_checker({"qpdf", "--check", output});
  const std::string text = pcaptest::run_checker({"pdftotext", "-layout", output, "-"});
  // The same scan as in SetUp, now with the rules stored, gives the figure the report has to
  // print, so no leak count is written into the test.
  auto after = pcap::scan_secrets(capture_, std::nullopt);
  ASSERT_TRUE(after);
  // The two totals must differ, or the checks below could not tell the before line from the after
  // line.
  ASSERT_GT(baseline_.total_leaks, after->total_leaks);
  // Returns the text from the label to the end of its line, so a number is looked for beside its
  // own label and not in the whole report. A missing label gives an empty string, in which the
  // search for the number fails.
  const auto line_with = [&](const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return std::string();
    return text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_NE(text.find("PCAP Tindral \xE2\x80\x94 Verified Artifact Review"), std::string::npos) << text;
  EXPECT_NE(text.find("Full effective capture"), std::string::npos);
  EXPECT_NE(line_with("Packets written").find("37"), std::string::npos) << line_with("Packets written");
  EXPECT_NE(line_with("Exposures before tindral").find(std::to_string(baseline_.total_leaks)), std::string::npos);
  EXPECT_NE(line_with("Exposures after tindral").find(std::to_string(after->total_leaks)), std::string::npos);
  EXPECT_NE(text.find("Applied Tindral Pipeline"), std::string::npos);
  // Exposures remain after the rules: the conversations with their real endpoints are not called sanitised.
  ASSERT_GT(after->total_leaks, 0u);
  EXPECT_EQ(text.find("Sanitized Conversations"), std::string::npos);
  // The line breaks on both sides require the heading to stand alone on its line.
  EXPECT_NE(text.find("\nConversations\n"), std::string::npos) << text;
  // Each sample row starts with its packet number and the first digits of its timestamp (cells wrap in the
  // narrow columns): the rows are the packets 1 to 32 in order.
  const auto sample_at = text.find("Effective Packet Sample");
  // Must hold before the substr below, which throws when given npos.
  ASSERT_NE(sample_at, std::string::npos);
  std::vector<std::string> numbers;
  std::istringstream lines(text.substr(sample_at));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, timestamp;
    words >> number >> timestamp;
    // Blank lines, column headers and the rest of wrapped cells have no second word with these
    // digits, so only the first line of a row adds its number.
    if (timestamp.rfind("17328", 0) == 0) numbers.push_back(number);
  }
  std::vector<std::string> expected_numbers;
  for (int i = 1; i <= 32; ++i) expected_numbers.push_back(std::to_string(i));
  EXPECT_EQ(numbers, expected_numbers) << text.substr(sample_at);

  // A filtered scope that matches nothing.
  pcap::PacketFilter nothing;
  // No packet of the example matches this protocol, so the export has an empty scope and still has
  // to succeed.
  nothing.protocol = "SCTP";
  const std::string subset = dir_.file("subset.pdf");
  ASSERT_TRUE(export_review_pdf(capture_, baseline_, nullptr, subset, nothing));
  const std::string subset_text = pcaptest::run_checker({"pdftotext", "-layout", subset, "-"});
  EXPECT_NE(subset_text.find("Filtered subset"), std::string::npos);
  EXPECT_NE(subset_text.find("Selected scope produces 0 packets."), std::string::npos);
  // Nothing left to expose: clean, and the heading says so.
  EXPECT_NE(subset_text.find("Sanitized Conversations"), std::string::npos) << subset_text;
}

TEST_F(ReviewReportExample, RefusalsLeaveTheTargetUnchanged) {
  // Contents and folder listing are taken before the first attempt, so the later comparison shows
  // both an overwritten file and a leftover one.
  const std::string source_bytes = pcaptest::read_file(capture_.source_path.string());
  const std::string index_bytes = pcaptest::read_file(capture_.index_path.string());
  const auto before = folder_entries();
  struct Refusal {
    std::string output;
    std::string text;
  };
  // The second path names the source capture through "/./", so comparing the path strings as they
  // stand would not catch it. The index has its own message.
  const std::vector<Refusal> refusals{
      {capture_.source_path.string(), "export output must not overwrite the source capture"},
      {dir_.path().string() + "/./checkout-incident.pcap", "export output must not overwrite the source capture"},
      {capture_.index_path.string(), "export output must not overwrite the capture index"},
  };
  for (const auto& refusal : refusals) {
    auto written = export_review_pdf(capture_, baseline_, nullptr, refusal.output, std::nullopt);
    ASSERT_FALSE(written) << refusal.output;
    EXPECT_EQ(written.error().message, refusal.text);
  }
  EXPECT_EQ(pcaptest::read_file(capture_.source_path.string()), source_bytes);
  EXPECT_EQ(pcaptest::read_file(capture_.index_path.string()), index_bytes);
  // An equal listing means that the refused exports also left no temporary file in the folder.
  EXPECT_EQ(folder_entries(), before);

  // A write failure (a folder at the output path) returns the I/O text and leaves nothing behind.
  const std::string folder = dir_.file("review.pdf");
  std::filesystem::create_directory(folder);
  auto written = export_review_pdf(capture_, baseline_, nullptr, folder, std::nullopt);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "is a directory");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // The folder made by the test is the one new entry allowed. It is appended at the end, so the
  // list is sorted again to match the order of folder_entries.
  auto entries = before;
  entries.push_back("review.pdf");
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(folder_entries(), entries);
}

TEST_F(ReviewReportExample, GatheringFailureIsTheText) {
  // Works on a copy, so the fixture's capture keeps its real index path. The folder "gone" was not
  // created, so no index can be opened there, and the failure must come back as an error with a
  // message.
  pcap::IndexedCapture broken = capture_;
  broken.index_path = dir_.file("gone/none.sqlite");
  auto bytes = build_review_report(broken, baseline_, nullptr, std::nullopt);
  ASSERT_FALSE(bytes);
  EXPECT_FALSE(bytes.error().message.empty());
}

}  // namespace

}  // namespace review_report_test
