// The rebuild of the effective capture (see rebuild.hpp for the contract).
//
// Sections: Rows · Reset · Rules · Manual edits · Rebuild.
#include "pcap/index/store/rebuild.hpp"

#include <fmt/format.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "base/fd.hpp"
#include "pcap/capture/annotation.hpp"
#include "pcap/editing/edited_store.hpp"
#include "pcap/editing/rule_preview.hpp"
#include "pcap/editing/rule_rewrite.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/bulk_indexes.hpp"
#include "pcap/index/store/duplicates_notes.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/row_batch.hpp"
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

constexpr std::string_view kManualEditsSql =
    "select packet_number,mark,edit_order,edited_timestamp_sec,edited_timestamp_usec from manual_packet_edits "
    "order by packet_number";
constexpr std::string_view kManualPayloadsSql =
    "select packet_number,payload,raw_byte_edited from manual_packet_payloads order by packet_number";
constexpr std::string_view kByteOverridesSql =
    "select packet_number,byte_offset,value from manual_byte_overrides order by packet_number,byte_offset";

Result<void> run(SqliteConnection& conn, std::string_view sql, std::span<const SqlParam> params) {
  auto done = execute_with_params(conn, sql, params);
  if (!done) return fail(done.error());
  return {};
}

// [SECTION] Reset

// The rows are read and reset in slices of packet numbers, so the pass holds one slice, not the whole table.
constexpr std::int64_t kResetSliceRows = 4096;

// Every slice query of the rebuild: the header's columns first (walk_row_slices reads them), the query's own
// columns, then the slice after ?1 of ?2 rows.
#define REBUILD_SLICE_SQL(columns)                                                                         \
  "select packet_number,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,original_len," \
  "link_type" columns " from packets where packet_number>?1 order by packet_number limit ?2"

// Columns 0-7 the header, 8-12 the indexed summary, then whether the order, the timestamps, the mark and the
// edit flags are already the captured state, the info and the preview.
constexpr std::string_view kResetSliceSql = REBUILD_SLICE_SQL(
    ",protocol,src,dst,src_port,dst_port,edit_order is packet_number,"
    "edited_timestamp_sec is null and edited_timestamp_usec is null,mark is 'keep',"
    "edited_payload is null and checksum_repairs is 0 and raw_byte_edited is 0,info,preview");

// Groups of the reset's assignments beyond the indexed summary: each is assigned only when it differs, since
// each column moves the row in the indexes on it. The unindexed columns are assigned together.
// The indexed groups are the bulk index upkeep's, so that a row's groups are what it counts.
constexpr unsigned kResetOrder = kBulkOrder;
constexpr unsigned kResetTimestamps = kBulkTimestamps;
constexpr unsigned kResetMark = kBulkMark;
constexpr unsigned kResetUnindexed = 64;
static_assert(kSummaryProtocol == kBulkProtocol && kSummaryAddresses == kBulkAddresses && kSummaryPorts == kBulkPorts);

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

// Walks the packet rows in slices of packet numbers with `slice_sql` (columns 0-7 the header, ?1 the last number
// of the slice before, ?2 the slice size): row(statement, header, captured bytes) for each row, then
// end_slice(rows) once the slice's statement is done with its row count, which may write the rows of that slice.
template <class Row, class EndSlice>
Result<void> walk_row_slices(SqliteConnection& conn, PacketByteReader& reader, std::string_view slice_sql, Row&& row,
                             EndSlice&& end_slice) {
  std::int64_t after = 0;
  for (;;) {
    std::int64_t rows = 0;
    {
      auto slice = conn.prepare_cached(slice_sql);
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
        if (Result<void> r = row(static_cast<const Statement&>(*slice), *h, view); !r) {
          slice->reset();
          return r;
        }
      }
    }
    if (rows == 0) return {};
    if (Result<void> r = end_slice(rows); !r) return r;
  }
}

