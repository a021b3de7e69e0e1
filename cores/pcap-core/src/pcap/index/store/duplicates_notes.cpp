// Duplicate and note rows (see duplicates_notes.hpp for the contracts).
#include "pcap/index/store/duplicates_notes.hpp"

#include <fmt/format.h>

#include "pcap/index/store/rule_storage.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// Writes copy rows and note rows for packets, each write guarded by a look-up of the packet
// numbers it refers to. Both writes go through require_packet, which turns a false answer of
// packet_exists into the not-found error, so a missing packet ends the call before its insert
// runs. The look-up and the insert are separate statements on one connection, so they see the same
// state of the index when the caller holds a transaction around them.
Error packet_not_found_error(std::uint64_t packet_number) {
  return Error(fmt::format("packet {} not found", packet_number), ErrorKind::NotFound);
}

Result<bool> query_packet_exists(Statement& stmt, std::uint64_t packet_number) {
  const SqlParam params[] = {SqlParam::of_u64(packet_number)};
  if (auto b = bind_params(stmt, params); !b) return fail(b.error());
  auto row = sqlite_rows_advance(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail(Error(kQueryReturnedNoRowsText));
  // The value is taken before the reset, which ends the current row, and its error is looked at
  // after it, so the statement is reset on both outcomes.
  auto value = column_i64(stmt, 0);
  stmt.reset();
  if (!value) return fail(value.error());
  return *value != 0;
}

Result<bool> packet_exists(SqliteConnection& conn, std::uint64_t packet_number) {
  auto stmt = conn.prepare_cached("select exists(select 1 from packets where packet_number=?1)");
  if (!stmt) return fail(stmt.error());
  return query_packet_exists(*stmt, packet_number);
}

namespace {

Result<void> require_packet(SqliteConnection& conn, std::uint64_t packet_number) {
  auto exists = packet_exists(conn, packet_number);
  if (!exists) return fail(exists.error());
  if (!*exists) return fail(packet_not_found_error(packet_number));
  return {};
}

}  // namespace

Result<void> insert_packet_duplicate(SqliteConnection& conn, std::uint64_t source, std::uint64_t after,
                                     std::uint64_t created_at_ms) {
  if (auto r = require_packet(conn, source); !r) return r;
  if (auto r = require_packet(conn, after); !r) return r;
  const std::string id = new_uuid_v4();
  const SqlParam params[] = {SqlParam::text(id), SqlParam::of_u64(source), SqlParam::of_u64(after),
                             SqlParam::of_u64(created_at_ms)};
  // Nothing here compares source with after, so a copy may be placed after its own packet.
  auto done = execute_with_params(conn,
                                  "insert into packet_duplicates (id,source_packet_number,after_packet_number,"
                                  "created_at_ms)\n         values (?1,?2,?3,?4)",
                                  params);
  if (!done) return fail(done.error());
  return {};
}

Result<void> insert_packet_duplicate(SqliteConnection& conn, std::uint64_t source, std::uint64_t after) {
  return insert_packet_duplicate(conn, source, after, current_time_ms());
}

Result<void> upsert_packet_note(SqliteConnection& conn, std::uint64_t packet_number, std::string_view comment) {
  if (auto r = require_packet(conn, packet_number); !r) return r;
  const std::string_view note = text::trim_white_space(comment);
  const SqlParam params[] = {SqlParam::of_u64(packet_number), SqlParam::text(note),
                             SqlParam::of_u64(current_time_ms())};
  // The replaced row is written whole, so created_at_ms becomes the time of the latest comment and
  // not that of the first.
  auto done = execute_with_params(conn,
                                  "insert or replace into packet_notes (packet_number,note,created_at_ms)\n"
                                  "         values (?1,?2,?3)",
                                  params);
  if (!done) return fail(done.error());
  return {};
}

}  // namespace pcap
