// The index's SQLite layer and schema: connections, the statement cache, transactions, binding, column
// readers, the schema batch and its migration, and the captures facts.
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace index_sqlite_test {

using pcaptest::TempDirTest;

// Every test here works on the one name idx.sqlite under dir_, so a file written there beforehand
// is the file that open() opens. SQL goes through the connection, and outcomes come back as result
// objects holding either a value or an error whose message text is compared exactly. Changing the
// wording of an error therefore breaks these tests.
class IndexSqliteTest : public TempDirTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the function without
  // a value, which a function returning a connection can't do. The streamed conn.error() is
  // evaluated only when the check has failed.
  SqliteConnection open() {
    auto conn = sqlite_open_connection(dir_.file("idx.sqlite"));
    EXPECT_TRUE(conn.has_value()) << conn.error().message;
    return std::move(*conn);
  }
  static std::int64_t count(SqliteConnection& conn, const std::string& sql) {
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << stmt.error().message;
    auto row = sqlite_rows_advance(*stmt);
    EXPECT_TRUE(row.has_value() && *row);
    return *column_i64(*stmt, 0);
  }
};

TEST_F(IndexSqliteTest, OpenFailureNamesMessageAndPath) {
  // SQLite creates a missing database file but not a missing parent directory, so this path fails
  // at open rather than at the first query.
  const std::string path = dir_.file("missing-dir/idx.sqlite");
  auto conn = sqlite_open_connection(path);
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error().message, "unable to open database file: " + path);
}

TEST_F(IndexSqliteTest, ForeignFileFailsOnFirstQueryWithSqliteText) {
  // Must be written before open(). SQLite reads the file header lazily, so opening 4096 bytes of
  // 'x' succeeds and the error appears only when the schema call first touches the content. That
  // message is SQLite's own text, without the path added for open failures.
  pcaptest::write_file(dir_.file("idx.sqlite"), std::string(4096, 'x'));
  auto conn = open();
  auto r = ensure_index_schema(conn);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "file is not a database");
}

TEST_F(IndexSqliteTest, StatementCacheReusesAndKeepsAtMostSixteen) {
  auto conn = open();
  sqlite3_stmt* first = nullptr;
  {
    auto s = conn.prepare_cached("select 1");
    ASSERT_TRUE(s.has_value());
    // The raw pointer outlives the handle and serves only as an identity. The statement itself
    // stays alive in the cache once the handle goes out of scope.
    first = s->get();
  }
  EXPECT_EQ(conn.cached_statement_count(), 1u);
  {
    auto s = conn.prepare_cached("select 1");
    EXPECT_EQ(s->get(), first);  // the idle statement was taken, not prepared again
    // Taking a statement removes it from the cache, so the count covers idle statements only. It
    // goes 1 after the first scope, 0 while s holds it.
    EXPECT_EQ(conn.cached_statement_count(), 0u);
    auto t = conn.prepare_cached("select 1");  // in use: a second one is prepared
    EXPECT_NE(t->get(), first);
  }
  // Each handle dies at the end of its iteration and offers its statement back. Forty different
  // texts exceed the capacity, so the final count shows the limit holding; raising the capacity
  // means keeping this loop longer than it.
  for (int i = 0; i < 40; ++i) {
    auto s = conn.prepare_cached("select " + std::to_string(i));
    ASSERT_TRUE(s.has_value());
  }
  EXPECT_EQ(conn.cached_statement_count(), SqliteConnection::kStatementCacheCapacity);
}