// Writes only the rows that earlier rules or edits changed, and in them only what differs from the captured
// state: the result is the same as writing every row, and a clean row costs a comparison. The rows of a slice
// are written by the batch writer, one statement for each set of groups.
Result<void> reset_packets(const std::filesystem::path& source_path, SqliteConnection& conn) {
  // One reader for the whole pass; the file is opened only when a packet has bytes to read.
  PacketByteReader reader(source_path);
  std::vector<ResetRow> dirty;
  std::vector<std::array<SqlParam, 8>> params;
  std::vector<BatchedRow> batch;
  auto indexes = BulkIndexes::begin(conn);
  if (!indexes) return fail(indexes.error());
  RowBatchWriter writer(conn, reset_update_sql);
  auto walked = walk_row_slices(
      conn, reader, kResetSliceSql,
      [&](const Statement& slice, const PacketRecordHeader& h, std::span<const std::uint8_t> view) -> Result<void> {
        PacketAnnotation a = reannotate_packet(h, view);
        const std::span<const std::uint8_t> preview = view.first(std::min<std::size_t>(view.size(), 64));
        if (const unsigned groups = reset_groups(slice, a, preview); groups != 0) {
          dirty.push_back(ResetRow{static_cast<std::int64_t>(h.packet_number), groups,
                                   {preview.begin(), preview.end()}, std::move(a)});
        }
        return {};
      },
      [&](std::int64_t rows) -> Result<void> {
        indexes->note_rows_seen(rows);
        params.clear();
        params.reserve(dirty.size());  // the batch views its rows' values: no reallocation under it
        batch.clear();
        for (const ResetRow& row : dirty) {
          if (auto r = indexes->note_row(row.groups); !r) return r;
          const std::array<SqlParam, 5> s = summary_params(row.annotation);
          params.push_back({SqlParam::blob(row.preview), s[0], s[1], s[2], s[3], s[4],
                            SqlParam::optional_text(row.annotation.info), SqlParam::of(row.packet_number)});
          batch.push_back({row.packet_number, row.groups, params.back()});
        }
        if (auto w = writer.write(batch); !w) return w;
        dirty.clear();
        return {};
      });
  if (!walked) return walked;
  return indexes->restore();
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
  auto rows = read_query_rows<ManualEditRow>(conn, kManualEditsSql, read_manual_edit_row);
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
  auto rows = read_query_rows<ManualPayloadRow>(conn, kManualPayloadsSql, read_manual_payload_row);
  if (!rows) return fail(rows.error());
  for (ManualPayloadRow& row : *rows) {
    auto record = require_record(conn, row.packet_number);
    if (!record) return fail(record.error());
    if (auto r = store_edited_packet(conn, *record, std::move(row.payload), 0, row.raw_byte_edited); !r) return r;
  }
  return {};
}

