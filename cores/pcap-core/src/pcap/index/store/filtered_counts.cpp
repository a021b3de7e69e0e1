/*
 * Answers read-only questions about the packets a filter selects: how many there are, how many
 * marks a rule would change, which records a rewrite visits and what their timestamps are. The
 * filter is first turned into SQL with the resolution read on the same connection, then placed in
 * a query and run with its parameters, either as a count or as a list of rows. The walk over
 * rewrite targets leaves this path when the filter is empty and pages through the table instead.
 */
#include "pcap/index/store/filtered_counts.hpp"

#include <limits>

#include <fmt/format.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/schema.hpp"

namespace pcap {
namespace {

// The resolution is needed because time bounds compare seconds plus fraction divided by it. The
// result keeps its "where ", so it can follow the table name directly and vanishes when there are
// no clauses.
Result<FilterSql> filter_where(SqliteConnection& conn, const PacketFilter& filter) {
  auto resolution = read_timestamp_resolution(conn);
  if (!resolution) return fail(resolution.error());
  return packet_filter_sql(filter, *resolution);
}

Result<std::uint64_t> run_count(SqliteConnection& conn, const std::string& sql, const std::vector<std::string>& params) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  auto n = query_count_with_text_params(*stmt, params);
  if (!n) return fail(n.error());
  // A negative count becomes 0, since a direct cast would turn -1 into the largest 64-bit value.
  return *n < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(*n);
}

// The reader takes columns by position, so the select list in `sql` and `read_row` must agree in
// order and number.
template <class Row, class ReadRow>
Result<std::vector<Row>> select_rows(SqliteConnection& conn, const std::string& sql,
                                     const std::vector<std::string>& params, ReadRow read_row) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  if (auto b = bind_text_params(*stmt, params); !b) return fail(b.error());
  return collect_rows<Row>(*stmt, read_row);
}

Result<PacketTimestampRow> read_timestamp_row(const Statement& stmt) {
  auto number = column_i64(stmt, 0);
  if (!number) return fail(number.error());
  auto sec = column_u32(stmt, 1);
  if (!sec) return fail(sec.error());
  auto frac = column_u32(stmt, 2);
  if (!frac) return fail(frac.error());
  return PacketTimestampRow{*number, *sec, *frac};
}

}  // namespace

Result<std::uint64_t> count_filtered_packets(SqliteConnection& conn, const PacketFilter& filter) {
  auto sql = filter_where(conn, filter);
  if (!sql) return fail(sql.error());
  return run_count(conn, fmt::format("select count(*) from packets {}", sql->where_sql), sql->params);
}

Result<std::uint64_t> count_filtered_packets_with_mark(SqliteConnection& conn, const PacketFilter& filter,
                                                       PacketMark mark) {
  auto sql = filter_where(conn, filter);
  if (!sql) return fail(sql.error());
  // The mark test continues an existing where-clause or starts one: no filter gives "where mark !=
  // ?1", a filter with two parameters gives "and mark != ?3". The number is computed before the
  // mark is appended, and appending it last leaves the filter's own numbers valid.
  const char* joiner = sql->where_sql.empty() ? "where" : "and";
  const std::size_t n = sql->params.size() + 1;
  sql->params.emplace_back(packet_mark_text(mark));
  return run_count(conn, fmt::format("select count(*) from packets {} {} mark != ?{}", sql->where_sql, joiner, n),
                   sql->params);
}

Result<std::uint64_t> count_keep_only_changes(SqliteConnection& conn, const PacketFilter& filter) {
  auto cond = filter_condition_sql(conn, filter);
  if (!cond) return fail(cond.error());
  // The condition is tested as the keep-only update decides: true keeps, false and null drop. Testing
  // "not (cond)" would leave out the packets whose condition is null.
  const std::string& c = cond->where_sql;
  // The condition appears twice in the text, but its numbered placeholders refer to the same
  // parameters, so these are bound once. A selected packet marked drop counts through the first
  // half and an unselected one with another mark through the second.
  return run_count(conn,
                   fmt::format("select count(*) from packets where ((case when ({0}) then 1 else 0 end)=1 and "
                               "mark='drop') or ((case when ({0}) then 1 else 0 end)=0 and mark!='drop')",
                               c),
                   cond->params);
}

