// Packet pages, search-hit pages, the live refresh's rows, and the filtered counts and selections.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "support/index_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace index_queries_test {

using pcaptest::FixturePacket;

class IndexQueriesTest : public pcaptest::TempDirTest {
 protected:
  std::string index() const { return dir_.file("idx.sqlite"); }
  IndexedCapture capture() const { return pcaptest::fixture_capture(index()); }
  SqliteConnection open() { return std::move(*sqlite_open_connection(index())); }
  static std::vector<std::int64_t> numbers(const std::vector<PacketListRow>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r.packet_number);
    return out;
  }
  // 40 packets whose sources run backwards: 10.0.0.40 first, 10.0.0.1 last.
  void write_reversed_sources() {
    std::vector<FixturePacket> ps;
    for (int n = 1; n <= 40; ++n) {
      FixturePacket p;
      p.number = n;
      p.src = "10.0.0." + std::to_string(41 - n);
      ps.push_back(p);
    }
    pcaptest::write_fixture_index(index(), ps);
  }
  // The detail column of every row of the statement's query plan, one line each.
  static std::string query_plan(SqliteConnection& conn, const std::string& query) {
    auto stmt = conn.prepare("explain query plan " + query);
    EXPECT_TRUE(stmt.has_value()) << stmt.error().message;
    std::string plan;
    while (stmt && *sqlite_rows_advance(*stmt)) plan += *column_text(*stmt, 3) + "\n";
    return plan;
  }
  std::vector<std::int64_t> sorted(PacketSortColumn c, bool desc) {
    auto page = query_packet_page(capture(), PacketFilter{}, 0, 100, c, desc);
    EXPECT_TRUE(page.has_value()) << page.error().message;
    return numbers(page->rows);
  }
};

