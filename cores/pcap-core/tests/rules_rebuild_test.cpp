// The rebuild of the effective capture: reset, mark, duplicate and note rules, timestamp passes, rewrite rules
// and the manual edits on top, on small imported captures.
#include <cmath>
#include <sqlite3.h>

#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "pcap/editing/rule_rewrite.hpp"
#include "pcap/index/store/rebuild.hpp"
#include "pcap/index/store/rule_storage.hpp"
#include "support/effective_capture.hpp"
#include "support/rules_fixture.hpp"
#include "support/temp_dir.hpp"

namespace rules_rebuild_test {

// Actions are written with designated initializers naming only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace pcap;
using namespace pcaptest;

// Ethernet IPv4 UDP frames from 10.0.0.<i % 5 + 1> to 10.0.0.9, ports 4000 + i and 53 for every second one.
std::vector<FixtureFrame> mixed_frames(std::size_t n) {
  std::vector<FixtureFrame> frames;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string src = "10.0.0." + std::to_string(i % 5 + 1);
    const ByteBuffer ip = ipv4_udp(ipv4_fields(src, "10.0.0.9"), static_cast<std::uint16_t>(4000 + i),
                                   i % 2 ? 53 : 80, bytes_of("payload " + std::to_string(i)));
    frames.push_back(FixtureFrame{ethernet(ip, 0x0800), kLinkEthernet});
  }
  return frames;
}

class Rebuild : public TempDirTest {
 protected:
  // `units` is the number of timestamp fractions per second: a million by default, a thousand
  // million for nanosecond captures. Call this before rebuild() or rows().
  void open(std::size_t packets, std::uint32_t units = 1000000) {
    capture_ = effective_capture(dir_.path().string(), "cap.pcap", mixed_frames(packets), units);
    auto conn = sqlite_open_connection(capture_.index_path);
    ASSERT_TRUE(conn);
    conn_ = std::move(*conn);
  }
  // The rules go straight to the rebuild and are not stored, so a case sees the effect of just the
  // list it passes.
  Result<void> rebuild(const std::vector<PcapEditRule>& rules) {
    return rebuild_effective_capture(capture_.source_path, conn_, rules);
  }
  std::string rows(const std::string& sql) { return query_rows(capture_, sql); }
  std::string marks() { return rows("select group_concat(mark,',') from (select mark from packets order by packet_number)"); }

  IndexedCapture capture_;
  SqliteConnection conn_;
};

// Open towards the end of the capture. Setting packetEnd to the same number narrows it to a single
// packet.
PacketFilter from_packet(std::uint64_t start) {
  PacketFilter f;
  f.packetStart = start;
  return f;
}

TEST_F(Rebuild, WithoutRulesEveryPacketReturnsToItsCapturedState) {
  open(4);
  // Taken before the columns are disturbed, as this is the state that the rebuild has to bring
  // back.
  const std::string imported = rows("select * from packets order by packet_number");
  // Disturbs the values read from the frame, such as protocol and source, along with the edit
  // columns, and adds a note and a duplicate that no rule accounts for.
  edit_index(capture_,
             "update packets set mark='drop',edit_order=9,edited_timestamp_sec=1,edited_timestamp_usec=2,"
             "edited_payload=x'00',preview=x'00',protocol='X',src=null,checksum_repairs=4,raw_byte_edited=1;"
             "insert into packet_notes values (1,'n',1);insert into packet_duplicates values ('d',1,2,1);");
  // This variant takes the rules from the index. None are stored, so what remains is the reset.
  ASSERT_TRUE(reload_rules_and_rebuild(capture_.source_path, conn_));
  EXPECT_EQ(rows("select * from packets order by packet_number"), imported);
  EXPECT_EQ(rows("select (select count(*) from packet_notes),(select count(*) from packet_duplicates)"), "0|0\n");
}

