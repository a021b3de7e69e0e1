// The bulk index upkeep's drop decisions: a group written in half of the rows looked at so far has its indexes
// dropped once enough rows were looked at, well before the eighth of a large table; fewer writes keep them; and
// restore() makes them again.
#include <gtest/gtest.h>

#include <string>

#include "pcap/index/store/bulk_indexes.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace bulk_indexes_test {

namespace {

using namespace pcap;

// An index of the packets table whose largest packet number is a million, so the eighth is 125,000 rows.
SqliteConnection large_table() {
  auto conn = sqlite_open_connection(":memory:");
  EXPECT_TRUE(conn.has_value());
  EXPECT_TRUE(ensure_index_schema(*conn).has_value());
  EXPECT_TRUE(conn->execute_batch("insert into packets(packet_number,edit_order,timestamp_sec,timestamp_usec,"
                                  "record_offset,data_offset,captured_len,original_len,link_type,protocol,preview) "
                                  "values(1000000,1000000,0,0,0,0,0,0,1,'TCP',x'')")
                  .has_value());
  return std::move(*conn);
}

bool has_index(SqliteConnection& conn, const std::string& name) {
  auto stmt = conn.prepare("select count(*) from sqlite_master where type='index' and name=?1");
  EXPECT_TRUE(stmt.has_value());
  auto count = query_count_with_text_params(*stmt, {name});
  EXPECT_TRUE(count.has_value());
  return count.value_or(0) == 1;
}

TEST(BulkIndexes, DropsEarlyOnlyWhenHalfOfEnoughRowsWereWritten) {
  struct Case {
    std::int64_t seen;
    std::int64_t written;
    bool dropped;
  };
  const Case cases[] = {
      {kBulkIndexEarlyRows, kBulkIndexEarlyRows / 2, true},       // half of the rows looked at
      {kBulkIndexEarlyRows, kBulkIndexEarlyRows / 2 - 1, false},  // just under half
      {kBulkIndexEarlyRows - 1, kBulkIndexEarlyRows - 1, false},  // every row, but too few looked at yet
      {0, kBulkIndexEarlyRows, false},                            // a batch that reports no rows looked at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seen << " seen, " << c.written << " written");
    SqliteConnection conn = large_table();
    auto tx = IndexTransaction::begin(conn);
    ASSERT_TRUE(tx.has_value());
    auto indexes = BulkIndexes::begin(conn);
    ASSERT_TRUE(indexes.has_value());
    indexes->note_rows_seen(c.seen);
    for (std::int64_t i = 0; i < c.written; ++i) ASSERT_TRUE(indexes->note_row(kBulkAddresses).has_value());
    EXPECT_EQ(!has_index(conn, "idx_packets_src_dst"), c.dropped);
    EXPECT_TRUE(has_index(conn, "idx_packets_ports"));
    ASSERT_TRUE(indexes->restore().has_value());
    EXPECT_TRUE(has_index(conn, "idx_packets_src_dst"));
  }
}

}  // namespace

}  // namespace bulk_indexes_test
