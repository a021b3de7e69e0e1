// The live capture's index: the first bounded import and the appends that follow a growing file, with a
// writer thread, half-written records, implausible records and a commit that fails.
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "pcap/index/store/import.hpp"
#include "support/frames.hpp"
#include "support/index_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace index_live_test {

using pcaptest::ClassicPcapFormat;

// Gives a frame of exactly `size` bytes: the 42 taken off are the Ethernet (14), IPv4 (20) and UDP
// (8) headers, so size 64 carries 22 payload bytes. A size below 42 would wrap the unsigned
// subtraction.
std::string frame(std::size_t size, std::uint16_t port) {
  const std::string payload(size - 42, 'q');
  auto b = pcaptest::ethernet(
      pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.1.0.1", "10.1.0.2"), port, 53, pcaptest::bytes_of(payload)), 0x0800);
  return std::string(b.begin(), b.end());
}

// Everything in a record follows from its number, so a row can be checked against the record it
// came from. Record 4 has second 1700000004, fraction 4, source port 1004 and a 64-byte frame,
// which makes 80 bytes with the 16-byte record header.
std::string record(std::uint32_t n) { return pcaptest::classic_pcap_record(ClassicPcapFormat{}, 1700000000 + n, n, frame(60 + n % 7, static_cast<std::uint16_t>(1000 + n))); }

// Reads through a connection of its own, so it sees only what has been committed. Results are
// dereferenced unchecked: the index and the key must already exist.
std::string capture_value(const std::string& index, const std::string& key) {
  auto conn = sqlite_open_connection(index);
  auto stmt = conn->prepare("select value from captures where key=?1");
  const SqlParam p[] = {SqlParam::text(key)};
  return *query_capture_value(*stmt, p);
}

class IndexLiveTest : public pcaptest::TempDirTest {
 protected:
  std::string live() const { return dir_.file("live-eth0-abc123.pcap"); }
  std::string index() const { return dir_.file("idx.sqlite"); }
  // Writes the header and records 1..n.
  std::string records(std::uint32_t first, std::uint32_t last) const {
    // The result holds records alone, and callers put header() in front. A range with first above
    // last gives an empty string.
    std::string out;
    for (std::uint32_t n = first; n <= last; ++n) out += record(n);
    return out;
  }
  // Takes the whole content of the file, so a test that lets the capture grow passes the earlier
  // bytes again, unchanged, to keep the offsets already indexed valid.
  void write_live(const std::string& bytes) const { pcaptest::write_file(live(), bytes); }
  static std::string header() { return pcaptest::classic_pcap_header(ClassicPcapFormat{}); }
};

TEST_F(IndexLiveTest, FirstImportStopsBeforeAHalfWrittenRecord) {
  const std::string done = header() + records(1, 3);
  // The 30 bytes hold record 4's whole 16-byte header but only 14 of its 64 frame bytes: the
  // length is readable, the data is not all there.
  write_live(done + record(4).substr(0, 30));
  auto r = index_live_capture_file(live(), index(), done.size() + 30);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  // The offset is the end of record 3, 258, and not the bound of 288 that was passed in, so a
  // later append can start on a record boundary.
  EXPECT_EQ(r->indexed_until, done.size());
  EXPECT_EQ(r->capture.facts.packet_count, 3u);
  EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from packets"), 3);
  EXPECT_EQ(capture_value(index(), "packet_count"), "3");
  // SQLite keeps WAL mode in the database file, so it can be queried after the import has
  // returned.
  EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from pragma_journal_mode where journal_mode='wal'"), 1);

  // A capture with no packets yet is valid: importing over the same index path gives zero packets
  // and an offset just past the 24-byte file header.
  write_live(header());
  auto empty = index_live_capture_file(live(), index(), 24);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->indexed_until, 24u);
  EXPECT_EQ(empty->capture.facts.packet_count, 0u);

  // These four bytes open a pcapng file, which the live import refuses.
  pcaptest::write_file(live(), std::string("\x0a\x0d\x0d\x0a", 4) + std::string(60, '\0'));
  auto ng = index_live_capture_file(live(), index(), 64);
  ASSERT_FALSE(ng.has_value());
  EXPECT_EQ(ng.error().message, "unsupported pcap magic header (expected classic pcap or pcapng)");
}

