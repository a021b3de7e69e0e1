// Capture import: rows against tshark for classic and pcapng files (ours and the tools' conversions), the
// captures facts, the failures that leave nothing behind, the example capture, and the index-less walk.
#include <sqlite3.h>

#include <cstdio>
#include <sys/stat.h>
#include <sstream>

#include <gtest/gtest.h>

#include "pcap/capture/sample_capture.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/text/utf8.hpp"
#include "support/frames.hpp"
#include "support/index_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace index_import_test {

using pcaptest::ClassicPcapFormat;
using pcaptest::ClassicPcapWriter;

// One packets row as the tests read it back.
struct StoredRow {
  // The frac member is read from timestamp_usec but counts units of the capture's resolution, so
  // 123 means 123 ms in a millisecond capture and 123 ns in a nanosecond one.
  std::int64_t number, edit_order, sec, frac, record_offset, data_offset, captured_len, original_len, link_type;
  std::string protocol;
  std::optional<std::string> src, dst, info;
  std::optional<std::int64_t> src_port, dst_port;
  std::string preview;
  std::string mark;
};

// Reads the table back through its own connection, after the import has finished. Rows come in
// packet order, so rows[i] is packet i + 1, and the column numbers below must follow the order of
// the select list.
std::vector<StoredRow> stored_rows(const std::string& index) {
  auto conn = sqlite_open_connection(index);
  EXPECT_TRUE(conn.has_value());
  auto stmt = conn->prepare(
      "select packet_number,edit_order,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,"
      "original_len,link_type,protocol,src,dst,info,src_port,dst_port,preview,mark from packets order by "
      "packet_number");
  EXPECT_TRUE(stmt.has_value()) << stmt.error().message;
  std::vector<StoredRow> rows;
  while (*sqlite_rows_advance(*stmt)) {
    StoredRow r;
    r.number = *column_i64(*stmt, 0);
    r.edit_order = *column_i64(*stmt, 1);
    r.sec = *column_i64(*stmt, 2);
    r.frac = *column_i64(*stmt, 3);
    r.record_offset = *column_i64(*stmt, 4);
    r.data_offset = *column_i64(*stmt, 5);
    r.captured_len = *column_i64(*stmt, 6);
    r.original_len = *column_i64(*stmt, 7);
    r.link_type = *column_i64(*stmt, 8);
    r.protocol = *column_text(*stmt, 9);
    r.src = *column_opt_text(*stmt, 10);
    r.dst = *column_opt_text(*stmt, 11);
    r.info = *column_opt_text(*stmt, 12);
    // Ports are read with a 16-bit check and then widened, which keeps null apart from port 0 and
    // lets tests compare with plain integers.
    auto sp = *column_opt_u16(*stmt, 13);
    auto dp = *column_opt_u16(*stmt, 14);
    if (sp) r.src_port = *sp;
    if (dp) r.dst_port = *dp;
    auto preview = *column_blob(*stmt, 15);
    r.preview.assign(preview.begin(), preview.end());
    r.mark = *column_text(*stmt, 16);
    rows.push_back(std::move(r));
  }
  return rows;
}

// Loads the key and value pairs of the captures table into a map. Each value must have SQLite type
// text, numbers included, which is why callers compare them with std::to_string results.
std::map<std::string, std::string> captures_values(const std::string& index) {
  auto conn = sqlite_open_connection(index);
  auto stmt = conn->prepare("select key, value, typeof(value) from captures");
  std::map<std::string, std::string> out;
  while (*sqlite_rows_advance(*stmt)) {
    EXPECT_EQ(*column_text(*stmt, 2), "text");
    out[*column_text(*stmt, 0)] = *column_text(*stmt, 1);
  }
  return out;
}

std::string str(const pcaptest::ByteBuffer& b) { return std::string(b.begin(), b.end()); }

