// The editing operations' connection and packet lookup.
#include "pcap/index/store/edit_transaction.hpp"

#include "pcap/index/store/duplicates_notes.hpp"

namespace pcap {

namespace {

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

Result<StoredPacketRecord> load_existing_packet_record(SqliteConnection& conn, std::uint64_t packet_number) {
  auto record = load_stored_packet_record(conn, packet_number);
  if (!record) return fail(std::move(record.error()));
  if (!*record) return fail(packet_not_found_error(packet_number));
  return std::move(**record);
}

}  // namespace pcap