TEST_F(IndexQueriesTest, RowFieldsFromColumns) {
  FixturePacket edited;
  edited.number = 1;
  edited.captured_len = 100;
  edited.original_len = 1500;
  edited.edited_payload = std::vector<std::uint8_t>(10, 0xab);
  edited.edited_sec = 1700000100;  // edited seconds, captured fraction
  edited.ts_frac = 250;
  edited.protocol = "TLS";
  edited.src = "10.0.0.2";
  edited.dst = "10.0.0.1";
  edited.src_port = 51000;
  edited.dst_port = 443;
  edited.mark = "DROP";
  FixturePacket bare;
  bare.number = 2;
  bare.src = "10.0.0.9";
  pcaptest::write_fixture_index(index(), {edited, bare});
  pcaptest::exec_on_index(index(), "insert into packet_notes values (1, 'latest', 5)");

  auto page = query_packet_page(capture(), PacketFilter{}, 0, 10, PacketSortColumn::EditOrder, false);
  ASSERT_TRUE(page.has_value()) << page.error().message;
  ASSERT_EQ(page->rows.size(), 2u);
  const PacketListRow& r = page->rows[0];
  EXPECT_EQ(r.timestamp_sec, 1700000100u);
  EXPECT_EQ(r.timestamp_usec, 250u);
  EXPECT_EQ(r.original_timestamp_sec, 1700000000u);
  EXPECT_EQ(r.edited_timestamp_sec, 1700000100u);
  EXPECT_FALSE(r.edited_timestamp_usec.has_value());
  EXPECT_EQ(r.length, 10u);
  EXPECT_EQ(r.original_len, 1500u);
  EXPECT_TRUE(r.payload_edited);
  EXPECT_TRUE(r.dropped);  // "DROP" in upper case
  EXPECT_EQ(r.note, "latest");
  EXPECT_EQ(r.conversation, "TCP:10.0.0.1:443<->10.0.0.2:51000");
  EXPECT_FALSE(page->rows[1].conversation.has_value());  // no destination
  EXPECT_FALSE(page->rows[1].dropped);
  EXPECT_FALSE(page->rows[1].payload_edited);
  // Length sorts by the captured length, not the 10 bytes the row shows.
  EXPECT_EQ(sorted(PacketSortColumn::Length, true), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(IndexQueriesTest, SortOrdersAndTies) {
  std::vector<FixturePacket> ps;
  for (int n = 1; n <= 4; ++n) {
    FixturePacket p;
    p.number = n;
    p.ts_sec = (n == 4) ? 1 : 2;  // 1, 2, 3 tie on time
    p.edit_order = (n <= 2) ? 10 : 5;
    p.src = (n == 2) ? std::optional<std::string>() : std::optional<std::string>("b");
    ps.push_back(p);
  }
  pcaptest::write_fixture_index(index(), ps);
  EXPECT_EQ(sorted(PacketSortColumn::Time, true), (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(sorted(PacketSortColumn::Time, false), (std::vector<std::int64_t>{4, 1, 2, 3}));
  EXPECT_EQ(sorted(PacketSortColumn::EditOrder, true), (std::vector<std::int64_t>{2, 1, 4, 3}));
  EXPECT_EQ(sorted(PacketSortColumn::EditOrder, false), (std::vector<std::int64_t>{3, 4, 1, 2}));
  EXPECT_EQ(sorted(PacketSortColumn::Source, false), (std::vector<std::int64_t>{2, 1, 3, 4}));  // null as ''
  EXPECT_EQ(sorted(PacketSortColumn::Number, true), (std::vector<std::int64_t>{4, 3, 2, 1}));
  EXPECT_EQ(packet_sort_sql(PacketSortColumn::Destination, true), "coalesce(packets.dst,'') desc, packets.packet_number asc");
}

// With the sort's own index made, the page's packet numbers come from an index for every sort order in both
// directions, read forwards or backwards, and for the protocol filter (through its own index in edit order, and
// the protocol-first index of the sort otherwise): the plan holds no temporary sort and names an index, never a
// bare scan of the table. A sort key, filter or index written so that no index matches fails here.
TEST_F(IndexQueriesTest, EveryPageQueryIsServedByAnIndex) {
  pcaptest::write_fixture_index(index(), {FixturePacket{}});
  auto conn = open();
  ASSERT_TRUE(ensure_index_schema(conn).has_value());
  PacketFilter by_protocol;
  by_protocol.protocol = "tcp";
  for (const PacketFilter& filter : {PacketFilter{}, by_protocol}) {
    for (int column = 0; column <= static_cast<int>(PacketSortColumn::Length); ++column) {
      const auto sort = static_cast<PacketSortColumn>(column);
      const FilterSql sql = packet_filter_sql(filter, 1000000);
      for (bool descending : {false, true}) {
        ASSERT_TRUE(ensure_packet_sort_index(conn, sort, descending, filter_selects_protocol(filter)).has_value());
        for (bool reversed : {false, true}) {
          const std::string query = packet_page_numbers_sql("from packets", sql.where_sql,
                                                            packet_sort_sql(sort, descending, reversed),
                                                            sql.params.size() + 1);
          const std::string plan = query_plan(conn, query);
          EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << query << "\n" << plan;
          EXPECT_NE(plan.find("USING "), std::string::npos) << query << "\n" << plan;
        }
      }
    }
  }
}

// A filter that matches most packets reads its page through the sort's index in every order and direction (the
// planner alone would read the filter's matches and sort them all), and the page is the one a plain sort gives;
// a filter that matches few packets leaves the plan to the planner.
TEST_F(IndexQueriesTest, BroadFiltersReadTheirPagesThroughTheSortIndex) {
  std::vector<FixturePacket> ps;
  for (int n = 1; n <= 100; ++n) {
    FixturePacket p;
    p.number = n;
    p.protocol = n % 3 ? "TCP" : "UDP";
    p.src = "10.0.0." + std::to_string((n * 37) % 100);
    p.dst = "10.0.1." + std::to_string((n * 11) % 50);
    p.ts_sec = 1700000000 + (n * 7) % 40;
    p.captured_len = 60 + (n * 13) % 90;
    ps.push_back(p);
  }
  pcaptest::write_fixture_index(index(), ps);
  auto conn = open();
  PacketFilter range;  // 80 of the 100 packets
  range.packetStart = 11;
  range.packetEnd = 90;
  PacketFilter tcp_range = range;  // 54 of them
  tcp_range.protocol = "tcp";
  PacketFilter few;
  few.packetEnd = 2;
  for (const PacketFilter& filter : {range, tcp_range}) {
    for (int column = 0; column <= static_cast<int>(PacketSortColumn::Length); ++column) {
      const auto sort = static_cast<PacketSortColumn>(column);
      for (bool descending : {false, true}) {
        SCOPED_TRACE(fmt::format("column {} descending {} protocol {}", column, descending, filter.protocol.has_value()));
        ASSERT_TRUE(ensure_packet_sort_index(conn, sort, descending, filter_selects_protocol(filter)).has_value());
        const FilterSql sql = packet_filter_sql(filter, 1000000);
        auto source = packet_page_source(conn, "from packets", filter, 54, 20, sort, descending);
        ASSERT_TRUE(source.has_value()) << source.error().message;
        EXPECT_EQ(*source, fmt::format("from packets indexed by {}",
                                       packet_sort_index_name(sort, descending, filter_selects_protocol(filter))));
        const std::string query =
            packet_page_numbers_sql(*source, sql.where_sql, packet_sort_sql(sort, descending), sql.params.size() + 1);
        const std::string plan = query_plan(conn, query);
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << query << "\n" << plan;
        for (const std::uint64_t offset : {0, 30}) {
          auto page = query_packet_page(conn, filter, offset, 10, sort, descending);
          ASSERT_TRUE(page.has_value()) << page.error().message;
          const FilterSql plain = packet_filter_sql(filter, 1000000);
          auto expected = conn.prepare(fmt::format("select packet_number from packets not indexed {} order by {} "
                                                   "limit 10 offset {}",
                                                   plain.where_sql, packet_sort_sql(sort, descending), offset));
          ASSERT_TRUE(expected.has_value()) << expected.error().message;
          ASSERT_TRUE(bind_text_params(*expected, plain.params).has_value());
          std::vector<std::int64_t> want;
          while (*sqlite_rows_advance(*expected)) want.push_back(*column_i64(*expected, 0));
          EXPECT_EQ(numbers(page->rows), want) << offset;
        }
      }
    }
  }
  auto narrow = packet_page_source(conn, "from packets", few, 2, 2, PacketSortColumn::Source, false);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(*narrow, "from packets");
}

// Pages in more orders than the file keeps sort indexes for leave the newest ones: each new order's index is
// made and the oldest beyond the limit dropped, so the file and the next large edit's drops stay bounded.
TEST_F(IndexQueriesTest, PagesKeepOnlyTheNewestSortIndexes) {
  std::vector<FixturePacket> ps(2);
  ps[0].number = 1;
  ps[1].number = 2;
  pcaptest::write_fixture_index(index(), ps);
  std::vector<std::string> made;
  for (int column = 1; column <= static_cast<int>(PacketSortColumn::Length); ++column) {
    for (bool descending : {false, true}) {
      const auto sort = static_cast<PacketSortColumn>(column);
      if (packet_sort_index_sql(sort, descending).empty()) continue;
      ASSERT_TRUE(query_packet_page(capture(), PacketFilter{}, 0, 10, sort, descending).has_value());
      made.emplace_back(packet_sort_index_name(sort, descending));
    }
  }
  ASSERT_GT(made.size(), kSortIndexesKept);
  auto conn = open();
  auto listed = conn.prepare("select name from sqlite_master where type='index' and name not in "
                             "('idx_packets_edit_order','idx_packets_protocol','idx_packets_mark','idx_packets_src_dst',"
                             "'idx_packets_ports','idx_packets_protocol_lower') and tbl_name='packets' order by rowid");
  ASSERT_TRUE(listed.has_value());
  std::vector<std::string> kept;
  while (*sqlite_rows_advance(*listed)) kept.push_back(*column_text(*listed, 0));
  EXPECT_EQ(kept, std::vector<std::string>(made.end() - static_cast<std::ptrdiff_t>(kSortIndexesKept), made.end()));
  // An order asked for again while its index exists drops nothing.
  ASSERT_TRUE(query_packet_page(capture(), PacketFilter{}, 0, 10, PacketSortColumn::Length, true).has_value());
  listed->reset();
  std::vector<std::string> again;
  while (*sqlite_rows_advance(*listed)) again.push_back(*column_text(*listed, 0));
  EXPECT_EQ(again, kept);
}

// A filter of packet numbers alone is counted from the table's bounds when the numbers have no gap, and by the
// rows themselves when they have one: both give the rows in the range.
TEST_F(IndexQueriesTest, PacketRangeCountsMatchTheRowsInTheRange) {
  struct Case {
    std::vector<std::int64_t> numbers;
    std::optional<std::uint64_t> start, end;
    std::int64_t total;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, 7, 5},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 8, std::nullopt, 3},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::nullopt, 0, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, 20, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 7, 3, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9223372036854775808ull, std::nullopt, 0},
      {{1, 2, 3, 5, 8}, 3, 7, 2},
      {{4, 5, 6}, 1, 5, 2},
      {{}, 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} rows, {} to {}", c.numbers.size(), c.start.value_or(0), c.end.value_or(0)));
    std::filesystem::remove(index());
    std::vector<FixturePacket> ps;
    for (std::int64_t n : c.numbers) {
      FixturePacket p;
      p.number = n;
      ps.push_back(p);
    }
    pcaptest::write_fixture_index(index(), ps);
    PacketFilter filter;
    filter.packetStart = c.start;
    filter.packetEnd = c.end;
    auto page = query_packet_page(capture(), filter, 0, 100, PacketSortColumn::Number, false);
    ASSERT_TRUE(page.has_value()) << page.error().message;
    EXPECT_EQ(page->total, c.total);
    EXPECT_EQ(static_cast<std::int64_t>(page->rows.size()), c.total);
  }
}

// Making a sort's index waits for every reader of the file. A reader that stays in its read does not hold the
// page for the connection's whole busy timeout: the page comes after the short wait, from a scan, and the index
// is made by a later page once the reader is gone.
TEST_F(IndexQueriesTest, ReaderHoldingTheFileDelaysTheSortIndexNotThePage) {
  write_reversed_sources();
  auto index_exists = [&] {
    auto conn = open();
    auto stmt = conn.prepare("select count(*) from sqlite_master where name='idx_packets_src_sort'");
    return *sqlite_rows_advance(*stmt) && *column_i64(*stmt, 0) == 1;
  };
  auto reader = open();
  ASSERT_TRUE(reader.execute_batch("begin").has_value());
  auto held = reader.prepare("select packet_number from packets");
  ASSERT_TRUE(*sqlite_rows_advance(*held));  // the read stays open on its first row

  const auto start = std::chrono::steady_clock::now();
  auto page = query_packet_page(capture(), PacketFilter{}, 0, 3, PacketSortColumn::Source, false);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(page.has_value()) << page.error().message;
  EXPECT_EQ(numbers(page->rows), (std::vector<std::int64_t>{40, 31, 30}));  // "10.0.0.1" < "10.0.0.10" < "10.0.0.11"
  EXPECT_LT(waited, std::chrono::milliseconds(kIndexBusyTimeoutMs / 2));
  EXPECT_FALSE(index_exists());

  held = Statement{};
  ASSERT_TRUE(reader.execute_batch("commit").has_value());
  ASSERT_TRUE(query_packet_page(capture(), PacketFilter{}, 0, 3, PacketSortColumn::Source, false).has_value());
  EXPECT_TRUE(index_exists());
}

// A page answered first (SortIndexTiming::PageFirst) that ends within the first kPageFirstRows matches reads
// without the order's index and makes none; a deeper one makes it first, as every page does by default. Both
// give the rows of the indexed order.
TEST_F(IndexQueriesTest, APageAnsweredFirstGoesWithoutItsIndexOnlyNearTheStart) {
  write_reversed_sources();
  auto conn = open();
  auto index_exists = [&] {
    auto stmt = conn.prepare("select count(*) from sqlite_master where name='idx_packets_src_sort'");
    return *sqlite_rows_advance(*stmt) && *column_i64(*stmt, 0) == 1;
  };
  auto first = query_packet_page(conn, PacketFilter{}, 0, 3, PacketSortColumn::Source, false,
                                 SortIndexTiming::PageFirst);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(numbers(first->rows), (std::vector<std::int64_t>{40, 31, 30}));
  EXPECT_FALSE(index_exists());
  auto deep = query_packet_page(conn, PacketFilter{}, kPageFirstRows - 2, 3, PacketSortColumn::Source, false,
                                SortIndexTiming::PageFirst);
  ASSERT_TRUE(deep.has_value()) << deep.error().message;
  EXPECT_TRUE(deep->rows.empty());
  EXPECT_TRUE(index_exists());
  auto indexed = query_packet_page(conn, PacketFilter{}, 0, 3, PacketSortColumn::Source, false,
                                   SortIndexTiming::PageFirst);
  ASSERT_TRUE(indexed.has_value()) << indexed.error().message;
  EXPECT_EQ(*indexed, *first);
}

TEST_F(IndexQueriesTest, PagesCountTheWholeMatchAndBindLimitThenOffset) {
  std::vector<FixturePacket> ps;
  for (int n = 1; n <= 6500; ++n) {
    FixturePacket p;
    p.number = n;
    p.protocol = (n % 2) ? "TCP" : "UDP";
    ps.push_back(p);
  }
  pcaptest::write_fixture_index(index(), ps);
  PacketFilter two;  // two parameters: the page's limit is ?3 and its offset ?4
  two.protocol = "tcp";
  two.packetStart = 1;
  auto page = query_packet_page(capture(), two, 1000, 2000, PacketSortColumn::Number, false);
  ASSERT_TRUE(page.has_value()) << page.error().message;
  EXPECT_EQ(page->total, 3250);
  ASSERT_EQ(page->rows.size(), 2000u);
  EXPECT_EQ(page->rows.front().packet_number, 2001);
  EXPECT_EQ(page->rows.back().packet_number, 5999);
  EXPECT_EQ(page->offset, 1000u);
  EXPECT_EQ(page->limit, 2000u);

  auto beyond = query_packet_page(capture(), two, 4000, 2000, PacketSortColumn::Number, false);
  EXPECT_EQ(beyond->total, 3250);
  EXPECT_TRUE(beyond->rows.empty());
  PacketFilter none;
  none.protocol = "icmp";
  auto empty = query_packet_page(capture(), none, 0, 10, PacketSortColumn::Number, false);
  EXPECT_EQ(empty->total, 0);
  EXPECT_TRUE(empty->rows.empty());
  auto huge = query_packet_page(capture(), PacketFilter{}, 0, 18446744073709551615ull, PacketSortColumn::Number, false);
  EXPECT_FALSE(huge.has_value());  // SQLite's datatype error, no silent wrap to "no limit"
}

// The count a connection remembers for its pages is of the data as it is now: an edit committed by another
// connection, or made by this one, is counted on the next page.
TEST_F(IndexQueriesTest, RememberedPageCountFollowsEveryCommit) {
  std::vector<FixturePacket> ps;
  for (int n = 1; n <= 40; ++n) {
    FixturePacket p;
    p.number = n;
    p.protocol = n <= 10 ? "HTTP" : "TCP";
    ps.push_back(p);
  }
  pcaptest::write_fixture_index(index(), ps);
  PacketFilter http;
  http.protocol = "http";
  SqliteConnection pages = open();
  const auto total = [&](std::uint64_t offset, PacketSortColumn sort) {
    auto page = query_packet_page(pages, http, offset, 5, sort, false);
    EXPECT_TRUE(page.has_value()) << page.error().message;
    return page ? page->total : -1;
  };
  EXPECT_EQ(total(0, PacketSortColumn::Number), 10);
  EXPECT_EQ(total(5, PacketSortColumn::Protocol), 10);
  {
    SqliteConnection other = open();
    ASSERT_TRUE(other.execute_batch("update packets set protocol='HTTP' where packet_number between 11 and 13"));
  }
  EXPECT_EQ(total(5, PacketSortColumn::Protocol), 13);
  ASSERT_TRUE(pages.execute_batch("update packets set protocol='DNS' where packet_number=1"));
  EXPECT_EQ(total(0, PacketSortColumn::Number), 12);
  PacketFilter tcp;
  tcp.protocol = "tcp";
  auto other_filter = query_packet_page(pages, tcp, 0, 5, PacketSortColumn::Number, false);
  ASSERT_TRUE(other_filter.has_value());
  EXPECT_EQ(other_filter->total, 27);
}

TEST_F(IndexQueriesTest, MatchedPacketsAndPacketsAfter) {
  std::vector<FixturePacket> ps;
  for (int n = 1; n <= 9; ++n) {
    FixturePacket p;
    p.number = n;
    p.protocol = (n == 7) ? "DNS" : "UDP";
    p.mark = (n == 8) ? "drop" : "keep";
    p.edit_order = 10 - n;
    ps.push_back(p);
  }
  pcaptest::write_fixture_index(index(), ps);
  auto page = list_matched_packets(capture(), PacketFilter{}, {7, 3, 7, 99}, 0, 10, PacketSortColumn::Number, false);
  ASSERT_TRUE(page.has_value()) << page.error().message;
  EXPECT_EQ(numbers(page->rows), (std::vector<std::int64_t>{3, 7}));
  EXPECT_EQ(page->total, 2);
  PacketFilter dns;
  dns.protocol = "dns";
  auto filtered = list_matched_packets(capture(), dns, {7, 3}, 0, 10, PacketSortColumn::Number, false);
  EXPECT_EQ(numbers(filtered->rows), (std::vector<std::int64_t>{7}));
  auto empty = list_matched_packets(pcaptest::fixture_capture(dir_.file("missing/idx.sqlite")), dns, {}, 40, 10,
                                    PacketSortColumn::Number, false);
  ASSERT_TRUE(empty.has_value());  // the index is not opened at all
  EXPECT_EQ(*empty, (PacketPage{{}, 0, 0, 10}));

  auto after = load_packets_after(capture(), 5, 3);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(numbers(*after), (std::vector<std::int64_t>{9, 8, 7}));  // edit order, every protocol and mark
  EXPECT_TRUE(load_packets_after(capture(), 18446744073709551615ull, 3)->empty());
}

TEST_F(IndexQueriesTest, DamagedRowsFailWithTheColumnError) {
  struct Case {
    const char* damage;
    const char* error;
  };
  const Case cases[] = {
      {"update packets set src_port=70000", "Integer 70000 out of range at index: 13"},
      {"update packets set captured_len=-1", "Integer -1 out of range at index: 8"},
      {"update packets set info=cast(x'c328' as text)", "Invalid UTF-8 text at index: 15"},
      {"update packets set timestamp_sec=null", "Invalid column type Null at index: 2"},
  };
  for (const auto& c : cases) {
    pcaptest::TempDir dir;
    const std::string path = dir.file("idx.sqlite");
    FixturePacket p;
    p.number = 1;
    pcaptest::write_fixture_index(path, {p});
    // A null in a not-null column needs a table without the constraint: rebuild it loosely.
    pcaptest::exec_on_index(path,
                            "create table loose as select * from packets; drop table packets;"
                            "alter table loose rename to packets;");
    pcaptest::exec_on_index(path, c.damage);
    auto page = query_packet_page(pcaptest::fixture_capture(path), PacketFilter{}, 0, 10, PacketSortColumn::Number,
                                  false);
    ASSERT_FALSE(page.has_value()) << c.damage;
    EXPECT_TRUE(page.error().message.starts_with(c.error)) << page.error().message;
  }
  pcaptest::write_file(index(), std::string(8192, '\x5a'));
  auto foreign = query_packet_page(capture(), PacketFilter{}, 0, 10, PacketSortColumn::Number, false);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error().message, "file is not a database");
  EXPECT_EQ(pcaptest::read_file(index()), std::string(8192, '\x5a'));  // nothing written
}

