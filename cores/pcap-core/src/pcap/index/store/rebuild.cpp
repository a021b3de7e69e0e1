// The rebuild of the effective capture (see rebuild.hpp for the contract).
//
// Sections: Rows · Reset · Rules · Manual edits · Rebuild.
#include "pcap/index/store/rebuild.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "base/fd.hpp"
#include "pcap/capture/annotation.hpp"
#include "pcap/editing/edited_store.hpp"
#include "pcap/editing/rule_preview.hpp"
#include "pcap/index/store/duplicates_notes.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/rule_storage.hpp"
#include "pcap/index/store/rules_query.hpp"
#include "pcap/index/store/rules_marks.hpp"
#include "pcap/index/store/timestamps.hpp"

namespace pcap {
namespace {

// [SECTION] Rows

struct ManualEditRow {
  std::int64_t packet_number = 0;
  std::optional<std::string> mark;
  std::optional<std::int64_t> edit_order;
  std::optional<std::uint32_t> edited_timestamp_sec;
  std::optional<std::uint32_t> edited_timestamp_usec;
};

struct ManualPayloadRow {
  std::int64_t packet_number = 0;
  std::vector<std::uint8_t> payload;
  bool raw_byte_edited = false;
};

struct ByteOverrideRow {
  std::int64_t packet_number = 0;
  std::int64_t byte_offset = 0;
  std::int64_t value = 0;
};

Result<PacketRecordHeader> read_header_row(const Statement& s) {
  PacketRecordHeader h;
  auto number = column_i64(s, 0);
  if (!number) return fail(number.error());
  auto sec = column_u32(s, 1);
  if (!sec) return fail(sec.error());
  auto frac = column_u32(s, 2);
  if (!frac) return fail(frac.error());
  auto record = column_i64(s, 3);
  if (!record) return fail(record.error());
  auto data = column_i64(s, 4);
  if (!data) return fail(data.error());
  auto captured = column_u32(s, 5);
  if (!captured) return fail(captured.error());
  auto original = column_u32(s, 6);
  if (!original) return fail(original.error());
  auto link = column_u32(s, 7);
  if (!link) return fail(link.error());
  h.packet_number = static_cast<std::uint64_t>(*number);
  h.timestamp_sec = *sec;
  h.timestamp_frac = *frac;
  h.record_offset = static_cast<std::uint64_t>(*record);
  h.data_offset = static_cast<std::uint64_t>(*data);
  h.captured_len = *captured;
  h.original_len = *original;
  h.link_type = *link;
  return h;
}

Result<std::optional<std::int64_t>> column_opt_i64(const Statement& s, int index) {
  if (column_type_name(s, index) == "Null") return std::optional<std::int64_t>();
  auto v = column_i64(s, index);
  if (!v) return fail(v.error());
  return std::optional<std::int64_t>(*v);
}

Result<ManualEditRow> read_manual_edit_row(const Statement& s) {
  ManualEditRow row;
  auto number = column_i64(s, 0);
  if (!number) return fail(number.error());
  auto mark = column_opt_text(s, 1);
  if (!mark) return fail(mark.error());
  auto order = column_opt_i64(s, 2);
  if (!order) return fail(order.error());
  auto sec = column_opt_u32(s, 3);
  if (!sec) return fail(sec.error());
  auto usec = column_opt_u32(s, 4);
  if (!usec) return fail(usec.error());
  row.packet_number = *number;
  row.mark = std::move(*mark);
  row.edit_order = *order;
  row.edited_timestamp_sec = *sec;
  row.edited_timestamp_usec = *usec;
  return row;
}

Result<ManualPayloadRow> read_manual_payload_row(const Statement& s) {
  auto number = column_i64(s, 0);
  if (!number) return fail(number.error());
  auto payload = column_blob(s, 1);
  if (!payload) return fail(payload.error());
  auto raw = column_nonzero(s, 2);
  if (!raw) return fail(raw.error());
  return ManualPayloadRow{*number, std::move(*payload), *raw};
}

Result<ByteOverrideRow> read_byte_override_row(const Statement& s) {
  auto number = column_i64(s, 0);
  if (!number) return fail(number.error());
  auto offset = column_i64(s, 1);
  if (!offset) return fail(offset.error());
  auto value = column_i64(s, 2);
  if (!value) return fail(value.error());
  return ByteOverrideRow{*number, *offset, *value};
}

Result<void> run(SqliteConnection& conn, std::string_view sql, std::span<const SqlParam> params) {
  auto done = execute_with_params(conn, sql, params);
  if (!done) return fail(done.error());
  return {};
}

// [SECTION] Reset

// The rows are read and reset in slices of packet numbers, so the pass holds one slice, not the whole table.
constexpr std::int64_t kResetSliceRows = 4096;

// Columns 0-7 the header, 8-12 the indexed summary, then whether the order, the timestamps, the mark and the
// edit flags are already the captured state, the info and the preview.
constexpr std::string_view kResetSliceSql =
    "select packet_number,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,original_len,"
    "link_type,protocol,src,dst,src_port,dst_port,edit_order is packet_number,"
    "edited_timestamp_sec is null and edited_timestamp_usec is null,mark is 'keep',"
    "edited_payload is null and checksum_repairs is 0 and raw_byte_edited is 0,info,preview "
    "from packets where packet_number>?1 order by packet_number limit ?2";

// Groups of the reset's assignments beyond the indexed summary: each is assigned only when it differs, since
// each column moves the row in the indexes on it. The unindexed columns are assigned together.
constexpr unsigned kResetOrder = 8;
constexpr unsigned kResetTimestamps = 16;
constexpr unsigned kResetMark = 32;
constexpr unsigned kResetUnindexed = 64;

std::string reset_update_sql(unsigned groups) {
  std::string sql = "update packets set checksum_repairs=0";
  if (groups & kResetOrder) sql += ",edit_order=?8";
  if (groups & kResetTimestamps) sql += ",edited_timestamp_sec=null,edited_timestamp_usec=null";
  if (groups & kResetMark) sql += ",mark='keep'";
  if (groups & kResetUnindexed) sql += ",preview=?1,edited_payload=null,info=?7,raw_byte_edited=0";
  append_summary_assignments(sql, groups & kAllSummaryGroups, 2);
  // The packet number is the last parameter, so every variant has the same parameter count.
  sql += " where packet_number=?8";
  return sql;
}

// A row of the slice that differs from its captured state: what to assign and the values.
struct ResetRow {
  std::int64_t packet_number = 0;
  unsigned groups = 0;
  std::vector<std::uint8_t> preview;
  PacketAnnotation annotation;
};

// The groups in which the slice's current row differs from the captured state `a` with preview `preview`.
unsigned reset_groups(const Statement& s, const PacketAnnotation& a, std::span<const std::uint8_t> preview) {
  unsigned groups = changed_summary_groups(read_indexed_summary(s, 8), a);
  if (!column_nonzero(s, 13).value_or(false)) groups |= kResetOrder;
  if (!column_nonzero(s, 14).value_or(false)) groups |= kResetTimestamps;
  if (!column_nonzero(s, 15).value_or(false)) groups |= kResetMark;
  auto info = column_opt_text(s, 17);
  bool unindexed_clean = column_nonzero(s, 16).value_or(false) && info && *info == a.info &&
                         column_type_name(s, 18) == "Blob";
  if (unindexed_clean) {
    auto stored = column_blob(s, 18);
    unindexed_clean = stored && std::ranges::equal(*stored, preview);
  }
  if (!unindexed_clean) groups |= kResetUnindexed;
  return groups;
}

// Writes only the rows that earlier rules or edits changed, and in them only what differs from the captured
// state: the result is the same as writing every row, and a clean row costs a comparison.
Result<void> reset_packets(const std::filesystem::path& source_path, SqliteConnection& conn) {
  // One reader for the whole pass; the file is opened only when a packet has bytes to read.
  PacketByteReader reader(source_path);
  std::int64_t after = 0;
  std::vector<ResetRow> dirty;
  for (;;) {
    dirty.clear();
    std::int64_t rows = 0;
    {
      auto slice = conn.prepare_cached(kResetSliceSql);
      if (!slice) return fail(slice.error());
      const SqlParam params[] = {SqlParam::of(after), SqlParam::of(kResetSliceRows)};
      if (auto b = bind_params(*slice, params); !b) return b;
      for (;;) {
        auto more = sqlite_rows_advance(*slice);
        if (!more) return fail(more.error());
        if (!*more) break;
        auto h = read_header_row(*slice);
        if (!h) {
          slice->reset();
          return fail(h.error());
        }
        ++rows;
        after = static_cast<std::int64_t>(h->packet_number);
        std::span<const std::uint8_t> view;
        if (h->captured_len > 0) {
          auto bytes = reader.view(h->data_offset, h->captured_len);
          if (!bytes) {
            slice->reset();
            return fail(bytes.error());
          }
          view = *bytes;
        }
        PacketAnnotation a = reannotate_packet(*h, view);
        const std::span<const std::uint8_t> preview = view.first(std::min<std::size_t>(view.size(), 64));
        if (const unsigned groups = reset_groups(*slice, a, preview); groups != 0) {
          dirty.push_back(ResetRow{after, groups, {preview.begin(), preview.end()}, std::move(a)});
        }
      }
    }
    if (rows == 0) return {};
    for (const ResetRow& row : dirty) {
      const std::array<SqlParam, 5> s = summary_params(row.annotation);
      const SqlParam params[] = {SqlParam::blob(row.preview), s[0], s[1], s[2], s[3], s[4],
                                 SqlParam::optional_text(row.annotation.info), SqlParam::of(row.packet_number)};
      auto done = execute_with_params(conn, reset_update_sql(row.groups), params);
      if (!done) return fail(done.error());
    }
  }
}

// [SECTION] Rules

Result<void> store_rebuilt_preview(SqliteConnection& conn, const PcapEditRule& rule, const PcapRulePreview& preview) {
  std::string json;
  serialize_rule_preview(preview, json);
  const SqlParam params[] = {SqlParam::text(json), SqlParam::text(rule.id)};
  return run(conn, "update edit_rules set preview_json=?1 where id=?2", params);
}

Result<void> apply_rule(const std::filesystem::path& source_path, SqliteConnection& conn, const PcapEditRule& rule,
                        std::uint64_t duplicate_time_ms) {
  // A rewrite rule is previewed and applied in one pass over its packets.
  auto rewritten = apply_rewrite_rule_with_preview(source_path, conn, rule);
  if (!rewritten) return fail(rewritten.error());
  if (*rewritten) return store_rebuilt_preview(conn, rule, **rewritten);

  const PacketFilter filter = resolve_rule_filter(rule.filter, rule.action);
  auto preview = build_rule_preview(source_path, conn, rule);
  if (!preview) return fail(preview.error());
  if (auto stored = store_rebuilt_preview(conn, rule, *preview); !stored) return stored;
  if (auto marked = apply_mark_rules(conn, rule.action, filter, duplicate_time_ms); !marked) return marked;
  if (const auto* delay = std::get_if<action::InsertDelay>(&rule.action)) {
    return apply_insert_delay(conn, filter, delay->after_packet, delay->delay_seconds);
  }
  if (const auto* scale = std::get_if<action::TimestampScale>(&rule.action)) {
    return scale_selected_timestamps(conn, timestamp_edit_params(*scale, filter), TimestampDestination::Rebuild);
  }
  return {};
}

// [SECTION] Manual edits

Result<void> apply_manual_edits(SqliteConnection& conn) {
  auto rows = read_query_rows<ManualEditRow>(conn,
                                      "select packet_number,mark,edit_order,edited_timestamp_sec,edited_timestamp_usec\n"
                                      "         from manual_packet_edits order by packet_number",
                                      read_manual_edit_row);
  if (!rows) return fail(rows.error());
  for (const ManualEditRow& row : *rows) {
    const SqlParam number = SqlParam::of(row.packet_number);
    if (row.mark) {
      const SqlParam params[] = {SqlParam::text(*row.mark), number};
      if (auto r = run(conn, "update packets set mark=?1 where packet_number=?2", params); !r) return r;
    }
    if (row.edit_order) {
      const SqlParam params[] = {SqlParam::of(*row.edit_order), number};
      if (auto r = run(conn, "update packets set edit_order=?1 where packet_number=?2", params); !r) return r;
    }
    if (row.edited_timestamp_sec && row.edited_timestamp_usec) {
      const SqlParam params[] = {SqlParam::of(static_cast<std::int64_t>(*row.edited_timestamp_sec)),
                                 SqlParam::of(static_cast<std::int64_t>(*row.edited_timestamp_usec)), number};
      if (auto r = run(conn, "update packets set edited_timestamp_sec=?1,edited_timestamp_usec=?2 where packet_number=?3",
                       params);
          !r) {
        return r;
      }
    }
  }
  return {};
}

Result<StoredPacketRecord> require_record(SqliteConnection& conn, std::int64_t packet_number) {
  auto record = load_stored_packet_record(conn, static_cast<std::uint64_t>(packet_number));
  if (!record) return fail(record.error());
  if (!*record) return fail(packet_not_found_error(static_cast<std::uint64_t>(packet_number)));
  return std::move(**record);
}

Result<void> apply_manual_payloads(SqliteConnection& conn) {
  auto rows = read_query_rows<ManualPayloadRow>(conn,
                                         "select packet_number,payload,raw_byte_edited\n"
                                         "         from manual_packet_payloads order by packet_number",
                                         read_manual_payload_row);
  if (!rows) return fail(rows.error());
  for (ManualPayloadRow& row : *rows) {
    auto record = require_record(conn, row.packet_number);
    if (!record) return fail(record.error());
    if (auto r = store_edited_packet(conn, *record, std::move(row.payload), 0, row.raw_byte_edited); !r) return r;
  }
  return {};
}

Result<void> apply_byte_overrides(const std::filesystem::path& source_path, SqliteConnection& conn) {
  auto rows = read_query_rows<ByteOverrideRow>(conn,
                                        "select packet_number,byte_offset,value\n"
                                        "         from manual_byte_overrides order by packet_number,byte_offset",
                                        read_byte_override_row);
  if (!rows) return fail(rows.error());
  std::map<std::int64_t, std::vector<std::pair<std::uint64_t, std::uint8_t>>> by_packet;
  for (const ByteOverrideRow& row : *rows) {
    by_packet[row.packet_number].emplace_back(static_cast<std::uint64_t>(row.byte_offset),
                                              static_cast<std::uint8_t>(row.value & 0xFF));
  }
  EffectivePacketReader reader(source_path);
  for (const auto& [packet_number, overrides] : by_packet) {
    auto record = require_record(conn, packet_number);
    if (!record) return fail(record.error());
    auto bytes = reader.take(*record);
    if (!bytes) return fail(bytes.error());
    for (const auto& [offset, value] : overrides) {
      if (offset >= bytes->size()) return fail(make_invalid_input_error("manual byte override is outside the packet"));
      (*bytes)[offset] = value;
    }
    if (auto r = store_edited_packet(conn, *record, std::move(*bytes), 0, true); !r) return r;
  }
  return {};
}

}  // namespace

// [SECTION] Rebuild

namespace {

// The rebuild rewrites every page of the packets table, several times with rules. SQLite's default page cache
// (2 MiB) would spill those pages to the journal and read them back within the transaction; a larger cache for
// the rebuild's duration keeps them in memory. Pages are allocated only as used, at most 128 MiB.
class RebuildPageCache {
 public:
  explicit RebuildPageCache(SqliteConnection& conn) : conn_(conn) {
    auto stmt = conn_.prepare("pragma cache_size");
    if (stmt && sqlite_rows_advance(*stmt).value_or(false)) {
      previous_ = column_i64(*stmt, 0).value_or(previous_);
      stmt->reset();
    }
    (void)conn_.execute_batch("pragma cache_size=-131072");
  }
  ~RebuildPageCache() { (void)conn_.execute_batch(fmt::format("pragma cache_size={}", previous_)); }
  RebuildPageCache(const RebuildPageCache&) = delete;
  RebuildPageCache& operator=(const RebuildPageCache&) = delete;

