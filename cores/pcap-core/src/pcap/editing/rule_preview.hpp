// Rule preview: a rule's dry-run result against the index as it stands, without writing anything. Rewrite kinds
// run their kernels over private copies of the matching packets' bytes; the other kinds are counted and
// completed by complete_rule_preview.
#pragma once

#include <filesystem>
#include <optional>

#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// The filter a rule selects with: the rule's own, except that each bound a trim_range action sets replaces the
// filter's packetStart, packetEnd, timeStartSeconds or timeEndSeconds (replaced, not intersected). Pure.
PacketFilter resolve_rule_filter(const PacketFilter& filter, const PcapEditAction& action);

// The rule's preview. The rule is first checked with validate_edit_rule (a non-finite delay, time bound or
// timestamp-scale value fails here with that text, before any query); then the resolved filter's packets are
// counted; a rewrite kind gives its dry run (preview_rewrite_rule), every other kind a preview with both counts
// equal to the count, the summary of summarize_edit_action, completed by complete_rule_preview. Fails with the
// first error of the check, the count, the argument preparation or a query; no partial preview. Never writes to
// the index; may run inside or outside a transaction.
Result<PcapRulePreview> build_rule_preview(const std::filesystem::path& source_path, SqliteConnection& conn,
                                           const PcapEditRule& rule);

// For a rewrite rule: the preview build_rule_preview would give, computed in the same pass that applies the rule
// (run_rewrite_rule in ApplyWithPreview mode), after the same check. None, with nothing read or written, for
// every other kind. Fails as build_rule_preview or apply_rewrite_rule would; writes the changed packets.
Result<std::optional<PcapRulePreview>> apply_rewrite_rule_with_preview(const std::filesystem::path& source_path,
                                                                       SqliteConnection& conn,
                                                                       const PcapEditRule& rule);

}  // namespace pcap
