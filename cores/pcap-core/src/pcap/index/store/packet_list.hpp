// Packet list queries: the rows of the packet table, their sort orders, filtered pages, pages restricted to a
// list of packet numbers (search hits), and the rows after a packet for the live refresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/model/packet_filter.hpp"
#include "pcap/index/store/packet_list_records.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// The columns that read_packet_list_row reads, in its positions.
extern const std::string_view PACKET_LIST_COLUMNS;

// The ORDER BY text of a sort column and direction; ties broken by packet number. Reversed, the exact reverse of
// that order (every key the other way, ties by descending number when they were ascending). Cannot fail.
std::string packet_sort_sql(PacketSortColumn column, bool descending, bool reversed = false);

// The "create index if not exists" statement of the index whose order is exactly the sort's (in its direction:
// a descending key still breaks ties by ascending packet number, which a backward scan of an ascending index
// cannot give), each on the very expressions the ORDER BY names, then the packet number and the protocol; empty
// where a schema index serves the sort (edit order either way, protocol ascending). With `by_protocol`, the
// index of a protocol filter's pages in that order: the lower-cased protocol first, then the same keys (empty
// for edit order, which the schema's protocol index serves). query_packet_page runs it before its first page of
// that order.
std::string_view packet_sort_index_sql(PacketSortColumn column, bool descending, bool by_protocol = false);

// The name of the index whose order is the sort's (with `by_protocol`, the protocol-first one): the one
// packet_sort_index_sql makes, else the schema's index that serves the order. Cannot fail.
std::string_view packet_sort_index_name(PacketSortColumn column, bool descending, bool by_protocol = false);

// Whether `name` is the name of an index that packet_sort_index_sql makes. Those indexes exist only to make
// pages fast; a write that moves many rows drops them for good, and the next page of that order makes its
// index again (BulkIndexes). Cannot fail.
bool is_packet_sort_index_name(std::string_view name);

// How many of the indexes that packet_sort_index_sql makes a file keeps: making one more drops the oldest. Each
// costs its pass when made, its room in the file and its share of the next large edit, which drops it.
inline constexpr std::size_t kSortIndexesKept = 6;

// Runs the sort's index statement when the file lacks that index, waiting at most kSortIndexBusyTimeoutMs for
// readers of the file; then drops the oldest made sort indexes beyond kSortIndexesKept; then the connection's
// wait is kIndexBusyTimeoutMs again. Fails with SQLite's text (busy, a read-only file); a page is right
// without the index, only slower.
Result<void> ensure_packet_sort_index(SqliteConnection& conn, PacketSortColumn sort, bool descending,
                                      bool by_protocol = false);

// The packet numbers of one page: "select packets.packet_number {from} {where} order by {order}" with the
// limit in parameter ?{limit_param} and the offset in the next one. Once the sort's index exists, an index serves
// it for every sort order and for the protocol filter, so a deep offset walks an index, never the table and a sort.
std::string packet_page_numbers_sql(std::string_view from, std::string_view where_sql, std::string_view order,
                                    std::size_t limit_param);

// The `from` text a page's numbers are read through: `from` itself, or for a filter over the packets table
// ("from packets") that matches so many of its `matches` rows that walking the sort's index (with
// `by_protocol`'s choice) to the page's last match, `reach` matches in, reads fewer rows than sorting every
// match, `from` with "indexed by" that index, once it exists. SQLite's planner, which knows no counts, would
// pick the filter's own index and sort every match. Fails with SQLite's error.
Result<std::string> packet_page_source(SqliteConnection& conn, std::string_view from, const PacketFilter& filter,
                                       std::uint64_t matches, std::uint64_t reach, PacketSortColumn sort,
                                       bool descending);

// Reads the current row of a PACKET_LIST_COLUMNS statement; fails with the column error of the first column
// that cannot be converted (a null where a value is needed, an integer out of range, text not UTF-8).
// The packet detail's query shares columns 0 to 17 and reads the note from a later column: `note_column`.
Result<PacketListRow> read_packet_list_row(const Statement& stmt, int note_column = 18);

// Steps a bound statement to its end and reads every row, stopping at the first error.
Result<std::vector<PacketListRow>> collect_packet_list_rows(Statement& stmt, std::size_t expected_rows = 0);

// When a page of an order whose index the file lacks makes that index: before it reads (MakeFirst), or not at
// all (PageFirst: the caller makes it afterwards with ensure_packet_sort_index, off the path of that page). A
// page that ends within the first kPageFirstRows matches needs no index: SQLite's sorter keeps only the rows up
// to the page's end while it scans the matches once, which costs less than the pass that makes the index. A
// deeper page makes the index first either way.
enum class SortIndexTiming : std::uint8_t { MakeFirst, PageFirst };
inline constexpr std::uint64_t kPageFirstRows = 10000;

// One page of the packets the filter selects, sorted, with the total count of matches, both read in one read
// transaction. Makes the sort's index first when the file lacks it (ensure_packet_sort_index), unless `timing`
// is PageFirst and the page ends within the first kPageFirstRows matches; writes nothing else. A filter that matches so many packets that walking the sort's index to the page reads fewer rows than
// sorting every match reads its page through that index (SQLite's planner, which knows no counts, would pick
// the filter's own index and sort); a filter of packet numbers alone is counted from the table's bounds when
// its numbers have no gaps. Fails with the first SQLite or column error.
Result<PacketPage> query_packet_page(SqliteConnection& conn, const PacketFilter& filter, std::uint64_t offset,
                                     std::uint64_t limit, PacketSortColumn sort, bool descending,
                                     SortIndexTiming timing = SortIndexTiming::MakeFirst);
// The same on a connection of its own, opened and closed here.
Result<PacketPage> query_packet_page(const IndexedCapture& capture, const PacketFilter& filter, std::uint64_t offset,
                                     std::uint64_t limit, PacketSortColumn sort, bool descending);

// Like query_packet_page, restricted to the listed packet numbers (duplicates and unknown numbers count once
// or not at all; the list's order plays no part). An empty list gives an empty page with offset 0 at once,
// without reading the index. Writes only the connection's temporary table.
Result<PacketPage> list_matched_packets(SqliteConnection& conn, const PacketFilter& filter,
                                        const std::vector<std::uint64_t>& packet_numbers, std::uint64_t offset,
                                        std::uint64_t limit, PacketSortColumn sort, bool descending);
// The same on a connection of its own.
Result<PacketPage> list_matched_packets(const IndexedCapture& capture, const PacketFilter& filter,
                                        const std::vector<std::uint64_t>& packet_numbers, std::uint64_t offset,
                                        std::uint64_t limit, PacketSortColumn sort, bool descending);

// The rows whose packet number is above `after`, in edit order then packet number, at most `limit`; no
// filter and no count. Opens and closes its own connection.
Result<std::vector<PacketListRow>> load_packets_after(const IndexedCapture& capture, std::uint64_t after,
                                                      std::uint64_t limit);

}  // namespace pcap
