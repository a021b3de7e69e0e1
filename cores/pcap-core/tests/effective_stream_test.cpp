// The effective packet stream, its packet samples and the replay reader, on small imported captures edited
// with plain SQL.
#include <gtest/gtest.h>

#include <filesystem>

#include "pcap/editing/export.hpp"
#include "pcap/index/store/effective_stream.hpp"
#include "pcap/index/store/rebuild.hpp"
#include "pcap/index/store/replay_reader.hpp"
#include "pcap/index/store/sample.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace effective_stream_test {

namespace {

using namespace pcap;
using pcaptest::edit_index;

// A row the stream gave out: the number of the packet and whether it is an inserted copy. The
// default equality lets whole sequences be compared at once.
struct Emitted {
  std::int64_t number;
  bool duplicate;
  friend bool operator==(const Emitted&, const Emitted&) = default;
};

class EffectiveStream : public pcaptest::TempDirTest {
 protected:
  IndexedCapture capture(std::size_t n) {
    return pcaptest::effective_capture(dir_.path().string(), "c.pcap", pcaptest::udp_frames(n));
  }
  // Walks the stream and gives the emitted rows.
  static std::vector<Emitted> walk(const IndexedCapture& c, ExportTally* tally = nullptr,
                                   std::optional<PacketFilter> filter = std::nullopt) {
    auto conn = sqlite_open_connection(c.index_path);
    EXPECT_TRUE(conn);
    std::vector<Emitted> out;
    auto t = for_each_effective_packet(*conn, filter, [&](const ExportPacketRow& row, bool dup) -> Result<StreamStep> {
      out.push_back({row.packet_number, dup});
      return StreamStep::GoOn;
    });
    EXPECT_TRUE(t) << (t ? "" : t.error().message);
    // The tally is written only when the walk succeeded; the rows collected up to a failure are
    // returned either way.
    if (t && tally) *tally = *t;
    return out;
  }
};

TEST_F(EffectiveStream, FollowsEditOrderSkipsDroppedRowsAndCountsThem) {
  const auto c = capture(3);
  // Packet 2 now comes first but is dropped, which leaves 3 and then 1.
  edit_index(c, "update packets set edit_order=3 where packet_number=1;"
                "update packets set edit_order=1, mark='drop' where packet_number=2;"
                "update packets set edit_order=2 where packet_number=3;");
  ExportTally tally;
  EXPECT_EQ(walk(c, &tally), (std::vector<Emitted>{{3, false}, {1, false}}));
  EXPECT_EQ(tally.packets, 2u);
  EXPECT_EQ(tally.dropped, 1u);
  // All three count as changed: 1 and 3 were moved, and 2, both moved and dropped, counts once.
  EXPECT_EQ(tally.changed, 3u);
  // Two records, each a 16-byte header and 80 bytes of data, make 192 bytes. The dropped packet
  // adds none.
  EXPECT_EQ(tally.bytes, 2u * 16 + 80 + 80);  // no file header in the tally
  EXPECT_EQ(tally.packet_numbers.values(), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(EffectiveStream, CopiesFollowTheirAnchorInPlacementOrder) {
  // The values inserted below are the copy's id, its source packet, the packet it follows and its
  // creation time. A copy of a dropped or absent packet, or one placed after a dropped packet,
  // does not appear in the stream.
  struct Case {
    const char* name;
    const char* sql;
    // In the last case three copies follow packet 2: z has the earliest time, 10, so its source 4
    // leads; a and b share time 20 and go by id, giving 1 and then 3.
    std::vector<Emitted> expected;
    // A copy that was given out counts as a change, and so does a dropped packet; a copy left out
    // does not. In the second and third case the 1 is therefore the dropped packet.
    std::uint64_t changed;
  } cases[] = {
      {"copy after a later packet", "insert into packet_duplicates values ('a',1,3,10);",
       {{1, false}, {2, false}, {3, false}, {1, true}, {4, false}}, 1},
      {"copy after a dropped packet", "update packets set mark='drop' where packet_number=2;"
                                      "insert into packet_duplicates values ('a',1,2,10);",
       {{1, false}, {3, false}, {4, false}}, 1},
      {"copy of a dropped packet", "update packets set mark='drop' where packet_number=4;"
                                   "insert into packet_duplicates values ('a',4,1,10);",
       {{1, false}, {2, false}, {3, false}}, 1},
      {"copy of an absent packet", "insert into packet_duplicates values ('a',99,1,10);",
       {{1, false}, {2, false}, {3, false}, {4, false}}, 0},
      {"two copies: older first, then by id",
       "insert into packet_duplicates values ('b',3,2,20);"
       "insert into packet_duplicates values ('z',4,2,10);"
       "insert into packet_duplicates values ('a',1,2,20);",
       {{1, false}, {2, false}, {4, true}, {1, true}, {3, true}, {3, false}, {4, false}}, 3},
  };
  for (const Case& cs : cases) {
    pcaptest::TempDir dir;
    const auto c = pcaptest::effective_capture(dir.path().string(), "c.pcap", pcaptest::udp_frames(4));
    edit_index(c, cs.sql);
    ExportTally tally;
    EXPECT_EQ(walk(c, &tally), cs.expected) << cs.name;
    EXPECT_EQ(tally.changed, cs.changed) << cs.name;
    EXPECT_EQ(tally.packets, cs.expected.size()) << cs.name;
  }
}

// The rebuild gives the copies it inserts increasing creation times in rule order, so the stream's "oldest
// first" keeps rule order on every rebuild, also within one millisecond.
TEST_F(EffectiveStream, CopiesKeepRuleOrderOverRebuilds) {
  const auto c = capture(3);
  std::vector<PcapEditRule> rules;
  // Both rules put their copy after packet 1, so only the creation time decides between them. With
  // equal times the ids would place a-second, the copy of 2, before z-first, the copy of 3.
  for (std::uint64_t source : {3, 2}) {
    PcapEditRule rule;
    rule.id = source == 3 ? "z-first" : "a-second";  // ids in the opposite order: ties would reverse them
    rule.label = "copy";
    rule.action = action::DuplicatePacket{source, 1};
    rule.createdAtMs = rules.size() + 1;
    rules.push_back(rule);
  }
  const std::vector<Emitted> expected = {{1, false}, {3, true}, {2, true}, {2, false}, {3, false}};
  // The second pass rebuilds an index that already holds the copies of the first. It has to
  // replace them, or the stream would have more than five rows.
  for (int rebuild = 0; rebuild < 2; ++rebuild) {
    auto conn = sqlite_open_connection(c.index_path);
    ASSERT_TRUE(conn);
    auto r = rebuild_effective_capture(c.source_path, *conn, rules);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(walk(c), expected) << "rebuild " << rebuild;
  }
}

TEST_F(EffectiveStream, VisitorsStopOrFailTheWalk) {
  const auto c = capture(5);
  edit_index(c, "insert into packet_duplicates values ('a',5,2,1);");
  auto conn = sqlite_open_connection(c.index_path);
  ASSERT_TRUE(conn);
  int seen = 0;
  // Stop ends the walk as a success, with the row at which the visitor stopped already in the
  // tally.
  auto stopped = for_each_effective_packet(*conn, std::nullopt, [&](const ExportPacketRow&, bool dup) -> Result<StreamStep> {
    ++seen;
    return dup ? StreamStep::Stop : StreamStep::GoOn;
  });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(seen, 3);  // 1, 2 and the copy after 2
  EXPECT_EQ(stopped->packets, 3u);
  // An error from the visitor ends the walk and is passed on with its message unchanged.
  auto failed = for_each_effective_packet(*conn, std::nullopt, [](const ExportPacketRow& row, bool) -> Result<StreamStep> {
    if (row.packet_number == 4) return fail("visitor refused");
    return StreamStep::GoOn;
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "visitor refused");
}

TEST_F(EffectiveStream, ValuesThatDoNotFitTheirFieldsFailTheWalk) {
  // The database takes these values, so the check has to happen on reading. -1 does not fit an
  // unsigned length, 4294967296 is 2^32, one more than 32 bits can hold, and a text value stays
  // text where a blob is expected.
  struct Case {
    const char* sql;
    const char* fault;
  } cases[] = {
      {"update packets set captured_len=-1 where packet_number=2", "out of range"},
      {"update packets set link_type=4294967296 where packet_number=2", "out of range"},
      {"update packets set edited_payload='text' where packet_number=2", "Invalid column type"},
  };
  for (const Case& cs : cases) {
    pcaptest::TempDir dir;
    const auto c = pcaptest::effective_capture(dir.path().string(), "c.pcap", pcaptest::udp_frames(3));
    edit_index(c, cs.sql);
    auto conn = sqlite_open_connection(c.index_path);
    auto t = for_each_effective_packet(*conn, std::nullopt, [](const ExportPacketRow&, bool) -> Result<StreamStep> {
      return StreamStep::GoOn;
    });
    ASSERT_FALSE(t) << cs.sql;
    EXPECT_NE(t.error().message.find(cs.fault), std::string::npos) << t.error().message;
  }
}

TEST_F(EffectiveStream, SamplesReadNoRowBeyondTheLastOneWanted) {
  const auto c = capture(40);
  // A copy after packet 12 whose source row cannot be read: the 13th row of the stream.
  edit_index(c, "insert into packet_duplicates values ('a',30,12,1); update packets set captured_len=-5 where packet_number=30;");
  // Twelve rows end at packet 12, one short of the damaged copy. Success shows that the sample
  // does not fetch a row ahead.
  auto twelve = load_packet_sample(c.index_path, std::nullopt, 12);
  ASSERT_TRUE(twelve) << twelve.error().message;
  ASSERT_EQ(twelve->size(), 12u);
  EXPECT_EQ(twelve->back().packet_number, 12);
  EXPECT_EQ((*twelve)[0].timestamp_sec, pcaptest::fixture_seconds(1));
  EXPECT_EQ((*twelve)[0].protocol, "UDP");
  EXPECT_EQ((*twelve)[0].src_port, 4000);
  auto thirteen = load_packet_sample(c.index_path, std::nullopt, 13);
  EXPECT_FALSE(thirteen);  // proves that the 13th row is the damaged copy

  edit_index(c, "update packets set captured_len=80 where packet_number=30;");
  PacketFilter first_two;
  // The range 12 to 12 selects packet 12 alone, yet the copy behind it comes too: a filter judges
  // a copy by the packet it follows, not by its source, here 30. The limit of 48 is more than the
  // two rows there are.
  first_two.packetEnd = 12;
  first_two.packetStart = 12;
  auto copies = load_packet_sample(c.index_path, first_two, 48);
  ASSERT_TRUE(copies);
  ASSERT_EQ(copies->size(), 2u);
  EXPECT_FALSE((*copies)[0].duplicate);
  EXPECT_TRUE((*copies)[1].duplicate);
  EXPECT_EQ((*copies)[1].packet_number, 30);
}

TEST_F(EffectiveStream, ASampleOfNothingOpensNothing) {
  const std::string missing = dir_.file("never.sqlite");
  // A limit of zero is answered before the path is touched, so a missing index is neither an error
  // nor created.
  auto none = load_packet_sample(missing, std::nullopt, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The dry run through the rows' facts answers what the walk answers, for filters of every kind, with the
// facts read by the first dry run and reused by the others; where the facts cannot serve it walks.
TEST_F(EffectiveStream, PreflightThroughRowFactsAnswersAsTheWalk) {
  const auto c = capture(24);
  // Every third packet becomes DNS, eight of the 24, while the others stay UDP. The copies mix
  // sources and places: a kept source after a kept packet, a dropped or absent source, and a
  // dropped place, so a count made from facts has to treat each of them as the walk does.
  edit_index(c,
             "update packets set protocol='DNS', src='10.0.0.9', src_port=53 where packet_number % 3 = 0;"
             "update packets set edit_order=30 where packet_number=2;"          // moved to the end
             "update packets set mark='drop' where packet_number in (5,6);"     // a dropped DNS and UDP packet
             "update packets set edited_payload=x'0102030405' where packet_number=7;"
             "update packets set edited_timestamp_sec=timestamp_sec+9, edited_timestamp_usec=0 where packet_number=8;"
             "update packets set checksum_repairs=3, raw_byte_edited=1 where packet_number=9;"
             "insert into packet_duplicates values ('a',7,3,10);"   // copy of a UDP packet after a DNS one
             "insert into packet_duplicates values ('b',6,3,11);"   // copy of a dropped packet
             "insert into packet_duplicates values ('c',99,4,12);"  // copy of an absent packet
             "insert into packet_duplicates values ('d',9,5,13);"   // copy after a dropped packet
             "insert into packet_duplicates values ('e',12,12,14);");
  const auto filtered = [](auto set) {
    PacketFilter f;
    set(f);
    return std::optional<PacketFilter>(f);
  };
  const std::optional<PacketFilter> filters[] = {
      std::nullopt,
      filtered([](PacketFilter& f) { f.protocol = "dns"; }),
      filtered([](PacketFilter& f) { f.src = "10.0.0.9"; }),
      filtered([](PacketFilter& f) { f.srcPort = 53; }),
      filtered([](PacketFilter& f) { f.anyPort = 53; }),
      filtered([](PacketFilter& f) { f.mark = PacketMark::Drop; }),
      filtered([](PacketFilter& f) { f.packetStart = 3, f.packetEnd = 9; }),
      filtered([](PacketFilter& f) { f.timeStartSeconds = pcaptest::fixture_seconds(8) + 1.0; }),
      filtered([](PacketFilter& f) { f.editedOnly = true; }),
      filtered([](PacketFilter& f) { f.droppedOnly = true; }),
      filtered([](PacketFilter& f) { f.endpoint = "10.0.0.9"; }),
      filtered([](PacketFilter& f) { f.text = "dns"; }),
      filtered([](PacketFilter& f) { f.protocol = "TLS"; }),  // selects nothing
  };
  // Stays empty until the first dry run fills it. The run without a filter comes first, and the
  // later ones get the same object.
  std::optional<EffectiveRowFacts> facts;
  for (const auto& filter : filters) {
    const std::string name = filter ? serialize_packet_filter(*filter) : "no filter";
    auto walked = export_preflight(c.index_path, filter);
    ASSERT_TRUE(walked) << name << ": " << walked.error().message;
    auto counted = export_preflight(c.index_path, filter, facts);
    ASSERT_TRUE(counted) << name << ": " << counted.error().message;
    EXPECT_EQ(*counted, *walked) << name;
    ASSERT_TRUE(facts && facts->complete()) << name;
    // One fact for each row of packets; the five inserted copies are not among them.
    EXPECT_EQ(facts->size(), 24u) << name;
  }
  // Facts of another index state lack a selected packet: the dry run walks and still answers right.
  edit_index(c, "insert into packets select 25,25,timestamp_sec,timestamp_usec,null,null,record_offset,data_offset,"
                "captured_len,original_len,link_type,'DNS',src,dst,src_port,dst_port,info,preview,null,0,0,'keep' "
                "from packets where packet_number=24;");
  // Of the DNS packets, 3, 9, 12, 15, 18, 21, 24 and the new 25 are written, while 6 is dropped.
  // The copy of 7 after 3 and the copy of 12 after 12 follow DNS packets and are written as well,
  // which makes ten.
  auto fresh = export_preflight(c.index_path, filters[1]);
  auto stale = export_preflight(c.index_path, filters[1], facts);
  ASSERT_TRUE(fresh && stale);
  EXPECT_EQ(*stale, *fresh);
  EXPECT_EQ(fresh->packets, 10u);
  // A stray packet number far past the others: the facts are not complete and every dry run walks.
  edit_index(c, "update packets set packet_number=900000, edit_order=900000 where packet_number=25;");
  std::optional<EffectiveRowFacts> sparse;
  for (const auto& filter : {filters[0], filters[1]}) {
    auto walked = export_preflight(c.index_path, filter);
    auto counted = export_preflight(c.index_path, filter, sparse);
    ASSERT_TRUE(walked && counted);
    EXPECT_EQ(*counted, *walked);
    // Facts are still handed back, marked as not complete, so a caller has to ask complete() and
    // not just whether the optional is set.
    ASSERT_TRUE(sparse);
    EXPECT_FALSE(sparse->complete());
  }
  // A row that cannot be read fails the whole dry run as the walk fails; a filter that leaves it out walks.
  edit_index(c, "update packets set captured_len=-5 where packet_number=4;");
  std::optional<EffectiveRowFacts> damaged;
  auto walked = export_preflight(c.index_path, std::nullopt);
  auto counted = export_preflight(c.index_path, std::nullopt, damaged);
  ASSERT_FALSE(walked);
  ASSERT_FALSE(counted);
  EXPECT_EQ(counted.error().message, walked.error().message);
  // After a failed read the optional stays empty, so no partial facts can reach the next run.
  EXPECT_FALSE(damaged);
  auto around = export_preflight(c.index_path, filters[1], damaged);
  ASSERT_TRUE(around) << around.error().message;
  EXPECT_EQ(*around, *export_preflight(c.index_path, filters[1]));
}

// A sample reads only the head of the stream, in edit order also where packets were moved.
TEST_F(EffectiveStream, SamplesFollowTheEditOrder) {
  const auto c = capture(6);
  edit_index(c, "update packets set edit_order=0 where packet_number=5;");
  auto sample = load_packet_sample(c.index_path, std::nullopt, 3);
  ASSERT_TRUE(sample) << sample.error().message;
  std::vector<std::int64_t> numbers;
  for (const auto& row : *sample) numbers.push_back(row.packet_number);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{5, 1, 2}));
}

TEST_F(EffectiveStream, ReplayReadsKeptPacketsInEditOrderUpToTheLimit) {
  const auto c = capture(6);
  // Packet 1 gets order 10, beyond the highest order 6, and so goes last. Packet 2 is dropped,
  // packet 3 has new bytes and a new time, and the copy of 4 must not be replayed.
  edit_index(c, "update packets set mark='drop' where packet_number=2;"
                "update packets set edit_order=10 where packet_number=1;"
                "update packets set edited_payload=x'0102', edited_timestamp_sec=5, edited_timestamp_usec=7 "
                "where packet_number=3;"
                "insert into packet_duplicates values ('a',4,3,1);");
  auto numbers = [](const std::vector<ReplayPacket>& ps) {
    std::vector<std::int64_t> out;
    for (const auto& p : ps) out.push_back(p.packet_number);
    return out;
  };
  // With the flag false the filter and the limit choose the packets; with true, as in the next
  // test, the packet number does.
  auto all = read_packets_for_replay(c, std::nullopt, false, 0, 50000);
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ(numbers(*all), (std::vector<std::int64_t>{3, 4, 5, 6, 1}));  // no dropped packet, no copy
  EXPECT_EQ((*all)[0].bytes, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ((*all)[0].timestamp_sec, 5u);
  EXPECT_EQ((*all)[0].timestamp_usec, 7u);
  EXPECT_EQ((*all)[1].bytes.size(), 80u);
  EXPECT_EQ((*all)[1].link_type, 1u);

  auto cut = read_packets_for_replay(c, std::nullopt, false, 0, 3);
  ASSERT_TRUE(cut);
  EXPECT_EQ(numbers(*cut), (std::vector<std::int64_t>{3, 4, 5}));
  // A limit of zero still gives one packet, as if the limit were 1.
  auto zero = read_packets_for_replay(c, std::nullopt, false, 0, 0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(numbers(*zero), (std::vector<std::int64_t>{3}));

  PacketFilter dropped_only;
  // Replay takes kept packets only, which contradicts droppedOnly, so nothing matches. That is an
  // empty result, not an error.
  dropped_only.droppedOnly = true;
  auto none = read_packets_for_replay(c, dropped_only, false, 0, 50000);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  PacketFilter marked_drop;
  // Unlike droppedOnly, a mark in the filter is overwritten, so the five kept packets come back
  // and not the dropped one.
  marked_drop.mark = PacketMark::Drop;  // replaced by keep
  auto kept = read_packets_for_replay(c, marked_drop, false, 0, 50000);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 5u);
}

TEST_F(EffectiveStream, SinglePacketReplayTakesThePacketWhateverItsMark) {
  const auto c = capture(3);
  edit_index(c, "update packets set mark='drop', edited_timestamp_sec=5 where packet_number=2;");
  auto one = read_packets_for_replay(c, std::nullopt, true, 2, 1);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].packet_number, 2);
  EXPECT_EQ((*one)[0].timestamp_sec, pcaptest::fixture_seconds(2));  // the captured timestamp
  // An unknown number is an error here, whereas a filter that matches nothing gives an empty list.
  auto missing = read_packets_for_replay(c, std::nullopt, true, 99, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "packet 99 not found");
}

TEST_F(EffectiveStream, ReplayOfAShortenedCaptureFailsWithoutPartialResult) {
  const auto c = capture(3);
  // What is left is the 24-byte file header, the whole first record of 16 + 80 bytes, the second
  // record's header and 10 of its 80 bytes, 146 in all. Packet 1 could still be read, but the call
  // returns only the error.
  std::filesystem::resize_file(c.source_path, 24 + 16 + 80 + 16 + 10);
  auto all = read_packets_for_replay(c, std::nullopt, false, 0, 50000);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().message, "failed to fill whole buffer");
}

}  // namespace

}  // namespace effective_stream_test