TEST_F(IndexLiveTest, AppendNumbersOnAndResumesAtTheIncompleteRecord) {
  const std::string ten = header() + records(1, 10);
  write_live(ten);
  auto first = index_live_capture_file(live(), index(), ten.size());
  ASSERT_TRUE(first.has_value());
  IndexedCapture capture = first->capture;
  // Saved first, because the append updates `capture` in place and must leave the first timestamp
  // alone.
  const std::uint32_t first_sec = *capture.facts.first_timestamp_sec;

  const std::string three = records(11, 13);
  const std::string fourth = record(14);
  write_live(ten + three + fourth.substr(0, 20));
  // Starts at 811, where the import stopped, and is allowed up to 1074. Records 11 to 13 end at
  // 1054, and the 20 bytes of record 14 after that are left for a later call.
  auto appended = index_appended_packets(capture, first->indexed_until, ten.size() + three.size() + 20);
  ASSERT_TRUE(appended.has_value()) << appended.error().message;
  EXPECT_EQ(appended->packets_appended, 3u);
  EXPECT_EQ(appended->offset_reached, ten.size() + three.size());
  EXPECT_EQ(capture.facts.packet_count, 13u);
  EXPECT_EQ(capture.facts.first_timestamp_sec, first_sec);
  EXPECT_EQ(capture.facts.last_timestamp_sec, 1700000013u);
  EXPECT_EQ(capture_value(index(), "packet_count"), "13");
  EXPECT_EQ(capture_value(index(), "bytes"), std::to_string(capture.facts.bytes));
  EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from packets where packet_number between 11 and 13 and edit_order = packet_number"), 3);
  // The byte count is the sum of the captured lengths, without file or record headers: 627 for the
  // first ten packets and 195 for the next three, 822 in all.
  EXPECT_EQ(pcaptest::index_scalar(index(), "select sum(captured_len) from packets"),
            static_cast<std::int64_t>(capture.facts.bytes));

  // Only the half record: nothing is written, the handle stays.
  const IndexedCapture before = capture;
  auto nothing = index_appended_packets(capture, appended->offset_reached, ten.size() + three.size() + 20);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(nothing->packets_appended, 0u);
  EXPECT_EQ(nothing->offset_reached, appended->offset_reached);
  EXPECT_EQ(capture, before);

  // The rest arrives; a to offset beyond the file is cut to its size.
  write_live(ten + three + fourth);
  auto rest = index_appended_packets(capture, appended->offset_reached, 1u << 30);
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ(rest->packets_appended, 1u);
  EXPECT_EQ(rest->offset_reached, ten.size() + three.size() + fourth.size());
  EXPECT_EQ(pcaptest::index_scalar(index(), "select max(packet_number) from packets"), 14);
  EXPECT_EQ(pcaptest::index_scalar(index(), "select timestamp_sec from packets where packet_number=14"), 1700000014);
}

TEST_F(IndexLiveTest, EqualOffsetsTouchNothing) {
  // Neither path exists, so the call can succeed only if equal offsets return before the index or
  // the capture is opened.
  IndexedCapture ghost = pcaptest::fixture_capture(dir_.file("no/such/idx.sqlite"));
  ghost.source_path = dir_.file("no/such/live.pcap");
  auto r = index_appended_packets(ghost, 500, 500);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->packets_appended, 0u);
  EXPECT_EQ(r->offset_reached, 500u);
}

TEST_F(IndexLiveTest, ImplausibleRecordFailsInsteadOfWaiting) {
  const std::string one = header() + records(1, 1);
  write_live(one);
  auto first = index_live_capture_file(live(), index(), one.size());
  ASSERT_TRUE(first.has_value());
  // The last argument is the captured length the header claims, 300 MiB, with no data behind it.
  // Taken for a half-written record, it would keep the index waiting at this offset for good, so
  // it has to be an error.
  const std::string bad = pcaptest::classic_pcap_record(ClassicPcapFormat{}, 1, 0, "", 100, 300u * 1024 * 1024);
  write_live(one + bad);
  IndexedCapture capture = first->capture;
  auto r = index_appended_packets(capture, first->indexed_until, one.size() + bad.size());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "live capture record at offset " + std::to_string(one.size()) +
                                   " has an implausible captured length 314572800");
  EXPECT_EQ(r.error().kind, ErrorKind::InvalidData);

  // Beyond a snapshot length above 65535.
  ClassicPcapFormat big_snap;
  big_snap.snaplen = 262144;
  const std::string h2 = pcaptest::classic_pcap_header(big_snap);
  // One byte over the snapshot length in the file header is enough to be refused, here by the
  // first import rather than by an append.
  const std::string over = pcaptest::classic_pcap_record(big_snap, 1, 0, "", 100, 262145);
  write_live(h2 + over);
  auto r2 = index_live_capture_file(live(), index(), h2.size() + over.size());
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error().message, "live capture record at offset 24 has an implausible captured length 262145");
}

