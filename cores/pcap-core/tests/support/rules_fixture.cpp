/*
 * Turns the contents of SQLite indexes into text that tests can compare. value_text renders one
 * column, rows_of joins the columns of a query into lines, and dump_index and query_rows run it
 * over a read-only connection that closes with its Db. dump_index keeps the type tags so that a
 * changed storage type shows up, while query_rows strips them.
 */
#include "support/rules_fixture.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace pcaptest {
namespace {

// The tag separates values that print alike: the integer 1 becomes "i:1" and the text 1 becomes
// "t:1". NULL carries no tag.
std::string value_text(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return fmt::format("i:{}", sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
      return fmt::format("r:{}", sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
      std::string hex = "x:";
      for (int k = 0; k < sqlite3_column_bytes(stmt, i); ++k) hex += fmt::format("{:02x}", p[k]);
      return hex;
    }
    default:
      // Taking the byte count from SQLite keeps any NUL bytes inside the text.
      return "t:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
  }
}

std::string rows_of(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    return {};
  }
  std::string out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) out += (i ? "|" : "") + value_text(stmt, i);
    out += "\n";
  }
  sqlite3_finalize(stmt);
  return out;
}

struct Db {
  sqlite3* db = nullptr;
  explicit Db(const std::string& path) {
    // Read-only mode also keeps a missing file from being created.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) ADD_FAILURE() << path;
  }
  ~Db() { sqlite3_close(db); }
};

}  // namespace

std::string dump_index(const std::string& index_path) {
  Db db(index_path);
  // Sorting makes the dump independent of the order in which the schema was created.
  std::string out = rows_of(db.db, "select type,name,tbl_name,sql from sqlite_master order by type,name");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db.db, "select name from sqlite_master where type='table' order by name", -1, &stmt, nullptr);
  std::vector<std::string> tables;
  while (sqlite3_step(stmt) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  for (const std::string& t : tables) {
    // Sorting by position needs at least two columns in each table, as SQLite rejects an ORDER BY
    // position out of range. The quotes allow table names that are keywords.
    out += "== " + t + "\n" + rows_of(db.db, fmt::format("select * from \"{}\" order by 1,2", t));
  }
  return out;
}

std::string query_rows(const pcap::IndexedCapture& capture, const std::string& sql) {
  Db db(capture.index_path.string());
  std::string out = rows_of(db.db, sql);
  // Plain values for readable expectations: drop the type tags.
  std::string plain;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A tag counts only at the start of a value, so a colon further in survives: "i:80|t:a:b"
    // becomes "80|a:b".
    const bool at_value = i == 0 || out[i - 1] == '|' || out[i - 1] == '\n';
    if (at_value && i + 1 < out.size() && out[i + 1] == ':' && (out[i] == 'i' || out[i] == 't' || out[i] == 'r' || out[i] == 'x')) {
      // Together with the loop's own increment this skips both the letter and the colon.
      ++i;
      continue;
    }
    plain += out[i];
  }
  return plain;
}

pcap::PcapEditRule make_rule(pcap::PcapEditAction action, pcap::PacketFilter filter, std::string id,
                             std::uint64_t created_at_ms) {
  pcap::PcapEditRule rule;
  rule.id = std::move(id);
  rule.action = std::move(action);
  rule.filter = std::move(filter);
  rule.createdAtMs = created_at_ms;
  return rule;
}

}  // namespace pcaptest
