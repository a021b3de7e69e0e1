/*
 * Turns index rows into packets ready to send, by one of two paths: a lookup by packet number, or
 * a filtered query. Both produce a stored packet record, and one shared reader turns that record
 * into bytes. Packets gather in memory, so a failure midway discards those already read.
 */
#include "pcap/index/store/replay_reader.hpp"

#include <fmt/format.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/schema.hpp"

namespace pcap {

Result<std::vector<ReplayPacket>> read_packets_for_replay(const IndexedCapture& capture,
                                                          const std::optional<PacketFilter>& filter, bool single_packet,
                                                          std::uint64_t packet_number, std::uint64_t limit) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  EffectivePacketReader reader(capture.source_path);
  if (auto opened = reader.open(); !opened) return fail(opened.error());
  std::vector<ReplayPacket> packets;
  if (single_packet) {
    // The outer result carries a failed read, the inner optional a missing row, so the two are
    // reported as different errors.
    auto record = load_stored_packet_record(*conn, packet_number);
    if (!record) return fail(record.error());
    if (!*record) return fail(fmt::format("packet {} not found", packet_number), ErrorKind::NotFound);
    auto bytes = reader.take(**record);
    if (!bytes) return fail(bytes.error());
    const StoredPacketRecord& r = **record;
    packets.push_back(ReplayPacket{r.packet_number, r.timestamp_sec, r.timestamp_usec, r.link_type, std::move(*bytes)});
    return packets;
  }
  // Needed before the filter becomes SQL, which is built for the capture's own timestamp unit.
  auto resolution = read_timestamp_resolution(*conn);
  if (!resolution) return fail(resolution.error());
  PacketFilter kept = filter.value_or(PacketFilter{});
  kept.mark = PacketMark::Keep;
  const FilterSql where = packet_filter_sql(kept, *resolution);
  // The column order must fit read_stored_packet_record, which gets only the statement. Each
  // timestamp half falls back separately: edited seconds 20 with a null edited fraction, over
  // captured 10 and 5, give 20 and 5.
  auto stmt = conn->prepare(fmt::format(
      "select packet_number,coalesce(edited_timestamp_sec,timestamp_sec),coalesce(edited_timestamp_usec,"
      "timestamp_usec),record_offset,data_offset,captured_len,original_len,link_type,edited_payload\n"
      "from packets {} order by edit_order asc, packet_number asc limit {}",
      where.where_sql, limit == 0 ? 1 : limit));
  if (!stmt) return fail(stmt.error());
  if (auto b = bind_text_params(*stmt, where.params); !b) return fail(b.error());
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    // Running out of rows is the only successful way out of the loop; no match returns an empty
    // list.
    if (!*more) return packets;
    auto record = read_stored_packet_record(*stmt);
    if (!record) return fail(record.error());
    auto bytes = reader.take(*record);
    if (!bytes) return fail(bytes.error());
    packets.push_back(
        ReplayPacket{record->packet_number, record->timestamp_sec, record->timestamp_usec, record->link_type, std::move(*bytes)});
  }
}

}  // namespace pcap