TEST_F(IndexSqliteTest, FixedStatementErrors) {
  auto conn = open();
  ASSERT_TRUE(conn.execute_batch("create table t (a integer)").has_value());

  auto multi = conn.prepare("select 1; select 2");
  ASSERT_FALSE(multi.has_value());
  EXPECT_EQ(multi.error().message, "Multiple statements provided");
  // Whitespace and a comment after the semicolon don't count as a second statement; only further
  // SQL does.
  EXPECT_TRUE(conn.prepare("select 1;  -- trailing comment\n").has_value());

  const SqlParam one[] = {SqlParam::of(std::int64_t{1})};
  // Two placeholders against one value: the mismatch is reported as an error rather than leaving
  // ?2 unbound, which SQLite would treat as null.
  auto wrong = execute_with_params(conn, "insert into t (a) values (?1), (?2)", one);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message, "Wrong number of parameters passed to query. Got 1, needed 2");

  // The parameter count matches here, so the error can only come from the statement producing a
  // row.
  auto returns = execute_with_params(conn, "select ?1", one);
  ASSERT_FALSE(returns.has_value());
  EXPECT_EQ(returns.error().message, "Execute returned results - did you mean to call query?");

  auto changed = execute_with_params(conn, "insert into t (a) values (?1)", one);
  ASSERT_TRUE(changed.has_value());
  // The value of a successful execute is the number of rows changed, here the single inserted row.
  EXPECT_EQ(*changed, 1);

  // The table holds only a=1, so looking up 2 finds nothing. A missing row is reported as an
  // error, and is_no_rows_error lets a caller tell it apart from a real failure.
  auto none = conn.prepare_cached("select a from t where a=?1");
  const SqlParam two[] = {SqlParam::of(std::int64_t{2})};
  auto value = query_capture_value(*none, two);
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error().message, "Query returned no rows");
  EXPECT_TRUE(is_no_rows_error(value.error()));
}

TEST_F(IndexSqliteTest, ColumnReadersNameIndexAndFault) {
  auto conn = open();
  // One row with a column per case. The cast keeps byte 0xFF with text type, and that byte can't
  // occur in valid UTF-8, so column 3 passes the type check and fails on its content.
  auto stmt = conn.prepare("select null as n, -1 as neg, 70000 as big, cast(x'ff' as text) as bad, x'' as e, 'ok' as t");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_TRUE(*sqlite_rows_advance(*stmt));
  // Indexes in messages count from zero, and the name is the alias given in the SQL.
  EXPECT_EQ(column_i64(*stmt, 0).error().message, "Invalid column type Null at index: 0, name: n");
  EXPECT_EQ(column_u32(*stmt, 1).error().message, "Integer -1 out of range at index: 1, name: neg");
  EXPECT_EQ(column_u16(*stmt, 2).error().message, "Integer 70000 out of range at index: 2, name: big");
  // The same 70000 that exceeds the 16-bit limit of 65535 fits in 32 bits, so the range check
  // depends on the reader and not on the column.
  EXPECT_EQ(*column_u32(*stmt, 2), 70000u);
  EXPECT_EQ(column_text(*stmt, 3).error().message, "Invalid UTF-8 text at index: 3, name: bad");
  EXPECT_EQ(column_text(*stmt, 1).error().message, "Invalid column type Integer at index: 1, name: neg");
  // SQLite hands back a null pointer for a zero-length blob; the reader must turn that into an
  // empty value, not a fault.
  EXPECT_TRUE(column_blob(*stmt, 4)->empty());
  EXPECT_EQ(*column_text(*stmt, 5), "ok");
  // Two layers: the outer result succeeds and the inner optional is empty. Null is an ordinary
  // value for the optional readers, while column_i64 treats it as an error.
  EXPECT_FALSE(column_opt_u16(*stmt, 0)->has_value());
  EXPECT_FALSE(column_opt_text(*stmt, 0)->has_value());
  EXPECT_EQ(column_conversion_error("Text", 3, "missing field `id`").message,
            "Conversion error from type Text at index: 3, missing field `id`");
}

TEST_F(IndexSqliteTest, EmptyBlobIsBoundAsEmptyNotNull) {
  auto conn = open();
  ASSERT_TRUE(conn.execute_batch("create table t (b blob)").has_value());
  // The data pointer of an empty vector may be null, and SQLite's blob binding stores NULL when
  // given a null pointer. The empty case therefore needs its own handling to keep empty and absent
  // distinct.
  std::vector<std::uint8_t> empty;
  const SqlParam p[] = {SqlParam::blob(empty)};
  ASSERT_TRUE(execute_with_params(conn, "insert into t (b) values (?1)", p).has_value());
  EXPECT_EQ(count(conn, "select count(*) from t where b is not null and length(b)=0"), 1);
}

