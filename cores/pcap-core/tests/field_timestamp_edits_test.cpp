// Field edits and manual timestamp edits over imported captures: what is stored, when the rebuild runs, the
// payload that freezes a packet against later rules, and the timestamps that override every rule's.
//
// Sections: Manual timestamps.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pcap/index/store/field_ops.hpp"
#include "pcap/index/store/manual_edits.hpp"
#include "pcap/index/store/manual_timestamps.hpp"
#include "support/effective_capture.hpp"
#include "support/index_probe.hpp"
#include "support/rules_fixture.hpp"
#include "support/temp_dir.hpp"

namespace field_timestamp_edits_test {

namespace {

using namespace pcap;
using namespace pcaptest;
using Bytes = std::vector<std::uint8_t>;

// Each test gets its own six-packet UDP capture in a temporary directory, so edits to the index by
// one test cannot reach another.
class FieldEdits : public TempDirTest {
 protected:
  void SetUp() override { capture_ = effective_capture(dir_.path().string(), "c.pcap", udp_frames(6)); }
  IndexedCapture capture_;
};

PcapEditRule rewrite_destination_rule() {
  PcapEditRule rule;
  rule.id = "dst";
  rule.action = action::RewriteIpv4{"10.0.0.2", "10.9.9.9"};
  return rule;
}

TEST_F(FieldEdits, LoadReadsTheEffectiveBytes) {
  set_rules(capture_, {rewrite_destination_rule()});
  auto fields = load_packet_fields(capture_, 2);
  ASSERT_TRUE(fields) << fields.error().message;
  EXPECT_EQ(fields->dst_ip, "10.9.9.9");
  EXPECT_EQ(fields->src_port, 4000);
  // Packet numbers start at 1, so 0 matches no packet. Loading and editing must both report that
  // with the same text, even when the edit set is empty.
  for (auto r : {load_packet_fields(capture_, 0).error(), apply_field_edits(capture_, 0, {}).error()}) {
    EXPECT_EQ(r.message, "packet 0 not found");
  }
}

TEST_F(FieldEdits, EditsThatChangeNothingWriteNothingAndDoNotRebuild) {
  edit_index(capture_, "update packets set mark='drop' where packet_number=2");  // a rebuild would reset it
  PacketFieldEdits same;
  // Surrounding spaces are trimmed before the comparison, so this text equals the current source
  // address and counts as no change.
  same.src_ip = " 10.0.0.1 ";
  same.src_port = 4000;
  auto r = apply_field_edits(capture_, 2, same);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, (FieldEditOutcome{2, 0, false}));
  EXPECT_EQ(query_value(capture_, "select count(*) from manual_packet_payloads"), "0");
  // The mark set by hand works as a tripwire: it is still "drop" only because the call returned
  // without a rebuild.
  EXPECT_EQ(query_value(capture_, "select mark from packets where packet_number=2"), "drop");
}

TEST_F(FieldEdits, AChangedPortIsAPayloadThatFreezesThePacketUntilReset) {
  set_rules(capture_, {rewrite_destination_rule()});
  // Kept as the reference for the end of the test: packet 2 with the destination rule applied and
  // no manual edit.
  const Bytes rule_edited = effective_bytes(capture_, 2);
  PacketFieldEdits edits;
  edits.src_port = 5555;
  auto r = apply_field_edits(capture_, 2, edits);
  ASSERT_TRUE(r) << r.error().message;
  // The port is a two-byte field, hence 2 for the change from 4000 to 5555.
  EXPECT_EQ(*r, (FieldEditOutcome{2, 2, true}));
  EXPECT_EQ(query_value(capture_, "select count(*) from manual_packet_payloads where packet_number=2"), "1");
  EXPECT_EQ(query_value(capture_, "select src_port from packets where packet_number=2"), "5555");

  // A rule added afterwards reaches every packet but the frozen one.
  PcapEditRule anonymize;
  anonymize.id = "anon";
  anonymize.action = action::AnonymizeIpv4{};
  set_rules(capture_, {rewrite_destination_rule(), anonymize});
  EXPECT_EQ(query_value(capture_, "select src || ' ' || dst from packets where packet_number=2"), "10.0.0.1 10.9.9.9");
  EXPECT_NE(query_value(capture_, "select src from packets where packet_number=3"), "10.0.0.1");

  // The anonymizing rule has to go before the bytes are compared: once the payload is reset,
  // packet 2 follows the active rules again, and with that rule still present its source would
  // differ from the saved reference.
  set_rules(capture_, {rewrite_destination_rule()});
  ASSERT_TRUE(reset_packet_bytes(capture_, 2));
  EXPECT_EQ(effective_bytes(capture_, 2), rule_edited);
}

TEST_F(FieldEdits, FieldTextsFailAsInvalidInputAndStoreNothing) {
  // A full dump taken before the call and compared after it catches a stray write to any table,
  // not just to the payload table.
  const std::string dump = dump_index(capture_.index_path.string());
  PacketFieldEdits edits;
  // This edit is valid by itself. Pairing it with a bad address shows that one failing field
  // rejects the whole set, rather than storing the port and then stopping.
  edits.src_port = 1;
  edits.dst_ip = " 300.1.1.1 ";
  auto r = apply_field_edits(capture_, 2, edits);
  ASSERT_FALSE(r);
  // The message quotes the address after trimming, without the spaces of the input.
  EXPECT_EQ(r.error().message, "invalid IPv4 destination: 300.1.1.1");
  EXPECT_EQ(dump_index(capture_.index_path.string()), dump);
}

TEST_F(FieldEdits, BadFieldTextsGrowthAndTimestampParamsStoreNothing) {
  const std::string dump = dump_index(capture_.index_path.string());
  struct FieldCase {
    PacketFieldEdits edits;
    const char* message;
  };
  std::vector<FieldCase> field_cases(5);
  field_cases[0].edits.src_mac = " 00:11:22 ";
  field_cases[0].message = "MAC address must contain 6 bytes";
  field_cases[1].edits.dst_mac = "zz:11:22:33:44:55";
  field_cases[1].message = "MAC address contains a non-hex byte";
  field_cases[2].edits.src_ip = " 10.0.0 ";
  field_cases[2].message = "invalid IPv4 source: 10.0.0";
  field_cases[3].edits.dst_ip = "fd00::1";
  field_cases[3].message = "invalid IPv4 destination: fd00::1";
  // A well-formed IPv6 address is still rejected here because the packet is IPv4; the packet's own
  // family decides how address texts are parsed.
  field_cases[4].edits.payload = Bytes(65536, 0x41);
  field_cases[4].message = "edited payload exceeds maximum IPv4 packet size (65535 bytes)";
  for (const FieldCase& c : field_cases) {
    auto r = apply_field_edits(capture_, 2, c.edits);
    ASSERT_FALSE(r) << c.message;
    // The exact text and the error kind are both checked, so a case cannot pass by failing for
    // some other reason.
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidData) << c.message;
  }
  // The replacement alone is 65536 bytes, one over the limit for the whole packet, so the result
  // is too large whatever else the payload holds. Find and replace must hit the same limit as a
  // direct payload edit.
  auto grown = replace_in_packet(capture_, 2, false, "packet", std::string(65536, 'x'), true, false);
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().message, "edited payload exceeds maximum IPv4 packet size (65535 bytes)");

  // Builds a parameter set with a single field changed, so each table row below has one cause of
  // failure. The lambdas in the table capture nothing and therefore convert to the plain function
  // pointer taken here.
  const auto params = [](void (*set)(TimestampEditParams&)) {
    TimestampEditParams p;
    set(p);
    return p;
  };
  // Infinity and 1e300 take different paths: the first is not finite, while the second is a finite
  // number that is far too large for the seconds field of a classic pcap record.
  const std::vector<std::pair<TimestampEditParams, const char*>> timestamp_cases = {
      {params([](TimestampEditParams& p) { p.factor = -2.0; }), "timestamp scale factor must be zero or greater"},
      {params([](TimestampEditParams& p) { p.target_duration_seconds = -1.0; }),
       "target duration must be zero or greater"},
      {params([](TimestampEditParams& p) { p.offset_seconds = std::numeric_limits<double>::infinity(); }),
       "timestamp seconds must be finite"},
      {params([](TimestampEditParams& p) { p.set_first_timestamp_seconds = 1e300; }),
       "timestamp exceeds classic pcap field width"},
  };
  for (const auto& [edit, message] : timestamp_cases) {
    auto r = apply_timestamp_edits(capture_, edit);
    ASSERT_FALSE(r) << message;
    EXPECT_EQ(r.error().message, message);
  }
  // One comparison at the end covers all the failures above, since a write by any of them would
  // remain visible in the dump.
  EXPECT_EQ(dump_index(capture_.index_path.string()), dump);
}

