/*
 * Reaches packet bytes in two ways, through index rows and by walking the capture file itself. On
 * the index side a row becomes a record, and the reader takes the bytes from the record's edited
 * payload or, without one, from the file at the stored offset. The walk detects the file format,
 * fills the caller's list with packet locations and returns the header facts, putting no packet
 * bytes in the list.
 */
#include "pcap/index/store/packet_bytes.hpp"

#include "pcap/capture/classic_pcap.hpp"
#include "pcap/capture/pcapng.hpp"
#include "pcap/capture/pcapng_survey.hpp"
#include "pcap/index/store/pcapng_walk.hpp"

namespace pcap {

Result<StoredPacketRecord> read_stored_packet_record(const Statement& stmt) {
  StoredPacketRecord r;
  auto number = column_i64(stmt, 0);
  if (!number) return fail(number.error());
  r.packet_number = *number;
  auto sec = column_u32(stmt, 1);
  if (!sec) return fail(sec.error());
  r.timestamp_sec = *sec;
  auto frac = column_u32(stmt, 2);
  if (!frac) return fail(frac.error());
  r.timestamp_usec = *frac;
  auto record_offset = column_i64(stmt, 3);
  if (!record_offset) return fail(record_offset.error());
  r.record_offset = *record_offset;
  auto data_offset = column_i64(stmt, 4);
  if (!data_offset) return fail(data_offset.error());
  r.data_offset = *data_offset;
  auto captured = column_u32(stmt, 5);
  if (!captured) return fail(captured.error());
  r.captured_len = *captured;
  auto original = column_u32(stmt, 6);
  if (!original) return fail(original.error());
  r.original_len = *original;
  auto link = column_u32(stmt, 7);
  if (!link) return fail(link.error());
  r.link_type = *link;
  // The two states of the optional matter later: no value sends the reader to the capture file,
  // while an empty payload is itself the packet's bytes.
  auto payload = column_opt_blob(stmt, 8);
  if (!payload) return fail(payload.error());
  r.edited_payload = std::move(*payload);
  return r;
}

Result<std::optional<StoredPacketRecord>> load_stored_packet_record(SqliteConnection& conn,
                                                                    std::uint64_t packet_number) {
  auto stmt = conn.prepare_cached(
      "select packet_number,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,original_len,"
      "link_type,edited_payload from packets where packet_number=?1");
  if (!stmt) return fail(stmt.error());
  const SqlParam params[] = {SqlParam::of_u64(packet_number)};
  if (auto b = bind_params(*stmt, params); !b) return fail(b.error());
  auto row = sqlite_rows_advance(*stmt);
  if (!row) return fail(row.error());
  if (!*row) return std::optional<StoredPacketRecord>{};
  auto record = read_stored_packet_record(*stmt);
  // The record already owns its values, so ending the row here does not affect it.
  stmt->reset();
  if (!record) return fail(record.error());
  return std::optional<StoredPacketRecord>(std::move(*record));
}

Result<std::vector<std::uint8_t>> read_effective_packet_bytes(const std::filesystem::path& capture_path,
                                                               const StoredPacketRecord& record) {
  // The reader lives for this one call. A pass over many packets should keep one
  // EffectivePacketReader, so that they share its file reader.
  EffectivePacketReader reader(capture_path);
  return reader.read(record);
}

Result<std::span<const std::uint8_t>> EffectivePacketReader::view(const StoredPacketRecord& record) {
  if (record.edited_payload) return std::span<const std::uint8_t>(*record.edited_payload);
  // Checked before the cast, which would turn -1 into 18446744073709551615. An edited payload
  // returns earlier, so its record's offset is not examined.
  if (record.data_offset < 0) return fail("packet data offset is negative", ErrorKind::InvalidData);
  return file_.view(static_cast<std::uint64_t>(record.data_offset), record.captured_len);
}

Result<std::vector<std::uint8_t>> EffectivePacketReader::read(const StoredPacketRecord& record) {
  if (record.edited_payload) return *record.edited_payload;
  auto bytes = view(record);
  if (!bytes) return fail(bytes.error());
  // The copy is needed because the view may point into the reader's storage, which its next call
  // can overwrite.
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

Result<std::vector<std::uint8_t>> EffectivePacketReader::take(StoredPacketRecord& record) {
  if (record.edited_payload) {
    std::vector<std::uint8_t> bytes = std::move(*record.edited_payload);
    // A moved-from optional still holds a value, so without the reset a second call would return
    // whatever the move left behind. After it, reading the same record again gives the captured
    // bytes from the file, so take a record only once.
    record.edited_payload.reset();
    return bytes;
  }
  return read(record);
}

Result<std::uint32_t> query_captured_len(Statement& stmt, std::uint64_t packet_number) {
  const SqlParam params[] = {SqlParam::of_u64(packet_number)};
  if (auto b = bind_params(stmt, params); !b) return fail(b.error());
  auto row = sqlite_rows_advance(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail(kQueryReturnedNoRowsText);
  auto len = column_u32(stmt, 0);
  // The length is copied out first, as the reset ends the row. It also readies the caller's
  // statement for the next packet number.
  stmt.reset();
  return len;
}

CaptureResult<PcapGlobalHeader> for_each_pcapng_packet(CaptureFile& file, std::vector<CapturePacketLocation>& out) {
  PcapngSection section;
  PcapngUnitTally tally;
  auto walked = walk_pcapng_packets(file, section, [&](const PcapngPacket& packet) -> CaptureResult<bool> {
    tally_pcapng_packet(tally, packet);
    out.push_back(CapturePacketLocation{packet.header.packet_number, packet.header.data_offset,
                                        packet.header.captured_len, packet.header.link_type});
    return true;
  });
  if (!walked) return capture_fail(walked.error());
  // Made only after a complete walk, because the tally is fed packet by packet and the section is
  // handed to the walk to work on.
  return pcapng_capture_summary(tally, section);
}

CaptureResult<PcapGlobalHeader> for_each_capture_packet(const std::filesystem::path& capture_path,
                                                        std::vector<CapturePacketLocation>& out) {
  auto file = CaptureFile::open(capture_path.string());
  if (!file) return capture_fail(file.error());
  auto format = detect_capture_format(*file);
  if (!format) return capture_fail(format.error());
  if (*format == CaptureFormat::Pcapng) return for_each_pcapng_packet(*file, out);
  auto header = read_pcap_global_header(*file);
  if (!header) return capture_fail(header.error());
  auto size = file->size();
  if (!size) return capture_fail(size.error());
  // Holds the number of the last record read and is passed to the next read: 0 goes in and the
  // first record comes back as 1, then 1 goes in for the second.
  std::uint64_t number = 0;
  for (;;) {
    auto record = read_next_pcap_record(*file, *header, *size, number);
    if (!record) return capture_fail(record.error());
    // An empty result marks the end of the file and is the loop's only successful exit. A capture
    // without records returns its header and leaves the list as it was.
    if (!*record) return *header;
    const PacketRecordHeader& h = (*record)->header;
    number = h.packet_number;
    out.push_back(CapturePacketLocation{h.packet_number, h.data_offset, h.captured_len, h.link_type});
  }
}

}  // namespace pcap
