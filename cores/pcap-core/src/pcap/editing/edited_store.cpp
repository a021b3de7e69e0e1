#include "pcap/editing/edited_store.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "pcap/capture/annotation.hpp"

namespace pcap {

namespace {

constexpr std::string_view kStoreEditedPacketSql =
    "update packets set edited_payload=?1,preview=?2,protocol=?3,src=?4,dst=?5,src_port=?6,dst_port=?7,info=?8,"
    "checksum_repairs=checksum_repairs+?9,raw_byte_edited=case when ?10 != 0 then 1 else raw_byte_edited end "
    "where packet_number=?11";

constexpr std::size_t kPreviewBytes = 64;

}  // namespace

Result<void> store_edited_packet(SqliteConnection& conn, const StoredPacketRecord& record,
                                 std::vector<std::uint8_t> new_bytes, std::uint64_t checksum_repairs,
                                 bool raw_byte_edited) {
  const std::span<const std::uint8_t> preview(new_bytes.data(), std::min(kPreviewBytes, new_bytes.size()));
  PacketRecordHeader header;
  header.packet_number = static_cast<std::uint64_t>(record.packet_number);
  header.record_offset = static_cast<std::uint64_t>(record.record_offset);
  header.data_offset = static_cast<std::uint64_t>(record.data_offset);
  header.timestamp_sec = record.timestamp_sec;
  header.timestamp_frac = record.timestamp_usec;
  header.captured_len = record.captured_len;
  header.original_len = record.original_len;
  header.link_type = record.link_type;
  const PacketAnnotation annotation = reannotate_packet(header, new_bytes);
  const std::array<SqlParam, 11> params = {
      SqlParam::blob(new_bytes),
      SqlParam::blob(preview),
      SqlParam::text(annotation.protocol),
      SqlParam::optional_text(annotation.src),
      SqlParam::optional_text(annotation.dst),
      SqlParam::optional(annotation.src_port),
      SqlParam::optional(annotation.dst_port),
      SqlParam::optional_text(annotation.info),
      SqlParam::of_u64(checksum_repairs),
      SqlParam::of(std::int64_t{raw_byte_edited ? 1 : 0}),
      SqlParam::of(record.packet_number),
  };
  const Result<std::int64_t> changed = execute_with_params(conn, kStoreEditedPacketSql, params);
  if (!changed) return fail(changed.error());
  return {};
}

}  // namespace pcap
