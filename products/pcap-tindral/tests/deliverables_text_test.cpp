// The shared texts of the exported documents and the AI brief's sample, rule and count parts, with the
// pretty JSON conventions that every document follows, read back by Python's json module.
#include <gtest/gtest.h>

#include <chrono>

#include "deliverables/ai_brief_parts.hpp"
#include "deliverables/document_text.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace deliverables_text_test {

namespace {

using namespace tindral;
using std::chrono::system_clock;

TEST(DocumentText, LastPathComponent) {
  // Trailing slashes and "." parts are skipped, so "a/./b/." gives "b". A path that ends in "..",
  // has no named part or whose name is not valid UTF-8 gives nothing.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"capture.pcap", "capture.pcap"},
      {"/tmp/a/checkout-incident.pcap", "checkout-incident.pcap"},
      {"/tmp/out/", "out"},
      {"dir//name.pcap//", "name.pcap"},
      {"a/./b/.", "b"},
      {"r\xC3\xA9seau.pcap", "r\xC3\xA9seau.pcap"},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"//", std::nullopt},
      {".", std::nullopt},
      {"a/..", std::nullopt},
      {"..", std::nullopt},
      {"/tmp/bad\xFF.pcap", std::nullopt},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(last_path_component(path), expected) << path;
}

