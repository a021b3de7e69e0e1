// The capture summary and the timeline span: counts, durations by packet number, the time scale, the top
// protocols, the resolution, and the store errors.
#include <gtest/gtest.h>

#include "pcap/index/store/summary.hpp"
#include "support/index_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace summary_test {

using pcaptest::FixturePacket;

FixturePacket at(std::int64_t n, std::int64_t sec, std::int64_t frac = 0) {
  FixturePacket p;
  p.number = n;
  p.ts_sec = sec;
  p.ts_frac = frac;
  return p;
}

FixturePacket edited(FixturePacket p, std::int64_t sec, std::int64_t frac = 0) {
  p.edited_sec = sec;
  p.edited_frac = frac;
  return p;
}

class Summary : public pcaptest::TempDirTest {
 protected:
  std::string index() { return dir_.file("idx.sqlite"); }
  // Writes the rows to the shared index path and reads the summary back. A failed read is recorded
  // and an empty summary returned, so the caller's own checks still run instead of dereferencing
  // an error.
  CaptureSummary summarize(const std::vector<FixturePacket>& rows, std::optional<std::string> resolution = {}) {
    pcaptest::write_fixture_index(index(), rows, resolution);
    auto s = read_capture_summary(pcaptest::fixture_capture(index()));
    EXPECT_TRUE(s) << s.error().message;
    return s ? *s : CaptureSummary{};
  }
  // Reads whatever index the test has already written at index(), so the fixture must be written
  // first. `resolution` is the number of fraction units in a second.
  TimelineSpan span(std::uint32_t resolution = 1000000) {
    auto conn = sqlite_open_connection(index());
    EXPECT_TRUE(conn);
    auto s = timeline_bucket_span(*conn, resolution);
    EXPECT_TRUE(s) << s.error().message;
    return s ? *s : TimelineSpan{};
  }
};

TEST_F(Summary, Durations) {
  struct Case {
    const char* name;
    std::vector<FixturePacket> rows;
    double captured, effective;
    std::optional<double> scale;
  };
  // The durations run between the lowest and the highest packet number, not between the earliest
  // and the latest time. In the scaled case that is 110 - 100 = 10 captured and 120 - 100 = 20
  // effective, hence scale 2. A last packet moved to 80 also gives 20, because the distance is
  // absolute. In the last case the packet at 50 is ignored: 104.5 - 100 = 4.5. No scale is
  // expected where the two durations are equal.
  const Case cases[] = {
      {"no packets", {}, 0, 0, std::nullopt},
      {"one packet", {at(1, 100, 5)}, 0, 0, std::nullopt},
      {"scaled by 2 over 10 s", {edited(at(1, 100), 100), at(2, 105), edited(at(3, 110), 120)}, 10, 20, 2.0},
      {"the last packet moved before the first", {at(1, 100), edited(at(2, 110), 80)}, 10, 20, 2.0},
      {"an earlier packet in the middle is not the first", {at(1, 100), at(2, 50), at(3, 104, 500000)}, 4.5, 4.5,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets a folder of its own, so no rows carry over from the case before.
    pcaptest::TempDir dir;
    const std::string path = dir.file("i.sqlite");
    pcaptest::write_fixture_index(path, c.rows);
    auto s = read_capture_summary(pcaptest::fixture_capture(path));
    // The result is dereferenced below, so a failed read has to end the test here.
    ASSERT_TRUE(s) << c.name << ": " << s.error().message;
    EXPECT_EQ(s->captured_duration_seconds, c.captured) << c.name;
    EXPECT_EQ(s->effective_duration_seconds, c.effective) << c.name;
    EXPECT_EQ(s->time_scale, c.scale) << c.name;
    EXPECT_EQ(s->total_packets, std::int64_t(c.rows.size())) << c.name;
  }
}

TEST_F(Summary, TimelineSpanFollowsPacketNumbers) {
  // The span uses effective times of packets 1 and 3: 130 (edited) and 106. The start stays at
  // packet 1's 130 although that is the later time, and packet 2's 90 plays no part. The 24
  // seconds split into 48 buckets of 0.5.
  pcaptest::write_fixture_index(index(), {edited(at(1, 100), 130), at(2, 90), at(3, 106)});
  const TimelineSpan s = span();
  EXPECT_EQ(s.duration_seconds, 24.0);  // |106 - 130|
  EXPECT_EQ(s.start_seconds, 130.0);
  EXPECT_EQ(s.bucket_width_seconds, 0.5);
  EXPECT_EQ(s.bucket_count, 48u);
}

TEST_F(Summary, EmptyIndexSpan) {
  pcaptest::write_fixture_index(index(), {});
  // Without packets the duration and start are zero, but the bucket width stays at 1.0 and the
  // count at 48.
  EXPECT_EQ(span(), (TimelineSpan{0, 0, 1.0, 48}));
}

TEST_F(Summary, CountsMarksAndResolution) {
  std::vector<FixturePacket> rows;
  // All six packets share second 10 and differ only in the fraction, 100 to 600, so the duration
  // below depends on the resolution alone.
  for (int i = 1; i <= 6; ++i) rows.push_back(at(i, 10, i * 100));
  rows[0].mark = "drop";
  rows[1].mark = "DROP";  // counted as kept: the summary compares exactly
  rows[2].edited_payload = std::vector<std::uint8_t>{1};
  // Two rows carry an edit order, and these are the two reordered packets expected below.
  rows[3].edit_order = 9;
  rows[4].edit_order = 10;
  const CaptureSummary s = summarize(rows, "1000");
  EXPECT_EQ(s.total_packets, 6);
  EXPECT_EQ(s.dropped_packets, 1);
  EXPECT_EQ(s.kept_packets, 5);
  EXPECT_EQ(s.payload_edited_packets, 1);
  EXPECT_EQ(s.reordered_packets, 2);
  EXPECT_EQ(s.timestamp_resolution, 1000u);
  EXPECT_EQ(s.captured_duration_seconds, 0.5);  // fractions 100 and 600 in milliseconds
  ASSERT_EQ(s.top_protocols.size(), 1u);
  EXPECT_EQ(s.top_protocols[0], (ProtocolCount{"UDP", 6, 1}));

  // A second index written without a resolution must fall back to microseconds, where a fraction
  // of 500000 is half a second.
  pcaptest::TempDir other;
  const std::string path = other.file("i.sqlite");
  pcaptest::write_fixture_index(path, {at(1, 10, 0), at(2, 10, 500000)});
  auto d = read_capture_summary(pcaptest::fixture_capture(path));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->timestamp_resolution, 1000000u);
  EXPECT_EQ(d->captured_duration_seconds, 0.5);
}