 private:
  SqliteConnection& conn_;
  std::int64_t previous_ = -2000;
};

}  // namespace

Result<void> rebuild_effective_capture(const std::filesystem::path& source_path, SqliteConnection& conn,
                                       const std::vector<PcapEditRule>& rules) {
  RebuildPageCache cache(conn);
  if (auto r = conn.execute_batch("delete from packet_duplicates"); !r) return r;
  if (auto r = conn.execute_batch("delete from packet_notes"); !r) return r;
  if (auto r = reset_packets(source_path, conn); !r) return r;
  const std::uint64_t duplicate_base_ms = current_time_ms();
  std::uint64_t duplicates = 0;
  for (const PcapEditRule& rule : rules) {
    if (!rule.enabled) continue;
    const bool duplicates_packet = std::holds_alternative<action::DuplicatePacket>(rule.action);
    if (auto r = apply_rule(source_path, conn, rule, duplicate_base_ms + duplicates); !r) return r;
    if (duplicates_packet) ++duplicates;
  }
  if (auto r = apply_manual_edits(conn); !r) return r;
  if (auto r = apply_manual_payloads(conn); !r) return r;
  return apply_byte_overrides(source_path, conn);
}

Result<void> reload_rules_and_rebuild(const std::filesystem::path& source_path, SqliteConnection& conn) {
  auto rules = list_edit_rule_rows(conn);
  if (!rules) return fail(rules.error());
  return rebuild_effective_capture(source_path, conn, *rules);
}

}  // namespace pcap
