// The editing operations' connection and packet lookup.
#include "pcap/index/store/edit_transaction.hpp"

#include "pcap/index/store/duplicates_notes.hpp"
#include "pcap/index/store/filter_sql.hpp"

namespace pcap {

namespace {

// Opens the connection an edit runs on, looks up the packet it changes and gives file space back
// after the commit. The hook is one static object for the whole process: set_edit_connection_hook
// replaces it and open_edit_connection calls it without a lock, so it must not be set while
// another thread opens an edit connection.
EditConnectionHook& connection_hook() {
  static EditConnectionHook hook;
  return hook;
}

}  // namespace

Result<SqliteConnection> open_edit_connection(const IndexedCapture& capture) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(std::move(conn.error()));
  if (connection_hook()) connection_hook()(*conn);
  return conn;
}

void set_edit_connection_hook(EditConnectionHook hook) { connection_hook() = std::move(hook); }

Result<void> give_back_free_pages(SqliteConnection& conn, bool rows_shrank) {
  if (rows_shrank) return conn.execute_batch("vacuum");
  auto free_pages = conn.prepare_cached("pragma freelist_count");
  if (!free_pages) return fail(free_pages.error());
  auto free_count = query_count_with_text_params(*free_pages, {});
  if (!free_count) return fail(free_count.error());
  auto pages = conn.prepare_cached("pragma page_count");
  if (!pages) return fail(pages.error());
  auto page_count = query_count_with_text_params(*pages, {});
  if (!page_count) return fail(page_count.error());
  // Multiplying avoids the rounding of a division: of 100 pages, 25 free give 100 <= 100 and stay,
  // 26 give 104 and are given back.
  if (*free_count * kFreePagesGivenBackShare <= *page_count) return {};
  return conn.execute_batch("pragma incremental_vacuum");
}

Result<StoredPacketRecord> load_existing_packet_record(SqliteConnection& conn, std::uint64_t packet_number) {
  auto record = load_stored_packet_record(conn, packet_number);
  if (!record) return fail(std::move(record.error()));
  if (!*record) return fail(packet_not_found_error(packet_number));
  return std::move(**record);
}

}  // namespace pcap
