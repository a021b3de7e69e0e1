// The capture writers byte by byte: headers, record lengths, padding, comments, units; and a file of each
// format read back by capinfos and tshark.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/fd.hpp"
#include "pcap/editing/capture_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace capture_writer_test {

namespace {

using namespace pcap;
using pcaptest::read_file;

// Upper case with the high nibble first, because the expected strings are compared as text.
// Reading each byte as unsigned char keeps values above 0x7F from becoming negative indexes into
// the digit table.
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Copies with memcpy because the offset may not be aligned for a 32-bit load. The value is read in
// the host's byte order, and the caller must leave at least four bytes after the offset.
std::uint32_t u32_at(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// The payload argument is a length, not content: the bytes are all 0xAB. A length of 0 still sets
// an empty edited payload, which differs from leaving it out; without one the data comes from the
// source at data_offset, which the caller has to set.
ExportPacketRow row_with(std::uint32_t captured, std::uint32_t original, std::optional<std::size_t> payload = {}) {
  ExportPacketRow row;
  row.packet_number = 1;
  row.captured_len = captured;
  row.original_len = original;
  if (payload) row.edited_payload = std::vector<std::uint8_t>(*payload, 0xAB);
  return row;
}

// Gives each test an empty output file and a 256-byte source. The reader is an optional because
// its path is known only once SetUp has made the file.
class CaptureWriter : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    out_path = dir_.file("out.bin");
    out = tindral::Fd(::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(out);
    source_path = dir_.file("source.bin");
    std::string src(256, '\0');
    // Each byte equals its own offset, so data copied into a record shows where it was read from:
    // offset 10 yields 10, 11, 12, 13.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<char>(i);
    pcaptest::write_file(source_path, src);
    source.emplace(source_path);
  }
  // Reads through the path, not the descriptor, so it leaves the write position alone and shows
  // only bytes that have reached the file, not those still held in a sink.
  std::string written() const { return read_file(out_path); }
  std::string out_path, source_path;
  tindral::Fd out;
  std::optional<PacketByteReader> source;
};

TEST_F(CaptureWriter, HeadersMatchTheFormatTables) {
  struct Case {
    bool pcapng;
    std::uint32_t link_type, resolution;
    std::string expected_hex;
  } cases[] = {
      {false, 1, 1000000, "D4C3B2A1020004000000000000000000FFFF000001000000"},
      {false, 1, 1000000000, "4D3CB2A1020004000000000000000000FFFF000001000000"},
      {false, 0x12345, 1000000, "D4C3B2A1020004000000000000000000FFFF000045230100"},
      {true, 1, 1000000000,
       "0A0D0D0A1C0000004D3C2B1A01000000FFFFFFFFFFFFFFFF1C000000"
       "0100000020000000010000" "00FFFF0000" "09000100" "09000000" "00000000" "20000000"},
      {true, 0x12345, 1000000,
       "0A0D0D0A1C0000004D3C2B1A01000000FFFFFFFFFFFFFFFF1C000000"
       "01000000140000004523" "0000" "FFFF0000" "14000000"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::ftruncate(out.get(), 0), 0);
    // Truncating does not move the descriptor's offset. Without this seek the next header would
    // land after a run of zero bytes as long as the previous one.
    ASSERT_EQ(::lseek(out.get(), 0, SEEK_SET), 0);
    auto r = c.pcapng ? write_pcapng_header(out.get(), c.link_type, c.resolution)
                      : write_pcap_header(out.get(), c.link_type, c.resolution);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(hex(written()), c.expected_hex) << c.pcapng << " " << c.resolution;
  }
  // Microseconds need no resolution option, so the block is 20 bytes. Nanoseconds add 12: a 4-byte
  // option header, 1 value byte, 3 bytes of padding and a 4-byte end of options.
  EXPECT_EQ(pcapng_interface_block_length(1000000), 20u);
  EXPECT_EQ(pcapng_interface_block_length(1000000000), 32u);
}

TEST_F(CaptureWriter, RecordLengthsKeepTheNeverCapturedPart) {
  struct Case {
    std::uint32_t captured, original;
    std::optional<std::size_t> payload;
    std::uint32_t want_captured, want_original;
  } cases[] = {
      {100, 100, std::nullopt, 100, 100},
      {100, 120, 100, 100, 120},                      // same length: original unchanged
      {100, 100, 90, 90, 90},                         // shorter, captured whole
      {64, 1500, 60, 60, 1496},                       // cut capture
      {60, 40, 50, 50, 50},                           // inconsistent record
      {10, 4294967295u, 20, 20, 4294967295u},          // saturates
      {100, 100, 0, 0, 0},                            // empty payload
  };
  for (const Case& c : cases) {
    // The part that was never captured is original minus captured, taken as 0 when negative, and
    // it is added to the new payload length. For 64 of 1500 bytes with a 60-byte payload: 1500 -
    // 64 = 1436, and 1436 + 60 = 1496.
    const ExportRecordBody body = export_record_lengths(row_with(c.captured, c.original, c.payload));
    EXPECT_EQ(body.captured_len, c.want_captured) << c.captured << "/" << c.original;
    EXPECT_EQ(body.original_len, c.want_original) << c.captured << "/" << c.original;
  }
}

TEST_F(CaptureWriter, BodiesComeFromTheSourceOrThePayload) {
  ExportPacketRow row = row_with(4, 4);
  row.data_offset = 10;
  auto body = export_record_body(*source, row);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->data, (std::vector<std::uint8_t>{10, 11, 12, 13}));

