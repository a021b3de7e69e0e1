// Index upkeep for writes that move most rows of the packets table. Each assignment of an indexed column moves
// the row in every index on that column: one delete and one insert at a random place of a B-tree per index.
// Over a large share of the rows that costs several times more than making the index again from the table
// after the writes, which is one sorted pass (the capture import builds its indexes the same way).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// Sets the connection's page cache (SQLite's `pragma cache_size`: pages, or KiB when negative) for the scope's
// lifetime and puts the size it found back at its end. Setting the size never fails in a way that matters: a
// failed pragma leaves the cache as it was, only the speed differs.
class PageCacheSize {
 public:
  PageCacheSize(SqliteConnection& conn, std::int64_t size);
  ~PageCacheSize();
  PageCacheSize(const PageCacheSize&) = delete;
  PageCacheSize& operator=(const PageCacheSize&) = delete;

 private:
  SqliteConnection& conn_;
  std::int64_t previous_ = -2000;  // SQLite's default, 2 MiB
};

// The column groups of the packets table whose writes are counted, as bits (the rebuild's groups).
enum BulkColumnGroup : unsigned {
  kBulkProtocol = 1,     // protocol
  kBulkAddresses = 2,    // src, dst
  kBulkPorts = 4,        // src_port, dst_port
  kBulkOrder = 8,        // edit_order
  kBulkTimestamps = 16,  // edited_timestamp_sec, edited_timestamp_usec
  kBulkMark = 32,        // mark
};

// The rows a group must be written in before its indexes are dropped for the rest of the batch: an eighth of
// the table, and never fewer than kBulkIndexMinimumRows, so that small edits keep their indexes in place.
inline constexpr std::int64_t kBulkIndexMinimumRows = 4096;

// A batch that reports the rows it looked at (note_rows_seen) drops a group's indexes as soon as it has looked
// at this many rows and written the group in at least half of them, rather than after the threshold: a rule
// that rewrites a column in most packets shows it within the first slices, and moving the first eighth of a
// large table through the index first costs about as much as making the index again.
inline constexpr std::int64_t kBulkIndexEarlyRows = 16384;

// The rows a group must be written in before the sort indexes that pages made on its columns
// (is_packet_sort_index_name) are dropped for good. A page makes such an index again when it is next asked
// for, in one sorted pass; moving rows in every one of them (a user who clicked through the column headers
// leaves a dozen or more) would cost each larger edit far more than that.
inline constexpr std::int64_t kSortIndexDropRows = 1024;

// Counts the rows a batch writes in each column group, on the caller's connection and inside its transaction.
// When a group has been written in kSortIndexDropRows rows, every sort index of the pages whose definition names
// a column of that group is dropped, and stays dropped. When it has been written in more rows than the
// threshold (or in half of at least kBulkIndexEarlyRows rows looked at), every other index of the packets table
// whose definition names a column of that group is dropped;
// restore() makes each of those again from its own stored definition, so the file ends with the schema's
// indexes and the same entries. A rollback of the caller's transaction brings every dropped index back by
// itself. Neither commits nor rolls back.
class BulkIndexes {
 public:
  // Reads the table's size (its largest packet number) for the threshold. Fails with SQLite's error.
  static Result<BulkIndexes> begin(SqliteConnection& conn);

  // Notes one row written in `groups` (any BulkColumnGroup bits; others are ignored). Fails with SQLite's
  // error of a drop, after which the caller's transaction must be rolled back.
  Result<void> note_row(unsigned groups);
  // Notes `rows` rows looked at, written or not (a batch that walks the table reports each slice before its
  // writes), for the early drop.
  void note_rows_seen(std::int64_t rows) { seen_ += rows; }

  // Drops at once the pages' sort indexes on the columns of `groups`, for a pass that writes rows it cannot
  // count beforehand. Fails with SQLite's error of a drop.
  Result<void> drop_sort_indexes(unsigned groups);

  // Makes every dropped index again, in the order they were dropped, except the pages' sort indexes. Fails
  // with SQLite's error.
  Result<void> restore();

 private:
  BulkIndexes(SqliteConnection& conn, std::int64_t threshold) : conn_(&conn), threshold_(threshold) {}
  // Drops the indexes naming one of `columns`: the pages' sort indexes when `sort_indexes`, else the others
  // (kept for restore()).
  Result<void> drop_indexes_on(const std::array<std::string_view, 2>& columns, bool sort_indexes);

  SqliteConnection* conn_;
  std::int64_t threshold_;
  std::array<std::int64_t, 6> rows_{};
  std::int64_t seen_ = 0;
  unsigned dropped_groups_ = 0;
  unsigned dropped_sort_groups_ = 0;
  std::vector<std::string> dropped_sql_;
};

}  // namespace pcap