// [SECTION] Manual timestamps

class TimestampEdits : public FieldEdits {};

TEST_F(TimestampEdits, ManualTimestampsKeepMarksAndOrdersAndOverrideRules) {
  PcapEditRule scale;
  scale.id = "scale";
  scale.action = action::TimestampScale{std::nullopt, std::nullopt, std::nullopt, 5.0, false};
  set_rules(capture_, {scale});
  // Gives packet 2 a manual row before the timestamp edit runs, so the edit has to add its times
  // to an existing row and not replace it. The order 9 set next must survive as well.
  ASSERT_TRUE(set_packet_mark(capture_, 2, PacketMark::Drop));
  edit_index(capture_, "update manual_packet_edits set edit_order=9 where packet_number=2");

  TimestampEditParams params;
  // Normalizing moves the first selected packet to zero and the offset is then added: packet 1
  // lands on 1.5, and the 1.25 second spacing puts packets 2 and 3 on 2.75 and 4.0.
  params.offset_seconds = 1.5;
  params.normalize_to_zero = true;
  params.filter = PacketFilter{};
  params.filter->packetEnd = 3;
  auto r = apply_timestamp_edits(capture_, params);
  ASSERT_TRUE(r) << r.error().message;
  // A dash stands for a null mark or order. The microseconds are joined as a plain integer without
  // padding, so 4.0 means 4 seconds and 0 microseconds.
  EXPECT_EQ(query_value(capture_, "select group_concat(packet_number || ':' || coalesce(mark,'-') || ':' || "
                                 "coalesce(edit_order,'-') || ':' || edited_timestamp_sec || '.' || "
                                 "edited_timestamp_usec) from (select * from manual_packet_edits order by 1)"),
            "1:-:-:1.500000,2:drop:9:2.750000,3:-:-:4.0");
  // Packets 1 to 3 take the manual times, the others the rule's.
  EXPECT_EQ(query_value(capture_, "select group_concat(edited_timestamp_sec) from (select * from packets order by "
                                 "packet_number)"),
            "1,2,4,8,9,10");
}