Result<void> apply_byte_overrides(const std::filesystem::path& source_path, SqliteConnection& conn) {
  auto rows = read_query_rows<ByteOverrideRow>(conn, kByteOverridesSql, read_byte_override_row);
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

// [SECTION] Single pass
//
// When every enabled rule rewrites bytes over the whole capture, each packet's final state follows from its
// captured bytes alone: the rules' kernels in order, then its manual payload, byte overrides and manual edits.
// The pass computes that state in memory for each row in packet order and writes a row only where its stored
// state differs, and in it only the groups of columns that differ, so a repeated edit costs one comparison per
// unchanged row instead of a reset and a rewrite. The result equals the step-by-step rebuild's row for row.

// Every enabled rule is a rewrite kind with its own pass over every packet (replace_payload has find and
// replace's own pass) and passes its validation, whose failure the step-by-step path reports.
bool rebuilds_in_one_pass(const std::vector<PcapEditRule>& rules) {
  for (const PcapEditRule& rule : rules) {
    if (!rule.enabled) continue;
    const EditActionKind kind = edit_action_kind(rule.action);
    if (!is_rewrite_kind(kind) || kind == EditActionKind::ReplacePayload) return false;
    if (!packet_filter_is_empty(resolve_rule_filter(rule.filter, rule.action))) return false;
    if (!validate_edit_rule(rule)) return false;
  }
  return true;
}

struct PassRule {
  const PcapEditRule* rule = nullptr;
  PreparedRewrite prepared;
  PcapRulePreview preview;
};

// Runs the rules' kernels over one packet's bytes as the rule passes would store them: a kernel's edit counts
// only when it says it changed the packet (the pass stores nothing else, so the next rule reads the bytes from
// before). Gives whether any rule changed the packet and adds the stored repairs; merges each outcome into the
// rule's preview when `merge`.
bool run_kernels(std::span<PassRule> rules, const PacketRecordHeader& h, std::vector<std::uint8_t>& bytes,
                 std::vector<std::uint8_t>& before, std::uint64_t& repairs, bool merge) {
  bool changed = false;
  for (PassRule& r : rules) {
    before.assign(bytes.begin(), bytes.end());
    PacketRewriteOutcome outcome = r.prepared.kernel(h.packet_number, h.link_type, std::span<std::uint8_t>(bytes));
    if (outcome.changed) {
      changed = true;
      repairs += outcome.checksum_repairs;
    } else {
      bytes.swap(before);
    }
    if (merge) {
      ++r.preview.matchingPackets;
      add_packet_outcome(r.preview, std::move(outcome));
    }
  }
  return changed;
}

constexpr std::string_view kHeaderSliceSql = REBUILD_SLICE_SQL("");

// The bytes a rule after `earlier` reads: each packet's captured bytes with the earlier rules' kernels run.
TargetBytesWalk bytes_after_rules(const std::filesystem::path& source_path, SqliteConnection& conn,
                                  std::span<PassRule> earlier) {
  return [&source_path, &conn, earlier](const TargetBytesVisitor& visit) -> Result<void> {
    PacketByteReader reader(source_path);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> before;
    return walk_row_slices(
        conn, reader, kHeaderSliceSql,
        [&](const Statement&, const PacketRecordHeader& h, std::span<const std::uint8_t> captured) -> Result<void> {
          if (earlier.empty()) {
            visit(h.link_type, captured);
            return {};
          }
          bytes.assign(captured.begin(), captured.end());
          std::uint64_t repairs = 0;
          run_kernels(earlier, h, bytes, before, repairs, false);
          visit(h.link_type, bytes);
          return {};
        },
        [](std::int64_t) -> Result<void> { return {}; });
  };
}

// The run of anonymisers that starts at rules[first]: it and the anonymisers right after it, up
// to the first rule of another kind or of a family already in the run. Each anonymiser replaces addresses of
// its own family only (and the checksums over them), and a collector reads addresses of its own family only,
// at places found from headers that no anonymiser writes; so within such a run every rule's collector finds
// the same addresses in the bytes from before the run as in the bytes its own rules before it leave, and one
// walk serves the whole run.
struct AnonymizerRun {
  unsigned families = 0;
  std::size_t end = 0;  // the first rule after the run
};

AnonymizerRun anonymizer_run(const std::vector<const PcapEditRule*>& rules, std::size_t first) {
  AnonymizerRun run{0, first};
  for (; run.end < rules.size(); ++run.end) {
    const unsigned family = anonymization_family(rules[run.end]->action);
    if (family == 0 || (run.families & family) != 0) break;
    run.families |= family;
  }
  return run;
}

// The manual inputs, met in packet order by the pass.
struct ManualInputs {
  std::vector<ManualEditRow> edits;
  std::vector<ManualPayloadRow> payloads;
  std::vector<ByteOverrideRow> overrides;
  std::size_t next_edit = 0;
  std::size_t next_payload = 0;
  std::size_t next_override = 0;
};

Result<ManualInputs> read_manual_inputs(SqliteConnection& conn) {
  ManualInputs in;
  auto edits = read_query_rows<ManualEditRow>(conn, kManualEditsSql, read_manual_edit_row);
  if (!edits) return fail(edits.error());
  auto payloads = read_query_rows<ManualPayloadRow>(conn, kManualPayloadsSql, read_manual_payload_row);
  if (!payloads) return fail(payloads.error());
  auto overrides = read_query_rows<ByteOverrideRow>(conn, kByteOverridesSql, read_byte_override_row);
  if (!overrides) return fail(overrides.error());
  in.edits = std::move(*edits);
  in.payloads = std::move(*payloads);
  in.overrides = std::move(*overrides);
  return in;
}

// Moves `next` past the rows before packet `n`; a payload or override of a packet without a row fails as the
// step-by-step path fails on it.
template <class Row>
Result<void> skip_rows_before(const std::vector<Row>& rows, std::size_t& next, std::int64_t n, bool must_exist) {
  while (next < rows.size() && rows[next].packet_number < n) {
    if (must_exist) return fail(packet_not_found_error(static_cast<std::uint64_t>(rows[next].packet_number)));
    ++next;
  }
  return {};
}

// A row's final state: what the step-by-step rebuild leaves in it.
struct FinalRow {
  std::int64_t packet_number = 0;
  unsigned groups = 0;
  std::vector<std::uint8_t> bytes;
  bool edited = false;
  std::uint64_t repairs = 0;
  bool raw_byte_edited = false;
  PacketAnnotation annotation;
  std::string mark = "keep";
  std::int64_t edit_order = 0;
  std::optional<std::uint32_t> timestamp_sec;
  std::optional<std::uint32_t> timestamp_usec;
};

// Columns 0-7 the header, 8-12 the indexed summary, then the edited order, timestamps and mark, and the
// unindexed columns.
constexpr std::string_view kFinalSliceSql = REBUILD_SLICE_SQL(
    ",protocol,src,dst,src_port,dst_port,edit_order,edited_timestamp_sec,edited_timestamp_usec,mark,"
    "edited_payload,preview,info,checksum_repairs,raw_byte_edited");

// An empty blob is never taken as equal: a zero-length value may have been stored as null, so such a row is
// written again, which leaves it as a full write would.
bool stored_blob_is(const Statement& s, int col, std::span<const std::uint8_t> v) {
  if (v.empty() || sqlite3_column_type(s.get(), col) != SQLITE_BLOB) return false;
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.get(), col));
  const int n = sqlite3_column_bytes(s.get(), col);
  return p != nullptr && static_cast<std::size_t>(n) == v.size() && std::memcmp(p, v.data(), v.size()) == 0;
}

