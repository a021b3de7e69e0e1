// The review report's header pairs, pipeline and packet sample sections, block by block, and a document made
// of them checked by qpdf and pdftotext.
#include <gtest/gtest.h>

#include <chrono>

#include "deliverables/review_report_parts.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace review_report_parts_test {

namespace {

using namespace tindral;
using std::chrono::system_clock;

// Addresses, ports and info are not set here, so a row straight from this helper has blank Source,
// Destination and Info cells. A test that needs them fills them in afterwards.
pcap::SamplePacketRow sample_row(std::int64_t number, std::uint32_t sec, std::uint32_t usec) {
  pcap::SamplePacketRow row;
  row.packet_number = number;
  row.timestamp_sec = sec;
  row.timestamp_usec = usec;
  row.captured_len = 74;
  row.protocol = "TCP";
  return row;
}

TEST(ReviewReportParts, HeaderPairs) {
  pcap::ExportPreflight preflight;
  preflight.packets = 37;
  preflight.dropped = 2;
  preflight.changed = 30;
  preflight.checksum_repairs = 12;
  // The count is in milliseconds, so the last three digits are the fraction: 1'781'000'000'500 is
  // second 1'781'000'000 plus 500 ms, printed as ".500".
  const auto when = system_clock::time_point(std::chrono::milliseconds(1'781'000'000'500));
  const auto pairs = report_header_pairs(when, "/srv/captures/checkout-incident.pcap", preflight, 2.5);
  // The comparison covers order as well as content. The source path is reduced to its file name,
  // and 2.5 seconds gets three decimals.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Generated", "2026-06-09T10:13:20.500+00:00"},
      {"Source file", "checkout-incident.pcap"},
      {"Export scope", "Full effective capture"},
      {"Packets written", "37"},
      {"Packets dropped", "2"},
      {"Packets modified", "30"},
      {"Checksums repaired", "12"},
      {"Capture duration", "2.500s"},
  };
  EXPECT_EQ(pairs, expected);

  pcap::ExportPreflight subset;
  subset.subset = true;
  // Four sources that yield no usable file name: empty, the root, a path ending in "..", and a
  // byte that cannot occur in UTF-8. They share one fallback name.
  for (const char* source : {"", "/", "/srv/..", "bad\xFF"}) {
    const auto p = report_header_pairs(system_clock::time_point{}, source, subset, 0.0);
    // A time on a whole second has no fraction part, unlike the ".500" above.
    EXPECT_EQ(p[0].second, "1970-01-01T00:00:00+00:00");
    EXPECT_EQ(p[1].second, "capture.pcap") << source;
    EXPECT_EQ(p[2].second, "Filtered subset");
    EXPECT_EQ(p[3].second, "0");
    EXPECT_EQ(p[7].second, "0.000s");
  }
}

// Without a preview the optional stays empty, which is a different state from a preview with zero
// counts. The pipeline table has to cope with both.
pcap::PcapEditRule rule(std::string label, bool enabled, bool with_preview) {
  pcap::PcapEditRule r;
  r.label = std::move(label);
  r.enabled = enabled;
  if (with_preview) {
    r.preview.emplace();
    r.preview->packetsChanged = 5;
    r.preview->checksumRepairs = 4;
  }
  return r;
}

TEST(ReviewReportParts, Pipeline) {
  auto document = pdf::new_report("t");
  // With no enabled rule the section adds nothing, not even its heading. The first rule has a
  // preview, so a preview alone does not bring a rule in.
  const std::vector<pcap::PcapEditRule> disabled{rule("a", false, true), rule("b", false, false)};
  push_report_pipeline(document, disabled);
  EXPECT_TRUE(document.blocks.empty());

  // The disabled rule comes first to show that numbering counts enabled rules only: "Anonymize
  // IPv4" is second in the list but gets "1". The last rule has no preview and shows "0" in both
  // count columns.
  const std::vector<pcap::PcapEditRule> rules{rule("off", false, true), rule("Anonymize IPv4", true, true),
                                              rule("Repair checksums", true, false)};
  push_report_pipeline(document, rules);
  // Stops the test before the block indexing below if the section has another shape.
  ASSERT_EQ(document.blocks.size(), 2u);
  EXPECT_EQ(std::get<pdf::Heading>(document.blocks[0]).text, "Applied Tindral Pipeline");
  const auto& table = std::get<pdf::Table>(document.blocks[1]);
  EXPECT_EQ(table.headers, (std::vector<std::string>{"#", "Rule", "Packets Changed", "Checksum Repairs"}));
  const std::vector<std::vector<std::string>> rows{{"1", "Anonymize IPv4", "5", "4"},
                                                   {"2", "Repair checksums", "0", "0"}};
  EXPECT_EQ(table.rows, rows);
}