TEST_F(IndexQueriesTest, CountsAndKeepOnlyChanges) {
  // Source ports 53, 80, null, null, all kept; packet 5 is dropped and matches.
  std::vector<FixturePacket> ps;
  const std::optional<std::int64_t> ports[] = {53, 80, {}, {}, 53};
  for (int n = 1; n <= 5; ++n) {
    FixturePacket p;
    p.number = n;
    p.src_port = ports[n - 1];
    p.mark = (n == 5) ? "drop" : "keep";
    ps.push_back(p);
  }
  pcaptest::write_fixture_index(index(), ps);
  auto conn = open();
  PacketFilter src53;
  src53.srcPort = 53;
  // Keep-only: packet 5 would be kept again (1), packets 2, 3, 4 dropped (3); the null ports count as dropped.
  EXPECT_EQ(*count_keep_only_changes(conn, src53), 4u);
  EXPECT_EQ(*count_keep_only_changes(conn, PacketFilter{}), 1u);  // "1=1": only the dropped packet changes
  EXPECT_EQ(*count_filtered_packets(conn, src53), 2u);
  EXPECT_EQ(*count_filtered_packets(conn, PacketFilter{}), 5u);
  EXPECT_EQ(*count_filtered_packets_with_mark(conn, PacketFilter{}, PacketMark::Drop), 4u);
  EXPECT_EQ(*count_filtered_packets_with_mark(conn, src53, PacketMark::Drop), 1u);
  PacketFilter two;
  two.srcPort = 53;
  two.packetEnd = 5;
  EXPECT_EQ(*count_filtered_packets_with_mark(conn, two, PacketMark::Keep), 1u);  // its mark is ?3

  auto targets = select_rewrite_targets(conn, src53);
  ASSERT_TRUE(targets.has_value()) << targets.error().message;
  ASSERT_EQ(targets->size(), 2u);
  EXPECT_EQ((*targets)[1].packet_number, 5);  // dropped, still a target
  PacketFilter nothing;
  nothing.srcPort = 9;
  EXPECT_TRUE(select_rewrite_targets(conn, nothing)->empty());
  EXPECT_EQ(*count_filtered_packets(conn, nothing), 0u);
}

