/*
 * Builds small SQLite capture indexes by hand and lets tests read or alter them with plain SQL.
 * Each function that touches the index opens its own connection from the path, so the file carries
 * the state from one call to the next. Failures are reported to GoogleTest, as a fatal assertion
 * in the void functions and as an expectation with a fallback value in index_scalar.
 */
#include "support/index_fixture.hpp"

#include <gtest/gtest.h>

namespace pcaptest {

using pcap::SqlParam;

// A failed ASSERT returns from this function alone, before the commit at the end; the calling test
// runs on unless it checks for a fatal failure itself.
void write_fixture_index(const std::string& index_path, const std::vector<FixturePacket>& packets,
                         std::optional<std::string> resolution) {
  auto conn = pcap::sqlite_open_connection(index_path);
  ASSERT_TRUE(conn.has_value()) << conn.error().message;
  ASSERT_TRUE(pcap::ensure_index_schema(*conn).has_value());
  auto tx = pcap::IndexTransaction::begin(*conn);
  ASSERT_TRUE(tx.has_value());
  for (const auto& p : packets) {
    auto opt = [](const std::optional<std::int64_t>& v) { return v ? SqlParam::of(*v) : SqlParam::null(); };
    const std::vector<std::uint8_t> preview;
    // The order must match ?1 to ?16 in the statement below: packet 7 without an edit_order binds
    // 7 to both ?1 and ?2. ts_frac goes into timestamp_usec unconverted, whatever the resolution.
    const SqlParam params[] = {
        SqlParam::of(p.number),  SqlParam::of(p.edit_order.value_or(p.number)),
        SqlParam::of(p.ts_sec),  SqlParam::of(p.ts_frac),
        opt(p.edited_sec),       opt(p.edited_frac),
        SqlParam::of(p.captured_len), SqlParam::of(p.original_len),
        SqlParam::text(p.protocol), SqlParam::optional_text(p.src),
        SqlParam::optional_text(p.dst), opt(p.src_port),
        opt(p.dst_port),         SqlParam::optional_text(p.info),
        p.edited_payload ? SqlParam::blob(*p.edited_payload) : SqlParam::null(), SqlParam::text(p.mark),
    };
    // Both offsets (0), the link type (1, Ethernet) and the empty preview are literals, so they
    // take no parameter number.
    auto r = pcap::execute_with_params(
        *conn,
        "insert into packets (packet_number,edit_order,timestamp_sec,timestamp_usec,edited_timestamp_sec,"
        "edited_timestamp_usec,record_offset,data_offset,captured_len,original_len,link_type,protocol,src,dst,"
        "src_port,dst_port,info,preview,edited_payload,mark) values (?1,?2,?3,?4,?5,?6,0,0,?7,?8,1,?9,?10,?11,?12,"
        "?13,?14,x'',?15,?16)",
        params);
    ASSERT_TRUE(r.has_value()) << r.error().message;
  }
  if (resolution) {
    const SqlParam params[] = {SqlParam::text(*resolution)};
    ASSERT_TRUE(pcap::execute_with_params(
                    *conn, "insert into captures (key,value) values ('timestamp_resolution',?1)", params)
                    .has_value());
  }
  ASSERT_TRUE(pcap::commit_index_transaction(*tx).has_value());
}

pcap::IndexedCapture fixture_capture(const std::string& index_path) {
  pcap::IndexedCapture c;
  c.index_path = index_path;
  c.source_path = index_path + ".absent.pcap";
  c.facts.source_text = c.source_path.string();
  return c;
}

// GoogleTest's ASSERT macros need a void function, so each step pairs an EXPECT with a return of
// -1.
std::int64_t index_scalar(const std::string& index_path, const std::string& sql) {
  auto conn = pcap::sqlite_open_connection(index_path);
  EXPECT_TRUE(conn.has_value());
  if (!conn) return -1;
  auto stmt = conn->prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << stmt.error().message;
  if (!stmt) return -1;
  auto row = pcap::sqlite_rows_advance(*stmt);
  EXPECT_TRUE(row.has_value() && *row) << sql;
  if (!row || !*row) return -1;
  auto v = pcap::column_i64(*stmt, 0);
  EXPECT_TRUE(v.has_value()) << sql;
  return v.value_or(-1);
}

void exec_on_index(const std::string& index_path, const std::string& sql) {
  auto conn = pcap::sqlite_open_connection(index_path);
  ASSERT_TRUE(conn.has_value());
  auto r = conn->execute_batch(sql);
  ASSERT_TRUE(r.has_value()) << r.error().message;
}

}  // namespace pcaptest