bool stored_i64_is(const Statement& s, int col, std::int64_t v) {
  auto stored = column_i64(s, col);
  return stored && *stored == v;
}

unsigned final_groups(const Statement& s, const FinalRow& f) {
  unsigned groups = changed_summary_groups(read_indexed_summary(s, 8), f.annotation);
  if (!stored_i64_is(s, 13, f.edit_order)) groups |= kResetOrder;
  auto sec = column_opt_u32(s, 14);
  auto usec = column_opt_u32(s, 15);
  if (!sec || !usec || *sec != f.timestamp_sec || *usec != f.timestamp_usec) groups |= kResetTimestamps;
  auto mark = column_opt_text(s, 16);
  if (!mark || *mark != f.mark) groups |= kResetMark;
  const std::span<const std::uint8_t> preview(f.bytes.data(), std::min<std::size_t>(f.bytes.size(), 64));
  const bool payload_same = f.edited ? stored_blob_is(s, 17, f.bytes) : column_type_name(s, 17) == "Null";
  auto info = column_opt_text(s, 19);
  const bool unindexed_same = payload_same && stored_blob_is(s, 18, preview) && info && *info == f.annotation.info &&
                              stored_i64_is(s, 20, static_cast<std::int64_t>(f.repairs)) &&
                              stored_i64_is(s, 21, f.raw_byte_edited ? 1 : 0);
  if (!unindexed_same) groups |= kResetUnindexed;
  return groups;
}

// The pass's statement for each set of groups; the packet number is the last parameter, so every variant has
// the same parameter count.
const std::string& final_update_sql(unsigned groups) {
  static const std::array<std::string, 128> statements = [] {
    std::array<std::string, 128> all;
    for (unsigned g = 1; g < all.size(); ++g) {
      std::string set;
      if (g & kResetOrder) set += ",edit_order=?9";
      if (g & kResetTimestamps) set += ",edited_timestamp_sec=?10,edited_timestamp_usec=?11";
      if (g & kResetMark) set += ",mark=?12";
      if (g & kResetUnindexed) set += ",edited_payload=?13,preview=?1,info=?7,checksum_repairs=?14,raw_byte_edited=?15";
      append_summary_assignments(set, g & kAllSummaryGroups, 2);
      all[g] = "update packets set " + set.substr(1) + " where packet_number=?16";
    }
    return all;
  }();
  return statements[groups & 127];
}

// The values of final_update_sql's parameters for the row; they view the row's bytes and texts.
std::array<SqlParam, 16> final_row_params(const FinalRow& f) {
  const std::array<SqlParam, 5> s = summary_params(f.annotation);
  const std::span<const std::uint8_t> preview(f.bytes.data(), std::min<std::size_t>(f.bytes.size(), 64));
  return {SqlParam::blob(preview),
          s[0], s[1], s[2], s[3], s[4],
          SqlParam::optional_text(f.annotation.info),
          SqlParam::null(),
          SqlParam::of(f.edit_order),
          SqlParam::optional(f.timestamp_sec),
          SqlParam::optional(f.timestamp_usec),
          SqlParam::text(f.mark),
          f.edited ? SqlParam::blob(f.bytes) : SqlParam::null(),
          SqlParam::of_u64(f.repairs),
          SqlParam::of(std::int64_t{f.raw_byte_edited ? 1 : 0}),
          SqlParam::of(f.packet_number)};
}

