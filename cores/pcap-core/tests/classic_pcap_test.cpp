// Classic pcap reading: the failure table and edge cases, byte order and units, previews and bytes by offset.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "pcap/capture/classic_pcap.hpp"
#include "support/pcap_writer.hpp"
#include "support/temp_dir.hpp"

namespace classic_pcap_test {

namespace {

using pcap::CaptureReadError;
using pcaptest::ClassicPcapFormat;
using pcaptest::ClassicPcapWriter;

// Writes captures with a test writer, reads them back through the capture calls and compares
// records, bytes and errors. Most tests go through read_all, which gathers into FullRead whatever
// was read before a failure together with the failure itself, so partial results can be checked
// too. The calls depend on their order: detection, global header, file size, then records, where
// each call is handed the number of the record before it. The fixture's put supplies the files
// from the test's temporary directory.
struct FullRead {
  pcap::PcapGlobalHeader header;
  std::vector<pcap::PacketRecordHeader> records;
  std::vector<std::string> data;
  std::vector<std::string> previews;
  std::optional<CaptureReadError> error;
};

// The import's sequence: detect, header, size once, records to the end; previews through a second handle.
FullRead read_all(const std::string& path) {
  FullRead out;
  auto file = pcap::CaptureFile::open(path);
  // The comma stores the error first and then yields out, so a caller gets everything collected up
  // to the failure along with its reason.
  if (!file) return out.error = file.error(), out;
  auto preview_file = pcap::CaptureFile::open(path);
  if (!preview_file) return out.error = preview_file.error(), out;
  auto format = pcap::detect_capture_format(*file);
  if (!format) return out.error = format.error(), out;
  EXPECT_EQ(*format, pcap::CaptureFormat::ClassicPcap);
  auto header = pcap::read_pcap_global_header(*file);
  if (!header) return out.error = header.error(), out;
  out.header = *header;
  auto size = file->size();
  if (!size) return out.error = size.error(), out;
  // The reader numbers a record from the one before it, so starting at 0 makes the first packet
  // number 1.
  std::uint64_t previous = 0;
  for (;;) {
    auto next = pcap::read_next_pcap_record(*file, *header, *size, previous);
    if (!next) return out.error = next.error(), out;
    // An empty optional is the clean end of the file, as opposed to the error handled above, so
    // the loop ends with no error set.
    if (!next->has_value()) break;
    const pcap::CapturedPacket& p = **next;
    // The handle must stand right behind the packet data, because the next record header is read
    // from there: data at 40 with 100 captured bytes leaves it at 140.
    EXPECT_EQ(file->position(), p.header.data_offset + p.header.captured_len);
    out.records.push_back(p.header);
    out.data.push_back(pcaptest::bytes_text(p.bytes));
    // Reading by offset on a separate handle cannot disturb the position of the sequential one.
    // The result must match the preview cut from the bytes already in memory.
    auto preview = pcap::read_packet_preview(*preview_file, p.header.data_offset, p.header.captured_len);
    if (!preview) return out.error = preview.error(), out;
    EXPECT_EQ(pcaptest::bytes_text(*preview), pcaptest::bytes_text(pcap::packet_preview(p.bytes)));
    out.previews.push_back(pcaptest::bytes_text(*preview));
    previous = p.header.packet_number;
  }
  return out;
}

class ClassicPcap : public pcaptest::TempDirTest {
 protected:
  // With the default name, repeated calls in one test write to the same path. Pass another name
  // when an earlier file is still needed.
  std::string put(const std::string& bytes, const std::string& name = "c.pcap") {
    const std::string path = dir_.file(name);
    pcaptest::write_file(path, bytes);
    return path;
  }
};

std::string frame(std::size_t n, char seed = 'a') {
  std::string s(n, '\0');
  // Byte i is seed + i % 23, so from 'a' the text runs to 'w' and starts again. As 23 shares no
  // factor with powers of two, data shifted by 16 or 64 bytes does not compare equal.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 23);
  return s;
}

TEST_F(ClassicPcap, FailureTableAndEdgeCases) {
  const ClassicPcapWriter two = ClassicPcapWriter().add(1, 2, frame(60)).add(3, 4, frame(70));
  // 24 header bytes, then 16 + 60 and 16 + 70 for the records, make 186. Cutting at end - 70 = 116
  // therefore keeps the second record header whole and drops all its data.
  const std::size_t end = two.bytes().size();
  std::string bad_magic = ClassicPcapWriter().bytes();
  bad_magic[0] = '\x01';
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t packets;  // read before the failure (or in all)
    std::optional<CaptureReadError> error;
  };
  const std::vector<Case> cases = {
      {"empty file", "", 0, CaptureReadError::invalid("truncated capture header")},
      {"three bytes", "\xd4\xc3\xb2", 0, CaptureReadError::invalid("truncated capture header")},
      {"ten bytes with a valid magic", two.cut(10), 0, CaptureReadError::invalid("truncated pcap global header")},
      {"23 bytes of header", two.cut(23), 0, CaptureReadError::invalid("truncated pcap global header")},
      {"unknown magic", bad_magic, 0,
       CaptureReadError::unsupported("unsupported pcap magic header (expected classic pcap or pcapng)")},
      {"header only", two.cut(24), 0, std::nullopt},
      {"ends exactly after a record", two.bytes(), 2, std::nullopt},
      {"one byte more", two.bytes() + "x", 2, CaptureReadError::invalid("truncated pcap packet record header")},
      {"fifteen bytes of a record header", two.bytes() + std::string(15, '\0'), 2,
       CaptureReadError::invalid("truncated pcap packet record header")},
      {"data cut short", two.cut(end - 1), 1, CaptureReadError::invalid("truncated pcap packet data")},
      {"data missing entirely", two.cut(end - 70), 1, CaptureReadError::invalid("truncated pcap packet data")},
      {"4 GiB claimed in a 100-byte file",
       ClassicPcapWriter().add_claiming(1, 0, 0xFFFFFFFF, 0xFFFFFFFF, frame(60)).bytes(), 0,
       CaptureReadError::invalid("truncated pcap packet data")},
      {"captured length of 0", ClassicPcapWriter().add(5, 6, "", 1514).add(7, 8, frame(3)).bytes(), 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FullRead r = read_all(put(c.bytes));
    EXPECT_EQ(r.records.size(), c.packets);
    // This has to be an ASSERT: both optionals are dereferenced below, and a mismatch in presence
    // would otherwise read an empty one.
    ASSERT_EQ(r.error.has_value(), c.error.has_value()) << (r.error ? r.error->debug() : "no error");
    if (c.error) {
      EXPECT_EQ(*r.error, *c.error) << r.error->debug();
    }
  }
}

TEST_F(ClassicPcap, RecordsCarryPositionsLengthsAndEmptyPackets) {
  ClassicPcapFormat f;
  f.link_type = 113;
  // The snaplen is smaller than the first packet's 100 captured bytes, which must still come back
  // whole: the reader does not cut or reject by snaplen.
  f.snaplen = 96;
  f.version_major = 7;
  f.version_minor = 9;
  f.thiszone = -3600;
  f.sigfigs = 5;
  const ClassicPcapWriter w = ClassicPcapWriter(f).add(10, 20, frame(100), 1514).add(30, 40, "", 0).add(50, 60, frame(5));
  const FullRead r = read_all(put(w.bytes()));
  ASSERT_FALSE(r.error) << r.error->debug();
  EXPECT_EQ(r.header, (pcap::PcapGlobalHeader{1000000, false, 7, 9, -3600, 5, 96, 113, 113}));
  ASSERT_EQ(r.records.size(), 3u);
  // The offsets follow from the layout: the header at 24 puts data at 40, and 40 + 100 = 140
  // starts the next record. That one has no data, so its data offset 156 is also where the third
  // record begins.
  EXPECT_EQ(r.records[0], (pcap::PacketRecordHeader{1, 24, 40, 10, 20, 100, 1514, 113}));
  EXPECT_EQ(r.records[1], (pcap::PacketRecordHeader{2, 140, 156, 30, 40, 0, 0, 113}));
  EXPECT_EQ(r.records[2], (pcap::PacketRecordHeader{3, 156, 172, 50, 60, 5, 5, 113}));
  EXPECT_EQ(r.data[0], frame(100));
  EXPECT_EQ(r.previews[0], frame(64));
  EXPECT_EQ(r.data[1], "");
  EXPECT_EQ(r.previews[1], "");
  EXPECT_EQ(r.previews[2], frame(5));
}

TEST_F(ClassicPcap, BigEndianTwinAndNanosecondsGiveEqualRecords) {
  for (const bool ns : {false, true}) {
    SCOPED_TRACE(ns ? "nanoseconds" : "microseconds");
    ClassicPcapFormat le;
    le.nanoseconds = ns;
    le.link_type = 228;
    ClassicPcapFormat be = le;
    be.big_endian = true;
    // The largest fraction still below one second in the chosen unit.
    const std::uint32_t top = ns ? 999999999 : 999999;
    auto fill = [&](ClassicPcapWriter w) {
      // 0x01020304 reads differently when its bytes are reversed, so a missed swap shows.
      // 0xFFFFFFFF seconds checks that the time stays unsigned.
      return w.add(1732800000, top, frame(80), 0x01020304).add(0xFFFFFFFF, 1, frame(1)).bytes();
    };
    const FullRead a = read_all(put(fill(ClassicPcapWriter(le)), "le.pcap"));
    const FullRead b = read_all(put(fill(ClassicPcapWriter(be)), "be.pcap"));
    ASSERT_FALSE(a.error);
    ASSERT_FALSE(b.error);
    EXPECT_FALSE(a.header.byte_swapped);
    EXPECT_TRUE(b.header.byte_swapped);
    EXPECT_EQ(a.header.units_per_second, ns ? 1000000000u : 1000000u);
    EXPECT_EQ(b.header.units_per_second, a.header.units_per_second);
    EXPECT_EQ(a.header.link_type, 228u);
    EXPECT_EQ(b.header.link_type, 228u);
    // Whole records can be compared, offsets included, because byte order changes no sizes. The
    // headers cannot, since byte_swapped differs.
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.data, b.data);
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_EQ(a.records[0].timestamp_frac, top);
    EXPECT_EQ(a.records[0].original_len, 0x01020304u);
    EXPECT_EQ(a.records[1].timestamp_sec, 0xFFFFFFFFu);
  }
}

TEST_F(ClassicPcap, PacketsLargerThanTheReadBufferAndFilesCutAfterTheSizeWasTaken) {
  // More than three buffers plus an odd rest, so one packet needs several refills and does not end
  // on a buffer boundary.
  const std::size_t big = pcap::CaptureFile::kBufferSize * 3 + 17;
  ClassicPcapWriter w;
  for (int i = 0; i < 40; ++i) w.add(i, i, frame(9000, static_cast<char>('a' + i % 5)));
  w.add(99, 0, frame(big));
  const FullRead whole = read_all(put(w.bytes()));
  ASSERT_FALSE(whole.error) << whole.error->debug();
  ASSERT_EQ(whole.records.size(), 41u);
  EXPECT_EQ(whole.data[40], frame(big));
  EXPECT_EQ(whole.data[39], frame(9000, 'a' + 39 % 5));

  // The size is taken after the header, then the file loses its tail: the read ends in the data error.
  const std::string path = put(w.bytes(), "cut.pcap");
  auto file = pcap::CaptureFile::open(path);
  ASSERT_TRUE(file);
  auto header = pcap::read_pcap_global_header(*file);
  ASSERT_TRUE(header);
  auto size = file->size();
  ASSERT_TRUE(size);
  // The last packet's data fills the end of the file, so removing big / 2 bytes cuts only that
  // packet. Its length still fits the size taken earlier, which leaves the short read itself to
  // report the error.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(w.bytes().size() - big / 2)), 0);
  std::uint64_t previous = 0;
  std::optional<CaptureReadError> error;
  for (;;) {
    auto next = pcap::read_next_pcap_record(*file, *header, *size, previous);
    if (!next) {
      error = next.error();
      break;
    }
    ASSERT_TRUE(next->has_value()) << "the cut file ended without an error";
    previous = (*next)->header.packet_number;
  }
  EXPECT_EQ(previous, 40u);
  EXPECT_EQ(error, CaptureReadError::invalid("truncated pcap packet data"));
}

TEST_F(ClassicPcap, BytesByOffsetPreviewsAndOsErrors) {
  const std::string path = put(ClassicPcapWriter().add(1, 1, frame(100)).bytes());
  auto bytes = pcap::read_capture_bytes_at(path, 40, 100);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(pcaptest::bytes_text(*bytes), frame(100));
  auto none = pcap::read_capture_bytes_at(path, 140, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // The file is 24 + 16 + 100 = 140 bytes long. 41 + 100 ends one byte past it, and 141 starts
  // past it, which fails even for length 0, while 140 with length 0 is accepted above.
  for (auto [offset, length] : {std::pair<std::uint64_t, std::uint64_t>{41, 100}, {141, 0}, {0, 0xFFFFFFFFull}}) {
    auto past = pcap::read_capture_bytes_at(path, offset, length);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error(), CaptureReadError::io("failed to fill whole buffer"));
  }

  auto preview_file = pcap::CaptureFile::open(path);
  ASSERT_TRUE(preview_file);
  auto cut = pcap::read_packet_preview(*preview_file, 100, 64);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), CaptureReadError::io("failed to fill whole buffer"));
  // Unlike read_capture_bytes_at, a preview of length 0 succeeds even with an offset far past the
  // end.
  auto empty = pcap::read_packet_preview(*preview_file, 1000, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // A missing path and a folder: Io with the OS text, and nothing is created.
  const std::string missing = dir_.file("missing.pcap");
  const FullRead gone = read_all(missing);
  EXPECT_EQ(gone.error, CaptureReadError::io("No such file or directory"));
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(pcap::read_capture_bytes_at(missing, 0, 1).error(), CaptureReadError::io("No such file or directory"));
  const FullRead folder = read_all(dir_.path().string());
  EXPECT_EQ(folder.error, CaptureReadError::io("capture path is not a regular file: " + dir_.path().string()));
  EXPECT_EQ(CaptureReadError::invalid("truncated capture header").debug(), "InvalidData(\"truncated capture header\")");
}

TEST_F(ClassicPcap, DetectTellsPcapngAndLeavesTheFileAtItsStart) {
  // The explicit length 8 keeps the trailing zero bytes; without it the string would stop at the
  // first of them, after five bytes.
  auto file = pcap::CaptureFile::open(put(std::string("\x0a\x0d\x0d\x0a\x1c\0\0\0", 8)));
  ASSERT_TRUE(file);
  // Moving away from the start first proves that detection goes back to offset 0 both to read and
  // when it is done.
  ASSERT_TRUE(file->seek(5));
  EXPECT_EQ(pcap::detect_capture_format(*file).value(), pcap::CaptureFormat::Pcapng);
  EXPECT_EQ(file->position(), 0u);
  auto classic = pcap::CaptureFile::open(put(ClassicPcapWriter().bytes(), "d.pcap"));
  ASSERT_TRUE(classic);
  EXPECT_EQ(pcap::detect_capture_format(*classic).value(), pcap::CaptureFormat::ClassicPcap);
  EXPECT_EQ(classic->position(), 0u);
}

}  // namespace

}  // namespace classic_pcap_test