TEST_F(Summary, TopProtocolsKeepTheFirstNameOfATie) {
  std::vector<FixturePacket> rows;
  std::int64_t n = 0;
  const char* names[] = {"P00", "P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08"};
  // The counts fall from 10 packets for P00 to 2 for P08, so the first nine places have no ties.
  // The packet number keeps rising across the loops to stay unique.
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 10 - i; ++k) {
      rows.push_back(at(++n, 10));
      rows.back().protocol = names[i];
    }
  // "zeta" is inserted first on purpose: an order by insertion would then pick the wrong name.
  for (const char* tied : {"zeta", "Beta"}) {  // two at the tenth place: "Beta" sorts first in SQLite's order
    rows.push_back(at(++n, 10));
    rows.back().protocol = tied;
  }
  const CaptureSummary s = summarize(rows);
  // Eleven names are in the index, and the list is cut at ten.
  ASSERT_EQ(s.top_protocols.size(), 10u);
  EXPECT_EQ(s.top_protocols[0].protocol, "P00");
  EXPECT_EQ(s.top_protocols[0].packets, 10);
  EXPECT_EQ(s.top_protocols[9].protocol, "Beta");
}

TEST_F(Summary, StoreErrors) {
  // Text where a number belongs, a negative fraction, seconds beyond the unsigned 32-bit limit of
  // 4294967295, and no table at all. Each must make the read fail rather than yield a summary.
  const char* damages[] = {
      "update packets set timestamp_sec='late' where packet_number=1",
      "update packets set timestamp_usec=-4 where packet_number=2",
      "update packets set edited_timestamp_sec=5000000000 where packet_number=2",
      "drop table packets",
  };
  for (const char* sql : damages) {
    // A fresh index for each statement, so that every damage is tested by itself.
    pcaptest::TempDir dir;
    const std::string path = dir.file("i.sqlite");
    pcaptest::write_fixture_index(path, {at(1, 10), at(2, 20)});
    pcaptest::exec_on_index(path, sql);
    EXPECT_FALSE(read_capture_summary(pcaptest::fixture_capture(path))) << sql;
  }
  IndexedCapture missing;
  // SQLite creates a missing database file at most, not its folders, so this path cannot be
  // opened.
  missing.index_path = dir_.file("no/such/folder/idx.sqlite");
  EXPECT_FALSE(read_capture_summary(missing));
}

}  // namespace summary_test
}  // namespace pcap
