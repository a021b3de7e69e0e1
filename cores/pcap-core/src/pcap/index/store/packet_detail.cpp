// The packet detail. Sections: Row, Bytes, Load.
#include "pcap/index/store/packet_detail.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "pcap/capture/classic_pcap.hpp"

namespace pcap {

// [SECTION] Row

const std::string_view PACKET_DETAIL_QUERY =
    "select packet_number,edit_order,coalesce(edited_timestamp_sec,timestamp_sec),coalesce(edited_timestamp_usec,"
    "timestamp_usec),timestamp_sec,timestamp_usec,edited_timestamp_sec,edited_timestamp_usec,captured_len,"
    "original_len,protocol,src,dst,src_port,dst_port,info,mark,edited_payload is not null,record_offset,data_offset,"
    "edited_payload,link_type,(select note from packet_notes where packet_notes.packet_number=packets.packet_number "
    "order by created_at_ms desc limit 1) from packets where packet_number=?1";

namespace {

// Zero-based position of the note, the last of the query's 23 columns. The detail's own four
// columns sit before it at 18 to 21, so adding or moving a column in the select means changing
// this number and the indexes below with it.
constexpr int kNoteColumn = 22;

// Expects the statement to stand on a row. The first column that fails to read ends the mapping
// with its error, so a half-filled row is never returned.
Result<PacketDetailRow> read_packet_detail_row(const Statement& stmt) {
  // Columns 0 to 17 are those of the packet list, with the stored captured_len in the length column.
  auto row = read_packet_list_row(stmt, kNoteColumn);
  if (!row) return fail(row.error());
  PacketDetailRow detail;
  detail.row = std::move(*row);
  auto record_offset = column_i64(stmt, 18);
  if (!record_offset) return fail(record_offset.error());
  auto data_offset = column_i64(stmt, 19);
  if (!data_offset) return fail(data_offset.error());
  auto edited = column_opt_blob(stmt, 20);
  if (!edited) return fail(edited.error());
  auto link_type = column_u32(stmt, 21);
  if (!link_type) return fail(link_type.error());
  detail.record_offset = *record_offset;
  detail.data_offset = *data_offset;
  detail.edited_payload = std::move(*edited);
  detail.link_type = *link_type;
  return detail;
}

}  // namespace

Result<std::optional<PacketDetailRow>> query_packet_detail_row(Statement& stmt, std::uint64_t packet_number) {
  const SqlParam param = SqlParam::of_u64(packet_number);
  if (auto bound = bind_params(stmt, std::span(&param, 1)); !bound) return fail(bound.error());
  auto has_row = sqlite_rows_advance(stmt);
  if (!has_row) return fail(has_row.error());
  if (!*has_row) return std::optional<PacketDetailRow>();
  // The row is copied out before the reset, since a reset statement no longer has column values to
  // read. Its error is looked at only afterwards, so a failed read leaves the statement reset as
  // well.
  auto row = read_packet_detail_row(stmt);
  stmt.reset();
  if (!row) return fail(row.error());
  return std::optional<PacketDetailRow>(std::move(*row));
}

// [SECTION] Bytes

std::vector<std::size_t> changed_byte_offsets(std::span<const std::uint8_t> captured,
                                              std::span<const std::uint8_t> effective) {
  // For captured 01 02 03 and effective 01 09 03 04, common is 3 and longest is 4: the first loop
  // gives 1, the second adds 3, and the result is {1, 3}. Equal inputs give an empty list.
  const std::size_t common = std::min(captured.size(), effective.size());
  const std::size_t longest = std::max(captured.size(), effective.size());
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < common; ++i) {
    if (captured[i] != effective[i]) offsets.push_back(i);
  }
  offsets.reserve(offsets.size() + (longest - common));
  for (std::size_t i = common; i < longest; ++i) offsets.push_back(i);
  return offsets;
}

// [SECTION] Load

Result<PacketDetail> load_packet_detail(const IndexedCapture& capture, std::uint64_t packet_number) {
  // Declared outside the block so that the row outlives the connection it was read through.
  PacketDetailRow stored;
  {
    // The connection lives only for the query: it is closed before the file is read, and on every failure.
    auto conn = sqlite_open_connection(capture.index_path);
    if (!conn) return fail(conn.error());
    auto stmt = conn->prepare(PACKET_DETAIL_QUERY);
    if (!stmt) return fail(stmt.error());
    auto row = query_packet_detail_row(*stmt, packet_number);
    if (!row) return fail(row.error());
    // Two layers are checked here: the Result above for a failed query, then the optional inside
    // it for a number without a row.
    if (!*row) return fail(fmt::format("packet {} not found", packet_number), ErrorKind::NotFound);
    stored = std::move(**row);
  }

  // A negative offset cannot come from our import; read it as the huge offset it is, which fails the read.
  auto bytes = read_capture_bytes_at(capture.source_path.string(), static_cast<std::uint64_t>(stored.data_offset),
                                     stored.row.length);
  if (!bytes) return fail(bytes.error().text(), ErrorKind::Io);

  PacketDetail detail;
  detail.record_offset = stored.record_offset;
  detail.data_offset = stored.data_offset;
  detail.captured_bytes.resize(bytes->size());
  // An empty vector's data() may be null, which memcpy must not be given even for a size of zero.
  if (!bytes->empty()) std::memcpy(detail.captured_bytes.data(), bytes->data(), bytes->size());
  // The test is for presence, not size: a payload edited down to nothing still replaces the
  // captured bytes. Without an edit the captured bytes are copied, not moved, because the
  // comparison and checksums below still need them.
  detail.effective_bytes = stored.edited_payload ? std::move(*stored.edited_payload) : detail.captured_bytes;
  detail.changed_offsets = changed_byte_offsets(detail.captured_bytes, detail.effective_bytes);
  detail.captured_checksums = check_packet_checksums(stored.link_type, detail.captured_bytes);
  detail.effective_checksums = check_packet_checksums(stored.link_type, detail.effective_bytes);
  detail.layers = decode_packet_layers(stored.link_type, detail.effective_bytes);
  detail.row = std::move(stored.row);
  // Replaces the stored captured_len, which had to stay in place until the file read above had
  // used it as its size. A 60-byte packet edited to 64 bytes now shows 64.
  detail.row.length = static_cast<std::uint32_t>(detail.effective_bytes.size());
  return detail;
}

}  // namespace pcap
