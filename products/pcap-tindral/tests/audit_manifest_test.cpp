// The audit manifest: a hand-built manifest against its checked-in text, its key order read back by Python's
// json module, and the clock and output-name rows that the export driver stamps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "deliverables/audit_manifest.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace audit_manifest_test {

namespace {

using namespace tindral;
using std::chrono::system_clock;

const std::string kGoldenPath = std::string(TINDRAL_TEST_DATA) + "/audit_manifest.json";

// The label carries what a JSON writer must escape or pass through: quotes, a backslash, the
// control byte 0x01 and a two-byte UTF-8 letter. The Python check compares the decoded label with
// the same text.
pcap::PcapEditRule anonymise_rule() {
  pcap::PcapEditRule rule;
  rule.id = "rule-1";
  rule.label = "Anonymize \"office\" \\ net/24 \x01 r\xC3\xA9seau";
  rule.action = pcap::action::AnonymizeIpv4{"10.77.0.0/16"};
  rule.filter.protocol = "TCP";
  rule.filter.timeStartSeconds = 3.0;
  rule.createdAtMs = 1'781'000'000'000;
  // The preview is optional, so it has to be created before its fields are set through the arrow.
  rule.preview.emplace();
  // The figures are set by hand and nothing recomputes them. They agree with each other: 28
  // changed packets at 8 bytes each give 224, and at two checksums each give 56.
  rule.preview->matchingPackets = 30;
  rule.preview->packetsChanged = 28;
  rule.preview->bytesChanged = 224;
  rule.preview->checksumRepairs = 56;
  rule.preview->warnings.push_back(pcap::make_info_warning("anonymize.note", "Addresses mapped into 10.77.0.0/16"));
  rule.preview->summary.key = "edit-plan.summary.anonymize-ipv4";
  rule.preview->summary.params = {{"prefix", "10.77.0.0/16"}};
  return rule;
}

// A disabled rule whose preview was never filled in, so the document has to show "preview" as null
// beside the full preview of the first rule.
pcap::PcapEditRule unpreviewed_rule() {
  pcap::PcapEditRule rule;
  rule.id = "rule-2";
  rule.label = "Repair checksums";
  rule.enabled = false;
  rule.action = pcap::action::RepairChecksums{};
  return rule;
}

pcap::PrivacyInventory small_inventory() {
  pcap::PrivacyInventory inventory;
  auto& c = inventory.coverage;
  c.scope = pcap::InventoryScope::Subset;
  c.effective_packets_scanned = 3;
  c.source_packets_scanned = 3;
  c.bytes_inspected = 180;
  c.packet_inspection_limit_bytes = 65536;
  c.unresolved_packets = 1;
  c.limitations = {{"partial.no-decryption", "Encrypted payloads are not decrypted."}};
  // One entry per category, made by casting the index, which relies on the enumerators running
  // from 0 without gaps. Only the first entry gets counts and an example afterwards, so the golden
  // text also covers categories with nothing found.
  for (std::size_t i = 0; i < pcap::kExposureCategoryCount; ++i) {
    pcap::ExposureSummary exposure;
    exposure.category = static_cast<pcap::ExposureCategory>(i);
    inventory.exposures.push_back(exposure);
  }
  inventory.exposures[0].occurrences = 2;
  inventory.exposures[0].packets = 1;
  inventory.exposures[0].examples = {{"10.77.0.1", 2}};
  pcap::UnresolvedSummary unresolved;
  unresolved.kind = pcap::UnresolvedKind::UnsupportedLinkType;
  unresolved.packets = 1;
  unresolved.examples = {{"link type 113 is not decoded", 3}};
  inventory.unresolved.push_back(unresolved);
  return inventory;
}

AuditManifest golden_manifest() {
  // The time ends in 123'999'999 nanoseconds to show that milliseconds are cut off, not rounded:
  // the document must say 1781000000123, not ...124. The output path has folders and a non-ASCII
  // name, and only its last part may appear.
  AuditManifest manifest = new_audit_manifest(system_clock::time_point(std::chrono::nanoseconds(1'781'000'000'123'999'999)),
                                              "checkout-incident.pcap", "/tmp/exports/sanitized-ü.pcap",
                                              ExportScope::Subset);
  manifest.rules = {anonymise_rule(), unpreviewed_rule()};
  manifest.export_result.packets_written = 3;
  manifest.export_result.packets_dropped = 34;
  manifest.export_result.bytes_written = 244;
  manifest.export_result.rules_applied = 1;
  manifest.export_result.packets_changed = 3;
  manifest.export_result.checksum_repairs = 6;
  // The first warning has no packet number and must be written with null; the second names packet
  // 7.
  manifest.export_result.warnings = {pcap::make_info_warning("export.subset", "Only packets matching the filter"),
                                     pcap::make_warning("export.truncated", "Packet is truncated", 7)};
  // 64 characters is the length of a SHA-256 digest in hex, 32 bytes at two digits each.
  manifest.verification.input_sha256 = std::string(64, 'a');
  manifest.verification.output_sha256 = std::string(64, 'b');
  manifest.verification.output_bytes = 244;
  manifest.verification.packets_verified = 3;
  manifest.verification.ipv4_checksums_ok = 3;
  // Two good and one bad transport checksum add up to the three verified packets, and the error
  // text below names the bad one.
  manifest.verification.transport_checksums_ok = 2;
  manifest.verification.transport_checksums_bad = 1;
  manifest.verification.parse_ok = true;
  manifest.verification.errors = {"packet 2: bad UDP checksum"};
  // Only the inventory after sanitising is set, so privacyBefore has to come out as null.
  manifest.privacy_after = small_inventory();
  return manifest;
}

class AuditManifestTest : public pcaptest::TempDirTest {};

// Checks the document twice: byte for byte against the stored text, then by structure in Python.
// The second check does not depend on the stored file, so a wrong key order is caught even if that
// file was updated to match it.
TEST_F(AuditManifestTest, MatchesTheCheckedInDocument) {
  const auto json = audit_manifest_json(golden_manifest());
  ASSERT_TRUE(json) << json.error().message;
  const std::string expected = pcaptest::read_file(kGoldenPath);
  if (*json != expected) {
    // Kept after the test, for a reviewed update of the checked-in file.
    const std::string actual = (std::filesystem::temp_directory_path() / "audit_manifest.actual.json").string();
    pcaptest::write_file(actual, *json);
    // ADD_FAILURE does not end the test, so the structure checks below still run and can show what
    // else is wrong.
    ADD_FAILURE() << "the manifest differs from " << kGoldenPath << "; this run's text is in " << actual;
  }
  // front() and back() are undefined on an empty string, so this has to stop the test first.
  ASSERT_FALSE(json->empty());
  EXPECT_EQ(json->front(), '{');
  EXPECT_EQ(json->back(), '}');

  // Every key in its place, read back by an independent parser that keeps the pairs in document order.
  const std::string path = dir_.file("manifest.json");
  pcaptest::write_file(path, *json);
  const std::string script = R"py(
import json, sys
raw = open(sys.argv[1], 'rb').read()
assert raw[:1] == b'{' and raw[-1:] == b'}', raw[-3:]
doc = json.loads(raw.decode('utf-8'), object_pairs_hook=lambda pairs: pairs)
def keys(pairs): return [k for k, _ in pairs]
def get(pairs, key): return dict(pairs)[key]
assert keys(doc) == ['schema', 'generatedAtUnixMs', 'sourceFile', 'outputFile', 'scope', 'rules', 'exportResult',
                     'verification', 'privacyBefore', 'privacyAfter'], keys(doc)
assert get(doc, 'generatedAtUnixMs') == 1781000000123
assert get(doc, 'outputFile') == 'sanitized-\u00fc.pcap'
assert get(doc, 'privacyBefore') is None
rules = get(doc, 'rules')
for rule in rules:
    assert keys(rule) == ['id', 'label', 'enabled', 'filter', 'action', 'createdAtMs', 'preview'], keys(rule)
    assert keys(get(rule, 'filter')) == ['protocol', 'src', 'dst', 'srcPort', 'dstPort', 'anyPort', 'text', 'mark',
        'packetStart', 'packetEnd', 'timeStartSeconds', 'timeEndSeconds', 'editedOnly', 'droppedOnly', 'endpoint',
        'conversation']
    assert keys(get(rule, 'action'))[0] == 'kind'
assert get(rules[0], 'label') == 'Anonymize "office" \\ net/24 \x01 r\u00e9seau'
assert get(get(rules[0], 'filter'), 'timeStartSeconds') == 3.0
preview = get(rules[0], 'preview')
assert keys(preview) == ['matchingPackets', 'packetsChanged', 'bytesChanged', 'checksumRepairs', 'warnings',
                         'summary'], keys(preview)
assert keys(get(preview, 'summary')) == ['key', 'params']
assert get(rules[1], 'preview') is None
result = get(doc, 'exportResult')
assert keys(result) == ['packetsWritten', 'packetsDropped', 'bytesWritten', 'rulesApplied', 'packetsChanged',
                        'checksumRepairs', 'warnings'], keys(result)
warnings = get(result, 'warnings')
for warning in warnings:
    assert keys(warning) == ['code', 'severity', 'message', 'packetNumber'], keys(warning)
assert get(warnings[0], 'packetNumber') is None and get(warnings[1], 'packetNumber') == 7
assert keys(get(doc, 'verification')) == ['inputSha256', 'outputSha256', 'outputBytes', 'packetsVerified',
    'ipv4ChecksumsOk', 'ipv4ChecksumsBad', 'transportChecksumsOk', 'transportChecksumsBad', 'parseOk', 'errors']
assert keys(get(doc, 'privacyAfter')) == ['coverage', 'exposures', 'unresolved']
)py";
  // With -c, the path after the script becomes sys.argv[1]. A failed assert ends Python with a
  // nonzero status, and its traceback is printed from err.
  const auto checked = pcaptest::run_process({"python3", "-c", script, path});
  EXPECT_EQ(checked.status, 0) << checked.err;
}

