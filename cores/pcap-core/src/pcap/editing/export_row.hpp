// One effective packet as the export, its dry run and the packet samples read it from the index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcap {

// A row of the effective packet stream, owning its texts and bytes. Fields in the order of the columns of
// EXPORT_PACKET_COLUMNS they are read from. The export uses packet_number to raw_byte_edited; the texts serve
// the packet samples.
struct ExportPacketRow {
  std::int64_t packet_number = 0;  // from 1; a duplicate copy carries its source's number
  std::int64_t data_offset = 0;    // where the captured bytes start in the source capture file
  std::uint32_t captured_len = 0;  // as imported
  std::uint32_t original_len = 0;  // as imported
  std::uint32_t timestamp_sec = 0;   // effective timestamp: seconds
  std::uint32_t timestamp_usec = 0;  // and the fraction, in the index's timestamp resolution
  std::uint32_t link_type = 0;
  std::optional<std::vector<std::uint8_t>> edited_payload;  // the complete edited bytes, when edits replaced them
  bool dropped = false;   // the mark is "drop" in any ASCII case
  bool modified = false;  // dropped, edited bytes or timestamp, or moved from its captured position
  std::int64_t checksum_repairs = 0;  // never negative
  bool raw_byte_edited = false;
  std::string protocol;
  std::optional<std::string> src;
  std::optional<std::string> dst;
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::string> info;
  friend bool operator==(const ExportPacketRow&, const ExportPacketRow&) = default;
};

// The byte count of a row in an exported file: its edited payload's length, else its captured length.
inline std::uint64_t export_row_data_length(const ExportPacketRow& row) noexcept {
  return row.edited_payload ? row.edited_payload->size() : row.captured_len;
}

}  // namespace pcap
