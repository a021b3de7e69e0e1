// Manual packet edits: the statements of the manual tables and the four operations built on them.
//
// Sections: Connection-level · Operations.
#include "pcap/index/store/manual_edits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "pcap/editing/checksums.hpp"
#include "pcap/editing/find_replace.hpp"
#include "pcap/index/store/edit_transaction.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/rebuild.hpp"
#include "pcap/index/store/duplicates_notes.hpp"
#include "pcap/index/store/rule_storage.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

// A row in either table makes the packet count as byte-edited. The outer select gives one row
// holding 0 or 1 even when both tables have nothing for the packet, and query_flag depends on
// getting that row.
constexpr std::string_view kHasManualByteEditsSql =
    "select exists(select 1 from manual_byte_overrides where packet_number=?1)\n"
    "  or exists(select 1 from manual_packet_payloads where packet_number=?1)";
// The conflict branch assigns mark alone, so the other columns of an existing row survive. An
// "insert or replace" would delete the old row first and lose them.
constexpr std::string_view kUpsertMarkSql =
    "insert into manual_packet_edits (packet_number,mark)\n"
    "  values (?1,?2)\n"
    "  on conflict(packet_number) do update set mark=excluded.mark";
// A packet has at most one value per offset: writing offset 2 twice leaves the second value, not
// two rows.
constexpr std::string_view kUpsertOverrideSql =
    "insert into manual_byte_overrides (packet_number,byte_offset,value)\n"
    "  values (?1,?2,?3)\n"
    "  on conflict(packet_number,byte_offset) do update set value=excluded.value";
// Both branches set raw_byte_edited to 1, so the flag does not depend on what an earlier row held.
constexpr std::string_view kUpsertPayloadSql =
    "insert into manual_packet_payloads (packet_number,payload,raw_byte_edited)\n"
    "  values (?1,?2,1)\n"
    "  on conflict(packet_number) do update set payload=excluded.payload,raw_byte_edited=1";
constexpr std::string_view kDeleteOverridesSql = "delete from manual_byte_overrides where packet_number=?1";
constexpr std::string_view kDeletePayloadSql = "delete from manual_packet_payloads where packet_number=?1";
// Narrower than kHasManualByteEditsSql on purpose: save_packet_bytes may add overrides to a packet
// that already has some, but not to one that has a payload.
constexpr std::string_view kHasPayloadSql = "select exists(select 1 from manual_packet_payloads where packet_number=?1)";
constexpr std::string_view kCapturedLenSql = "select captured_len from packets where packet_number=?1";

SqlParam number_param(std::uint64_t packet_number) { return SqlParam::of_u64(packet_number); }

// Runs a one-value query whose column 0 is an integer; true when it is not 0.
Result<bool> query_flag(SqliteConnection& conn, std::string_view sql, std::uint64_t packet_number) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(std::move(stmt.error()));
  const std::array params = {number_param(packet_number)};
  if (auto r = bind_params(*stmt, params); !r) return fail(std::move(r.error()));
  auto row = sqlite_rows_advance(*stmt);
  if (!row) return fail(std::move(row.error()));
  // An exists query yields a row whatever the tables hold, so this is reached only by SQL of
  // another shape.
  if (!*row) return fail(kQueryReturnedNoRowsText);
  auto flag = column_nonzero(*stmt, 0);
  // The column is read before the reset, because the reset ends the current row.
  stmt->reset();
  return flag;
}

// Runs a statement whose one parameter is the packet number. A delete that matches no row is a
// success here, which lets callers clear a table without asking first whether the packet has rows
// in it.
Result<void> execute_for_packet(SqliteConnection& conn, std::string_view sql, std::uint64_t packet_number) {
  const std::array params = {number_param(packet_number)};
  auto r = execute_with_params(conn, sql, params);
  if (!r) return fail(std::move(r.error()));
  return {};
}

// Takes the connection of the open transaction, so the rebuild sees the manual rows just written
// on it before they are committed.
Result<void> rebuild(const IndexedCapture& capture, SqliteConnection& conn) {
  return reload_rules_and_rebuild(capture.source_path, conn);
}

// One override per offset where the new bytes differ from the effective ones, through one prepared statement.
Result<void> store_byte_overrides(SqliteConnection& conn, std::uint64_t packet_number,
                                  std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> effective) {
  auto stmt = conn.prepare_cached(kUpsertOverrideSql);
  if (!stmt) return fail(std::move(stmt.error()));
  // Keeps the index inside both spans. The caller passes equal lengths, so no tail is left out
  // there; with unequal lengths the bytes past the shorter one would get no override.
  const std::size_t common = std::min(bytes.size(), effective.size());
  for (std::size_t offset = 0; offset < common; ++offset) {
    // With effective bytes 45 00 00 28 and new bytes 45 00 01 28, only offset 2 gets a row, with
    // value 1. Rows from earlier saves are not deleted here. Typing an overridden byte back to its
    // captured value therefore rewrites its row instead of removing it, and the packet still
    // counts as edited.
    if (bytes[offset] == effective[offset]) continue;
    const std::array params = {number_param(packet_number), SqlParam::of(static_cast<std::int64_t>(offset)),
                               SqlParam::of(static_cast<std::int64_t>(bytes[offset]))};
    if (auto r = bind_params(*stmt, params); !r) return fail(std::move(r.error()));
    // A failure here leaves the rows of the smaller offsets written, so the caller's transaction
    // has to undo them.
    if (auto r = execute_prepared(*stmt); !r) return fail(std::move(r.error()));
  }
  return {};
}

}  // namespace

