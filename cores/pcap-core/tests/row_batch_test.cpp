// The batch writer leaves every row as its one-row statement does: rows of one kind batched, kinds of a few rows
// written one by one, every kind of value (null, empty blob, text, a number past 2^63), rows out of order, and a
// writer that could not register its function because a statement was running.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pcap/index/store/row_batch.hpp"
#include "pcap/index/store/rules_query.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace row_batch_test {

namespace {

using namespace pcap;

constexpr int kRows = 60;

SqliteConnection table() {
  auto conn = sqlite_open_connection(":memory:");
  EXPECT_TRUE(conn.has_value());
  EXPECT_TRUE(ensure_index_schema(*conn).has_value());
  for (int n = 1; n <= kRows; ++n) {
    EXPECT_TRUE(conn->execute_batch(fmt::format(
                        "insert into packets(packet_number,edit_order,timestamp_sec,timestamp_usec,record_offset,"
                        "data_offset,captured_len,original_len,link_type,protocol,src,info,preview) "
                        "values({0},{0},0,0,0,0,0,0,1,'TCP','10.0.0.{0}','row {0}',x'01')",
                        n))
                    .has_value());
  }
  return std::move(*conn);
}

std::string dump(SqliteConnection& conn) {
  auto rows = read_query_rows<std::string>(
      conn,
      "select quote(packet_number)||quote(protocol)||quote(src)||quote(info)||quote(preview)||"
      "quote(edited_payload)||quote(checksum_repairs)||quote(mark) from packets order by packet_number",
      [](const Statement& s) { return column_text(s, 0); });
  EXPECT_TRUE(rows.has_value());
  std::string all;
  for (const std::string& r : rows.value_or(std::vector<std::string>{})) all += r + "\n";
  return all;
}

// Kind 1 assigns the protocol, the addresses' src, the info and the payload; kind 2 the repairs and the mark.
std::string row_sql(unsigned groups) {
  if (groups == 1) return "update packets set protocol=?1,src=?2,info=?3,edited_payload=?4 where packet_number=?5";
  return "update packets set checksum_repairs=?1,mark=?2 where packet_number=?3";
}

struct Rows {
  std::vector<std::array<SqlParam, 5>> params;
  std::vector<BatchedRow> rows;
  std::vector<std::string> texts;
};

// Every other row of kind 1, three rows of kind 2 (too few to batch), the others untouched.
Rows some_rows() {
  Rows r;
  r.params.reserve(kRows);
  r.texts.reserve(kRows);
  static const std::uint8_t payload[] = {0xde, 0xad, 0x00, 0xef};
  for (int n = 1; n <= kRows; ++n) {
    r.texts.push_back(fmt::format("neu {} \xc3\xa9", n));
    if (n % 2 == 0) {
      r.params.push_back({SqlParam::text("UDP"), n % 4 == 0 ? SqlParam::null() : SqlParam::text(r.texts.back()),
                          SqlParam::text(r.texts.back()),
                          n % 3 == 0 ? SqlParam::blob({}) : SqlParam::blob(payload), SqlParam::of(std::int64_t{n})});
      r.rows.push_back({n, 1, std::span<const SqlParam>(r.params.back().data(), 5)});
    } else if (n % 19 == 0) {
      r.params.push_back({SqlParam::of_u64(~std::uint64_t{0}), SqlParam::text("drop"), SqlParam::of(std::int64_t{n})});
      r.rows.push_back({n, 2, std::span<const SqlParam>(r.params.back().data(), 3)});
    }
  }
  return r;
}

std::string one_by_one(const Rows& r) {
  SqliteConnection conn = table();
  for (const BatchedRow& row : r.rows) EXPECT_TRUE(execute_with_params(conn, row_sql(row.groups), row.params));
  return dump(conn);
}

TEST(RowBatch, LeavesEveryRowAsItsOneRowStatement) {
  const Rows r = some_rows();
  const std::string expected = one_by_one(r);
  SqliteConnection untouched = table();
  ASSERT_NE(expected, dump(untouched));

  SqliteConnection conn = table();
  {
    RowBatchWriter writer(conn, row_sql);
    ASSERT_TRUE(writer.write(r.rows).has_value());
  }
  EXPECT_EQ(dump(conn), expected);

  // Out of order: written one by one, to the same rows.
  Rows reversed = some_rows();
  std::ranges::reverse(reversed.rows);
  SqliteConnection again = table();
  RowBatchWriter writer(again, row_sql);
  ASSERT_TRUE(writer.write(reversed.rows).has_value());
  EXPECT_EQ(dump(again), expected);
}

TEST(RowBatch, WritesOneByOneWhileAStatementOfTheConnectionRuns) {
  const Rows r = some_rows();
  const std::string expected = one_by_one(r);
  SqliteConnection conn = table();
  RowBatchWriter first(conn, row_sql);
  // A running statement keeps a second writer from replacing the function: it writes row by row.
  auto running = conn.prepare("select packet_number from packets");
  ASSERT_TRUE(running.has_value());
  ASSERT_TRUE(sqlite_rows_advance(*running).value_or(false));
  RowBatchWriter second(conn, row_sql);
  ASSERT_TRUE(second.write(r.rows).has_value());
  running->reset();
  EXPECT_EQ(dump(conn), expected);
}

}  // namespace

}  // namespace row_batch_test
