// Mark, duplicate and note rules (see rules_marks.hpp for the contracts).
#include "pcap/index/store/rules_marks.hpp"

#include <fmt/format.h>

#include "pcap/index/store/duplicates_notes.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/schema.hpp"

namespace pcap {

Result<std::int64_t> execute_text_params(SqliteConnection& conn, std::string_view sql,
                                         const std::vector<std::string>& texts) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  if (auto b = bind_text_params(*stmt, texts); !b) return fail(b.error());
  return execute_prepared(*stmt);
}

namespace {

Result<void> drop_matching(SqliteConnection& conn, const PacketFilter& filter) {
  auto resolution = read_timestamp_resolution(conn);
  if (!resolution) return fail(resolution.error());
  FilterSql sql = packet_filter_sql(filter, *resolution);
  // The mark goes in after the filter's own values, so its placeholder number is the new size:
  // with two filter values the statement reads mark=?3, and the filter's placeholders keep their
  // numbers.
  sql.params.emplace_back("drop");
  auto done = execute_text_params(conn, fmt::format("update packets set mark=?{} {}", sql.params.size(), sql.where_sql),
                                  sql.params);
  // The changed-row count is dropped, so a filter that selects no packet is a success.
  if (!done) return fail(done.error());
  return {};
}

Result<void> keep_only_matching(SqliteConnection& conn, const PacketFilter& filter) {
  // This test comes before any SQL, so a refused rule leaves every mark as it was.
  if (packet_filter_is_empty(filter)) {
    return fail(make_invalid_input_error("keep-only and trim rules need a selector"));
  }
  auto cond = filter_condition_sql(conn, filter);
  if (!cond) return fail(cond.error());
  // Each packet gets a mark here, so marks set by earlier rules are overwritten: a dropped packet
  // that matches becomes "keep" again. A condition that evaluates to null, as a comparison with a
  // null column does, falls to the else branch and drops the packet.
  auto done = execute_text_params(
      conn, fmt::format("update packets set mark=case when ({}) then 'keep' else 'drop' end", cond->where_sql),
      cond->params);
  if (!done) return fail(done.error());
  return {};
}

}  // namespace

Result<void> apply_mark_rules(SqliteConnection& conn, const PcapEditAction& action, const PacketFilter& filter,
                              std::uint64_t duplicate_created_at_ms) {
  switch (edit_action_kind(action)) {
    case EditActionKind::DropMatching:
      return drop_matching(conn, filter);
    case EditActionKind::KeepOnlyMatching:
    case EditActionKind::TrimRange:
      return keep_only_matching(conn, filter);
    case EditActionKind::DuplicatePacket: {
      const auto& dup = std::get<action::DuplicatePacket>(action);
      // Without an after_packet, a copy of packet 7 is passed as (7, 7); with after_packet 12 it
      // is (7, 12).
      return insert_packet_duplicate(conn, dup.packet_number, dup.after_packet.value_or(dup.packet_number),
                                     duplicate_created_at_ms);
    }
    case EditActionKind::AnnotatePacket: {
      const auto& note = std::get<action::AnnotatePacket>(action);
      return upsert_packet_note(conn, note.packet_number, note.comment);
    }
    default:
      return {};
  }
}

}  // namespace pcap
