// Rule operations: the engine's whole rule interface towards the worker. Each takes the open capture, opens its
// own connection to the index and closes it before returning. Every changing operation stores its change,
// rebuilds the effective capture once and reads the rule list back inside one write transaction, so a change is
// stored together with its effect on the packets or not at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/model/edit_rule.hpp"

namespace pcap {

// The stored rules in rule order (created_at_ms, then id). No transaction. Fails with the open's or the
// listing's error.
Result<std::vector<PcapEditRule>> list_edit_rules(const IndexedCapture& capture);

// Stores one rule (new, or replacing the stored rule with the same id): defaults filled, preview built against
// the current effective capture, row written, capture rebuilt, rules listed, committed. Returns the stored rule
// as read back; an enabled rule carries the preview the rebuild wrote for it at its place in the pipeline, a
// disabled one the preview built before the rebuild. Fails with the first error (the preview's, SQLite's, the
// rebuild's, "rule {} was not stored" when the stored id is not listed, or the commit's); the transaction is
// rolled back then and nothing of the change remains.
Result<PcapEditRule> save_edit_rule(const IndexedCapture& capture, PcapEditRule rule);

// Deletes the rule with this id (an unknown id deletes nothing and is no error), rebuilds, and returns the list.
Result<std::vector<PcapEditRule>> delete_edit_rule(const IndexedCapture& capture, const std::string& id);

// Sets only the rule's enabled flag (an unknown id is no error), rebuilds, and returns the list.
Result<std::vector<PcapEditRule>> set_edit_rule_enabled(const IndexedCapture& capture, const std::string& id,
                                                        bool enabled);

// Replaces every rule by the given list in its order: each rule's defaults filled, its createdAtMs set to T + i
// (T the clock read once, i its position), its preview built against the effective capture of the replaced
// list, its row written (a later rule with an earlier one's id replaces it); then one rebuild. Returns the list.
// Any failure rolls everything back.
Result<std::vector<PcapEditRule>> replace_edit_rules(const IndexedCapture& capture, std::vector<PcapEditRule> rules);

// The rules that a caller builds from the analysis of the capture without any rule.
using RulesFromAnalysis = std::function<std::vector<PcapEditRule>(const CaptureAnalysis&)>;

// Replaces every rule by a list chosen from the capture as the new list's first rule will see it: in one
// transaction the stored rules are deleted, the capture is rebuilt without them and analysed (analyze_capture),
// and the list that `make_rules` returns for that analysis is stored as replace_edit_rules stores it, then
// rebuilt. So a rule whose filter names what the analysis found (a conversation key, an address) matches the
// packets it was chosen from even when the replaced rules had rewritten them. Any failure rolls everything
// back and the old rules stay. `limits` cuts the analysis's lists to what `make_rules` reads (on a large capture
// the whole lists cost hundreds of MiB). Returns the list.
Result<std::vector<PcapEditRule>> replace_edit_rules_from_analysis(const IndexedCapture& capture,
                                                                   const RulesFromAnalysis& make_rules,
                                                                   const AnalysisListLimits& limits = {});

// The rule's preview against the effective capture of the stored rules, without this rule; writes nothing and
// opens no transaction.
Result<PcapRulePreview> preview_edit_rule_at_path(const IndexedCapture& capture, PcapEditRule rule);

// Test seam: called with every connection a rule operation opens, before its transaction begins (for example
// to make the commit fail through a commit hook). The same seam as set_edit_connection_hook, which the manual
// edits share. Empty in production.
using RuleOperationConnectionHook = std::function<void(SqliteConnection&)>;
void set_rule_operation_connection_hook(RuleOperationConnectionHook hook);

}  // namespace pcap