// Applies the packet's manual payload, byte overrides and manual edits to its state after the rules.
Result<void> apply_manual_inputs(ManualInputs& in, FinalRow& f) {
  const std::int64_t n = f.packet_number;
  if (auto r = skip_rows_before(in.payloads, in.next_payload, n, true); !r) return r;
  if (in.next_payload < in.payloads.size() && in.payloads[in.next_payload].packet_number == n) {
    ManualPayloadRow& payload = in.payloads[in.next_payload++];
    f.bytes = std::move(payload.payload);
    f.edited = true;
    f.raw_byte_edited = f.raw_byte_edited || payload.raw_byte_edited;
  }
  if (auto r = skip_rows_before(in.overrides, in.next_override, n, true); !r) return r;
  bool overridden = false;
  for (; in.next_override < in.overrides.size() && in.overrides[in.next_override].packet_number == n;
       ++in.next_override) {
    const ByteOverrideRow& o = in.overrides[in.next_override];
    const auto offset = static_cast<std::uint64_t>(o.byte_offset);
    if (offset >= f.bytes.size()) return fail(make_invalid_input_error("manual byte override is outside the packet"));
    f.bytes[offset] = static_cast<std::uint8_t>(o.value & 0xFF);
    overridden = true;
  }
  if (overridden) f.edited = f.raw_byte_edited = true;
  (void)skip_rows_before(in.edits, in.next_edit, n, false);
  if (in.next_edit < in.edits.size() && in.edits[in.next_edit].packet_number == n) {
    const ManualEditRow& e = in.edits[in.next_edit++];
    if (e.mark) f.mark = *e.mark;
    if (e.edit_order) f.edit_order = *e.edit_order;
    if (e.edited_timestamp_sec && e.edited_timestamp_usec) {
      f.timestamp_sec = e.edited_timestamp_sec;
      f.timestamp_usec = e.edited_timestamp_usec;
    }
  }
  return {};
}

