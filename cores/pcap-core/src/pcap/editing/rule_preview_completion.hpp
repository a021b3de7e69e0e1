// Completion of the preview of a rule that rewrites no packet bytes (drop, keep-only, extract, duplicate,
// insert delay, trim, timestamp scale, annotate): the counts set to what the action really changes and the
// warnings of the "rule." family added.
#pragma once

#include <cstdint>

#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// Adjusts `preview` (built by the caller with both counts equal to `count`) by the action's kind, with at most
// one query of each kind and at most one warning added, never with a packet number:
//   drop_matching           packetsChanged = selected packets not yet dropped;
//   keep_only_matching,
//   trim_range              "rule.empty-keep-only-filter" when the filter has no selector, then packetsChanged
//                           = the packets whose mark the rule would change;
//   extract_matching        packetsChanged = count, info "rule.extract-preview";
//   duplicate_packet,
//   annotate_packet         both counts 1 when packet_number exists, else 0;
//   insert_delay            both counts = the selected packets above after_packet; "rule.invalid-delay" when the
//                           delay is not finite;
//   timestamp_scale         packetsChanged = count;
//   any other kind          unchanged.
// Reads the index only; a failing query is returned unchanged (the preview may then hold the warning already).
Result<void> complete_rule_preview(SqliteConnection& conn, const PcapEditAction& action, const PacketFilter& filter,
                                   std::uint64_t count, PcapRulePreview& preview);

}  // namespace pcap