  row.data_offset = 250;  // runs past the end of the 256-byte source
  row.captured_len = 10;
  auto short_read = export_record_body(*source, row);
  ASSERT_FALSE(short_read);
  EXPECT_EQ(short_read.error().message, "failed to fill whole buffer");
  // Both writers must pass on the read error from the same row, the pcapng one even when a note is
  // supplied.
  for (bool pcapng : {false, true}) {
    auto r = pcapng ? write_pcapng_packet(*source, out.get(), row, 1000000, std::string_view("note"))
                    : write_pcap_record(*source, out.get(), row, 1000000);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "failed to fill whole buffer");
  }
  EXPECT_EQ(written(), "");  // nothing of a failed record reaches the file

  row.data_offset = 1 << 20;  // beyond the file: the source is not read for an edited row
  row.edited_payload = std::vector<std::uint8_t>{1, 2, 3};
  auto edited = export_record_body(*source, row);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->data, (std::vector<std::uint8_t>{1, 2, 3}));
}

// A buffered sink writes nothing until its capacity is reached or it is flushed, and a record that fails on
// its way in leaves out only itself.
TEST_F(CaptureWriter, ABufferedSinkWritesRecordsInOrderOnceFull) {
  PacketByteReader reader(source_path, 64);
  // The sizes below are chosen around this capacity of 100. Each record takes a 16-byte header
  // plus its data.
  RecordSink sink(out.get(), 100);
  ExportPacketRow row = row_with(4, 4);
  row.data_offset = 0;
  ASSERT_TRUE(write_pcap_record(reader, sink, row, 1000000));
  EXPECT_EQ(written(), "");
  // Bytes 254 to 257 are asked for and the source stops at 255. The 20 bytes already waiting in
  // the sink must survive this failure.
  row.data_offset = 254;  // the source ends inside
  EXPECT_FALSE(write_pcap_record(reader, sink, row, 1000000));
  row.data_offset = 10;
  row.captured_len = row.original_len = 30;
  ASSERT_TRUE(write_pcap_record(reader, sink, row, 1000000));
  EXPECT_EQ(written(), "");
  row.data_offset = 40;
  ASSERT_TRUE(write_pcap_record(reader, sink, row, 1000000));  // 20 + 46 + 46 bytes: past the capacity
  // Everything held goes out, including the record that crossed the limit, so the file never ends
  // in the middle of a record here.
  EXPECT_EQ(written().size(), 112u);
  row.data_offset = 0;
  row.captured_len = row.original_len = 1;
  ASSERT_TRUE(write_pcap_record(reader, sink, row, 1000000));
  EXPECT_EQ(written().size(), 112u);
  ASSERT_TRUE(sink.flush());
  const std::string file = written();
  ASSERT_EQ(file.size(), 129u);
  // The data offsets follow from the record sizes: 0 + 16, 20 + 16, 66 + 16 and 112 + 16. Finding
  // 0A at 36 proves that the failed record left not even a header behind.
  EXPECT_EQ(hex(file.substr(16, 4)), "00010203");
  EXPECT_EQ(hex(file.substr(36, 4)), "0A0B0C0D");
  EXPECT_EQ(hex(file.substr(82, 4)), "28292A2B");
  EXPECT_EQ(hex(file.substr(128, 1)), "00");
}