// A UDP frame of exactly `size` bytes (at least 42) and a TCP one.
std::string udp_frame(std::size_t size, std::uint16_t port = 40000) {
  // The headers take 14 + 20 + 8 = 42 bytes, so a 60-byte frame has 18 bytes of payload. A smaller
  // size would wrap the unsigned subtraction and ask for an enormous string.
  const std::string payload(size - 42, 'p');
  return str(pcaptest::ethernet(
      pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"), port, 9999, pcaptest::bytes_of(payload)), 0x0800));
}

// The packets tshark sees: number, cap_len, len, and the epoch time as (seconds, nanoseconds).
struct TsharkPacket {
  std::int64_t number, cap_len, len, sec, nanos;
};

// Runs tshark as an independent reader and parses one line per packet. The four fields contain no
// spaces, so stream extraction can split them.
std::vector<TsharkPacket> tshark_packets(const std::string& path) {
  const std::string out = pcaptest::run_checker({"tshark", "-r", path, "-T", "fields", "-e", "frame.number", "-e",
                                                 "frame.cap_len", "-e", "frame.len", "-e", "frame.time_epoch"});
  std::vector<TsharkPacket> packets;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    TsharkPacket p{};
    std::istringstream fields(line);
    std::string epoch;
    fields >> p.number >> p.cap_len >> p.len >> epoch;
    // The time is split as text because a double cannot hold ten digits of seconds and nine of
    // fraction exactly.
    const auto dot = epoch.find('.');
    p.sec = std::stoll(epoch.substr(0, dot));
    std::string digits = dot == std::string::npos ? "" : epoch.substr(dot + 1);
    // Pads or cuts the fraction to nine digits so that it reads as nanoseconds: 000007 becomes
    // 000007000, which is 7000 ns.
    digits.resize(9, '0');
    p.nanos = std::stoll(digits);
    packets.push_back(p);
  }
  return packets;
}

// Gives each test a temporary directory with one index path, which repeated imports within a test
// reuse and replace. The comparison helper takes the expected resolution from the caller, since
// that is a choice of the importer and not something tshark reports here.
class IndexImportTest : public pcaptest::TempDirTest {
 protected:
  std::string index() const { return dir_.file("idx.sqlite"); }

  // Imports `capture` and compares every row with tshark's view of the same file.
  IndexedCapture import_and_compare(const std::string& capture, std::uint32_t expected_resolution) {
    auto handle = index_capture_file(capture, index());
    EXPECT_TRUE(handle.has_value()) << handle.error().message;
    if (!handle) return {};
    EXPECT_EQ(handle->facts.timestamp_resolution, expected_resolution);
    const auto rows = stored_rows(index());
    const auto reference = tshark_packets(capture);
    EXPECT_EQ(rows.size(), reference.size()) << capture;
    // The shorter length bounds the loop, because a size mismatch above is recorded without ending
    // the function.
    for (std::size_t i = 0; i < std::min(rows.size(), reference.size()); ++i) {
      const StoredRow& r = rows[i];
      const TsharkPacket& t = reference[i];
      EXPECT_EQ(r.number, t.number);
      EXPECT_EQ(r.edit_order, t.number);
      EXPECT_EQ(r.captured_len, t.cap_len);
      EXPECT_EQ(r.original_len, t.len);
      EXPECT_EQ(r.sec, t.sec) << capture << " packet " << r.number;
      // Brings the stored fraction to nanoseconds: at a resolution of 1000000 the factor is 1000,
      // so 123 becomes 123000. The expected resolution must divide 1000000000 evenly.
      EXPECT_EQ(r.frac * (1000000000 / expected_resolution), t.nanos) << capture << " packet " << r.number;
      EXPECT_EQ(r.mark, "keep");
    }
    const auto facts = captures_values(index());
    // The captures table must agree with the returned handle, because later readers have only the
    // index to go by.
    EXPECT_EQ(facts.at("source_path"), capture);
    EXPECT_EQ(facts.at("link_type"), std::to_string(handle->facts.link_type));
    EXPECT_EQ(facts.at("packet_count"), std::to_string(rows.size()));
    EXPECT_EQ(facts.at("bytes"), std::to_string(handle->facts.bytes));
    EXPECT_EQ(facts.at("timestamp_resolution"), std::to_string(expected_resolution));
    return *handle;
  }

  // Three packets of 0, 60 and 1000 captured bytes (the last cut from 1500 on the wire), out of time order.
  ClassicPcapWriter three_packets(ClassicPcapFormat format) {
    ClassicPcapWriter w(format);
    // The largest fraction each unit allows, so a mistaken unit or a carry into the seconds would
    // show.
    const std::uint32_t units = format.nanoseconds ? 999999999 : 999999;
    // An empty packet comes first, which puts the next record header directly where this packet's
    // data would begin.
    w.add(1700000005, 7, "");
    w.add(1700000001, units, udp_frame(60));
    w.add(1700000003, 123, udp_frame(1000), 1500);
    return w;
  }
};

TEST_F(IndexImportTest, ClassicFilesOfBothByteOrdersAndUnitsMatchTshark) {
  // Covers the four combinations of byte order and time unit with the same packets. The expected
  // offsets do not change, since neither choice alters a header's size.
  for (bool big : {false, true}) {
    for (bool nanos : {false, true}) {
      const std::string path = dir_.file(std::string("c-") + (big ? "be" : "le") + (nanos ? "-ns" : "-us") + ".pcap");
      ClassicPcapFormat format;
      format.big_endian = big;
      format.nanoseconds = nanos;
      three_packets(format).write(path);
      const IndexedCapture h = import_and_compare(path, nanos ? 1000000000 : 1000000);
      EXPECT_EQ(h.facts.packet_count, 3u);
      // Counts captured bytes, 0 + 60 + 1000, not the 1500 the last packet had on the wire.
      EXPECT_EQ(h.facts.bytes, 1060u);
      EXPECT_EQ(h.facts.first_timestamp_sec, 1700000005u);  // by file position, not by time
      EXPECT_EQ(h.facts.first_timestamp_usec, 7u);
      EXPECT_EQ(h.facts.last_timestamp_sec, 1700000003u);
      EXPECT_EQ(h.facts.source_text, path);
      const auto rows = stored_rows(index());
      ASSERT_EQ(rows.size(), 3u);
      // The global header takes 24 bytes and each record header 16, so the data offset is 40. With
      // no data in the first packet, the second record also starts at 40.
      EXPECT_EQ(rows[0].record_offset, 24);
      EXPECT_EQ(rows[0].data_offset, 40);
      EXPECT_EQ(rows[1].record_offset, 40);
      EXPECT_EQ(rows[2].record_offset, 40 + 16 + 60);
      EXPECT_EQ(rows[2].data_offset, 40 + 16 + 60 + 16);
      EXPECT_TRUE(rows[0].preview.empty());
      // The preview keeps at most the first 64 captured bytes.
      EXPECT_EQ(rows[2].preview, udp_frame(1000).substr(0, 64));
      EXPECT_EQ(rows[1].protocol, "UDP");
      EXPECT_EQ(rows[1].src, "10.0.0.1");
      EXPECT_EQ(rows[1].dst_port, 9999);
      // The packet without data must store an empty blob, not null, which the empty string read
      // back above could not tell apart.
      EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from packets where preview is null"), 0);
    }
  }
}

TEST_F(IndexImportTest, ToolConversionsAndPcapngSectionsAndMixedUnitsMatchTshark) {
  ClassicPcapFormat us;
  ClassicPcapFormat ns;
  ns.nanoseconds = true;
  const std::string us_path = dir_.file("us.pcap"), ns_path = dir_.file("ns.pcap");
  three_packets(us).write(us_path);
  three_packets(ns).write(ns_path);

  // editcap's pcapng of a µs and of a ns file, and its classic conversions.
  const std::string ng_us = dir_.file("us.pcapng"), ng_ns = dir_.file("ns.pcapng");
  pcaptest::run_checker({"editcap", "-F", "pcapng", us_path, ng_us});
  pcaptest::run_checker({"editcap", "-F", "pcapng", ns_path, ng_ns});
  pcaptest::expect_capinfos_format(ng_ns, "pcapng");
  // A microsecond capture stays at 1000000 instead of being raised to nanoseconds, so the
  // resolution follows the file's units.
  import_and_compare(ng_us, 1000000);
  import_and_compare(ng_ns, 1000000000);
  const std::string back_ns = dir_.file("back.pcap");
  // The target format counts nanoseconds, so the same packets now import at the finer resolution
  // although their times have only microsecond precision.
  pcaptest::run_checker({"editcap", "-F", "nsecpcap", ng_us, back_ns});
  import_and_compare(back_ns, 1000000000);

  // Two sections (two files one after the other): numbering runs on.
  const std::string two_sections = dir_.file("two-sections.pcapng");
  // A pcapng file may hold several sections in a row, so joining the bytes of two files gives a
  // valid third. The first section counts microseconds and the second nanoseconds, and the import
  // settles on the finer unit.
  pcaptest::write_file(two_sections, pcaptest::read_file(ng_us) + pcaptest::read_file(ng_ns));
  auto h = import_and_compare(two_sections, 1000000000);
  EXPECT_EQ(h.facts.packet_count, 6u);

  // Two interfaces of different units in one section: every fraction is put on the finer one.
  const std::string merged = dir_.file("merged.pcapng");
  // The mode none keeps the two input interfaces apart, so one section holds both time units.
  pcaptest::run_checker({"mergecap", "-I", "none", "-F", "pcapng", "-w", merged, us_path, ns_path});
  h = import_and_compare(merged, 1000000000);
  EXPECT_EQ(h.facts.packet_count, 6u);
  EXPECT_EQ(h.facts.link_type, 1u);
}

TEST_F(IndexImportTest, PcapngDataOffsetsSimplePacketsAndSkippedBlocks) {
  pcaptest::PcapngBuilder b;
  // The exponent 3 makes a unit 10^-3 seconds, so 1700000000123 splits into second 1700000000 and
  // fraction 123.
  b.section_header().interface(1, 65535, {pcaptest::if_tsresol(3)});  // milliseconds
  b.enhanced_packet(0, 1700000000123ull, udp_frame(60));
  // A simple packet block carries no timestamp of its own, so this packet has to get its time from
  // elsewhere.
  b.simple_packet(udp_frame(70));
  // This block must be passed over without using up a packet number, which leaves three packets in
  // four blocks after the interface.
  b.custom_block(32473, "ignored");
  b.enhanced_packet(0, 1700000001999ull, udp_frame(80));
  const std::string path = dir_.file("ms.pcapng");
  b.write(path);
  auto h = index_capture_file(path, index());
  ASSERT_TRUE(h.has_value()) << h.error().message;
  EXPECT_EQ(h->facts.timestamp_resolution, 1000u);
  EXPECT_EQ(h->facts.packet_count, 3u);
  EXPECT_EQ(h->facts.last_timestamp_sec, 1700000001u);
  EXPECT_EQ(h->facts.last_timestamp_usec, 999u);
  const auto rows = stored_rows(index());
  ASSERT_EQ(rows.size(), 3u);
  // An enhanced packet block has 28 bytes before its data: type, length and interface of 4 each, 8
  // of timestamp, and two lengths of 4.
  EXPECT_EQ(rows[0].record_offset + 28, rows[0].data_offset);
  // The simple packet: data 12 bytes into its block, the enhanced packet's time before it, decoded like any.
  EXPECT_EQ(rows[1].record_offset + 12, rows[1].data_offset);
  EXPECT_EQ(rows[1].captured_len, 70);
  EXPECT_EQ(rows[1].sec, 1700000000);
  EXPECT_EQ(rows[1].frac, 123);
  EXPECT_EQ(rows[1].protocol, "UDP");
  EXPECT_EQ(rows[1].preview, udp_frame(70).substr(0, 64));
  EXPECT_EQ(rows[2].captured_len, 80);

  std::vector<CapturePacketLocation> walk;
  // The walk reads the same file without an index and must report the same number, data offset,
  // captured length and link type as the stored rows.
  auto facts = for_each_capture_packet(path, walk);
  ASSERT_TRUE(facts.has_value()) << facts.error().text();
  EXPECT_EQ(facts->units_per_second, 1000u);
  ASSERT_EQ(walk.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(walk[i], (CapturePacketLocation{i + 1, static_cast<std::uint64_t>(rows[i].data_offset),
                                              static_cast<std::uint32_t>(rows[i].captured_len), 1}));
  }

  // A section header with no interface is a valid capture without packets. There is nothing to
  // take a link type or unit from, so the defaults 1 and 1000000 are reported.
  pcaptest::PcapngBuilder empty;
  empty.section_header();
  empty.write(path);
  auto e = index_capture_file(path, index());
  ASSERT_TRUE(e.has_value()) << e.error().message;
  EXPECT_EQ(e->facts.link_type, 1u);
  EXPECT_EQ(e->facts.timestamp_resolution, 1000000u);
  EXPECT_EQ(e->facts.packet_count, 0u);
}

// The first row is met before the nanosecond interface is used, yet it must end up in nanoseconds.
// The picosecond interface is declared but has no packet, so it must not refine the unit further.
TEST_F(IndexImportTest, FinerUnitsOfALaterPacketPutEveryRowOnThem) {
  pcaptest::PcapngBuilder b;
  b.section_header()
      .interface(1)                                    // microseconds
      .interface(1, 65535, {pcaptest::if_tsresol(9)})  // nanoseconds, first named by the second packet
      .interface(1, 65535, {pcaptest::if_tsresol(12)}) // picoseconds, named by no packet
      .enhanced_packet(0, 1700000000ull * 1000000 + 123456, udp_frame(60))
      .enhanced_packet(1, 1700000001ull * 1000000000 + 5, udp_frame(61))
      .enhanced_packet(0, 1700000002ull * 1000000 + 999999, udp_frame(62));
  const std::string path = dir_.file("mixed.pcapng");
  b.write(path);
  auto h = index_capture_file(path, index());
  ASSERT_TRUE(h.has_value()) << h.error().message;
  EXPECT_EQ(h->facts.timestamp_resolution, 1000000000u);
  EXPECT_EQ(h->facts.packet_count, 3u);
  // Sum of the three frame sizes, 60 + 61 + 62.
  EXPECT_EQ(h->facts.bytes, 183u);
  EXPECT_EQ(h->facts.first_timestamp_usec, 123456000u);
  EXPECT_EQ(h->facts.last_timestamp_usec, 999999000u);
  const auto rows = stored_rows(index());
  ASSERT_EQ(rows.size(), 3u);
  // The microsecond fraction 123456 times 1000. The second packet was in nanoseconds from the
  // start and keeps its 5.
  EXPECT_EQ(rows[0].frac, 123456000);
  EXPECT_EQ(rows[1].frac, 5);
  EXPECT_EQ(rows[2].sec, 1700000002);
  EXPECT_EQ(rows[2].frac, 999999000);
  EXPECT_EQ(captures_values(index()).at("packet_count"), "3");
  import_and_compare(path, 1000000000);
}

TEST_F(IndexImportTest, ClassicWalkWithoutIndex) {
  ClassicPcapFormat format;
  format.link_type = 101;
  ClassicPcapWriter w(format);
  w.add(1, 0, std::string(10, 'a')).add(2, 0, std::string(20, 'b')).add(3, 0, std::string(30, 'c'));
  const std::string path = dir_.file("walk.pcap");
  w.write(path);
  std::vector<CapturePacketLocation> walk;
  auto header = for_each_capture_packet(path, walk);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->link_type, 101u);
  // Each data offset adds the previous data and a 16-byte record header: 24 + 16 = 40, then 40 +
  // 10 + 16 = 66, then 66 + 20 + 16 = 102.
  EXPECT_EQ(walk, (std::vector<CapturePacketLocation>{{1, 40, 10, 101}, {2, 66, 20, 101}, {3, 102, 30, 101}}));
  // One missing byte leaves the last record header whole and its data short, which must end the
  // walk in an error instead of giving a shorter packet.
  pcaptest::write_file(path, w.cut(w.bytes().size() - 1));
  walk.clear();
  EXPECT_EQ(for_each_capture_packet(path, walk).error().text(), "truncated pcap packet data");
}