TEST(ReviewReportParts, Sample) {
  // Microsecond 5 must be padded to six digits, "10.000005"; unpadded it would read as half a
  // second. Only the source has a port, so the destination is the address with no colon.
  auto full = sample_row(4, 10, 5);
  full.src = "10.0.0.1";
  full.src_port = 443;
  full.dst = "10.0.0.2";
  full.info = "[SYN] \"x\"";
  const auto bare = sample_row(40, 1'700'000'000, 999'999);
  const std::vector<pcap::SamplePacketRow> sample{full, bare};
  const std::vector<std::vector<std::string>> rows{
      {"4", "10.000005", "TCP", "10.0.0.1:443", "10.0.0.2", "74", "[SYN] \"x\""},
      {"40", "1700000000.999999", "TCP", "", "", "74", ""},
  };
  EXPECT_EQ(build_report_sample_rows(sample), rows);

  auto document = pdf::new_report("t");
  // An empty sample keeps its heading and puts a sentence where the table would be.
  push_report_sample(document, {});
  ASSERT_EQ(document.blocks.size(), 2u);
  EXPECT_EQ(std::get<pdf::Heading>(document.blocks[0]).text, "Effective Packet Sample");
  EXPECT_EQ(std::get<pdf::Paragraph>(document.blocks[1]).text, "Selected scope produces 0 packets.");
}

class ReviewReportPdf : public pcaptest::TempDirTest {};

TEST_F(ReviewReportPdf, PartsRenderToACheckedPdf) {
  auto document = pdf::new_report("PCAP Tindral \xE2\x80\x94 Verified Artifact Review");
  pcap::ExportPreflight preflight;
  preflight.packets = 37;
  pdf::push_key_values(document, report_header_pairs(system_clock::time_point{}, "a/b.pcap", preflight, 1.0));
  // Backslash and parentheses have a meaning of their own inside PDF strings, so the label checks
  // that they are escaped on the way into the file, next to a control byte and a two-byte UTF-8
  // letter.
  const std::vector<pcap::PcapEditRule> rules{rule("Label with \\ ( ) \" / \x01 \xC3\xA9", true, true)};
  push_report_pipeline(document, rules);
  std::vector<pcap::SamplePacketRow> sample;
  // The microseconds equal the row number, so the text "10.000032" searched for below comes from
  // the last row and shows that the table was written to its end.
  for (int i = 1; i <= 32; ++i) sample.push_back(sample_row(i, 10, static_cast<std::uint32_t>(i)));
  push_report_sample(document, sample);
  const auto bytes = pdf::build_pdf(std::move(document));
  ASSERT_TRUE(bytes) << pdf::display_report_error(bytes.error());
  const std::string path = dir_.file("parts.pdf");
  pcaptest::write_file(path, std::string(bytes->begin(), bytes->end()));
  pcaptest::run_checker({"qpdf", "--check", path});
  // The final "-" makes pdftotext write to standard output instead of a file.
  const std::string text = pcaptest::run_checker({"pdftotext", "-layout", path, "-"});
  for (const char* needle : {"Verified Artifact Review", "Full effective capture", "Packets written",
                             "Applied Tindral Pipeline", "Effective Packet Sample", "10.000032"}) {
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}

}  // namespace

}  // namespace review_report_parts_test
