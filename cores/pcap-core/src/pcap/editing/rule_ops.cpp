// Rule operations (see rule_ops.hpp for the contracts).
#include "pcap/editing/rule_ops.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "pcap/editing/rule_preview.hpp"
#include "pcap/editing/rule_rewrite.hpp"
#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/edit_transaction.hpp"
#include "pcap/index/store/rebuild.hpp"
#include "pcap/index/store/rule_storage.hpp"

namespace pcap {
namespace {

Result<SqliteConnection> open_index(const IndexedCapture& capture) { return open_edit_connection(capture); }

// Whether an enabled rule of the list rewrites packet bytes, which gives rows an edited payload.
bool rewrites_payloads(const std::vector<PcapEditRule>& rules) {
  return std::any_of(rules.begin(), rules.end(), [](const PcapEditRule& rule) {
    return rule.enabled && is_rewrite_kind(edit_action_kind(rule.action));
  });
}

// The frame of the changing operations: begin, change, rebuild, list, commit, the free pages given back.
// `after_list` may inspect the list before the commit and fail the operation.
template <class Change, class AfterList>
Result<std::vector<PcapEditRule>> change_rules(const IndexedCapture& capture, Change change, AfterList after_list) {
  auto conn = open_index(capture);
  if (!conn) return fail(conn.error());
  auto tx = IndexTransaction::begin(*conn);
  if (!tx) return fail(tx.error());
  // A list that cannot be read (a damaged row, which the change may delete) counts as one without rewrites.
  const auto before = list_edit_rule_rows(*conn);
  if (auto changed = change(*conn); !changed) return fail(changed.error());
  if (auto rebuilt = reload_rules_and_rebuild(capture.source_path, *conn); !rebuilt) return fail(rebuilt.error());
  auto rules = list_edit_rule_rows(*conn);
  if (!rules) return fail(rules.error());
  if (auto checked = after_list(*rules); !checked) return fail(checked.error());
  if (auto committed = commit_index_transaction(*tx); !committed) return fail(committed.error());
  (void)give_back_free_pages(*conn, before && rewrites_payloads(*before) && !rewrites_payloads(*rules));
  return rules;
}

Result<void> list_is_fine(const std::vector<PcapEditRule>&) { return {}; }

// The preview written with a saved or replacing rule's row. The rebuild that follows builds an enabled rewrite rule's
// preview again, at the rule's place and in the same pass that applies it, and writes it over this one; a
// dry run against the current capture first would be a second full pass over the rule's packets whose result
// is thrown away. Such a rule gets only the checks that refuse it before any packet is read (its validation
// and its filter) and an empty preview. A payload replacement keeps its dry run: its kernel can refuse a
// packet of the current capture, and that refusal stays the save's error.
Result<PcapRulePreview> preview_for_saving(const IndexedCapture& capture, SqliteConnection& conn,
                                           const PcapEditRule& rule) {
  const EditActionKind kind = edit_action_kind(rule.action);
  if (!rule.enabled || !is_rewrite_kind(kind) || kind == EditActionKind::ReplacePayload) {
    return build_rule_preview(capture.source_path, conn, rule);
  }
  if (auto valid = validate_edit_rule(rule); !valid) return fail(valid.error());
  if (auto count = count_filtered_packets(conn, resolve_rule_filter(rule.filter, rule.action)); !count) {
    return fail(count.error());
  }
  return PcapRulePreview{};
}

// The change of replace_edit_rules on the caller's connection and transaction, once every stored rule is
// deleted: each given rule with its defaults filled, createdAtMs T + i and its preview against the effective
// capture of the replaced list (preview_for_saving: the rebuild writes an enabled rewrite rule's own), written in
// order.
Result<void> store_replacement_rules(const IndexedCapture& capture, SqliteConnection& conn,
                                     std::vector<PcapEditRule> rules) {
  const std::uint64_t base_ms = current_time_ms();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    PcapEditRule rule = fill_edit_rule_defaults(std::move(rules[i]));
    rule.createdAtMs = base_ms + i;
    auto preview = preview_for_saving(capture, conn, rule);
    if (!preview) return fail(preview.error());
    if (auto r = store_edit_rule_row(conn, rule, *preview, kReplaceEditRulesInsertSql); !r) return r;
  }
  return {};
}

}  // namespace

