// The capture index: its handle, its schema and migration, and the facts of the `captures` table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pcap/index/store/schema_records.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// The captures key that holds a classic capture's whole network field when it carries more than the link type
// (the frame-check-sequence bits); absent otherwise. The export writes the field back from it.
inline constexpr std::string_view kLinkTypeFieldKey = "link_type_field";

// The schema batch: eight tables and nine indexes, every statement "if not exists", in three consecutive
// pieces: the captures and packets tables, the six packets indexes, the edit tables with their indexes.
extern const std::string_view kSchemaPacketsTablesSql;
extern const std::string_view kSchemaPacketsIndexesSql;
extern const std::string_view kSchemaEditTablesSql;
// Drops the six packets indexes (the import loads its rows first and builds them afterwards).
extern const std::string_view kSchemaPacketsIndexesDropSql;

// The layout version an index file records in "pragma user_version": 0 for the files written before the
// protocol-filter index, 1 since.
inline constexpr std::int64_t kIndexSchemaVersion = 1;

// Runs the schema batch, then add_missing_packets_column for "checksum_repairs" and "raw_byte_edited", then
// record_schema_version. Stops at the first failing statement and returns its SQLite error. Safe to run on any
// index, new or old: a file of an earlier version gains what it lacks and keeps its rows.
Result<void> ensure_index_schema(SqliteConnection& conn);

// Sets "pragma user_version" to kIndexSchemaVersion unless the file records that version or a later one.
Result<void> record_schema_version(SqliteConnection& conn);

// Adds the packets column `name` as "integer not null default 0" unless "pragma table_info(packets)" lists
// it already (exact byte match). Fails with the pragma's, the row read's or the alter statement's error.
// `name` is one of the schema's own column names, never outside text.
Result<void> add_missing_packets_column(SqliteConnection& conn, std::string_view name);

// The captures value of `key` read as an unsigned decimal (digits, one optional leading "+", not empty, at most
// 64 bits); none when the row is missing or the value is not such a number. Fails only with SQLite's error.
Result<std::optional<std::uint64_t>> read_capture_value_u32(SqliteConnection& conn, std::string_view key);

// The "timestamp_resolution" value, its low 32 bits; 1000000 when absent, not a number, or 0 (so no fraction
// is ever divided by zero). Fails only with SQLite's error.
Result<std::uint32_t> read_timestamp_resolution(SqliteConnection& conn);

// Parses an unsigned decimal as read_capture_value_u32 does; none when it is not one.
std::optional<std::uint64_t> parse_capture_unsigned(std::string_view text) noexcept;

// True when the mark text is exactly four characters equal to "drop" ignoring ASCII case.
bool mark_is_drop(std::string_view mark) noexcept;

}  // namespace pcap