// [SECTION] Connection-level

Result<bool> packet_has_manual_byte_edits(SqliteConnection& conn, std::uint64_t packet_number) {
  return query_flag(conn, kHasManualByteEditsSql, packet_number);
}

Result<void> upsert_manual_mark(SqliteConnection& conn, std::uint64_t packet_number, PacketMark mark) {
  // The mark is stored as text, and any value other than Drop becomes "keep".
  const std::array params = {number_param(packet_number),
                             SqlParam::text(mark == PacketMark::Drop ? "drop" : "keep")};
  auto r = execute_with_params(conn, kUpsertMarkSql, params);
  if (!r) return fail(std::move(r.error()));
  return {};
}

Result<void> store_manual_payload(SqliteConnection& conn, std::uint64_t packet_number,
                                  std::span<const std::uint8_t> bytes) {
  // The old overrides are offsets into bytes that the new payload replaces, so they must not
  // outlive them. If the upsert below fails, this delete has already run, and only the caller's
  // rollback brings the rows back.
  if (auto r = execute_for_packet(conn, kDeleteOverridesSql, packet_number); !r) return r;
  const std::array params = {number_param(packet_number), SqlParam::blob(bytes)};
  auto r = execute_with_params(conn, kUpsertPayloadSql, params);
  if (!r) return fail(std::move(r.error()));
  return {};
}

// [SECTION] Operations

Result<void> set_packet_mark(const IndexedCapture& capture, std::uint64_t packet_number, PacketMark mark) {
  return with_index_write_transaction(capture, [&](SqliteConnection& conn) -> Result<void> {
    auto exists = packet_exists(conn, packet_number);
    if (!exists) return fail(std::move(exists.error()));
    // This must come before the upsert, which does not look at the packets table itself. A failed
    // lookup and a missing packet stay separate errors: the first passes on its own text.
    if (!*exists) return fail(packet_not_found_error(packet_number));
    if (auto r = upsert_manual_mark(conn, packet_number, mark); !r) return r;
    return rebuild(capture, conn);
  });
}

Result<PacketBytesOutcome> save_packet_bytes(const IndexedCapture& capture, std::uint64_t packet_number,
                                             std::string_view hex, bool repair_checksums) {
  auto parsed = parse_hex_payload(hex);
  if (!parsed) return fail(std::move(parsed.error()));
  // The lambda captures this buffer by reference and may change it, so the repair, the comparison,
  // the stored bytes and the returned length all concern the same data.
  std::vector<std::uint8_t> bytes = std::move(*parsed);
  return with_index_write_transaction(capture, [&](SqliteConnection& conn) -> Result<PacketBytesOutcome> {
    auto record = load_existing_packet_record(conn, packet_number);
    if (!record) return fail(std::move(record.error()));
    // The repair runs before the comparison so that recomputed checksum bytes are stored like
    // typed ones. If the TTL at offset 22 of an untagged Ethernet IPv4 frame is changed, the
    // header checksum at offsets 24 and 25 can differ too and then gets its own rows.
    if (repair_checksums) repair_checksums_in_packet(packet_number, record->link_type, bytes);
    auto has_payload = query_flag(conn, kHasPayloadSql, packet_number);
    if (!has_payload) return fail(std::move(has_payload.error()));
    std::optional<std::vector<std::uint8_t>> effective;
    // The capture file is read only when overrides are still possible. With a captured length of
    // 60, typing 64 bytes goes straight to a payload. Typing 60 reads the effective bytes, and if
    // a rule has made those 70 long, the size test below still chooses a payload.
    if (!*has_payload && bytes.size() == record->captured_len) {
      auto read = read_effective_packet_bytes(capture.source_path, *record);
      if (!read) return fail(std::move(read.error()));
      effective = std::move(*read);
    }
    // Overrides only touch their offsets, so they give exactly the typed bytes only when the packet's bytes
    // come from the rules (no manual payload) and already have the typed length.
    if (effective && effective->size() == bytes.size()) {
      if (auto r = store_byte_overrides(conn, packet_number, bytes, *effective); !r) return fail(std::move(r.error()));
    } else {
      if (auto r = store_manual_payload(conn, packet_number, bytes); !r) return fail(std::move(r.error()));
    }
    if (auto r = rebuild(capture, conn); !r) return fail(std::move(r.error()));
    // Queried, not assumed true: when the typed bytes equal the effective ones no row is added, so
    // a packet without earlier byte edits reports false, while one with earlier overrides reports
    // true.
    auto edited = packet_has_manual_byte_edits(conn, packet_number);
    if (!edited) return fail(std::move(edited.error()));
    return PacketBytesOutcome{packet_number, bytes.size(), *edited};
  });
}

