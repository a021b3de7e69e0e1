// Sections: Buffered I/O · Timestamp units · Record bodies · Classic pcap · pcapng.
#include "pcap/editing/capture_writer.hpp"

#include "pcap/capture/timestamp_units.hpp"

#include <fcntl.h>

#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/fd.hpp"
#include "base/temp_file.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {
namespace {

constexpr std::uint32_t kMicro = 1000000;
constexpr std::uint32_t kNano = 1000000000;
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
// The longest text an option can carry, since its length field has 16 bits.
constexpr std::size_t kMaxCommentBytes = 65535;
__extension__ typedef unsigned __int128 u128;


// Copied with memcpy because fields may fall on unaligned addresses: a record can start anywhere
// in the sink's buffer after a classic record of odd length.
void put16(std::uint8_t* at, std::uint16_t v) noexcept { std::memcpy(at, &v, 2); }
void put32(std::uint8_t* at, std::uint32_t v) noexcept { std::memcpy(at, &v, 4); }

Result<void> write_all(int fd, const std::uint8_t* data, std::size_t size) {
  auto written = tindral::write_all(fd, std::as_bytes(std::span<const std::uint8_t>(data, size)));
  if (!written) return fail(written.error().message, ErrorKind::Io);
  return {};
}

// 10^n for n in 0..9: n; else none.
std::optional<std::uint8_t> decimal_exponent(std::uint32_t units) noexcept {
  std::uint32_t p = 1;
  // The last step multiplies 10^9 by 10 and wraps, which is defined for unsigned values, and the
  // loop ends before p is compared again.
  for (std::uint8_t n = 0; n <= 9; ++n, p *= 10)
    if (units == p) return n;
  return std::nullopt;
}

std::optional<std::uint8_t> binary_exponent(std::uint32_t units) noexcept {
  // A power of two has one bit set, so clearing its lowest bit leaves 0: 1024 passes and gives 10,
  // 1000 does not. Zero is refused first, as the loop below would never find its 1.
  if (units == 0 || (units & (units - 1)) != 0) return std::nullopt;
  std::uint8_t n = 0;
  while ((units >> n) != 1) ++n;
  return n;
}

std::uint32_t normalized_units(std::uint32_t units) noexcept { return units == 0 ? 1 : units; }

// Places the record's data at `at` (room for its length). The captured bytes from the source for a captured
// row; a copy for an edited one.
Result<void> fill_record_data(PacketByteReader& source, const ExportPacketRow& row, std::uint8_t* at) {
  if (row.edited_payload) {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!row.edited_payload->empty()) std::memcpy(at, row.edited_payload->data(), row.edited_payload->size());
    return {};
  }
  // The offset is signed in the row; cast unchecked, -1 would become the largest 64-bit offset.
  if (row.data_offset < 0) return fail("packet data offset is negative", ErrorKind::InvalidData);
  return source.read_into(static_cast<std::uint64_t>(row.data_offset), std::span<std::uint8_t>(at, row.captured_len));
}

// Has to pass before export_record_lengths, which narrows the payload size to 32 bits without
// checking it.
Result<void> check_payload_fits(const ExportPacketRow& row) {
  if (row.edited_payload && row.edited_payload->size() > kU32Max)
    return fail(fmt::format("edited payload of packet {} is too large to export", row.packet_number),
                ErrorKind::InvalidData);
  return {};
}

}  // namespace

// [SECTION] Buffered I/O

std::uint8_t* RecordSink::reserve(std::size_t size) {
  // Growing the buffer may move it, so a pointer from reserve holds only until the next reserve.
  // Without a commit in between, the next reserve gives the same place again, which is how an
  // abandoned record is dropped. The room may still hold bytes of earlier records, so writers must
  // set or clear each byte they commit.
  if (buffer_.size() < pending_ + size) buffer_.resize(pending_ + size);
  return buffer_.data() + pending_;
}