TEST_F(IndexSqliteTest, LargeUnsignedIsComparedAsNumber) {
  auto conn = open();
  ASSERT_TRUE(conn.execute_batch("create table t (a integer); insert into t values (5)").has_value());
  auto stmt = conn.prepare("select count(*) from t where a < ?1");
  // This is 2^64-1, beyond SQLite's signed 64-bit integers. Reinterpreted as signed it would be
  // -1, and 5 < -1 would give a count of 0; compared by magnitude, the row matches and the count
  // is 1.
  const SqlParam p[] = {SqlParam::of_u64(18446744073709551615ull)};
  ASSERT_TRUE(bind_params(*stmt, p).has_value());
  ASSERT_TRUE(*sqlite_rows_advance(*stmt));
  EXPECT_EQ(*column_i64(*stmt, 0), 1);
}

// The inner scopes matter: leaving the first one destroys the transaction without a commit, which
// undoes the insert. In the second, the commit comes first and the destructor must leave the row
// in place.
TEST_F(IndexSqliteTest, TransactionRollsBackUnlessCommitted) {
  auto conn = open();
  ASSERT_TRUE(conn.execute_batch("create table t (a integer)").has_value());
  {
    auto tx = IndexTransaction::begin(conn);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(conn.execute_batch("insert into t values (1)").has_value());
    EXPECT_TRUE(conn.in_transaction());
  }
  EXPECT_FALSE(conn.in_transaction());
  EXPECT_EQ(count(conn, "select count(*) from t"), 0);
  {
    auto tx = IndexTransaction::begin(conn);
    ASSERT_TRUE(conn.execute_batch("insert into t values (2)").has_value());
    ASSERT_TRUE(commit_index_transaction(*tx).has_value());
  }
  EXPECT_EQ(count(conn, "select count(*) from t"), 1);
}

TEST_F(IndexSqliteTest, FailedCommitRollsBackAndLeavesAutocommit) {
  // A deferred foreign key fails at COMMIT and leaves SQLite's transaction open: the case the rollback rule
  // is for.
  auto conn = open();
  ASSERT_TRUE(conn.execute_batch("pragma foreign_keys=on;"
                                 "create table parent (id integer primary key);"
                                 "create table child (p integer references parent(id) deferrable initially deferred);")
                  .has_value());
  auto tx = IndexTransaction::begin(conn);
  ASSERT_TRUE(conn.execute_batch("insert into child values (7)").has_value());
  auto r = commit_index_transaction(*tx);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "FOREIGN KEY constraint failed");
  // The transaction object is still in scope, so it is the failed commit itself that rolled back,
  // not the destructor.
  EXPECT_FALSE(conn.in_transaction());
  EXPECT_EQ(count(conn, "select count(*) from child"), 0);
}

TEST_F(IndexSqliteTest, SchemaHasEightTablesAndNineIndexesAndIsIdempotent) {
  auto conn = open();
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  auto names = [&](const char* type) {
    std::set<std::string> out;
    // The name filter drops objects SQLite creates for itself, such as the automatic indexes
    // behind unique keys, leaving only those the schema declares.
    auto stmt = conn.prepare(std::string("select name from sqlite_master where type='") + type +
                             "' and name not like 'sqlite_%'");
    while (*sqlite_rows_advance(*stmt)) out.insert(*column_text(*stmt, 0));
    return out;
  };
  // Compared as whole sets, so an extra table or index fails just as a missing one does. Additions
  // to the schema must be listed here too.
  const std::set<std::string> tables = {"captures", "packets", "edit_rules", "manual_packet_edits",
                                        "manual_byte_overrides", "manual_packet_payloads", "packet_notes",
                                        "packet_duplicates"};
  const std::set<std::string> indexes = {"idx_packets_edit_order", "idx_packets_protocol", "idx_packets_mark",
                                         "idx_packets_src_dst", "idx_packets_ports", "idx_packets_protocol_lower",
                                         "idx_edit_rules_created_at", "idx_manual_byte_overrides_packet",
                                         "idx_packet_duplicates_after"};
  EXPECT_EQ(names("table"), tables);
  EXPECT_EQ(names("index"), indexes);
  EXPECT_EQ(count(conn, "pragma user_version"), kIndexSchemaVersion);
  // schema_version is SQLite's own counter, raised on each schema change, unlike user_version,
  // which the schema code sets. An equal value after the second call shows that it changed no
  // schema object.
  const auto schema_before = count(conn, "pragma schema_version");
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  EXPECT_EQ(count(conn, "pragma schema_version"), schema_before);
}