// The clock and the output name as the driver stamps them; the rest of the document follows the golden one.
TEST(AuditManifest, ClockAndOutputNameRows) {
  using std::chrono::milliseconds;
  // The first two fields are the inputs, the last two what the manifest must hold for them.
  struct Row {
    system_clock::time_point now;
    std::string output_path;
    std::uint64_t unix_ms;
    std::string output_file;
  };
  // A time one day before 1970, -86'400'000 ms, is stamped as 0 instead of wrapping round in the
  // unsigned field. A default time point is the epoch itself, also 0. A name that is not valid
  // UTF-8, is missing, or is ".." is replaced by sanitized.pcap.
  const std::vector<Row> rows{
      {system_clock::time_point(milliseconds(1'781'000'000'500)), "out/trace.pcapng", 1'781'000'000'500,
       "trace.pcapng"},
      {system_clock::time_point(milliseconds(-86'400'000)), "/tmp/x.pcap", 0, "x.pcap"},
      {system_clock::time_point{}, "/tmp/bad\xFF.pcap", 0, "sanitized.pcap"},
      {system_clock::time_point{}, "/", 0, "sanitized.pcap"},
      {system_clock::time_point{}, "", 0, "sanitized.pcap"},
      {system_clock::time_point{}, "exports/..", 0, "sanitized.pcap"},
  };
  for (const auto& row : rows) {
    const AuditManifest manifest = new_audit_manifest(row.now, "s.pcap", row.output_path, ExportScope::Full);
    EXPECT_EQ(manifest.generated_at_unix_ms, row.unix_ms) << row.output_path;
    EXPECT_EQ(manifest.output_file, row.output_file) << row.output_path;
    const auto json = audit_manifest_json(manifest);
    ASSERT_TRUE(json);
    // The line break and two-space indent tie the match to a top-level key, and the comma ends the
    // number, so a longer number with the same leading digits cannot match.
    EXPECT_NE(json->find("\n  \"generatedAtUnixMs\": " + std::to_string(row.unix_ms) + ",\n"), std::string::npos);
    EXPECT_NE(json->find("\n  \"outputFile\": \"" + row.output_file + "\",\n"), std::string::npos);
  }
}