Result<PacketBytesOutcome> reset_packet_bytes(const IndexedCapture& capture, std::uint64_t packet_number) {
  return with_index_write_transaction(capture, [&](SqliteConnection& conn) -> Result<PacketBytesOutcome> {
    auto stmt = conn.prepare_cached(kCapturedLenSql);
    if (!stmt) return fail(std::move(stmt.error()));
    // Serves as the existence check as well as the source of the returned length. The deletes
    // below could not tell an unknown packet from an unedited one, since both match no rows.
    auto captured_len = query_captured_len(*stmt, packet_number);
    if (!captured_len) {
      // Only the no-rows error means a missing packet; other failures keep their own message.
      if (is_no_rows_error(captured_len.error())) return fail(packet_not_found_error(packet_number));
      return fail(std::move(captured_len.error()));
    }
    // Both tables are cleared without asking which one holds the edit. That is also why the
    // outcome below can state false without a query.
    if (auto r = execute_for_packet(conn, kDeleteOverridesSql, packet_number); !r) return fail(std::move(r.error()));
    if (auto r = execute_for_packet(conn, kDeletePayloadSql, packet_number); !r) return fail(std::move(r.error()));
    if (auto r = rebuild(capture, conn); !r) return fail(std::move(r.error()));
    return PacketBytesOutcome{packet_number, *captured_len, false};
  });
}

Result<PacketReplaceOutcome> replace_in_packet(const IndexedCapture& capture, std::uint64_t packet_number, bool is_hex,
                                               std::string_view find, std::string_view replacement,
                                               bool case_sensitive, bool repair_checksums) {
  std::vector<std::uint8_t> find_bytes;
  std::vector<std::uint8_t> replacement_bytes;
  // The same text gives different bytes in the two modes: "0a" is the single byte 0x0A as hex, but
  // the two bytes 0x30 0x61 as plain text.
  if (is_hex) {
    auto f = parse_hex_payload(find);
    if (!f) return fail(std::move(f.error()));
    find_bytes = std::move(*f);
    // Blank text skips the parser and leaves replacement_bytes empty, which deletes each match.
    // The find text has no such exception and goes through the parser even when blank.
    if (!text::is_blank(replacement)) {
      auto r = parse_hex_payload(replacement);
      if (!r) return fail(std::move(r.error()));
      replacement_bytes = std::move(*r);
    }
  } else {
    find_bytes.assign(find.begin(), find.end());
    replacement_bytes.assign(replacement.begin(), replacement.end());
  }
  if (find_bytes.empty()) return PacketReplaceOutcome{};
  return with_index_write_transaction(capture, [&](SqliteConnection& conn) -> Result<PacketReplaceOutcome> {
    auto record = load_existing_packet_record(conn, packet_number);
    if (!record) return fail(std::move(record.error()));
    // The search runs over the effective bytes, so a replacement builds on the rule edits and
    // earlier manual edits instead of starting again from the captured bytes.
    auto effective = read_effective_packet_bytes(capture.source_path, *record);
    if (!effective) return fail(std::move(effective.error()));
    auto replaced = replace_payload_in_packet(packet_number, record->link_type, std::move(*effective), find_bytes,
                                              replacement_bytes, case_sensitive, repair_checksums);
    // Only the message is carried over; the error is given the invalid-input kind whatever kind it
    // had.
    if (!replaced) return fail(make_invalid_input_error(replaced.error().message));
    if (replaced->count == 0) {
      // The pattern is there, but only in the headers where a length change cannot go: say that, rather than
      // letting the caller report the pattern as absent.
      for (const PcapExportWarning& w : replaced->outcome.warnings) {
        if (w.code == kRewriteReplaceOutsidePayload) return fail(make_invalid_input_error(w.message));
      }
      return PacketReplaceOutcome{false, 0, replaced->outcome.checksum_repairs};
    }
    // The whole packet is stored even when its length did not change. From then on
    // save_packet_bytes finds a payload row and keeps storing payloads for this packet until
    // reset_packet_bytes removes it.
    if (auto r = store_manual_payload(conn, packet_number, replaced->bytes); !r) return fail(std::move(r.error()));
    if (auto r = rebuild(capture, conn); !r) return fail(std::move(r.error()));
    return PacketReplaceOutcome{true, replaced->count, replaced->outcome.checksum_repairs};
  });
}

}  // namespace pcap