TEST_F(IndexQueriesTest, KeepOnlyCountEqualsRowsTheKeepOnlyUpdateChanges) {
  std::vector<FixturePacket> ps;
  const std::optional<std::int64_t> ports[] = {53, 80, {}, {}};
  for (int n = 1; n <= 4; ++n) {
    FixturePacket p;
    p.number = n;
    p.src_port = ports[n - 1];
    ps.push_back(p);
  }
  pcaptest::write_fixture_index(index(), ps);
  auto conn = open();
  PacketFilter src53;
  src53.srcPort = 53;
  EXPECT_EQ(*count_keep_only_changes(conn, src53), 3u);
  auto cond = filter_condition_sql(conn, src53);
  std::vector<SqlParam> params;
  for (const auto& t : cond->params) params.push_back(SqlParam::text(t));
  auto changed = execute_with_params(
      conn, "update packets set mark = case when (" + cond->where_sql + ") then 'keep' else 'drop' end where mark != case when (" + cond->where_sql + ") then 'keep' else 'drop' end",
      params);
  ASSERT_TRUE(changed.has_value()) << changed.error().message;
  EXPECT_EQ(*changed, 3);
}

TEST_F(IndexQueriesTest, TimestampSelections) {
  std::vector<FixturePacket> ps(3);
  for (int n = 1; n <= 3; ++n) {
    ps[n - 1].number = n;
    ps[n - 1].ts_sec = 100 + n;
    ps[n - 1].ts_frac = n;
    ps[n - 1].edit_order = 4 - n;
  }
  ps[1].edited_sec = 500;  // edited seconds, no edited fraction
  ps[2].edited_sec = 600;
  ps[2].edited_frac = 7;
  pcaptest::write_fixture_index(index(), ps);
  auto conn = open();
  auto original = select_original_timestamps(conn, PacketFilter{});
  EXPECT_EQ(*original, (std::vector<PacketTimestampRow>{{1, 101, 1}, {2, 102, 2}, {3, 103, 3}}));
  auto effective = select_effective_timestamps(conn, PacketFilter{});
  EXPECT_EQ(*effective, (std::vector<PacketTimestampRow>{{1, 101, 1}, {2, 500, 2}, {3, 600, 7}}));
  PacketFilter late;
  late.timeStartSeconds = 500.0000015;  // effective time, in this index's microseconds
  EXPECT_EQ(*count_filtered_packets(conn, late), 2u);
  PacketFilter edited;
  edited.editedOnly = true;
  EXPECT_EQ(*count_filtered_packets(conn, edited), 3u);  // 1 and 3 by their edit order, 2 by its timestamp
}

}  // namespace index_queries_test
}  // namespace pcap

