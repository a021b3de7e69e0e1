// The capture file writers of the export: the classic pcap file header and records, the pcapng section
// header, interface description and enhanced packet blocks. Every multi-byte field goes out in host byte
// order (readers tell the order from the magic numbers). Each record is assembled in memory and handed to a
// RecordSink whole; an unbuffered sink writes it with one write, so after every header or record the file's
// length equals the bytes written so far. A failure may leave a partial record behind (the export discards
// the whole temporary file then).
//
// Sections: Buffered I/O · Timestamp units · Record bodies · Classic pcap · pcapng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pcap/capture/packet_reader.hpp"
#include "pcap/editing/export_row.hpp"
#include "pcap/result.hpp"

namespace pcap {

// The snapshot length every header is written with; the export raises it afterwards when a longer record
// was written (see rewrite_snapshot_length).
inline constexpr std::uint32_t kExportSnapshotLength = 65535;

// [SECTION] Buffered I/O

// The size of the export's output buffer: records go out a megabyte at a time.
inline constexpr std::size_t kExportIoBufferBytes = std::size_t{1} << 20;

// The output file through a buffer: a record is laid out in the room reserve gives and handed over by
// commit; the records gathered go out in one write once they reach the capacity, and on flush. Capacity 0
// writes every record as it is committed. A record that is never committed never reaches the file.
// Every kWritebackStartBytes written, the sink asks the kernel to start writing the file's dirty pages to disk
// (sync_file_range without waiting): the export's closing fsync then finds most of the file already written
// instead of waiting for all of it, and the disk works while the export still reads and encodes.
class RecordSink {
 public:
  static constexpr std::size_t kWritebackStartBytes = std::size_t{8} << 20;
  explicit RecordSink(int fd, std::size_t capacity = 0) : fd_(fd), capacity_(capacity) {}
  std::uint8_t* reserve(std::size_t size);
  Result<void> commit(std::size_t size);
  Result<void> flush();