TEST_F(Rebuild, MarkRulesDropKeepAndTrim) {
  open(24);
  ASSERT_TRUE(rebuild({make_rule(action::DropMatching{})}));
  EXPECT_EQ(rows("select count(*) from packets where mark='drop'"), "24\n");

  // A filter without a selector is refused here, whereas the drop rule above may go without one
  // and take the whole capture.
  auto empty_keep = rebuild({make_rule(action::KeepOnlyMatching{})});
  ASSERT_FALSE(empty_keep);
  EXPECT_EQ(empty_keep.error().message, "keep-only and trim rules need a selector");

  PacketFilter dns;
  dns.dstPort = 53;
  // Drop everything, then keep the DNS packets: they come back.
  ASSERT_TRUE(rebuild({make_rule(action::DropMatching{}), make_rule(action::KeepOnlyMatching{}, dns)}));
  // Of 24 packets the 12 odd ones go to port 53. Their return shows that a keep-only rule also
  // sets marks back to keep and does not merely drop the rest.
  EXPECT_EQ(rows("select count(*) from packets where mark='keep' and dst_port=53"), "12\n");
  EXPECT_EQ(rows("select count(*) from packets where mark='drop'"), "12\n");
  // The other order: the drop has the last word.
  ASSERT_TRUE(rebuild({make_rule(action::KeepOnlyMatching{}, dns), make_rule(action::DropMatching{})}));
  EXPECT_EQ(rows("select count(*) from packets where mark='drop'"), "24\n");

  // The trim bound replaces the filter's packetStart 20.
  ASSERT_TRUE(rebuild({make_rule(action::TrimRange{.packet_start = 10}, from_packet(20))}));
  // Packets 10 to 24 are 15. With the filter's start the result would be 20 and 5.
  EXPECT_EQ(rows("select min(packet_number),count(*) from packets where mark='keep'"), "10|15\n");
  // With neither a bound nor a filter, a trim has no selector and is refused like the keep-only
  // rule.
  EXPECT_FALSE(rebuild({make_rule(action::TrimRange{})}));
}

TEST_F(Rebuild, DuplicateCopiesKeepRuleOrderOnEveryRebuild) {
  open(5);
  // The copy of packet 4 is listed before that of packet 1 and both go after packet 2, so rule
  // order and source order differ.
  const std::vector<PcapEditRule> rules = {make_rule(action::DuplicatePacket{.packet_number = 4, .after_packet = 2}),
                                           make_rule(action::DuplicatePacket{.packet_number = 1, .after_packet = 2}),
                                           make_rule(action::DuplicatePacket{.packet_number = 3}),
                                           make_rule(action::AnnotatePacket{.packet_number = 2, .comment = " a "}),
                                           make_rule(action::AnnotatePacket{.packet_number = 2, .comment = "b"})};
  // The second round would show doubled rows if the old copies were not removed, or another order
  // if that order were not fixed by the rules.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rebuild(rules));
    EXPECT_EQ(rows("select source_packet_number,after_packet_number from packet_duplicates where "
                   "after_packet_number=2 order by created_at_ms asc,id asc"),
              "4|2\n1|2\n");
    // Without after_packet, the copy goes right after its own source.
    EXPECT_EQ(rows("select after_packet_number from packet_duplicates where source_packet_number=3"), "3\n");
    // Two rules annotate packet 2. A packet has one note, and the later rule's text replaces the
    // earlier one.
    EXPECT_EQ(rows("select note from packet_notes"), "b\n");
  }
  // The capture ends at packet 5, so a copy cannot be placed after packet 6, even though its
  // source exists.
  auto missing = rebuild({make_rule(action::DuplicatePacket{.packet_number = 1, .after_packet = 6})});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "packet 6 not found");
}

TEST_F(Rebuild, ManualEditsOverrideRulesInTheirOrder) {
  open(4);
  PacketFilter packet2 = from_packet(2);
  packet2.packetEnd = 2;
  PacketFilter packet3 = from_packet(3);
  packet3.packetEnd = 3;
  // Rules: packet 3 dropped, 10.0.0.3 (packet 2's source) rewritten.
  const std::vector<PcapEditRule> rules = {make_rule(action::DropMatching{}, packet3),
                                           make_rule(action::RewriteIpv4{.from = "10.0.0.3", .to = "192.0.2.1"})};
  ASSERT_TRUE(rebuild(rules));
  // Checks the result of the rules alone first, so that the later change can be put down to the
  // manual rows.
  EXPECT_EQ(rows("select src from packets where packet_number=2"), "192.0.2.1\n");
  // Manual edits: packet 3 kept again and moved in time, packet 2's bytes replaced, then two bytes overridden.
  edit_index(capture_,
             "insert into manual_packet_edits values (3,'keep',7,5,6);"
             "insert into manual_packet_edits values (4,null,null,5,null);"
             "insert into manual_packet_payloads values (2,zeroblob(60),0);"
             "insert into manual_byte_overrides values (2,0,511),(2,1,0);");
  // Manual rows are applied again after the rules on each rebuild. The override value 511 is
  // 0x1FF, of which the low byte FF is stored. The next byte is set to 0, and the third comes from
  // the zero-filled payload.
  ASSERT_TRUE(rebuild(rules));
  EXPECT_EQ(rows("select mark,edit_order,edited_timestamp_sec,edited_timestamp_usec from packets where packet_number=3"),
            "keep|7|5|6\n");
  // The manual row for packet 4 has seconds but no fraction. Half a timestamp is not applied, so
  // the column stays null.
  EXPECT_EQ(rows("select edited_timestamp_sec from packets where packet_number=4"), "NULL\n");
  // The manual payload replaced the rewritten bytes (no address left), the overrides apply on top of it.
  EXPECT_EQ(rows("select hex(substr(edited_payload,1,3)),raw_byte_edited,src from packets where packet_number=2"),
            "FF0000|1|NULL\n");
}