TEST_F(TimestampEdits, AnEmptySelectionStillRebuildsAndCommits) {
  // This mark exists only in the packets table, with no manual row behind it, so a rebuild sets it
  // back to "keep".
  edit_index(capture_, "update packets set mark='drop' where packet_number=2");
  TimestampEditParams params;
  params.factor = -1.0;  // not validated when nothing is selected
  params.filter = PacketFilter{};
  // The capture ends at packet 6, so a start of 100 selects nothing.
  params.filter->packetStart = 100;
  auto r = apply_timestamp_edits(capture_, params);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(query_value(capture_, "select count(*) from manual_packet_edits"), "0");
  // Unlike a field edit that changes nothing, this call does rebuild: the handmade drop is gone
  // although no manual row was written.
  EXPECT_EQ(query_value(capture_, "select mark from packets where packet_number=2"), "keep");
}

TEST_F(TimestampEdits, AnOffsetBelowZeroFailsAndKeepsTheManualRows) {
  TimestampEditParams first;
  first.offset_seconds = 10;
  first.normalize_to_zero = true;
  // Stores a valid set of manual times first, so that the failing call has rows it could damage.
  ASSERT_TRUE(apply_timestamp_edits(capture_, first));
  const std::string dump = dump_index(capture_.index_path.string());
  TimestampEditParams below;
  // Normalizing puts the first packet at 0 and the offset then moves it to -0.5, which a pcap
  // timestamp cannot hold. The dump must still contain the earlier times, starting at 10 seconds.
  below.offset_seconds = -0.5;
  below.normalize_to_zero = true;
  auto r = apply_timestamp_edits(capture_, below);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "scaled timestamp is outside the pcap range");
  EXPECT_EQ(dump_index(capture_.index_path.string()), dump);
}

}  // namespace

}  // namespace field_timestamp_edits_test
