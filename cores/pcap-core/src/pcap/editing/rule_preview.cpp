// Rule preview (see rule_preview.hpp for the contracts).
#include "pcap/editing/rule_preview.hpp"

#include "pcap/editing/rule_preview_completion.hpp"
#include "pcap/editing/rule_rewrite.hpp"
#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/model/action_summary.hpp"

namespace pcap {

// A bound the trim leaves unset keeps the filter's value, and a set one may widen the selection:
// packet_start 5 over a filter of packets 10 to 100 gives 5 to 100. For every action other than a
// trim the filter comes back as a plain copy.
PacketFilter resolve_rule_filter(const PacketFilter& filter, const PcapEditAction& action) {
  PacketFilter resolved = filter;
  if (const auto* trim = std::get_if<action::TrimRange>(&action)) {
    if (trim->packet_start) resolved.packetStart = trim->packet_start;
    if (trim->packet_end) resolved.packetEnd = trim->packet_end;
    if (trim->time_start_seconds) resolved.timeStartSeconds = trim->time_start_seconds;
    if (trim->time_end_seconds) resolved.timeEndSeconds = trim->time_end_seconds;
  }
  return resolved;
}

Result<PcapRulePreview> build_rule_preview(const std::filesystem::path& source_path, SqliteConnection& conn,
                                           const PcapEditRule& rule) {
  if (auto valid = validate_edit_rule(rule); !valid) return fail(valid.error());
  const PacketFilter filter = resolve_rule_filter(rule.filter, rule.action);
  // Rewrite kinds are counted too, so a failing count is reported before any of their argument
  // errors.
  auto count = count_filtered_packets(conn, filter);
  if (!count) return fail(count.error());
  auto rewritten = preview_rewrite_rule(source_path, conn, rule.action, filter);
  if (!rewritten) return fail(rewritten.error());
  // A rewrite's dry run counted its own targets and set its own summary, so it replaces the count
  // taken above.
  if (*rewritten) return std::move(**rewritten);
  PcapRulePreview preview;
  // Both counts start equal because completion may correct them, for example lowering
  // packetsChanged when some matches are already dropped.
  preview.matchingPackets = preview.packetsChanged = *count;
  preview.summary = summarize_edit_action(rule.action, *count);
  if (auto done = complete_rule_preview(conn, rule.action, filter, *count, preview); !done) return fail(done.error());
  return preview;
}

Result<std::optional<PcapRulePreview>> apply_rewrite_rule_with_preview(const std::filesystem::path& source_path,
                                                                       SqliteConnection& conn,
                                                                       const PcapEditRule& rule) {
  // The kind is tested before validation, so a non-rewrite rule with invalid values gives none
  // here instead of an error.
  if (!is_rewrite_kind(edit_action_kind(rule.action))) return std::optional<PcapRulePreview>();
  if (auto valid = validate_edit_rule(rule); !valid) return fail(valid.error());
  const PacketFilter filter = resolve_rule_filter(rule.filter, rule.action);
  // The number itself is not used; the query runs so that its failure comes at the same point as
  // in build_rule_preview.
  if (auto count = count_filtered_packets(conn, filter); !count) return fail(count.error());
  return run_rewrite_rule(source_path, conn, rule.action, filter, RewriteMode::ApplyWithPreview);
}

}  // namespace pcap