TEST_F(Rebuild, ByteOverridesStayInsideThePacket) {
  open(2);
  // captured_len - 1 is the last offset inside the packet, and 171 is the AB read back below.
  edit_index(capture_, "insert into manual_byte_overrides select 1,captured_len-1,171 from packets where packet_number=1");
  ASSERT_TRUE(rebuild({}));
  EXPECT_EQ(rows("select hex(substr(edited_payload,-1)),raw_byte_edited from packets where packet_number=1"), "AB|1\n");
  // One offset further is the first outside the packet. The whole rebuild fails rather than
  // skipping the row.
  edit_index(capture_, "insert into manual_byte_overrides select 1,captured_len,1 from packets where packet_number=1");
  auto outside = rebuild({});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().message, "manual byte override is outside the packet");
  // The bad override has to go first, or it could be what stops the rebuild. Packet 9 does not
  // exist in a capture of two.
  edit_index(capture_, "delete from manual_byte_overrides; insert into manual_packet_payloads values (9,x'00',0)");
  EXPECT_EQ(rebuild({}).error().message, "packet 9 not found");
}

TEST_F(Rebuild, DisabledRulesAreSkippedAndBrokenCapturesFail) {
  open(3);
  // Enabled, this rule would be refused for its missing selector. Success shows that a disabled
  // rule is not even checked.
  PcapEditRule invalid = make_rule(action::KeepOnlyMatching{});
  invalid.enabled = false;
  ASSERT_TRUE(rebuild({invalid}));
  // Ten bytes less cut into the last packet. The rebuild fails although it gets no rules, since it
  // reads the captured frames in any case.
  std::filesystem::resize_file(capture_.source_path, std::filesystem::file_size(capture_.source_path) - 10);
  auto cut = rebuild({});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "failed to fill whole buffer");
  std::filesystem::remove(capture_.source_path);
  EXPECT_FALSE(rebuild({}));
}

TEST_F(Rebuild, TimestampRulesAreExactOnNanosecondCaptures) {
  open(3, 1000000000);
  // Near 1.7e9 seconds, neighbouring doubles lie about 238 ns apart, so going through seconds as a
  // double would spoil the last digits of this value.
  edit_index(capture_, "update packets set timestamp_sec=1700000000,timestamp_usec=123456789 where packet_number=1");
  ASSERT_TRUE(rebuild({make_rule(action::TimestampScale{.factor = 1.0})}));
  EXPECT_EQ(rows("select edited_timestamp_sec,edited_timestamp_usec from packets where packet_number=1"),
            "1700000000|123456789\n");
  // The offset starts from the captured time: 123456789 + 500000000 = 623456789.
  ASSERT_TRUE(rebuild({make_rule(action::TimestampScale{.offset_seconds = 0.5})}));
  EXPECT_EQ(rows("select edited_timestamp_sec,edited_timestamp_usec from packets where packet_number=1"),
            "1700000000|623456789\n");
  // With both options set, normalizing wins: the first packet lands on 0 and not on 100.
  ASSERT_TRUE(rebuild({make_rule(action::TimestampScale{.set_first_timestamp_seconds = 100, .normalize_to_zero = true})}));
  EXPECT_EQ(rows("select edited_timestamp_sec,edited_timestamp_usec from packets where packet_number=1"), "0|0\n");
  // 1.7e9 - 2e9 lies below zero, which a pcap timestamp cannot hold. The rebuild reports it and
  // does not clamp the value.
  EXPECT_EQ(rebuild({make_rule(action::TimestampScale{.offset_seconds = -2e9})}).error().message,
            "scaled timestamp is outside the pcap range");
}