TEST_F(IndexSqliteTest, LegacyPacketsTableGainsBothColumnsInOrder) {
  auto conn = open();
  // Built by hand before the schema call, without the two newer columns. The row is there so the
  // migration has existing data to fill.
  ASSERT_TRUE(conn.execute_batch(
                      "create table packets (packet_number integer primary key, edit_order integer not null,"
                      " timestamp_sec integer not null, timestamp_usec integer not null,"
                      " edited_timestamp_sec integer, edited_timestamp_usec integer,"
                      " record_offset integer not null, data_offset integer not null,"
                      " captured_len integer not null, original_len integer not null, link_type integer not null,"
                      " protocol text not null, src text, dst text, src_port integer, dst_port integer, info text,"
                      " preview blob not null, edited_payload blob, mark text not null default 'keep');"
                      "insert into packets (packet_number,edit_order,timestamp_sec,timestamp_usec,record_offset,"
                      "data_offset,captured_len,original_len,link_type,protocol,preview)"
                      " values (1,1,0,0,24,40,0,0,1,'UNKNOWN',x'')")
                  .has_value());
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  std::vector<std::string> columns;
  auto stmt = conn.prepare("pragma table_info(packets)");
  while (*sqlite_rows_advance(*stmt)) columns.push_back(*column_text(*stmt, 1));
  // Guards the size() - 2 index below, which would wrap around on a shorter list.
  ASSERT_GE(columns.size(), 2u);
  EXPECT_EQ(columns[columns.size() - 2], "checksum_repairs");
  EXPECT_EQ(columns.back(), "raw_byte_edited");
  // A null in either column would make the sum null and fail the read, so the old row must have
  // received real numbers.
  EXPECT_EQ(count(conn, "select checksum_repairs + raw_byte_edited from packets"), 0);
}

// A file as the previous version wrote it: the same tables, only the five column indexes on packets, no
// recorded version. The schema batch adds the protocol filter's index and keeps the rows; a file that records
// a later version keeps it.
TEST_F(IndexSqliteTest, FileOfThePreviousVersionGainsTheFilterIndexAndKeepsItsRows) {
  auto conn = open();
  ASSERT_TRUE(conn.execute_batch(kSchemaPacketsTablesSql).has_value());
  ASSERT_TRUE(conn.execute_batch(kSchemaEditTablesSql).has_value());
  ASSERT_TRUE(conn.execute_batch(
                      "create index idx_packets_edit_order on packets(edit_order);"
                      "create index idx_packets_protocol on packets(protocol);"
                      "create index idx_packets_mark on packets(mark);"
                      "create index idx_packets_src_dst on packets(src,dst);"
                      "create index idx_packets_ports on packets(src_port,dst_port);"
                      "insert into packets (packet_number,edit_order,timestamp_sec,timestamp_usec,record_offset,"
                      "data_offset,captured_len,original_len,link_type,protocol,src,preview)"
                      " values (1,1,5,6,24,40,60,60,1,'DNS','10.0.0.1',x'00'),(2,2,5,7,100,116,70,70,1,'TCP',null,x'')")
                  .has_value());
  // SQLite reports 0 for a file where no version was ever set, which is how this older file is
  // represented.
  ASSERT_EQ(count(conn, "pragma user_version"), 0);
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  EXPECT_EQ(count(conn, "pragma user_version"), kIndexSchemaVersion);
  // Five indexes created above plus the added one. The pattern needs the "s" of "packets", so
  // idx_packet_duplicates_after isn't counted.
  EXPECT_EQ(count(conn, "select count(*) from sqlite_master where type='index' and name like 'idx_packets_%'"), 6);
  // Weighting by packet number ties each length to its row: 1*60 + 2*70 = 200, whereas swapped
  // lengths would give 190.
  EXPECT_EQ(count(conn, "select sum(packet_number*captured_len) from packets"), 200);
  // "indexed by" makes SQLite refuse the query if that index is missing or can't serve the
  // condition. This pins the index expression to lower(protocol) as well as its name.
  EXPECT_EQ(count(conn, "select packet_number from packets indexed by idx_packets_protocol_lower"
                        " where lower(protocol)='dns'"),
            1);

  // 7 stands for a later version only while kIndexSchemaVersion is below it.
  ASSERT_TRUE(conn.execute_batch("pragma user_version=7").has_value());
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  EXPECT_EQ(count(conn, "pragma user_version"), 7);
}