Result<std::vector<StoredPacketRecord>> select_rewrite_targets(SqliteConnection& conn, const PacketFilter& filter) {
  auto sql = filter_where(conn, filter);
  if (!sql) return fail(sql.error());
  // The column list matches the one in for_each_rewrite_target because both are read by
  // read_stored_packet_record; change them together.
  return select_rows<StoredPacketRecord>(
      conn,
      fmt::format("select packet_number,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,"
                  "original_len,link_type,edited_payload\n         from packets {} order by packet_number",
                  sql->where_sql),
      sql->params, read_stored_packet_record);
}

Result<void> for_each_rewrite_target(SqliteConnection& conn, const PacketFilter& filter,
                                     const std::function<Result<void>(StoredPacketRecord&)>& visit) {
  // With a filter, all matching records are loaded before the first visit. Writes by the visitor
  // then cannot change the selection, for example under editedOnly, where an edit would make a
  // packet match.
  if (!packet_filter_is_empty(filter)) {
    auto targets = select_rewrite_targets(conn, filter);
    if (!targets) return fail(targets.error());
    for (StoredPacketRecord& record : *targets) {
      if (auto r = visit(record); !r) return r;
    }
    return {};
  }
  constexpr std::int64_t kSliceRows = 4096;
  // Starts at the lowest value so the first slice begins with the first packet. Packets numbered 1
  // to 10000 come in slices ending at 4096, 8192 and 10000, and a fourth, empty read ends the
  // walk.
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    auto stmt = conn.prepare_cached(
        "select packet_number,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,original_len,"
        "link_type,edited_payload from packets where packet_number>?1 order by packet_number limit ?2");
    if (!stmt) return fail(stmt.error());
    const SqlParam params[] = {SqlParam::of(after), SqlParam::of(kSliceRows)};
    if (auto b = bind_params(*stmt, params); !b) return fail(b.error());
    auto slice = collect_rows<StoredPacketRecord>(*stmt, read_stored_packet_record);
    if (!slice) return fail(slice.error());
    if (slice->empty()) return {};
    // Taken before the visits, because the visitor gets each record by mutable reference and could
    // change or move from it. The next slice starts after this number.
    after = slice->back().packet_number;
    for (StoredPacketRecord& record : *slice) {
      if (auto r = visit(record); !r) return r;
    }
  }
}

Result<std::vector<PacketTimestampRow>> select_original_timestamps(SqliteConnection& conn,
                                                                   const PacketFilter& filter) {
  auto sql = filter_where(conn, filter);
  if (!sql) return fail(sql.error());
  // The filter's time bounds test the effective time, while these columns hold the captured one. A
  // packet captured at 5 s and edited to 50 s is selected by a start of 40 but is returned with 5.
  return select_rows<PacketTimestampRow>(
      conn,
      fmt::format("select packet_number,timestamp_sec,timestamp_usec from packets {} order by packet_number",
                  sql->where_sql),
      sql->params, read_timestamp_row);
}

Result<std::vector<PacketTimestampRow>> select_effective_timestamps(SqliteConnection& conn,
                                                                    const PacketFilter& filter) {
  auto sql = filter_where(conn, filter);
  if (!sql) return fail(sql.error());
  // These are the same coalesce expressions as in the filter's time clause, so the returned times
  // are the ones its bounds were tested on.
  return select_rows<PacketTimestampRow>(
      conn,
      fmt::format("select packet_number,coalesce(edited_timestamp_sec,timestamp_sec),coalesce(edited_timestamp_usec,"
                  "timestamp_usec) from packets {} order by packet_number",
                  sql->where_sql),
      sql->params, read_timestamp_row);
}

}  // namespace pcap