// A manifest without rules, warnings or inventories keeps every key, with empty containers and nulls.
TEST(AuditManifest, EmptyListsAndAbsentInventories) {
  // 7 is no declared scope; the writer must still give a usable value, and the first needle
  // expects "full".
  AuditManifest manifest = new_audit_manifest(system_clock::time_point{}, "", "a.pcap", static_cast<ExportScope>(7));
  const auto json = audit_manifest_json(manifest);
  ASSERT_TRUE(json);
  // The needles include the punctuation around each value, so they also pin the indent and the
  // commas. The last one runs up to the closing brace, which shows that the two null inventories
  // end the document.
  for (const char* needle : {"\n  \"scope\": \"full\",\n", "\n  \"rules\": [],\n", "\n    \"warnings\": []\n  },\n",
                             "\n  \"privacyBefore\": null,\n  \"privacyAfter\": null\n}"}) {
    EXPECT_NE(json->find(needle), std::string::npos) << needle << "\n" << *json;
  }
  EXPECT_EQ(export_scope_text(ExportScope::Subset), "subset");
  EXPECT_EQ(export_scope_of(true), ExportScope::Subset);

  // The writer keeps its object path for a present inventory before sanitisation.
  manifest.privacy_before = small_inventory();
  const auto with_before = audit_manifest_json(manifest);
  ASSERT_TRUE(with_before);
  EXPECT_NE(with_before->find("\n  \"privacyBefore\": {\n    \"coverage\": {\n"), std::string::npos);
}

}  // namespace

}  // namespace audit_manifest_test
