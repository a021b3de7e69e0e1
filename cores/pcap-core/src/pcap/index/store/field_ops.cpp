// Packet field operations over the index: read the field view, write edits as a manual payload.
#include "pcap/index/store/field_ops.hpp"

#include "pcap/index/store/edit_transaction.hpp"
#include "pcap/index/store/manual_edits.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/rebuild.hpp"

namespace pcap {

Result<PacketFields> load_packet_fields(const IndexedCapture& capture, std::uint64_t packet_number) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(std::move(conn.error()));
  auto record = load_existing_packet_record(*conn, packet_number);
  if (!record) return fail(std::move(record.error()));
  auto bytes = read_effective_packet_bytes(capture.source_path, *record);
  if (!bytes) return fail(std::move(bytes.error()));
  return read_packet_fields(record->link_type, *bytes);
}

Result<FieldEditOutcome> apply_field_edits(const IndexedCapture& capture, std::uint64_t packet_number,
                                           const PacketFieldEdits& edits) {
  // The record and its bytes are read inside the same transaction that later stores the result, so
  // the edit builds on the index state it replaces.
  return with_index_write_transaction(capture, [&](SqliteConnection& conn) -> Result<FieldEditOutcome> {
    auto record = load_existing_packet_record(conn, packet_number);
    if (!record) return fail(std::move(record.error()));
    auto bytes = read_effective_packet_bytes(capture.source_path, *record);
    if (!bytes) return fail(std::move(bytes.error()));
    // The bytes are moved into the field writer, so `bytes` is spent after this call. On success
    // the pair holds the new packet bytes first and the outcome second.
    auto written = write_packet_fields(packet_number, record->link_type, std::move(*bytes), edits);
    // Only the message of the writer's error is kept. It is wrapped as invalid input, so callers
    // see a failed edit as a problem with the given values.
    if (!written) return fail(make_invalid_input_error(written.error().message));
    const PacketRewriteOutcome& outcome = written->second;
    // The payload goes in before the rebuild runs on the same connection, so the rebuild already
    // sees it. Swapping the two would rebuild from the packet's old state.
    if (outcome.changed) {
      if (auto r = store_manual_payload(conn, packet_number, written->first); !r) return fail(std::move(r.error()));
      if (auto r = reload_rules_and_rebuild(capture.source_path, conn); !r) return fail(std::move(r.error()));
    }
    return FieldEditOutcome{packet_number, outcome.bytes_changed, outcome.changed};
  });
}

}  // namespace pcap