TEST_F(IndexSqliteTest, SecondCapturesInsertOfAKeyFailsWithUniqueConstraint) {
  auto conn = open();
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  const SqlParam p[] = {SqlParam::text("source_path"), SqlParam::text("/a")};
  ASSERT_TRUE(execute_with_params(conn, "insert into captures (key,value) values (?1,?2)", p).has_value());
  // A plain insert reports a repeated key instead of overwriting. Replacing a value takes "insert
  // or replace", as the resolution test does.
  auto again = execute_with_params(conn, "insert into captures (key,value) values (?1,?2)", p);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message, "UNIQUE constraint failed: captures.key");
}

TEST_F(IndexSqliteTest, TimestampResolutionTable) {
  auto conn = open();
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  EXPECT_EQ(*read_timestamp_resolution(conn), 1000000u);  // key missing
  struct Case {
    const char* stored;
    std::uint32_t expected;
  };
  // A value counts only if the whole text is decimal digits with an optional plus, is nonzero and
  // fits in 32 bits; everything else falls back to 1000000 without an error. So "1000" is used as
  // it is, while "4294967296", one past the 32-bit maximum, falls back.
  const Case cases[] = {{"", 1000000},           {"+", 1000000},          {"-5", 1000000},
                        {" 5", 1000000},         {"abc", 1000000},        {"1000000000", 1000000000},
                        {"+1000000000", 1000000000}, {"4294967296", 1000000}, {"0", 1000000},
                        {"99999999999999999999", 1000000}, {"1000", 1000}};
  for (const auto& c : cases) {
    const SqlParam p[] = {SqlParam::text(c.stored)};
    ASSERT_TRUE(execute_with_params(conn, "insert or replace into captures (key,value) values ('timestamp_resolution',?1)", p)
                    .has_value());
    EXPECT_EQ(*read_timestamp_resolution(conn), c.expected) << '"' << c.stored << '"';
  }
  const SqlParam big[] = {SqlParam::text("4294967296")};
  ASSERT_TRUE(execute_with_params(conn, "insert or replace into captures (key,value) values ('bytes',?1)", big)
                  .has_value());
  // The same text that fell back above comes through whole here, so the 32-bit limit belongs to
  // read_timestamp_resolution. The first dereference unwraps the result, the second the optional.
  EXPECT_EQ(**read_capture_value_u32(conn, "bytes"), 4294967296ull);
  // An absent key is an empty optional inside a successful result, so the caller chooses the
  // default.
  EXPECT_FALSE(read_capture_value_u32(conn, "packet_count")->has_value());
}

TEST(MarkIsDrop, AnyCaseOfExactlyDrop) {
  EXPECT_TRUE(mark_is_drop("drop"));
  EXPECT_TRUE(mark_is_drop("DROP"));
  EXPECT_TRUE(mark_is_drop("dRoP"));
  EXPECT_FALSE(mark_is_drop("keep"));
  // Case is ignored but length is not: a prefix match would wrongly accept this mark.
  EXPECT_FALSE(mark_is_drop("dropped"));
  EXPECT_FALSE(mark_is_drop(""));
}

}  // namespace index_sqlite_test
}  // namespace pcap