TEST_F(CaptureWriter, ClassicRecordsAreHeaderAndDataWithoutPadding) {
  ExportPacketRow row = row_with(5, 60);
  row.data_offset = 0;
  row.timestamp_sec = 7;
  row.timestamp_usec = 123;
  auto size = write_pcap_record(*source, out.get(), row, 1000000);
  ASSERT_TRUE(size);
  // The returned size counts the header too: 16 + 5. The five data bytes are not rounded up to
  // eight as they would be in a pcapng block.
  EXPECT_EQ(*size, 21u);
  EXPECT_EQ(hex(written()), "07000000" "7B000000" "05000000" "3C000000" "0001020304");
}

TEST_F(CaptureWriter, EnhancedPacketBlocksPadDataAndComments) {
  struct Case {
    std::size_t data;
    std::optional<std::string> note;
    std::uint64_t total;
  } cases[] = {
      {64, std::nullopt, 32 + 64},
      {61, std::nullopt, 32 + 61 + 3},
      {0, std::nullopt, 32},
      {8, std::string(" \n\t \u2003"), 32 + 8},           // blank note: no options at all
      {8, std::string("hello"), 32 + 8 + 16},             // code, length 5, 5 bytes, 3 padding, end
      {8, std::string(70000, 'x'), 32 + 8 + 8 + 65535 + 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::ftruncate(out.get(), 0), 0);
    ASSERT_EQ(::lseek(out.get(), 0, SEEK_SET), 0);
    // The payload length is always given, even as 0, so the source is not read and the captured
    // length of 100 plays no part in the block size.
    ExportPacketRow row = row_with(100, 100, c.data);
    auto total = write_pcapng_packet(*source, out.get(), row, 1000000,
                                     c.note ? std::optional<std::string_view>(*c.note) : std::nullopt);
    ASSERT_TRUE(total);
    EXPECT_EQ(*total, c.total) << c.data;
    const std::string b = written();
    ASSERT_EQ(b.size(), c.total);
    // The total length stands both after the block type and in the last four bytes, so that a
    // reader can walk the file in either direction; the two must agree.
    EXPECT_EQ(u32_at(b, 4), c.total);
    EXPECT_EQ(u32_at(b, b.size() - 4), c.total);
    // Rounds up to a multiple of four: 61 becomes 64, which leaves three bytes that must be zero.
    const std::size_t padded = (c.data + 3) / 4 * 4;
    EXPECT_EQ(b.substr(28 + c.data, padded - c.data), std::string(padded - c.data, '\0'));
    // Picks out the "hello" case. The blank note is seven bytes long, since its last character
    // takes three in UTF-8.
    if (c.note && c.note->size() == 5) {
      // The option length is 5, without the padding. The final four zero bytes are the end of
      // options.
      EXPECT_EQ(hex(b.substr(28 + 8, 16)), "01000500" + hex("hello") + "000000" "00000000");
    }
  }
}

TEST_F(CaptureWriter, LongNotesAreCutAtACharacterBoundary) {
  // "é" is two bytes; placed so that it straddles byte 65,535.
  std::string note(65534, 'a');
  // The two bytes fall at indexes 65534 and 65535. A plain cut to 65,535 bytes would keep the
  // first and lose the second, leaving invalid UTF-8.
  note += "\xC3\xA9";
  note += std::string(4000, 'b');
  auto total = write_pcapng_packet(*source, out.get(), row_with(0, 0, 0), 1000000, std::string_view(note));
  ASSERT_TRUE(total);
  const std::string b = written();
  std::uint16_t len;
  // With an empty payload the options start right at byte 28, and the length follows the two-byte
  // option code.
  std::memcpy(&len, b.data() + 28 + 2, 2);
  EXPECT_EQ(len, 65534);
  // Fixed block parts, option header with end of options, text, then two bytes of padding up to
  // 65,536.
  EXPECT_EQ(*total, 32u + 8 + 65534 + 2);
}