TEST_F(IndexImportTest, HeaderOnlyCaptureGivesNoRowsAndZeroFacts) {
  const std::string path = dir_.file("empty.pcap");
  ClassicPcapWriter(ClassicPcapFormat{}).write(path);
  auto h = index_capture_file(path, index());
  ASSERT_TRUE(h.has_value()) << h.error().message;
  EXPECT_EQ(h->facts.packet_count, 0u);
  EXPECT_EQ(h->facts.bytes, 0u);
  // With no packets the four time facts are absent, not 0, since 0 would read as a real time in
  // 1970. The counts, in contrast, are stored as 0.
  EXPECT_FALSE(h->facts.first_timestamp_sec || h->facts.first_timestamp_usec || h->facts.last_timestamp_sec ||
               h->facts.last_timestamp_usec);
  const auto facts = captures_values(index());
  EXPECT_EQ(facts.at("packet_count"), "0");
  EXPECT_EQ(facts.at("bytes"), "0");
}

// Breaks a capture at different points and expects the matching error with no rows left. Tables
// and indexes must still exist, so a failed import can be queried like an empty one.
TEST_F(IndexImportTest, FailuresCommitNothingAndLeaveTheSchema) {
  ClassicPcapWriter w(ClassicPcapFormat{});
  w.add(1, 0, udp_frame(60)).add(2, 0, udp_frame(60));
  // Offset of the second record: 24 for the global header, 16 for the first record header and 60
  // for its data, which is 100.
  const std::size_t second = 24 + 16 + 60;
  pcaptest::PcapngBuilder ng;
  ng.section_header().interface(1).enhanced_packet(0, 1, udp_frame(60));
  struct Case {
    std::string bytes;
    const char* error;
  };
  // The cases move through the file: no complete magic, a known magic with a short global header,
  // an unknown magic, then a second record cut in its header and in its data. In these last two
  // the first packet has already been read, so its row must be undone. The pcapng case loses the
  // block's trailing length field.
  const Case cases[] = {
      {"", "truncated capture header"},
      {"\xd4\xc3\xb2", "truncated capture header"},
      {w.cut(10), "truncated pcap global header"},
      {std::string("\x01\x02\x03\x04") + std::string(40, '\0'), "unsupported pcap magic header (expected classic pcap or pcapng)"},
      {w.cut(second + 10), "truncated pcap packet record header"},
      {w.cut(w.bytes().size() - 1), "truncated pcap packet data"},
      {ng.cut(ng.bytes().size() - 4), "truncated pcapng block"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.file("bad.pcap");
    pcaptest::write_file(path, c.bytes);
    auto h = index_capture_file(path, index());
    ASSERT_FALSE(h.has_value()) << c.error;
    EXPECT_EQ(h.error().message, c.error);
    EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from packets"), 0) << c.error;
    EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from captures"), 0) << c.error;
    // The six packet indexes are there even though the import failed before any row was kept.
    EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from sqlite_master where name like 'idx_packets_%'"), 6) << c.error;
  }
  // A missing file reports the system's own message and has the kind Io.
  auto missing = index_capture_file(dir_.file("absent.pcap"), index());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "No such file or directory");
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

TEST_F(IndexImportTest, SourceTextOfANonUtf8PathIsLossy) {
  // The byte 0xFF never occurs in valid UTF-8. The file has to be opened by its original bytes,
  // while the reported text shows U+FFFD, encoded as EF BF BD, in its place.
  const std::string path = dir_.file("cap\xff.pcap");
  three_packets(ClassicPcapFormat{}).write(path);
  auto h = index_capture_file(path, index());
  ASSERT_TRUE(h.has_value()) << h.error().message;
  EXPECT_EQ(h->facts.source_text, dir_.file("cap\xEF\xBF\xBD.pcap"));
  // The stored path is the same lossy text, so it cannot be used to open such a file again.
  EXPECT_EQ(captures_values(index()).at("source_path"), h->facts.source_text);
}

TEST_F(IndexImportTest, ReimportReplacesAnOldIndexFile) {
  // The first import finds a file that SQLite could not open as a database, the second a valid
  // index. Both must start afresh, or the row count would be an error or 6 instead of 3.
  pcaptest::write_file(index(), "not a database at all");
  const std::string path = dir_.file("c.pcap");
  three_packets(ClassicPcapFormat{}).write(path);
  ASSERT_TRUE(index_capture_file(path, index()).has_value());
  ASSERT_TRUE(index_capture_file(path, index()).has_value());
  EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from packets"), 3);
  // The large page only takes when it is set before the first table; a fresh file must have it.
  EXPECT_EQ(pcaptest::index_scalar(index(), "pragma page_size"), 65536);
}

// Imports the built-in example and checks selected rows, so a change in either the generator or
// the decoder shows up here. Row indexes are zero-based: rows[11] is packet 12.
TEST_F(IndexImportTest, ExampleCaptureImportsWithItsAnnotations) {
  const std::string path = dir_.file("checkout-incident.pcap");
  ASSERT_TRUE(write_sample_capture(path).has_value());
  auto h = index_capture_file(path, index());
  ASSERT_TRUE(h.has_value()) << h.error().message;
  EXPECT_EQ(h->facts.packet_count, 37u);
  const auto rows = stored_rows(index());
  ASSERT_EQ(rows.size(), 37u);
  EXPECT_EQ(rows[0].info, "Who has 172.16.40.9? Tell 10.24.8.14");
  EXPECT_EQ(rows[1].info, "172.16.40.9 is at 00:16:3e:7a:8b:9c");
  EXPECT_EQ(rows[2].info, "id 0x4120 qd 1 an 0");
  EXPECT_EQ(rows[11].protocol, "TLS");
  // A segment with no payload is labelled TLS above, so the label cannot come from its content,
  // and the info still describes the TCP handshake.
  EXPECT_EQ(rows[11].info, "[SYN, ACK] Win=65160 Len=0");
  EXPECT_EQ(rows[13].info, "record type 22 version 3.1 length 92");
  EXPECT_EQ(rows[18].info, "POST /v1/checkout/authorize HTTP/1.1");
  EXPECT_EQ(rows[24].info, "[ACK, RST] Win=0 Len=0");
  EXPECT_EQ(rows[25].protocol, "TCP");
  EXPECT_EQ(rows[25].src, "fd00:ac10:24:1::14");
  EXPECT_EQ(h->facts.first_timestamp_sec, 1732800000u);
  EXPECT_EQ(h->facts.first_timestamp_usec, 10000u);
  EXPECT_EQ(h->facts.last_timestamp_usec, 805000u);
}

TEST_F(IndexImportTest, FrameCheckSequenceBitsOfTheLinkTypeFieldLeaveTheLinkTypeAlone) {
  // The network field of a classic file may carry the FCS length above the link type: bit 26 set and the top
  // four bits counting 16-bit words (2: the four bytes of an Ethernet FCS).
  const std::uint32_t with_fcs = 0x24000001;
  // Takes the writer by value and fills it with the same two packets, so the two files differ only
  // in the link type field of their headers.
  auto frames = [](ClassicPcapWriter w) {
    // Four extra bytes stand where a frame check sequence would be, after the 64 bytes of the
    // frame itself.
    w.add(1700000000, 1, udp_frame(64) + std::string(4, '\xfc'));
    w.add(1700000000, 2, str(pcaptest::ethernet(pcaptest::arp(1, pcaptest::kMacA, pcaptest::ip4("10.0.0.1"), {},
                                                              pcaptest::ip4("10.0.0.2")),
                                                0x0806)));
    return w;
  };
  ClassicPcapFormat plain_format, fcs_format;
  fcs_format.link_type = with_fcs;
  const std::string plain = dir_.file("plain.pcap"), fcs = dir_.file("fcs.pcap");
  frames(ClassicPcapWriter(plain_format)).write(plain);
  frames(ClassicPcapWriter(fcs_format)).write(fcs);

  auto plain_index = index_capture_file(plain, dir_.file("plain.sqlite"));
  auto fcs_index = index_capture_file(fcs, dir_.file("fcs.sqlite"));
  ASSERT_TRUE(plain_index && fcs_index);
  // The upper bits must be removed before decoding, since 0x24000001 as a whole is no link type
  // with an Ethernet decoder.
  EXPECT_EQ(fcs_index->facts.link_type, 1u);
  const auto plain_rows = stored_rows(dir_.file("plain.sqlite"));
  const auto fcs_rows = stored_rows(dir_.file("fcs.sqlite"));
  ASSERT_EQ(fcs_rows.size(), plain_rows.size());
  // Both files hold the same packet bytes, so the rows must match field by field whether or not
  // the header announces a check sequence.
  for (std::size_t i = 0; i < fcs_rows.size(); ++i) {
    EXPECT_EQ(fcs_rows[i].link_type, 1);
    EXPECT_EQ(fcs_rows[i].protocol, plain_rows[i].protocol);
    EXPECT_EQ(fcs_rows[i].src, plain_rows[i].src);
    EXPECT_EQ(fcs_rows[i].dst, plain_rows[i].dst);
    EXPECT_EQ(fcs_rows[i].info, plain_rows[i].info);
  }
  EXPECT_EQ(fcs_rows[0].protocol, "UDP");
  // The whole field is kept for the export, and only where it says more than the link type.
  const auto facts = captures_values(dir_.file("fcs.sqlite"));
  EXPECT_EQ(facts.at("link_type"), "1");
  // Stored as decimal text like the other facts: 0x24000001 is 603979777.
  EXPECT_EQ(facts.at(std::string(kLinkTypeFieldKey)), std::to_string(with_fcs));
  EXPECT_EQ(captures_values(dir_.file("plain.sqlite")).count(std::string(kLinkTypeFieldKey)), 0u);
}

// A FIFO and a directory both exist and can be opened, so the path's type has to be checked
// explicitly. The reader alone and the whole import must give the same message.
TEST_F(IndexImportTest, APathThatIsNoRegularFileFailsAtOnce) {
  // The invalid byte in the name also covers the error text, which has to be valid UTF-8 whatever
  // the path contains.
  const std::string fifo = dir_.file("capture\xff.pcap");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No process ever writes the FIFO: opening it must not wait for one.
  for (const std::string& path : {fifo, dir_.path().string()}) {
    SCOPED_TRACE(path);
    auto opened = CaptureFile::open(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(),
              CaptureReadError::io("capture path is not a regular file: " + text::decode_utf8_lossy(path)));
    auto h = index_capture_file(path, index());
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().message, "capture path is not a regular file: " + text::decode_utf8_lossy(path));
    // Reading the rows back needs the packets table, so even this early failure leaves an index
    // with its schema and no rows.
    EXPECT_TRUE(stored_rows(index()).empty());
  }
  EXPECT_NE(text::decode_utf8_lossy(fifo).find("\uFFFD"), std::string::npos);  // the path's invalid byte
}

}  // namespace index_import_test
}  // namespace pcap
