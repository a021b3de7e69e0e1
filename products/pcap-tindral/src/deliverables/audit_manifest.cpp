// The audit manifest's document and writer.
#include "deliverables/audit_manifest.hpp"

#include "deliverables/document_text.hpp"
#include "pcap/privacy/inventory/inventory.hpp"

namespace tindral {

// Builds the audit manifest in two stages. new_audit_manifest fills the identity fields and leaves
// the rest at their defaults; once the caller has set those, audit_manifest_json opens a pretty
// writer over one string and serialize_audit_manifest streams the object into it. Nothing is
// sorted or buffered by key, so the order of the calls is the order of the document.
std::string_view export_scope_text(ExportScope scope) noexcept {
  return scope == ExportScope::Subset ? "subset" : "full";
}

std::string manifest_output_file_name(std::string_view output_path) {
  // "out/clean.pcap" gives "clean.pcap", while "out/.." has no usable last component and gives the
  // fallback, so "outputFile" is filled in either case.
  return last_path_component(output_path).value_or(std::string(kFallbackOutputFileName));
}

AuditManifest new_audit_manifest(std::chrono::system_clock::time_point now, std::string source_file,
                                 std::string_view output_path, ExportScope scope) {
  AuditManifest manifest;
  manifest.generated_at_unix_ms = unix_milliseconds(now);
  manifest.source_file = std::move(source_file);
  manifest.output_file = manifest_output_file_name(output_path);
  manifest.scope = scope;
  return manifest;
}

namespace {

// Writes a complete value, so the caller must have written its key first. The warnings array is
// opened and closed even when there are no warnings, which keeps the key present as an empty
// array.
void serialize_export_result(const pcap::ExportResult& result, pcap::json::Writer& writer) {
  writer.begin_object();
  writer.key("packetsWritten");
  writer.unsigned_integer(result.packets_written);
  writer.key("packetsDropped");
  writer.unsigned_integer(result.packets_dropped);
  writer.key("bytesWritten");
  writer.unsigned_integer(result.bytes_written);
  writer.key("rulesApplied");
  writer.unsigned_integer(result.rules_applied);
  writer.key("packetsChanged");
  writer.unsigned_integer(result.packets_changed);
  writer.key("checksumRepairs");
  writer.unsigned_integer(result.checksum_repairs);
  writer.key("warnings");
  writer.begin_array();
  for (const auto& warning : result.warnings) pcap::serialize_export_warning_pretty(warning, writer);
  writer.end_array();
  writer.end_object();
}

}  // namespace

Result<void> serialize_audit_manifest(const AuditManifest& manifest, pcap::json::Writer& writer) {
  writer.begin_object();
  writer.key("schema");
  writer.string(manifest.schema);
  writer.key("generatedAtUnixMs");
  writer.unsigned_integer(manifest.generated_at_unix_ms);
  writer.key("sourceFile");
  writer.string(manifest.source_file);
  writer.key("outputFile");
  writer.string(manifest.output_file);
  writer.key("scope");
  writer.string(export_scope_text(manifest.scope));
  writer.key("rules");
  writer.begin_array();
  for (const auto& rule : manifest.rules) pcap::serialize_edit_rule_pretty(rule, writer);
  writer.end_array();
  writer.key("exportResult");
  serialize_export_result(manifest.export_result, writer);
  writer.key("verification");
  // The key is already out and the object still open when this returns early, so a failure leaves
  // unfinished JSON in the writer's buffer.
  if (auto written = pcap::serialize_verification_report(manifest.verification, writer); !written) return written;
  // These two helpers take the key as an argument, which is why no writer.key call precedes them.
  pcap::json_entry_privacy_inventory(writer, "privacyBefore", manifest.privacy_before);
  pcap::json_entry_privacy_inventory(writer, "privacyAfter", manifest.privacy_after);
  writer.end_object();
  return {};
}

Result<std::string> audit_manifest_json(const AuditManifest& manifest) {
  std::string out;
  out.reserve(128);
  pcap::json::Writer writer(out, pcap::json::Layout::Pretty);
  // The partial text lives in the local string and is dropped with it, so a caller gets either the
  // whole document or the error.
  if (auto written = serialize_audit_manifest(manifest, writer); !written) return fail(written.error());
  return out;
}

}  // namespace tindral
