#include "pcap/index/store/schema.hpp"

#include <charconv>

#include <fmt/format.h>

namespace pcap {

// The schema batch in three pieces, run in this order: the import builds the packets indexes again after its
// rows are loaded, from the same statements.
const std::string_view kSchemaPacketsTablesSql = R"sql(
create table if not exists captures (key text primary key, value text not null);
create table if not exists packets (
  packet_number integer primary key,
  edit_order integer not null,
  timestamp_sec integer not null,
  timestamp_usec integer not null,
  edited_timestamp_sec integer,
  edited_timestamp_usec integer,
  record_offset integer not null,
  data_offset integer not null,
  captured_len integer not null,
  original_len integer not null,
  link_type integer not null,
  protocol text not null,
  src text,
  dst text,
  src_port integer,
  dst_port integer,
  info text,
  preview blob not null,
  edited_payload blob,
  checksum_repairs integer not null default 0,
  raw_byte_edited integer not null default 0,
  mark text not null default 'keep'
);
)sql";

// Besides the indexes of the columns that filters compare, the protocol filter's lower-cased protocol followed
// by the default order, so a protocol filter's page and count read an index. The indexes of the other sort
// orders are made when a page is first sorted that way (packet_sort_index_sql): each costs a pass over the whole
// table, which the import of every capture should not pay for orders that may never be asked for.
const std::string_view kSchemaPacketsIndexesSql = R"sql(
create index if not exists idx_packets_edit_order on packets(edit_order);
create index if not exists idx_packets_protocol on packets(protocol);
create index if not exists idx_packets_mark on packets(mark);
create index if not exists idx_packets_src_dst on packets(src,dst);
create index if not exists idx_packets_ports on packets(src_port,dst_port);
create index if not exists idx_packets_protocol_lower on packets(lower(protocol),edit_order);
)sql";

const std::string_view kSchemaPacketsIndexesDropSql =
    "drop index idx_packets_edit_order; drop index idx_packets_protocol; drop index idx_packets_mark;"
    "drop index idx_packets_src_dst; drop index idx_packets_ports; drop index idx_packets_protocol_lower;";

const std::string_view kSchemaEditTablesSql = R"sql(
create table if not exists edit_rules (
  id text primary key,
  label text not null,
  enabled integer not null,
  filter_json text not null,
  action_json text not null,
  preview_json text not null,
  created_at_ms integer not null
);
create index if not exists idx_edit_rules_created_at on edit_rules(created_at_ms);
create table if not exists manual_packet_edits (
  packet_number integer primary key,
  mark text,
  edit_order integer,
  edited_timestamp_sec integer,
  edited_timestamp_usec integer
);
create table if not exists manual_byte_overrides (
  packet_number integer not null,
  byte_offset integer not null,
  value integer not null,
  primary key (packet_number,byte_offset)
);
create index if not exists idx_manual_byte_overrides_packet on manual_byte_overrides(packet_number);
create table if not exists manual_packet_payloads (
  packet_number integer primary key,
  payload blob not null,
  raw_byte_edited integer not null default 0
);
create table if not exists packet_notes (
  packet_number integer primary key,
  note text not null,
  created_at_ms integer not null
);
create table if not exists packet_duplicates (
  id text primary key,
  source_packet_number integer not null,
  after_packet_number integer not null,
  created_at_ms integer not null
);
create index if not exists idx_packet_duplicates_after on packet_duplicates(after_packet_number,created_at_ms);
)sql";

Result<void> ensure_index_schema(SqliteConnection& conn) {
  for (std::string_view part : {kSchemaPacketsTablesSql, kSchemaPacketsIndexesSql, kSchemaEditTablesSql}) {
    if (auto r = conn.execute_batch(part); !r) return r;
  }
  if (auto r = add_missing_packets_column(conn, "checksum_repairs"); !r) return r;
  if (auto r = add_missing_packets_column(conn, "raw_byte_edited"); !r) return r;
  return record_schema_version(conn);
}

// The batch above has already brought an older file to the current layout (its statements only add what is
// missing); the version records that, so a later layout can tell which steps a file still needs. A file of a
// newer version is left as it is.
Result<void> record_schema_version(SqliteConnection& conn) {
  auto stmt = conn.prepare("pragma user_version");
  if (!stmt) return fail(stmt.error());
  auto row = sqlite_rows_advance(*stmt);
  if (!row) return fail(row.error());
  const std::int64_t version = *row ? column_i64(*stmt, 0).value_or(0) : 0;
  stmt->reset();
  if (version >= kIndexSchemaVersion) return {};
  return conn.execute_batch(fmt::format("pragma user_version={}", kIndexSchemaVersion));
}

Result<void> add_missing_packets_column(SqliteConnection& conn, std::string_view name) {
  auto stmt = conn.prepare("pragma table_info(packets)");
  if (!stmt) return fail(stmt.error());
  for (;;) {
    auto row = sqlite_rows_advance(*stmt);
    if (!row) return fail(row.error());
    if (!*row) break;
    auto column = column_text(*stmt, 1);
    if (!column) return fail(column.error());
    if (*column == name) {
      stmt->reset();
      return {};
    }
  }
  return conn.execute_batch(fmt::format("alter table packets add column {} {}", name, "integer not null default 0"));
}

std::optional<std::uint64_t> parse_capture_unsigned(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::optional<std::uint64_t>> read_capture_value_u32(SqliteConnection& conn, std::string_view key) {
  auto stmt = conn.prepare_cached("select value from captures where key=?1");
  if (!stmt) return fail(stmt.error());
  const SqlParam params[] = {SqlParam::text(key)};
  auto value = query_capture_value(*stmt, params);
  if (!value) {
    if (is_no_rows_error(value.error())) return std::optional<std::uint64_t>{};
    return fail(value.error());
  }
  return parse_capture_unsigned(*value);
}

Result<std::uint32_t> read_timestamp_resolution(SqliteConnection& conn) {
  auto value = read_capture_value_u32(conn, "timestamp_resolution");
  if (!value) return fail(value.error());
  if (!*value) return kDefaultTimestampResolution;
  const auto low = static_cast<std::uint32_t>(**value);
  return low == 0 ? kDefaultTimestampResolution : low;
}

bool mark_is_drop(std::string_view mark) noexcept {
  if (mark.size() != 4) return false;
  constexpr std::string_view drop = "drop";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = mark[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != drop[i]) return false;
  }
  return true;
}

}  // namespace pcap