TEST(CaptureUnits, EachFormatDeclaresOrConvertsTheIndexUnits) {
  struct Case {
    std::uint32_t index;
    std::uint32_t classic_file, pcapng_file;
    std::optional<std::uint8_t> tsresol;
  } cases[] = {
      {1000000, 1000000, 1000000, std::nullopt},
      {1000000000, 1000000000, 1000000000, 9},
      {1000, 1000000, 1000, 3},
      {64, 1000000, 64, 0x86},
      {1u << 20, 1000000000, 1u << 20, 0x94},
      {4294967295u, 1000000000, 1000000000, 9},
      {0, 1000000, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classic_timestamp_units(c.index).file_units, c.classic_file) << c.index;
    EXPECT_EQ(pcapng_timestamp_units(c.index).file_units, c.pcapng_file) << c.index;
    // A set high bit in the expected value means a power of two: 0x86 is 2^6 = 64 units a second.
    // Without it the value is a power of ten, and no value means the default of microseconds.
    EXPECT_EQ(pcapng_tsresol_value(pcapng_timestamp_units(c.index).file_units), c.tsresol) << c.index;
  }
  // 32/64 s is half a second; a thousandth rounds to the nearest microsecond; rounding carries.
  EXPECT_EQ(convert_timestamp(5, 32, {64, 1000000}).frac, 500000u);
  EXPECT_EQ(convert_timestamp(5, 7, {1000, 1000000}).frac, 7000u);
  // The fraction is so close to a whole second that it rounds to 1,000,000,000 nanoseconds, which
  // has to become one more second and a fraction of 0.
  const FileTimestamp carried = convert_timestamp(5, 4294967294u, {4294967295u, 1000000000});
  EXPECT_EQ(carried.sec, 6u);
  EXPECT_EQ(carried.frac, 0u);
  const FileTimestamp kept = convert_timestamp(5, 1234567, {1000000, 1000000});  // same units: untouched
  EXPECT_EQ(kept.frac, 1234567u);
  // 2048 units of 1/1024 s are two more seconds, which no longer fit in 32 bits. The result stops
  // at the last microsecond that can be stored instead of wrapping round to an early time.
  const FileTimestamp saturated = convert_timestamp(4294967295u, 2048, {1024, 1000000});
  EXPECT_EQ(saturated.sec, 4294967295u);
  EXPECT_EQ(saturated.frac, 999999u);
}

TEST_F(CaptureWriter, WrittenFilesReadBackInCheckers) {
  struct Case {
    bool pcapng;
    std::uint32_t units;
    std::string format;
    std::string time;
  } cases[] = {
      {false, 1000000, "pcap", "1700000000.250000000"},
      {false, 1000000000, "nanosecond pcap", "1700000000.250000000"},
      {true, 1000000000, "pcapng", "1700000000.250000000"},
      {true, 64, "pcapng", "1700000000.250000000"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file(c.pcapng ? "w.pcapng" : "w.pcap");
    // Cases of the same format share a path, so O_TRUNC is what removes the previous case's
    // packets.
    tindral::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(c.pcapng ? write_pcapng_header(fd.get(), 1, c.units) : write_pcap_header(fd.get(), 1, c.units));
    ExportPacketRow row = row_with(60, 60, 60);
    row.timestamp_sec = 1700000000;
    // Despite its name the field counts in the case's own units. A quarter of them is always 0.25
    // s, 250000 for microseconds and 16 for 64 units a second, so every case expects the same
    // time.
    row.timestamp_usec = c.units / 4;
    for (int i = 0; i < 3; ++i) {
      auto r = c.pcapng ? write_pcapng_packet(*source, fd.get(), row, c.units, std::string_view("n"))
                        : write_pcap_record(*source, fd.get(), row, c.units);
      ASSERT_TRUE(r);
    }
    pcaptest::expect_capinfos_format(path, c.format);
    const std::string times = pcaptest::run_checker({"tshark", "-r", path, "-T", "fields", "-e", "frame.time_epoch"});
    // tshark prints one line per packet, so this also checks that exactly three records were
    // found, which a wrong record length would upset.
    EXPECT_EQ(times, c.time + "\n" + c.time + "\n" + c.time + "\n") << c.format << " " << c.units;
  }
}

}  // namespace

}  // namespace capture_writer_test
