// The records that carry the outcome of editing work: export warnings, action summaries, rule previews and the
// per-packet outcome of a rewrite kernel, with the accumulator that merges outcomes into a running preview and
// the JSON forms (compact in the packet index's `preview_json`, pretty in recipe files and manifests).
//
// Sections: Records · Constructors and accumulation · JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/json/value.hpp"
#include "pcap/json/write.hpp"
#include "pcap/result.hpp"

namespace pcap {

// [SECTION] Records

// One remark about an export, a rule or a packet. `severity` is a text: the system writes "info" or "warning",
// and the reader keeps whatever string it finds.
struct PcapExportWarning {
  std::string code;
  std::string severity;
  std::string message;
  std::optional<std::uint64_t> packetNumber;

  friend bool operator==(const PcapExportWarning&, const PcapExportWarning&) = default;
};

// A message key of the "edit-plan.summary." family with named text parameters. The parameters are kept sorted
// by name (byte order) and written in that order, so equal summaries always give equal JSON.
struct ActionSummary {
  std::string key;
  std::map<std::string, std::string> params;

  friend bool operator==(const ActionSummary&, const ActionSummary&) = default;
};

// The dry-run result of one rule, also the running total of a rewrite pass.
struct PcapRulePreview {
  std::uint64_t matchingPackets = 0;
  std::uint64_t packetsChanged = 0;
  std::uint64_t bytesChanged = 0;
  std::uint64_t checksumRepairs = 0;
  std::vector<PcapExportWarning> warnings;
  ActionSummary summary;

  friend bool operator==(const PcapRulePreview&, const PcapRulePreview&) = default;
};

// What one rewrite or scrub kernel did to one packet.
struct PacketRewriteOutcome {
  std::vector<PcapExportWarning> warnings;
  std::uint64_t bytes_changed = 0;
  std::uint64_t checksum_repairs = 0;
  bool changed = false;
};

// [SECTION] Constructors and accumulation

// Warnings a preview gathers through add_packet_outcome; the counts still cover every packet.
inline constexpr std::size_t kPreviewWarningCap = 20;

// Severity "info", no packet number. Never fails.
PcapExportWarning make_info_warning(std::string_view code, std::string_view message);
// Severity "warning" and the packet number as given. Never fails.
PcapExportWarning make_warning(std::string_view code, std::string_view message,
                               std::optional<std::uint64_t> packet_number);
// As make_warning, but takes the already formatted message over instead of copying it.
PcapExportWarning make_rewrite_warning(std::string_view code, std::string&& message,
                                       std::optional<std::uint64_t> packet_number);

// Merges one packet's outcome into a running preview: packetsChanged +1 when changed; bytes and checksum counts
// added for every packet; the outcome's warnings appended in order while the preview holds fewer than 20, the
// rest dropped silently. matchingPackets and summary are the caller's. Consumes the outcome; never fails.
void add_packet_outcome(PcapRulePreview& preview, PacketRewriteOutcome&& outcome);

// [SECTION] JSON

// Compact writers: append the record's JSON to `out`. Never fail.
void serialize_export_warning(const PcapExportWarning& warning, std::string& out);
void serialize_action_summary(const ActionSummary& summary, std::string& out);
void serialize_rule_preview(const PcapRulePreview& preview, std::string& out);

// Write the record as one value at the writer's position, in the writer's layout. Never fail.
void serialize_export_warning_pretty(const PcapExportWarning& warning, json::Writer& writer);
void serialize_action_summary_pretty(const ActionSummary& summary, json::Writer& writer);
void serialize_rule_preview_pretty(const PcapRulePreview& preview, json::Writer& writer);

// Readers of one record from a value of a larger document (object or positional array). On failure the
// reader's error with its position; never a partial record.
Result<PcapExportWarning> deserialize_export_warning(const json::Value& value);
Result<ActionSummary> deserialize_action_summary(const json::Value& value);
Result<PcapRulePreview> deserialize_rule_preview(const json::Value& value);

// Readers of one record from a whole text (a stored `preview_json`): only white space may follow it.
Result<PcapExportWarning> deserialize_export_warning(std::string_view text);
Result<ActionSummary> deserialize_action_summary(std::string_view text);
Result<PcapRulePreview> deserialize_rule_preview(std::string_view text);

}  // namespace pcap