TEST(DocumentText, ClockTexts) {
  using std::chrono::nanoseconds;
  // This compiles only where system_clock counts in nanoseconds; a coarser clock would not take
  // the value without a cast.
  const auto at = [](std::int64_t ns) { return system_clock::time_point(nanoseconds(ns)); };
  struct Case {
    std::int64_t ns;
    std::uint64_t ms;
    const char* text;
  };
  // The fraction is absent or has 3, 6 or 9 digits, the fewest that lose nothing: 1,000 ns past
  // the second prints .000001. Milliseconds are cut, not rounded. Before 1970 the two functions
  // part: the milliseconds stop at 0, while the text goes back to the earlier second, so -1 ns
  // reads 23:59:59.999999999.
  const std::vector<Case> cases{
      {0, 0, "1970-01-01T00:00:00+00:00"},
      {1'781'000'000'000'000'000, 1'781'000'000'000, "2026-06-09T10:13:20+00:00"},
      {1'781'000'000'500'000'000, 1'781'000'000'500, "2026-06-09T10:13:20.500+00:00"},
      {1'781'000'000'000'001'000, 1'781'000'000'000, "2026-06-09T10:13:20.000001+00:00"},
      {1'781'000'000'000'000'001, 1'781'000'000'000, "2026-06-09T10:13:20.000000001+00:00"},
      {951'782'400'123'456'000, 951'782'400'123, "2000-02-29T00:00:00.123456+00:00"},
      {-1'000'000'000, 0, "1969-12-31T23:59:59+00:00"},
      {-1, 0, "1969-12-31T23:59:59.999999999+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unix_milliseconds(at(c.ns)), c.ms) << c.ns;
    EXPECT_EQ(rfc3339_utc_text(at(c.ns)), c.text) << c.ns;
  }
}

// The last argument replaces a missing address, and the port is then dropped too. An IPv6 address
// gets no brackets, so its port reads like one more group.
TEST(DocumentText, EndpointTexts) {
  EXPECT_EQ(sample_endpoint_text("10.0.0.1", 443, "-"), "10.0.0.1:443");
  EXPECT_EQ(sample_endpoint_text("10.0.0.1", std::nullopt, "-"), "10.0.0.1");
  EXPECT_EQ(sample_endpoint_text(std::nullopt, 80, "-"), "-");
  EXPECT_EQ(sample_endpoint_text(std::nullopt, std::nullopt, ""), "");
  EXPECT_EQ(sample_endpoint_text("2001:db8::1", 53, ""), "2001:db8::1:53");
}

TEST(AiBriefParts, SizeTokensAndStatus) {
  // The unit is chosen from the byte count before rounding: 1048575 is still below 1024 * 1024, so
  // it is divided by 1024 and 1023.999 prints as "1024.0 KB". KB has one decimal and MB two.
  const std::vector<std::pair<std::uint64_t, std::string>> sizes{
      {0, "0 B"},          {1023, "1023 B"},          {1024, "1.0 KB"},   {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {3145728, "3.00 MB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(brief_size_text(bytes), text) << bytes;
  // A quarter of the argument, rounded down and at least 1: 7 gives 1, 8 gives 2 and 4001 gives
  // 1000.
  EXPECT_EQ(estimated_brief_tokens(0), 1u);
  EXPECT_EQ(estimated_brief_tokens(3), 1u);
  EXPECT_EQ(estimated_brief_tokens(7), 1u);
  EXPECT_EQ(estimated_brief_tokens(8), 2u);
  EXPECT_EQ(estimated_brief_tokens(4001), 1000u);

  // The order of the checks shows in the overlaps. A leak count above zero wins even when no
  // packet was inspected (2, 9, 9), and an empty capture (0, 0, 0) gets the verified text although
  // its uninspected count equals its total.
  EXPECT_EQ(brief_privacy_status(0, 0, 9), "VERIFIED CLEAN (0 detected secret/identifier leaks)");
  EXPECT_EQ(brief_privacy_status(0, 0, 0), "VERIFIED CLEAN (0 detected secret/identifier leaks)");
  EXPECT_EQ(brief_privacy_status(0, 7, 9), "CLEAN ON INSPECTED PACKETS (uninspected packets: 7)");
  EXPECT_EQ(brief_privacy_status(0, 9, 9), "NOT INSPECTED (0 of 9 packets)");
  EXPECT_EQ(brief_privacy_status(2, 7, 9), "UNSCRUBBED WARNING (run Auto-Scrub before pasting to external AI)");
  EXPECT_EQ(brief_privacy_status(2, 9, 9), "UNSCRUBBED WARNING (run Auto-Scrub before pasting to external AI)");
  EXPECT_TRUE(brief_is_clean(0, 0));
  EXPECT_FALSE(brief_is_clean(0, 1));
  EXPECT_FALSE(brief_is_clean(1, 0));
}

// Addresses, ports, info and the duplicate mark keep their defaults, so a test sets just the ones
// it is about. The fixed captured length is the [60B] of the ladder.
pcap::SamplePacketRow sample_row(std::int64_t number, std::uint32_t sec, std::uint32_t usec, std::string protocol) {
  pcap::SamplePacketRow row;
  row.packet_number = number;
  row.timestamp_sec = sec;
  row.timestamp_usec = usec;
  row.captured_len = 60;
  row.protocol = std::move(protocol);
  return row;
}

TEST(AiBriefParts, Ladder) {
  std::string out;
  // No rows means no section at all, not even the heading or the fence.
  append_brief_ladder(out, {}, true);
  EXPECT_EQ(out, "");

  // The first row is the zero of the time column, whatever its own timestamp: 101.5 - 100 gives
  // 1.500s for the second row and 99.25 - 100 gives -0.750s for the third. The difference must be
  // signed, though the stored seconds are not.
  auto first = sample_row(1, 100, 0, "TCP");
  first.src = "10.0.0.1";
  first.src_port = 51000;
  first.dst = "10.0.0.2";
  first.dst_port = 443;
  first.info = "SYN";
  auto second = sample_row(12345, 101, 500'000, "ICMPv6-X");  // longer than the column: printed whole
  second.src = "fe80::1";                                      // an address without a port
  auto third = sample_row(3, 99, 250'000, "ARP");              // earlier than the first row; no address, no info
  const std::vector<pcap::SamplePacketRow> rows{first, second, third};
  append_brief_ladder(out, rows, true);
  EXPECT_EQ(out,
            "## 3. Sanitized Packet Sequence Ladder\n"
            "```text\n"
            "#1      0.000s    TCP  10.0.0.1:51000 -> 10.0.0.2:443  [60B] SYN\n"
            "#12345   1.500s  ICMPv6-X  fe80::1 -> -  [60B] \n"
            "#3     -0.750s    ARP  - -> -  [60B] \n"
            "```\n\n");
}

// An absent preview is not the same as one with zero counts: without it the pipeline prints the
// label alone. The optional has to be filled by emplace before its fields are written.
pcap::PcapEditRule rule(std::string label, bool enabled, std::optional<std::pair<int, int>> preview) {
  pcap::PcapEditRule r;
  r.label = std::move(label);
  r.enabled = enabled;
  if (preview) {
    r.preview.emplace();
    r.preview->packetsChanged = static_cast<std::uint64_t>(preview->first);
    r.preview->checksumRepairs = static_cast<std::uint64_t>(preview->second);
  }
  return r;
}

TEST(AiBriefParts, Pipeline) {
  // Disabled rules are neither counted nor numbered: of the three rules in the last case the
  // heading counts 2, and the third is printed as number 2. A list with nothing enabled reads like
  // an empty one. Labels go in as they are, quotes included, since this is not JSON.
  const std::vector<std::pair<std::vector<pcap::PcapEditRule>, std::string>> cases{
      {{}, "## 4. Sanitization & Transformation Pipeline (0)\n- None (raw original capture view).\n\n"},
      {{rule("off", false, std::pair{1, 1})},
       "## 4. Sanitization & Transformation Pipeline (0)\n- None (raw original capture view).\n\n"},
      {{rule("Anonymize IPv4", true, std::pair{3, 2}), rule("skipped", false, std::nullopt),
        rule("Repair \"checksums\"", true, std::nullopt)},
       "## 4. Sanitization & Transformation Pipeline (2)\n"
       "1. Anonymize IPv4 (3 pkts changed, 2 checksum repairs)\n"
       "2. Repair \"checksums\"\n\n"},
  };
  for (const auto& [rules, expected] : cases) {
    std::string out;
    append_brief_pipeline(out, rules);
    EXPECT_EQ(out, expected);
  }
}

class DocumentJson : public pcaptest::TempDirTest {};

// The pretty conventions of every document, on the shared writer: escapes, numbers, empty containers,
// nesting; the text must read back with an independent parser to the same values.
TEST_F(DocumentJson, WriterConventionsReadBack) {
  // Whole values keep a ".0" so that they read back as floats. Plain digits are used at 1e-5 and
  // at 9e15, the exponent form at 1.5e-7 and from 1e16, with a plus sign when the exponent is
  // positive.
  const std::vector<std::pair<double, std::string>> floats{
      {12.0, "12.0"},      {0.00123, "0.00123"}, {0.0, "0.0"},         {3.0, "3.0"},
      {1e-5, "0.00001"},   {9e15, "9000000000000000.0"}, {1e16, "1e+16"}, {1.5e-7, "1.5e-7"},
      {-2.5e20, "-2.5e+20"}, {-0.5, "-0.5"},     {0.1, "0.1"},
  };
  for (const auto& [value, text] : floats) EXPECT_EQ(pcap::json::format_float(value), text) << text;
  // JSON has no way to write infinity or NaN, so both become null.
  EXPECT_EQ(pcap::json::format_float(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(pcap::json::format_float(std::numeric_limits<double>::quiet_NaN()), "null");

  // The writer puts its text into this string as the calls come, so the string must outlive it,
  // and each begin needs its end before the text is read.
  std::string out;
  pcap::json::Writer writer(out, pcap::json::Layout::Pretty);
  writer.begin_object();
  writer.key("text");
  writer.string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xC3\xA9");
  writer.key("empty_object");
  writer.begin_object();
  writer.end_object();
  writer.key("empty_array");
  writer.begin_array();
  writer.end_array();
  writer.key("rows");
  // The destination and its port stay unset, to show that they are written as null and not left
  // out.
  auto row = sample_row(4, 10, 5, "UDP");
  row.src = "192.0.2.1";
  row.src_port = 53;
  row.info = "Standard query \"x\"";
  row.duplicate = true;
  writer.begin_array();
  serialize_brief_sample_packet(row, writer);
  writer.end_array();
  writer.end_object();

  EXPECT_NE(out.find("\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xC3\xA9\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"empty_object\": {},\n  \"empty_array\": [],"), std::string::npos) << out;
  // Two spaces for each level: the key at 2, the row's brace at 4 and its fields at 6.
  EXPECT_NE(out.find("\n  \"rows\": [\n    {\n      \"packetNumber\": 4,"), std::string::npos) << out;
  EXPECT_EQ(out.back(), '}');

  const std::string path = dir_.file("conventions.json");
  pcaptest::write_file(path, out);
  // The hook keeps every object as a list of pairs, because the order of the keys is part of what
  // is checked; dict() is applied only where values are looked up by name. Backslashes are escaped
  // twice, once for C++ and once for Python, so four here are one in the compared text.
  const std::string script =
      "import json,sys\n"
      "d=json.load(open(sys.argv[1],encoding='utf-8'),object_pairs_hook=lambda p:p)\n"
      "d=dict(d)\n"
      "assert d['text']=='q\"b\\\\s/\\b\\f\\n\\r\\t\\x01\\x1f\\x7f \\u00e9', repr(d['text'])\n"
      "r=d['rows'][0]\n"
      "assert [k for k,_ in r]==['packetNumber','timestampSec','timestampUsec','capturedLen','protocol','src',"
      "'dst','srcPort','dstPort','info','duplicate'], r\n"
      "r=dict(r)\n"
      "assert r['src']=='192.0.2.1' and r['dst'] is None and r['srcPort']==53 and r['dstPort'] is None, r\n"
      "assert r['duplicate'] is True and r['timestampUsec']==5, r\n";
  const auto result = pcaptest::run_process({"python3", "-c", script, path});
  // A failed assert ends Python with a non-zero status, and its traceback on standard error shows
  // the value that differed.
  EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace

}  // namespace deliverables_text_test