 private:
  int fd_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pending_ = 0;
  std::size_t not_started_ = 0;  // bytes written since writeback was last started
};

// [SECTION] Timestamp units

// The index holds one capture-wide unit (units per second); a file format may not be able to declare it.
// file_units is the unit the file declares and its records count in; when it differs from index_units every
// timestamp is converted (rounded to the nearest unit, carrying into the seconds).
struct TimestampUnits {
  std::uint32_t index_units = 1000000;
  std::uint32_t file_units = 1000000;
};

// Classic pcap declares microseconds or nanoseconds only: 10^9 stays nanoseconds; units finer than
// microseconds are converted to nanoseconds, all others to microseconds.
TimestampUnits classic_timestamp_units(std::uint32_t index_units) noexcept;

// pcapng declares 10^n and 2^n per interface; 0 reads as 1. Any other unit (a saturated 4294967295) is
// converted to nanoseconds.
TimestampUnits pcapng_timestamp_units(std::uint32_t index_units) noexcept;

// The if_tsresol value for an encodable unit: n for 10^n, 0x80 | n for 2^n; none for 10^6 (the default,
// which is written without the option) and for units pcapng cannot declare.
std::optional<std::uint8_t> pcapng_tsresol_value(std::uint32_t units) noexcept;

// A timestamp in the file's units: unchanged when the units agree, else converted as described above
// (seconds saturate at 4294967295 with the largest fraction).
struct FileTimestamp {
  std::uint32_t sec = 0;
  std::uint32_t frac = 0;
};
FileTimestamp convert_timestamp(std::uint32_t sec, std::uint32_t frac, const TimestampUnits& units) noexcept;

// [SECTION] Record bodies

// The bytes and lengths of one record.
struct ExportRecordBody {
  std::vector<std::uint8_t> data;
  std::uint32_t captured_len = 0;  // equals data.size()
  std::uint32_t original_len = 0;
};

// The lengths a record is written with. Without an edited payload the row's own; with one of N bytes the
// captured length is N and the original length keeps the never-captured part: unchanged when N equals the
// captured length, N when the row is inconsistent (original below captured), else original - captured + N,
// saturating at 4294967295.
ExportRecordBody export_record_lengths(const ExportPacketRow& row) noexcept;  // data left empty

// The record's body: a copy of the edited payload, or captured_len bytes read at data_offset from the source
// capture (the source is not touched for an edited row). Fails with the read's I/O error, "failed to fill whole
// buffer" when the source ends first. Never writes anything.
Result<ExportRecordBody> export_record_body(PacketByteReader& source, const ExportPacketRow& row);

// [SECTION] Classic pcap

// The 24-byte header: the nanosecond magic when classic_timestamp_units gives nanoseconds, else the
// microsecond one; version 2.4, snapshot length 65535, the link type with all 32 bits. Fails with the write's
// I/O error.
Result<void> write_pcap_header(int out_fd, std::uint32_t link_type, std::uint32_t resolution);

Result<void> write_pcap_header(RecordSink& out, std::uint32_t link_type, std::uint32_t resolution);

// One record, 16 bytes of header and the body, its timestamp converted to the file's units. Returns its size
// (16 + the body's captured length). Fails with the body's or the write's I/O error; a body that cannot be
// gathered writes nothing.
Result<std::uint64_t> write_pcap_record(PacketByteReader& source, RecordSink& out, const ExportPacketRow& row,
                                        std::uint32_t resolution);
Result<std::uint64_t> write_pcap_record(PacketByteReader& source, int out_fd, const ExportPacketRow& row,
                                        std::uint32_t resolution);

// [SECTION] pcapng

// The size of the interface description block that write_pcapng_interface writes for a resolution and an FCS
// length: 20 without options; each of if_tsresol and if_fcslen adds 8, and a list of options its end (4).
std::uint32_t pcapng_interface_block_length(std::uint32_t resolution, std::uint8_t fcs_bits = 0) noexcept;

// One interface description block: the low 16 bits of the link type, snapshot length 65535, if_tsresol for
// every unit but microseconds, and if_fcslen (the length in bits of the frame-check sequence that ends each
// frame) when fcs_bits is not 0. Fails with the write's I/O error.
Result<void> write_pcapng_interface(int out_fd, std::uint32_t link_type, std::uint32_t resolution,
                                    std::uint8_t fcs_bits = 0);
Result<void> write_pcapng_interface(RecordSink& out, std::uint32_t link_type, std::uint32_t resolution,
                                    std::uint8_t fcs_bits = 0);

// The 28-byte section header block (section length not given) followed by one interface block.
Result<void> write_pcapng_header(int out_fd, std::uint32_t link_type, std::uint32_t resolution,
                                 std::uint8_t fcs_bits = 0);
Result<void> write_pcapng_header(RecordSink& out, std::uint32_t link_type, std::uint32_t resolution,
                                 std::uint8_t fcs_bits = 0);

// One enhanced packet block on interface interface_id, timestamp T = units × seconds + fraction in the
// file's units. The comment, trimmed of Unicode white space, becomes an opt_comment option when not blank,
// cut at the last UTF-8 character boundary within 65535 bytes. Returns the block's total length. Failures
// as write_pcap_record.
Result<std::uint64_t> write_pcapng_packet(PacketByteReader& source, RecordSink& out, const ExportPacketRow& row,
                                          std::uint32_t resolution, std::optional<std::string_view> comment,
                                          std::uint32_t interface_id);
Result<std::uint64_t> write_pcapng_packet(PacketByteReader& source, int out_fd, const ExportPacketRow& row,
                                          std::uint32_t resolution, std::optional<std::string_view> comment);

// Overwrites a 32-bit snapshot length field in place (pwrite at offset; the file position is kept): the
// classic header's at 16, an interface block's at its start + 12. Fails with the write's I/O error.
Result<void> rewrite_snapshot_length(int out_fd, std::uint64_t field_offset, std::uint32_t snapshot_length);

}  // namespace pcap