namespace pcap {
namespace index_queries_test {

TEST_F(IndexQueriesTest, StoredRecordsAndEffectiveBytes) {
  const std::string capture_path = dir_.file("c.pcap");
  pcaptest::write_file(capture_path, std::string(40, 'h') + "0123456789");
  FixturePacket a;
  a.number = 1;
  a.captured_len = 10;
  FixturePacket b;
  b.number = 2;
  b.edited_payload = std::vector<std::uint8_t>{};
  pcaptest::write_fixture_index(index(), {a, b});
  pcaptest::exec_on_index(index(), "update packets set data_offset=40, record_offset=24");
  auto conn = open();
  EXPECT_FALSE(load_stored_packet_record(conn, 0)->has_value());
  EXPECT_FALSE(load_stored_packet_record(conn, 3)->has_value());
  auto first = load_stored_packet_record(conn, 1);
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ((*first)->data_offset, 40);
  EXPECT_FALSE((*first)->edited_payload.has_value());
  auto bytes = read_effective_packet_bytes(capture_path, **first);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message;
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "0123456789");
  auto second = load_stored_packet_record(conn, 2);
  EXPECT_TRUE(read_effective_packet_bytes(dir_.file("absent.pcap"), **second)->empty());  // file untouched

  pcaptest::write_file(capture_path, std::string(45, 'h'));  // shrunk after the import
  auto shrunk = read_effective_packet_bytes(capture_path, **first);
  ASSERT_FALSE(shrunk.has_value());
  EXPECT_EQ(shrunk.error().message, "failed to fill whole buffer");

  auto stmt = conn.prepare_cached("select captured_len from packets where packet_number=?1");
  EXPECT_EQ(*query_captured_len(*stmt, 1), 10u);
  EXPECT_EQ(query_captured_len(*stmt, 9).error().message, "Query returned no rows");
}

}  // namespace index_queries_test
}  // namespace pcap