TEST_F(Rebuild, InsertDelayMovesLaterPacketsFromTheirEffectiveTimes) {
  open(8);
  // Delays add up. Packet 6 moves by the first rule alone, 1.5 s, while packets 7 and 8 also get
  // the second rule's 1.0 s.
  ASSERT_TRUE(rebuild({make_rule(action::InsertDelay{.after_packet = 5, .delay_seconds = 1.5}),
                       make_rule(action::InsertDelay{.after_packet = 6, .delay_seconds = 1.0})}));
  EXPECT_EQ(rows("select count(*) from packets where edited_timestamp_sec is not null"), "3\n");
  // Seconds and fractions are combined into one difference in microseconds, so a carry into the
  // next second does not disturb the result.
  EXPECT_EQ(rows("select (edited_timestamp_sec-timestamp_sec)*1000000+edited_timestamp_usec-timestamp_usec "
                 "from packets where packet_number>=6 order by packet_number"),
            "1500000\n2500000\n2500000\n");
  // Both conditions must hold, so only packet 8 moves. Packets 6 and 7 have no edited time left,
  // because the rebuild starts from the captured state.
  ASSERT_TRUE(rebuild({make_rule(action::InsertDelay{.after_packet = 5, .delay_seconds = 1}, from_packet(8))}));
  EXPECT_EQ(rows("select packet_number from packets where edited_timestamp_sec is not null"), "8\n");
  // No packet follows the largest 64-bit number. The rule succeeds without moving anything, where
  // adding 1 would have wrapped to 0.
  ASSERT_TRUE(rebuild({make_rule(action::InsertDelay{.after_packet = std::numeric_limits<std::uint64_t>::max(),
                                                     .delay_seconds = 1})}));
  // after_packet 0 moves the capture from packet 1 on. A negative delay is allowed as such, but
  // its result must not fall below zero.
  EXPECT_EQ(rebuild({make_rule(action::InsertDelay{.after_packet = 0, .delay_seconds = -2e9})}).error().message,
            "timestamp cannot be negative");
  // 1e300 is finite but far too large for an integer timestamp, so the range has to be checked
  // before the value is converted.
  EXPECT_EQ(rebuild({make_rule(action::InsertDelay{.after_packet = 0, .delay_seconds = 1e300})}).error().message,
            "timestamp exceeds classic pcap field width");
}

// Trace callback for sqlite3_trace_v2: the second argument is the pointer given at registration,
// here the counter, and the function is called as a statement starts to run.
int count_statements(unsigned, void* counter, void*, void*) {
  ++*static_cast<int*>(counter);
  return 0;
}

TEST_F(Rebuild, RewriteRulesRewriteDroppedPacketsAndCompose) {
  open(6);
  int statements = 0;
  sqlite3_trace_v2(conn_.handle(), SQLITE_TRACE_STMT, count_statements, &statements);
  for (const PcapEditAction& other :
       {PcapEditAction(action::DropMatching{}), PcapEditAction(action::AnnotatePacket{.packet_number = 1})}) {
    auto applied = apply_rewrite_rule(capture_.source_path, conn_, other, {});
    ASSERT_TRUE(applied);
    // False without an error means that the action is not a rewrite kind. The statement count
    // below shows that this is decided without touching the database.
    EXPECT_FALSE(*applied);
  }
  EXPECT_EQ(statements, 0);
  // Ends the tracing, so that the rebuilds below do not go on counting into the local variable.
  sqlite3_trace_v2(conn_.handle(), 0, nullptr, nullptr);

  // Drop everything first: the rewrite still applies. Then the anonymised address is rewritten again.
  ASSERT_TRUE(rebuild({make_rule(action::DropMatching{}), make_rule(action::AnonymizeIpv4{})}));
  const std::string anonymised = rows("select src from packets where packet_number=1");
  ASSERT_EQ(anonymised.rfind("10.77.", 0), 0u) << anonymised;
  // Cuts off the newline that ends the row, since the address is used in a filter and in an
  // action.
  const std::string address = anonymised.substr(0, anonymised.size() - 1);
  PacketFilter by_src;
  // The filter names the anonymised address, so it can match only if a rule sees what the rules
  // before it wrote. It also needs the second rebuild to assign the same address as the first.
  by_src.src = address;
  ASSERT_TRUE(rebuild({make_rule(action::DropMatching{}), make_rule(action::AnonymizeIpv4{}),
                       make_rule(action::RewriteIpv4{.from = address, .to = "198.51.100.7"}, by_src)}));
  // Packets 1 and 6 come from 10.0.0.2.
  EXPECT_EQ(rows("select group_concat(packet_number) from packets where src='198.51.100.7' and mark='drop'"), "1,6\n");
  // The target address is checked when the rule is applied directly, with the same message as in a
  // preview.
  auto bad = apply_rewrite_rule(capture_.source_path, conn_, action::RewriteIpv4{.from = "10.0.0.1", .to = "x"}, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "IPv4 rewrite addresses must be valid IPv4");
}

}  // namespace

}  // namespace rules_rebuild_test