// The size may be less than was reserved, but not more. Records are not split: with capacity 100,
// two records of 60 bytes go out together as 120. With capacity 0 the test holds at once and every
// commit writes.
Result<void> RecordSink::commit(std::size_t size) {
  pending_ += size;
  if (pending_ >= capacity_) return flush();
  return {};
}

// No destructor calls this, so the owner of a buffering sink must flush after the last record or
// the gathered tail is lost.
Result<void> RecordSink::flush() {
  if (pending_ == 0) return {};
  const std::size_t size = pending_;
  pending_ = 0;  // what failed to go out is not tried again: the export gives up on the file
  if (auto w = write_all(fd_, buffer_.data(), size); !w) return w;
  not_started_ += size;
  // Counts across flushes: with a buffer of 1 MiB, writeback starts about every eighth flush.
  // Offset 0 with length 0 means the whole file up to its end.
  if (not_started_ >= kWritebackStartBytes) {
    not_started_ = 0;
    // Only a hint: a failure to start writeback changes nothing, and the closing fsync reports write errors.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  return {};
}

// [SECTION] Timestamp units

TimestampUnits classic_timestamp_units(std::uint32_t index_units) noexcept {
  const std::uint32_t units = normalized_units(index_units);
  // 10^6 and 10^9 pass through unchanged. Of the rest, 1000 becomes microseconds, while 10^7
  // becomes nanoseconds because microseconds would lose its last digit.
  if (units == kMicro || units == kNano) return {units, units};
  return {units, units > kMicro ? kNano : kMicro};
}

TimestampUnits pcapng_timestamp_units(std::uint32_t index_units) noexcept {
  const std::uint32_t units = normalized_units(index_units);
  // Both 1000 and 1024 can be declared as they are; 3000 is neither kind of power, so its
  // timestamps are converted to nanoseconds.
  if (decimal_exponent(units) || binary_exponent(units)) return {units, units};
  return {units, kNano};
}

std::optional<std::uint8_t> pcapng_tsresol_value(std::uint32_t units) noexcept {
  units = normalized_units(units);
  if (units == kMicro) return std::nullopt;
  // Decimal is tried before binary because 1 is both 10^0 and 2^0; it gives 0, not 0x80. For
  // comparison, 10^9 gives 9 and 1024 gives 0x80 | 10 = 0x8A.
  if (auto n = decimal_exponent(units)) return *n;
  if (auto n = binary_exponent(units)) return static_cast<std::uint8_t>(0x80 | *n);
  return std::nullopt;
}

FileTimestamp convert_timestamp(std::uint32_t sec, std::uint32_t frac, const TimestampUnits& units) noexcept {
  if (units.index_units == units.file_units) return {sec, frac};
  // The same conversion as the import's; a file's seconds field has 32 bits, so it saturates there.
  const UnitTimestamp t = convert_timestamp_units(sec, frac, units.index_units, units.file_units);
  // Rounding can carry past the field: second 4294967295 with fraction 4294967294 of 4294967295
  // units rounds up to second 4294967296 in nanoseconds, and is written as 4294967295 with
  // fraction 999999999.
  if (t.sec > kU32Max) return {kU32Max, static_cast<std::uint32_t>(units.file_units - 1)};
  return {static_cast<std::uint32_t>(t.sec), static_cast<std::uint32_t>(t.frac)};
}

// [SECTION] Record bodies

ExportRecordBody export_record_lengths(const ExportPacketRow& row) noexcept {
  ExportRecordBody body;
  if (!row.edited_payload) {
    body.captured_len = row.captured_len;
    body.original_len = row.original_len;
    return body;
  }
  const std::uint64_t n = row.edited_payload->size();
  body.captured_len = static_cast<std::uint32_t>(n);
  // With 100 bytes captured of 1500, a payload of 120 gives an original length of 1500 - 100 + 120
  // = 1520, so the 1400 uncaptured bytes stay accounted for. A row with original 50 below captured
  // 100 has no such remainder, and the subtraction would wrap, so the payload's size serves for
  // both lengths. The sum is taken in 64 bits to let the saturation see an overflow.
  if (n == row.captured_len) {
    body.original_len = row.original_len;
  } else if (row.original_len < row.captured_len) {
    body.original_len = static_cast<std::uint32_t>(n);
  } else {
    const std::uint64_t original = std::uint64_t{row.original_len} - row.captured_len + n;
    body.original_len = original > kU32Max ? kU32Max : static_cast<std::uint32_t>(original);
  }
  return body;
}

Result<ExportRecordBody> export_record_body(PacketByteReader& source, const ExportPacketRow& row) {
  auto fits = check_payload_fits(row);
  if (!fits) return fail(fits.error());
  ExportRecordBody body = export_record_lengths(row);
  // The room must exist before the fill, which writes captured_len bytes through a bare pointer.
  body.data.resize(body.captured_len);
  auto filled = fill_record_data(source, row, body.data.data());
  if (!filled) return fail(filled.error());
  return body;
}

// [SECTION] Classic pcap

Result<void> write_pcap_header(int out_fd, std::uint32_t link_type, std::uint32_t resolution) {
  // A sink of capacity 0 writes within commit, so this local one holds nothing back when it goes
  // out of scope.
  RecordSink out(out_fd);
  return write_pcap_header(out, link_type, resolution);
}

Result<void> write_pcap_header(RecordSink& out, std::uint32_t link_type, std::uint32_t resolution) {
  std::uint8_t* h = out.reserve(24);
  // Bytes 8 to 15 are not set below and must read as zero.
  std::memset(h, 0, 24);
  // Derived from the resolution exactly as write_pcap_record does it, so header and records must
  // be given the same resolution or readers would take the fractions in the wrong unit.
  const bool nano = classic_timestamp_units(resolution).file_units == kNano;
  put32(h, nano ? 0xA1B23C4Du : 0xA1B2C3D4u);
  put16(h + 4, 2);
  put16(h + 6, 4);
  put32(h + 16, kExportSnapshotLength);
  put32(h + 20, link_type);
  return out.commit(24);
}

Result<std::uint64_t> write_pcap_record(PacketByteReader& source, RecordSink& out, const ExportPacketRow& row,
                                        std::uint32_t resolution) {
  auto fits = check_payload_fits(row);
  if (!fits) return fail(fits.error());
  const ExportRecordBody lengths = export_record_lengths(row);
  const std::size_t size = 16 + std::size_t{lengths.captured_len};
  std::uint8_t* rec = out.reserve(size);
  // The body goes in first, behind the 16 bytes kept for the header. If the read fails there is no
  // commit, and the half-filled room is simply reused by the next record.
  auto filled = fill_record_data(source, row, rec + 16);
  if (!filled) return fail(filled.error());
  // The row's fraction is taken in the index's units, given by resolution, whatever the field's
  // name says.
  const FileTimestamp ts = convert_timestamp(row.timestamp_sec, row.timestamp_usec, classic_timestamp_units(resolution));
  put32(rec, ts.sec);
  put32(rec + 4, ts.frac);
  put32(rec + 8, lengths.captured_len);
  put32(rec + 12, lengths.original_len);
  auto written = out.commit(size);
  if (!written) return fail(written.error());
  return static_cast<std::uint64_t>(size);
}

Result<std::uint64_t> write_pcap_record(PacketByteReader& source, int out_fd, const ExportPacketRow& row,
                                        std::uint32_t resolution) {
  RecordSink out(out_fd);
  return write_pcap_record(source, out, row, resolution);
}

// [SECTION] pcapng

namespace {

// Lays an interface description block out at `at` (room for 40 bytes); returns its length.
std::uint32_t put_interface_block(std::uint8_t* at, std::uint32_t link_type, std::uint32_t resolution,
                                  std::uint8_t fcs_bits) {
  const auto tsresol = pcapng_tsresol_value(pcapng_timestamp_units(resolution).file_units);
  const std::uint32_t length = pcapng_interface_block_length(resolution, fcs_bits);
  // Clears the padding after each one-byte value, the reserved field and the end of options, none
  // of which is written below.
  std::memset(at, 0, length);
  put32(at, 1);
  put32(at + 4, length);
  put16(at + 8, static_cast<std::uint16_t>(link_type));
  put32(at + 12, kExportSnapshotLength);
  std::uint8_t* option = at + 16;
  // Each option is a code, a length of 1 and its value byte, padded to 8; the zeroed end of options follows.
  const auto put_option = [&](std::uint16_t code, std::uint8_t value) {
    put16(option, code);
    put16(option + 2, 1);
    option[4] = value;
    option += 8;
  };
  if (tsresol) put_option(9, *tsresol);         // if_tsresol
  if (fcs_bits != 0) put_option(13, fcs_bits);  // if_fcslen
  // The length stands at both ends of a block, which lets a reader step backwards through the
  // file.
  put32(at + length - 4, length);
  return length;
}

}  // namespace

std::uint32_t pcapng_interface_block_length(std::uint32_t resolution, std::uint8_t fcs_bits) noexcept {
  // Must choose the same options as put_interface_block, which trusts this length for its clearing
  // and its closing field. Microseconds without an FCS length give 20, nanoseconds alone 20 + 8 +
  // 4 = 32, and both options 40.
  const std::uint32_t options = (pcapng_tsresol_value(pcapng_timestamp_units(resolution).file_units) ? 8 : 0) +
                                (fcs_bits != 0 ? 8 : 0);
  return options == 0 ? 20 : 20 + options + 4;
}

Result<void> write_pcapng_interface(int out_fd, std::uint32_t link_type, std::uint32_t resolution,
                                    std::uint8_t fcs_bits) {
  RecordSink out(out_fd);
  return write_pcapng_interface(out, link_type, resolution, fcs_bits);
}

Result<void> write_pcapng_interface(RecordSink& out, std::uint32_t link_type, std::uint32_t resolution,
                                    std::uint8_t fcs_bits) {
  // 40 is the largest block, with both options present; commit takes only the length really used.
  std::uint8_t* b = out.reserve(40);
  return out.commit(put_interface_block(b, link_type, resolution, fcs_bits));
}

Result<void> write_pcapng_header(int out_fd, std::uint32_t link_type, std::uint32_t resolution,
                                 std::uint8_t fcs_bits) {
  RecordSink out(out_fd);
  return write_pcapng_header(out, link_type, resolution, fcs_bits);
}

Result<void> write_pcapng_header(RecordSink& out, std::uint32_t link_type, std::uint32_t resolution,
                                 std::uint8_t fcs_bits) {
  // One reserve covers both blocks: a second one before the commit would return the start of the
  // first block, not the room after it.
  std::uint8_t* b = out.reserve(28 + 40);
  std::memset(b, 0, 28);
  put32(b, 0x0A0D0D0Au);
  put32(b + 4, 28);
  put32(b + 8, 0x1A2B3C4Du);
  put16(b + 12, 1);
  put16(b + 14, 0);
  std::memset(b + 16, 0xFF, 8);  // section length not given
  put32(b + 24, 28);
  const std::uint32_t idb = put_interface_block(b + 28, link_type, resolution, fcs_bits);
  return out.commit(28 + idb);
}

// Builds the whole block in one reservation: 28 bytes of header, the data with its padding, the
// optional comment, then the repeated length. All sizes are settled first because the total also
// stands near the front.
Result<std::uint64_t> write_pcapng_packet(PacketByteReader& source, RecordSink& out, const ExportPacketRow& row,
                                          std::uint32_t resolution, std::optional<std::string_view> comment,
                                          std::uint32_t interface_id) {
  auto fits = check_payload_fits(row);
  if (!fits) return fail(fits.error());
  std::string_view note;
  // Trimming comes before cutting, so leading blanks do not use up the byte limit, and a comment
  // of blanks alone ends up empty and adds no option.
  if (comment) note = text::cut_at_utf8_boundary(text::trim_white_space(*comment), kMaxCommentBytes);
  const ExportRecordBody lengths = export_record_lengths(row);
  const std::uint64_t d = lengths.captured_len;
  const std::uint64_t p = (4 - d % 4) % 4;
  const std::uint64_t l = note.size();
  // The 8 is the option's code and length (4) plus the end of options (4). For 61 data bytes and a
  // 5-byte comment: p = 3, o = 8 + 5 + 3 = 16 and total = 32 + 61 + 3 + 16 = 112.
  const std::uint64_t o = note.empty() ? 0 : 8 + l + (4 - l % 4) % 4;
  const std::uint64_t total = 32 + d + p + o;
  // Summed in 64 bits, since data close to the 32-bit limit can still fit its own length field
  // while the block around it does not.
  if (total > kU32Max)
    return fail(fmt::format("packet {} is too large for a pcapng block", row.packet_number), ErrorKind::InvalidData);
  std::uint8_t* b = out.reserve(total);
  auto filled = fill_record_data(source, row, b + 28);
  if (!filled) return fail(filled.error());
  const TimestampUnits units = pcapng_timestamp_units(resolution);
  const FileTimestamp ts = convert_timestamp(row.timestamp_sec, row.timestamp_usec, units);
  // Cannot overflow: even with units, seconds and fraction all at 4294967295, the sum stays below
  // 2^64. In nanoseconds, second 5 with fraction 7 is 5000000007, stored as high half 1 and low
  // half 705032711.
  const std::uint64_t t = std::uint64_t{units.file_units} * ts.sec + ts.frac;
  put32(b, 6);
  put32(b + 4, static_cast<std::uint32_t>(total));
  put32(b + 8, interface_id);
  put32(b + 12, static_cast<std::uint32_t>(t >> 32));
  put32(b + 16, static_cast<std::uint32_t>(t));
  put32(b + 20, lengths.captured_len);
  put32(b + 24, lengths.original_len);
  std::uint8_t* at = b + 28 + d;
  // The padding is cleared by hand because the reused buffer may hold old bytes here, which would
  // otherwise reach the file.
  std::memset(at, 0, p);
  at += p;
  if (!note.empty()) {
    const std::uint64_t pad = (4 - l % 4) % 4;
    put16(at, 1);  // opt_comment
    put16(at + 2, static_cast<std::uint16_t>(l));
    std::memcpy(at + 4, note.data(), l);
    std::memset(at + 4 + l, 0, pad + 4);  // padding, then end of options (code 0, length 0)
    at += o;
  }
  put32(at, static_cast<std::uint32_t>(total));
  auto written = out.commit(total);
  if (!written) return fail(written.error());
  return total;
}

Result<std::uint64_t> write_pcapng_packet(PacketByteReader& source, int out_fd, const ExportPacketRow& row,
                                          std::uint32_t resolution, std::optional<std::string_view> comment) {
  RecordSink out(out_fd);
  // Interface 0 is the first one described in the section, the one write_pcapng_header puts right
  // after the section header.
  return write_pcapng_packet(source, out, row, resolution, comment, 0);
}

// The field must already be in the file: if its header were still waiting in a buffering sink, the
// later flush would write the old value over this one.
Result<void> rewrite_snapshot_length(int out_fd, std::uint64_t field_offset, std::uint32_t snapshot_length) {
  std::uint8_t b[4];
  put32(b, snapshot_length);
  auto written = tindral::write_all_at(out_fd, field_offset, std::as_bytes(std::span<const std::uint8_t>(b)));
  if (!written) return fail(written.error().message, ErrorKind::Io);
  return {};
}

}  // namespace pcap
