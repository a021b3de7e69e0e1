// The audit manifest: the JSON document that travels with an exported capture. It records when the export
// was made, from which capture into which file, over which scope and with which rules, what the export
// wrote, how the written file verified, and what the exported scope still reveals.
//
// The export's driver gathers the facts, fills an AuditManifest (new_audit_manifest stamps the clock and the
// names), serialises it here and writes the bytes atomically.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "pcap/editing/export_records.hpp"
#include "pcap/editing/verification.hpp"
#include "pcap/json/write.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/privacy/inventory/builder.hpp"

namespace tindral {

inline constexpr std::string_view kAuditManifestSchema = "pcap-tindral.manifest.v1";

// The output name used when the output path has no last component that is valid UTF-8.
inline constexpr std::string_view kFallbackOutputFileName = "sanitized.pcap";

// What an export covered: the whole effective capture, or the packets of the view's filter.
enum class ExportScope : std::uint8_t { Full = 0, Subset = 1 };

// "subset" for Subset; "full" for Full and any other value.
std::string_view export_scope_text(ExportScope scope) noexcept;

constexpr ExportScope export_scope_of(bool subset) noexcept { return subset ? ExportScope::Subset : ExportScope::Full; }

// Fields in the order of the document's keys.
struct AuditManifest {
  std::string schema{kAuditManifestSchema};
  std::uint64_t generated_at_unix_ms = 0;
  std::string source_file;  // the session's display name
  std::string output_file;  // last component of the output path, else "sanitized.pcap"
  ExportScope scope = ExportScope::Full;
  std::vector<pcap::PcapEditRule> rules;
  pcap::ExportResult export_result;
  pcap::VerificationReport verification;
  // An inventory of the capture as opened would carry examples of what sanitisation removed (addresses, host
  // names, payload text) into the document that travels with the sanitised export, so the export's driver
  // leaves it absent; the writer still handles a present one.
  std::optional<pcap::PrivacyInventory> privacy_before;
  std::optional<pcap::PrivacyInventory> privacy_after;
  friend bool operator==(const AuditManifest&, const AuditManifest&) = default;
};

// The last component of an output path for "outputFile", or "sanitized.pcap". Never fails.
std::string manifest_output_file_name(std::string_view output_path);

// A manifest with its schema, the clock as Unix milliseconds (0 before 1970), the source's display name, the
// output's file name and the scope; rules, totals, verification and inventories are the caller's to fill.
AuditManifest new_audit_manifest(std::chrono::system_clock::time_point now, std::string source_file,
                                 std::string_view output_path, ExportScope scope);

// Appends the manifest's JSON object at the writer's position: "schema", "generatedAtUnixMs", "sourceFile",
// "outputFile", "scope", "rules" (the edit model's rule objects), "exportResult" (six counts, then
// "warnings"), "verification", "privacyBefore" and "privacyAfter" (objects, or null when absent). A failure of
// a nested record's writer is returned unchanged; the buffer's content is then not to be used.
Result<void> serialize_audit_manifest(const AuditManifest& manifest, pcap::json::Writer& writer);

// The manifest file's bytes: the pretty document at nesting level 0, no byte-order mark and nothing after
// the closing brace.
Result<std::string> audit_manifest_json(const AuditManifest& manifest);

}  // namespace tindral
