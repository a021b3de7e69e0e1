// The frame of every operation that changes the edit state of an index (rules, manual edits, timestamps,
// fields): its own connection, one write transaction around the change and its rebuild, and the packet lookup
// whose absence is "packet {} not found".
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/result.hpp"

namespace pcap {

// Opens a connection to the capture's index for an editing operation (sqlite_open_connection) and hands it to
// the test seam below. Fails with the open's error.
Result<SqliteConnection> open_edit_connection(const IndexedCapture& capture);

// Test seam: called with every connection open_edit_connection opens, before any transaction begins (for
// example to make the commit fail through a commit hook). Empty in production.
using EditConnectionHook = std::function<void(SqliteConnection&)>;
void set_edit_connection_hook(EditConnectionHook hook);

// The packet's stored record; none is "packet {} not found". Fails with SQLite's or the column's text.
Result<StoredPacketRecord> load_existing_packet_record(SqliteConnection& conn, std::uint64_t packet_number);

// A committed edit gives the file's free pages back once more than 1 / kFreePagesGivenBackShare of its pages
// are free: fewer are left for the next edit to reuse, which costs less than moving pages to give them back.
inline constexpr std::int64_t kFreePagesGivenBackShare = 4;

// After a committed edit, outside any transaction: gives the file's free room back. With `rows_shrank` (the
// edit took the edited payloads away: the last enabled rewrite rule was removed or disabled) the file is
// written again compactly ("vacuum"): SQLite frees no page when an update shortens the rows in it, so the room
// the payloads took stays inside the table's pages, half empty, until then. Otherwise, when more than a
// quarter of the file's pages are free (indexes dropped and made again elsewhere, rows deleted), they go back
// by "pragma incremental_vacuum" (a file made without incremental vacuum keeps them). The rows stay as the
// edit committed them; a failure (busy readers) leaves the room to the next edit and is returned for the
// caller to ignore.
Result<void> give_back_free_pages(SqliteConnection& conn, bool rows_shrank = false);

// Opens an editing connection, runs "BEGIN DEFERRED", then `body(connection)`, and commits when the body
// succeeds, then gives back the free pages (give_back_free_pages). A failure of the open, the begin, the body
// or the commit is returned, and every failure after the begin rolls the transaction back; the connection is
// closed on every path.
template <class Body>
auto with_index_write_transaction(const IndexedCapture& capture, Body&& body)
    -> decltype(body(std::declval<SqliteConnection&>())) {
  auto conn = open_edit_connection(capture);
  if (!conn) return fail(std::move(conn.error()));
  auto tx = IndexTransaction::begin(*conn);
  if (!tx) return fail(std::move(tx.error()));
  auto result = body(*conn);
  if (!result) return result;
  if (auto c = commit_index_transaction(*tx); !c) return fail(std::move(c.error()));
  (void)give_back_free_pages(*conn);
  return result;
}

}  // namespace pcap
