// Completion of non-rewrite rule previews (see rule_preview_completion.hpp for the contract).
#include "pcap/editing/rule_preview_completion.hpp"

#include <cmath>
#include <limits>

#include "pcap/index/store/duplicates_notes.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/filtered_counts.hpp"

namespace pcap {
namespace {

// Takes the query's result directly, so each caller can return it in one step. On failure the
// preview keeps the value it had, and matchingPackets is not touched in either case.
Result<void> set_changed(Result<std::uint64_t> counted, PcapRulePreview& preview) {
  if (!counted) return fail(counted.error());
  preview.packetsChanged = *counted;
  return {};
}

// These actions name one packet, so the rule's filter plays no part: with 100 packets selected and
// packet_number 7 present, both counts become 1.
Result<void> set_both_by_existence(SqliteConnection& conn, std::uint64_t packet_number, PcapRulePreview& preview) {
  auto exists = packet_exists(conn, packet_number);
  if (!exists) return fail(exists.error());
  preview.matchingPackets = preview.packetsChanged = *exists ? 1 : 0;
  return {};
}

}  // namespace

Result<void> complete_rule_preview(SqliteConnection& conn, const PcapEditAction& action, const PacketFilter& filter,
                                   std::uint64_t count, PcapRulePreview& preview) {
  switch (edit_action_kind(action)) {
    // With 10 selected packets of which 3 are already dropped, matchingPackets stays 10 and
    // packetsChanged becomes 7.
    case EditActionKind::DropMatching:
      return set_changed(count_filtered_packets_with_mark(conn, filter, PacketMark::Drop), preview);
    case EditActionKind::KeepOnlyMatching:
    case EditActionKind::TrimRange:
      // An empty filter only warns here; the query below still runs, so the preview also shows how
      // many marks would change.
      if (packet_filter_is_empty(filter)) {
        preview.warnings.push_back(make_warning("rule.empty-keep-only-filter",
                                                "keep-only and trim rules need at least one selector", std::nullopt));
      }
      return set_changed(count_keep_only_changes(conn, filter), preview);
    case EditActionKind::ExtractMatching:
      preview.packetsChanged = count;
      preview.warnings.push_back(make_info_warning(
          "rule.extract-preview",
          "extract matching is exported with export_capture_subset and does not mutate packet state"));
      return {};
    case EditActionKind::DuplicatePacket:
      return set_both_by_existence(conn, std::get<action::DuplicatePacket>(action).packet_number, preview);
    case EditActionKind::AnnotatePacket:
      return set_both_by_existence(conn, std::get<action::AnnotatePacket>(action).packet_number, preview);
    case EditActionKind::InsertDelay: {
      const auto& delay = std::get<action::InsertDelay>(action);
      // At the largest 64-bit number, adding 1 would wrap to 0 and select from the first packet,
      // so the value is kept as it is. Otherwise the delay starts one packet later: after_packet 5
      // gives start 6.
      const std::uint64_t start = delay.after_packet == std::numeric_limits<std::uint64_t>::max()
                                      ? delay.after_packet
                                      : delay.after_packet + 1;
      PacketFilter moved = filter;
      // The later of the two starts wins, so the delay cannot reach packets the filter excludes:
      // with start 6, a filter from 10 stays at 10 and a filter from 3 moves to 6. The filter's
      // other selectors still apply.
      moved.packetStart = moved.packetStart ? std::max(*moved.packetStart, start) : start;
      auto n = count_filtered_packets(conn, moved);
      if (!n) return fail(n.error());
      preview.matchingPackets = preview.packetsChanged = *n;
      // A rule checked by validate_edit_rule does not get this far with such a delay; the warning
      // serves a caller that completes a preview without that check.
      if (!std::isfinite(delay.delay_seconds)) {
        preview.warnings.push_back(
            make_warning("rule.invalid-delay", "insert delay requires a finite delay in seconds", std::nullopt));
      }
      return {};
    }
    case EditActionKind::TimestampScale:
      preview.packetsChanged = count;
      return {};
    default:
      return {};
  }
}

}  // namespace pcap