void set_rule_operation_connection_hook(RuleOperationConnectionHook hook) { set_edit_connection_hook(std::move(hook)); }

Result<std::vector<PcapEditRule>> list_edit_rules(const IndexedCapture& capture) {
  auto conn = open_index(capture);
  if (!conn) return fail(conn.error());
  return list_edit_rule_rows(*conn);
}

Result<PcapEditRule> save_edit_rule(const IndexedCapture& capture, PcapEditRule rule) {
  rule = fill_edit_rule_defaults(std::move(rule));
  PcapEditRule stored;
  auto listed = change_rules(
      capture,
      [&](SqliteConnection& conn) -> Result<void> {
        auto preview = preview_for_saving(capture, conn, rule);
        if (!preview) return fail(preview.error());
        return store_edit_rule_row(conn, rule, *preview, kSaveEditRuleInsertSql);
      },
      [&](const std::vector<PcapEditRule>& rules) -> Result<void> {
        for (const PcapEditRule& r : rules) {
          if (r.id == rule.id) {
            stored = r;
            return {};
          }
        }
        return fail(fmt::format("rule {} was not stored", rule.id));
      });
  if (!listed) return fail(listed.error());
  return stored;
}

Result<std::vector<PcapEditRule>> delete_edit_rule(const IndexedCapture& capture, const std::string& id) {
  return change_rules(
      capture,
      [&](SqliteConnection& conn) -> Result<void> {
        const SqlParam params[] = {SqlParam::text(id)};
        auto done = execute_with_params(conn, "delete from edit_rules where id=?1", params);
        if (!done) return fail(done.error());
        return {};
      },
      list_is_fine);
}

Result<std::vector<PcapEditRule>> set_edit_rule_enabled(const IndexedCapture& capture, const std::string& id,
                                                        bool enabled) {
  return change_rules(
      capture,
      [&](SqliteConnection& conn) -> Result<void> {
        const SqlParam params[] = {SqlParam::of(std::int64_t{enabled ? 1 : 0}), SqlParam::text(id)};
        auto done = execute_with_params(conn, "update edit_rules set enabled=?1 where id=?2", params);
        if (!done) return fail(done.error());
        return {};
      },
      list_is_fine);
}

Result<std::vector<PcapEditRule>> replace_edit_rules(const IndexedCapture& capture, std::vector<PcapEditRule> rules) {
  return change_rules(
      capture,
      [&](SqliteConnection& conn) -> Result<void> {
        if (auto r = conn.execute_batch("delete from edit_rules"); !r) return r;
        return store_replacement_rules(capture, conn, std::move(rules));
      },
      list_is_fine);
}

Result<std::vector<PcapEditRule>> replace_edit_rules_from_analysis(const IndexedCapture& capture,
                                                                   const RulesFromAnalysis& make_rules,
                                                                   const AnalysisListLimits& limits) {
  return change_rules(
      capture,
      [&](SqliteConnection& conn) -> Result<void> {
        if (auto r = conn.execute_batch("delete from edit_rules"); !r) return r;
        if (auto r = reload_rules_and_rebuild(capture.source_path, conn); !r) return fail(r.error());
        auto analysis = analyze_capture(conn, limits);
        if (!analysis) return fail(analysis.error());
        return store_replacement_rules(capture, conn, make_rules(*analysis));
      },
      list_is_fine);
}

Result<PcapRulePreview> preview_edit_rule_at_path(const IndexedCapture& capture, PcapEditRule rule) {
  auto conn = open_index(capture);
  if (!conn) return fail(conn.error());
  return build_rule_preview(capture.source_path, *conn, fill_edit_rule_defaults(std::move(rule)));
}

}  // namespace pcap