Result<void> rebuild_in_one_pass(const std::filesystem::path& source_path, SqliteConnection& conn,
                                 const std::vector<PcapEditRule>& rules) {
  std::vector<const PcapEditRule*> enabled;
  for (const PcapEditRule& rule : rules) {
    if (rule.enabled) enabled.push_back(&rule);
  }
  std::vector<PassRule> pass;
  pass.reserve(enabled.size());
  // The addresses of the current run of anonymisers (rules before run_end), gathered in one walk where it starts.
  std::optional<AnonymizationAddresses> gathered;
  std::size_t run_end = 0;
  for (std::size_t i = 0; i < enabled.size(); ++i) {
    const PcapEditRule& rule = *enabled[i];
    if (i >= run_end) gathered.reset();
    if (anonymization_family(rule.action) != 0 && !gathered) {
      const AnonymizerRun run = anonymizer_run(enabled, i);
      auto addresses = collect_anonymization_addresses(bytes_after_rules(source_path, conn, pass), run.families);
      if (!addresses) return fail(addresses.error());
      gathered = std::move(*addresses);
      run_end = run.end;
    }
    auto prepared = prepare_rewrite_kernel(rule.action, bytes_after_rules(source_path, conn, pass),
                                           gathered ? &*gathered : nullptr);
    if (!prepared) return fail(prepared.error());
    if (!*prepared) return fail(make_invalid_input_error("rule is not a rewrite rule"));
    pass.push_back(PassRule{&rule, std::move(**prepared), {}});
  }
  auto manual = read_manual_inputs(conn);
  if (!manual) return fail(manual.error());

  auto indexes = BulkIndexes::begin(conn);
  if (!indexes) return fail(indexes.error());
  PacketByteReader reader(source_path);
  std::vector<FinalRow> dirty;
  std::vector<std::array<SqlParam, 16>> params;
  std::vector<BatchedRow> batch;
  RowBatchWriter writer(conn, [](unsigned groups) { return final_update_sql(groups); });
  std::vector<std::uint8_t> before;
  auto walked = walk_row_slices(
      conn, reader, kFinalSliceSql,
      [&](const Statement& slice, const PacketRecordHeader& h, std::span<const std::uint8_t> captured) -> Result<void> {
        FinalRow f;
        f.packet_number = static_cast<std::int64_t>(h.packet_number);
        f.edit_order = f.packet_number;
        f.bytes.assign(captured.begin(), captured.end());
        f.edited = run_kernels(pass, h, f.bytes, before, f.repairs, true);
        if (auto r = apply_manual_inputs(*manual, f); !r) return r;
        f.annotation = reannotate_packet(h, f.bytes);
        f.groups = final_groups(slice, f);
        if (f.groups != 0) dirty.push_back(std::move(f));
        return {};
      },
      [&](std::int64_t rows) -> Result<void> {
        indexes->note_rows_seen(rows);
        params.clear();
        params.reserve(dirty.size());  // the batch views its rows' values: no reallocation under it
        batch.clear();
        for (const FinalRow& f : dirty) {
          if (auto r = indexes->note_row(f.groups); !r) return r;
          params.push_back(final_row_params(f));
          batch.push_back({f.packet_number, f.groups, params.back()});
        }
        if (auto w = writer.write(batch); !w) return w;
        dirty.clear();
        return {};
      });
  if (!walked) return walked;
  if (auto r = indexes->restore(); !r) return r;
  // Payloads and overrides left over name packets after the last row.
  if (auto r = skip_rows_before(manual->payloads, manual->next_payload, std::numeric_limits<std::int64_t>::max(), true);
      !r) {
    return r;
  }
  if (auto r = skip_rows_before(manual->overrides, manual->next_override, std::numeric_limits<std::int64_t>::max(),
                                true);
      !r) {
    return r;
  }
  for (PassRule& r : pass) {
    finish_rewrite_preview(r.rule->action, r.prepared, r.preview);
    if (auto stored = store_rebuilt_preview(conn, *r.rule, r.preview); !stored) return stored;
  }
  return {};
}

}  // namespace

// [SECTION] Rebuild

namespace {

// The indexed column groups a rule of the step-by-step path may write in the packets table. Its rows are not
// counted, so the pages' sort indexes on these columns are dropped before it runs (a mark rule writes the mark,
// which no sort index names, so it keeps them all).
unsigned rule_written_groups(const PcapEditAction& action) {
  const EditActionKind kind = edit_action_kind(action);
  if (is_rewrite_kind(kind)) return kBulkProtocol | kBulkAddresses | kBulkPorts;
  if (kind == EditActionKind::InsertDelay || kind == EditActionKind::TimestampScale) return kBulkTimestamps;
  return kBulkMark;
}

// The rebuild rewrites every page of the packets table, several times with rules. SQLite's default page cache
// (2 MiB) spills dirty pages to the file often and reads some back within the transaction; a cache as large as
// the table avoids that, but each page it takes is memory the process touches for the first time, and a first
// touch (a page fault) costs more than the spilled write it saves: with 8 MiB a store on 100,000 packets takes
// a quarter less time than with 128 MiB, and one on a million no longer.
constexpr std::int64_t kRebuildPageCacheKib = 8192;

}  // namespace

Result<void> rebuild_effective_capture(const std::filesystem::path& source_path, SqliteConnection& conn,
                                       const std::vector<PcapEditRule>& rules) {
  const PageCacheSize cache(conn, -kRebuildPageCacheKib);
  if (auto r = conn.execute_batch("delete from packet_duplicates"); !r) return r;
  if (auto r = conn.execute_batch("delete from packet_notes"); !r) return r;
  if (rebuilds_in_one_pass(rules)) return rebuild_in_one_pass(source_path, conn, rules);
  if (auto r = reset_packets(source_path, conn); !r) return r;
  const std::uint64_t duplicate_base_ms = current_time_ms();
  std::uint64_t duplicates = 0;
  auto indexes = BulkIndexes::begin(conn);
  if (!indexes) return fail(indexes.error());
  for (const PcapEditRule& rule : rules) {
    if (!rule.enabled) continue;
    if (auto r = indexes->drop_sort_indexes(rule_written_groups(rule.action)); !r) return r;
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