TEST_F(IndexLiveTest, FailedInsertAndFailedCommitLeaveHandleAndCapturesAsTheyWere) {
  const std::string two = header() + records(1, 2);
  write_live(two + records(3, 4));
  // The file already holds four records, but the bound stops the import after the second, leaving
  // 3 and 4 for the appends below.
  auto first = index_live_capture_file(live(), index(), two.size());
  ASSERT_TRUE(first.has_value());
  IndexedCapture capture = first->capture;
  const IndexedCapture before = capture;
  const std::uint64_t end = two.size() + records(3, 4).size();

  {
    // A commit hook belongs to one connection, so the append must run on this very one, through
    // index_appended_packets_on.
    auto conn = sqlite_open_connection(index());
    ASSERT_TRUE(conn.has_value());
    sqlite3_commit_hook(conn->handle(), [](void*) { return 1; }, nullptr);  // every commit turns into a rollback
    auto r = index_appended_packets_on(*conn, capture, first->indexed_until, end);
    ASSERT_FALSE(r.has_value());
    EXPECT_FALSE(conn->in_transaction());
  }
  EXPECT_EQ(capture, before);
  EXPECT_EQ(capture_value(index(), "packet_count"), "2");
  EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from packets"), 2);

  // Occupies number 4, so the append can insert packet 3 before it fails on packet 4.
  pcaptest::exec_on_index(index(), "insert into packets (packet_number,edit_order,timestamp_sec,timestamp_usec,"
                                   "record_offset,data_offset,captured_len,original_len,link_type,protocol,preview)"
                                   " values (4,4,0,0,0,0,0,0,1,'X',x'')");
  auto clash = index_appended_packets(capture, first->indexed_until, end);
  ASSERT_FALSE(clash.has_value());
  EXPECT_EQ(clash.error().message, "failed to append packet index: UNIQUE constraint failed: packets.packet_number");
  EXPECT_EQ(capture, before);
  pcaptest::exec_on_index(index(), "delete from packets where packet_number=4");

  // Also shows that the failed append left no packet 3 behind: such a row would break the unique
  // packet number here.
  auto ok = index_appended_packets(capture, first->indexed_until, end);  // the same records, offered again
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  EXPECT_EQ(ok->packets_appended, 2u);
  EXPECT_EQ(capture.facts.packet_count, 4u);
}

TEST_F(IndexLiveTest, WriterThreadAppendsWhileTheIndexFollows) {
  constexpr std::uint32_t kRecords = 600;
  write_live(header());
  auto first = index_live_capture_file(live(), index(), 24);
  ASSERT_TRUE(first.has_value());
  IndexedCapture capture = first->capture;
  std::uint64_t indexed_until = first->indexed_until;

  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::FILE* f = std::fopen(live().c_str(), "ab");
    for (std::uint32_t n = 1; n <= kRecords; ++n) {
      // The first piece, 11 bytes, ends inside the 16-byte record header, so a reader may find not
      // even the captured length complete.
      const std::string r = record(n);
      // Each record goes out in two pieces, so readers often see half of one.
      std::fwrite(r.data(), 1, 11, f);
      std::fflush(f);
      std::fwrite(r.data() + 11, 1, r.size() - 11, f);
      std::fflush(f);
    }
    std::fclose(f);
    // Set only after the file is closed, so a reader that sees it true can count on every record
    // being in the file.
    done = true;
  });
  std::uint64_t appended = 0;
  // The limit on rounds turns an index that stops advancing into failed counts below instead of an
  // endless loop.
  for (int rounds = 0; rounds < 100000; ++rounds) {
    // Must be read before the file size. The other way round, the writer could finish between the
    // two reads, and the loop would end on an old size with records missing.
    const bool finished = done.load();
    std::error_code ec;
    const auto size = std::filesystem::file_size(live(), ec);
    auto r = index_appended_packets(capture, indexed_until, size);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    appended += r->packets_appended;
    // Each round resumes where the last one stopped, so a record seen half-written is read again
    // from its start.
    indexed_until = r->offset_reached;
    if (finished && indexed_until == size) break;
  }
  writer.join();
  EXPECT_EQ(appended, kRecords);
  EXPECT_EQ(capture.facts.packet_count, kRecords);
  // Ties each row to its record by the timestamp: a skipped, repeated or misnumbered record would
  // lower the count, which a plain row count might not show.
  EXPECT_EQ(pcaptest::index_scalar(index(), "select count(*) from packets where timestamp_sec = 1700000000 + packet_number"),
            kRecords);
  EXPECT_EQ(capture_value(index(), "packet_count"), std::to_string(kRecords));
}

}  // namespace index_live_test
}  // namespace pcap
