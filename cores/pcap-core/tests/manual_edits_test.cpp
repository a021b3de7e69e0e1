// Manual packet edits over imported captures: marks, byte saves in both stored forms, resets, replacements,
// tshark's view of repaired checksums, and an override that a later rule would leave outside the packet.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "pcap/index/store/manual_edits.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "support/effective_capture.hpp"
#include "support/frames.hpp"
#include "support/index_probe.hpp"
#include "support/rules_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace manual_edits_test {

namespace {

using namespace pcap;
using namespace pcaptest;
using Bytes = std::vector<std::uint8_t>;

// Each test edits one packet of a freshly imported capture, then reads the result back two ways:
// effective_bytes gives the packet as rules and manual edits leave it, and SQL on the index shows
// which rows hold the edit. The manual tables keep the marks, single-byte overrides and whole
// payloads, while the packets table holds the state that a rebuild derives from them. A test can
// therefore tell a stored edit from its rebuilt effect.
class ManualEdits : public TempDirTest {
 protected:
  // Ten UDP frames of 80 bytes, numbered from 1: Ethernet takes 14 bytes, IPv4 20 and UDP 8, so
  // the payload starts at offset 42. The fixed offsets in the tests depend on this layout.
  void SetUp() override { capture_ = effective_capture(dir_.path().string(), "c.pcap", udp_frames(10)); }
  IndexedCapture capture_;
};

// 99 lies past the last packet and 0 before the first. The row count proves that the refused mark
// left nothing behind.
TEST_F(ManualEdits, MarkOfAMissingPacketStoresNothing) {
  for (std::uint64_t n : {99u, 0u}) {
    auto r = set_packet_mark(capture_, n, PacketMark::Drop);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, fmt::format("packet {} not found", n));
  }
  EXPECT_EQ(query_value(capture_, "select count(*) from manual_packet_edits"), "0");
}

// A manual mark outranks the rules, and a second mark replaces the first instead of adding a row.
TEST_F(ManualEdits, TheLastMarkWinsAndKeepsThePacketUnderADropRule) {
  PacketFilter all;
  all.packetStart = 1;
  set_rules(capture_, {make_rule(action::DropMatching{}, all, "drop-all")});
  ASSERT_TRUE(set_packet_mark(capture_, 3, PacketMark::Drop));
  ASSERT_TRUE(set_packet_mark(capture_, 3, PacketMark::Keep));
  EXPECT_EQ(query_value(capture_, "select group_concat(packet_number || ':' || mark) from manual_packet_edits"),
            "3:keep");
  // Packets 2 and 4 show that the drop rule really applies; without them, a keep on packet 3 could
  // just mean that the rule matched nothing.
  EXPECT_EQ(query_value(capture_, "select group_concat(mark) from packets where packet_number in (2,3,4)"),
            "drop,keep,drop");
}

// Saving the bytes a packet already has must not create an edit, yet the packet rows are still
// derived again.
TEST_F(ManualEdits, IdenticalBytesWriteNothingButRebuild) {
  const Bytes bytes = effective_bytes(capture_, 2);
  edit_index(capture_, "update packets set mark='drop' where packet_number=2");  // only a rebuild resets it
  auto r = save_packet_bytes(capture_, 2, hex_text(bytes), false);
  ASSERT_TRUE(r) << r.error().message;
  // The outcome holds the packet number, the resulting length and whether the bytes are now edited
  // by hand, here false.
  EXPECT_EQ(*r, (PacketBytesOutcome{2, bytes.size(), false}));
  // The sum is zero only if neither stored form, override nor payload, was written.
  EXPECT_EQ(query_value(capture_, "select (select count(*) from manual_byte_overrides) + (select count(*) from manual_packet_payloads)"),
            "0");
  EXPECT_EQ(query_value(capture_, "select mark from packets where packet_number=2"), "keep");
}

// The length picks the stored form: 80 bytes over 80 become one row per changed byte, 81 bytes
// become a whole payload.
TEST_F(ManualEdits, SameLengthSavesOverridesAndOtherLengthsSaveAPayload) {
  Bytes bytes = effective_bytes(capture_, 4);
  bytes[50] ^= 0xff;
  auto single = save_packet_bytes(capture_, 4, hex_text(bytes), false);
  ASSERT_TRUE(single) << single.error().message;
  EXPECT_EQ(*single, (PacketBytesOutcome{4, 80, true}));
  EXPECT_EQ(query_value(capture_, "select group_concat(byte_offset || '=' || value) from manual_byte_overrides"),
            fmt::format("50={}", bytes[50]));
  EXPECT_EQ(effective_bytes(capture_, 4), bytes);

  bytes.push_back(0x42);
  auto longer = save_packet_bytes(capture_, 4, hex_text(bytes), false);
  ASSERT_TRUE(longer) << longer.error().message;
  EXPECT_EQ(*longer, (PacketBytesOutcome{4, 81, true}));
  // The payload takes the place of the earlier override at byte 50, so one packet does not keep
  // both forms.
  EXPECT_EQ(query_value(capture_, "select count(*) from manual_byte_overrides"), "0");
  EXPECT_EQ(query_value(capture_, "select count(*) from manual_packet_payloads where packet_number=4 and raw_byte_edited=1"), "1");
  EXPECT_EQ(effective_bytes(capture_, 4), bytes);
}

// The packet grows to 84 bytes and is then saved with 80. Although 80 is the imported length
// again, the second save leaves no override rows, and none of the four extra bytes survive.
TEST_F(ManualEdits, ASaveOverALongerPayloadIsExactlyTheTypedBytes) {
  Bytes bytes = effective_bytes(capture_, 5);
  Bytes longer = bytes;
  longer.insert(longer.end(), {1, 2, 3, 4});
  ASSERT_TRUE(save_packet_bytes(capture_, 5, hex_text(longer), false));
  bytes[60] = 0x99;
  auto r = save_packet_bytes(capture_, 5, hex_text(bytes), false);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, (PacketBytesOutcome{5, 80, true}));
  EXPECT_EQ(effective_bytes(capture_, 5), bytes);
  EXPECT_EQ(query_value(capture_, "select count(*) from manual_byte_overrides"), "0");
}

// The index path lies in a folder that does not exist, so opening it could not give the hex
// messages expected here. Getting them shows that the text is parsed first.
TEST_F(ManualEdits, BadHexFailsBeforeTheIndexIsOpened) {
  IndexedCapture nowhere = capture_;
  nowhere.index_path = dir_.path() / "missing" / "index.sqlite";
  const std::vector<std::pair<const char*, const char*>> cases = {
      {" \t", "hex payload cannot be empty"},
      {"abc", "hex payload must contain full bytes"},
      {"zz", "hex payload contains a non-hex byte"},
  };
  for (const auto& [hex, message] : cases) {
    auto saved = save_packet_bytes(nowhere, 1, hex, false);
    ASSERT_FALSE(saved) << hex;
    EXPECT_EQ(saved.error().message, message);
    auto replaced = replace_in_packet(nowhere, 1, true, hex, "00", true, false);
    ASSERT_FALSE(replaced) << hex;
    EXPECT_EQ(replaced.error().message, message);
  }
  // The search bytes are valid this time, so the error has to come from the replacement.
  EXPECT_EQ(replace_in_packet(nowhere, 1, true, "00", "zz", true, false).error().message,
            "hex payload contains a non-hex byte");
  EXPECT_FALSE(std::filesystem::exists(nowhere.index_path.parent_path()));
}

// The save is asked to repair checksums, and tshark judges the result independently of the
// project's own checksum code.
TEST_F(ManualEdits, RepairedChecksumsAreGoodInTshark) {
  Bytes bytes = effective_bytes(capture_, 6);
  bytes[45] = 'X';   // in the UDP payload: the UDP checksum no longer fits
  bytes[22] = 0x01;  // the IPv4 TTL: neither does the header checksum
  auto r = save_packet_bytes(capture_, 6, hex_text(bytes), true);
  ASSERT_TRUE(r) << r.error().message;
  const Bytes saved = effective_bytes(capture_, 6);
  EXPECT_EQ(saved[45], 'X');
  EXPECT_NE(saved, bytes);  // the checksum bytes changed as well
  // tshark reads capture files, not the index, so the saved bytes go into a capture of their own.
  ClassicPcapWriter writer;
  writer.add(1, 0, std::string_view(reinterpret_cast<const char*>(saved.data()), saved.size()));
  writer.write(dir_.file("saved.pcap"));
  // Checksum checking is switched on explicitly because tshark may leave it off. Status 1 means
  // good, so the expected line is one packet with both the IPv4 and the UDP checksum good.
  EXPECT_EQ(run_checker({"tshark", "-n", "-r", dir_.file("saved.pcap"), "-o", "ip.check_checksum:TRUE", "-o",
                         "udp.check_checksum:TRUE", "-T", "fields", "-e", "ip.checksum.status", "-e",
                         "udp.checksum.status"}),
            "1\t1\n");
}

// The mark is stored before the bytes, so it has to survive both the save and the reset. The
// 40-byte save cuts the packet inside its UDP header and is kept as a payload.
TEST_F(ManualEdits, ResetKeepsTheMarkAndBringsBackTheRuleBytes) {
  const Bytes original = effective_bytes(capture_, 7);
  Bytes bytes = original;
  bytes.resize(40);
  ASSERT_TRUE(set_packet_mark(capture_, 7, PacketMark::Drop));
  ASSERT_TRUE(save_packet_bytes(capture_, 7, hex_text(bytes), false));
  auto r = reset_packet_bytes(capture_, 7);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, (PacketBytesOutcome{7, 80, false}));
  EXPECT_EQ(effective_bytes(capture_, 7), original);
  EXPECT_EQ(query_value(capture_, "select mark from manual_packet_edits where packet_number=7"), "drop");
  // Packet 8 has no edit to remove, which still counts as success; packet 11 does not exist and is
  // an error.
  EXPECT_TRUE(reset_packet_bytes(capture_, 8));
  EXPECT_EQ(reset_packet_bytes(capture_, 11).error().message, "packet 11 not found");
}

// The steps share packet 3, so their order matters: the two that find nothing come first, while
// the index can still be compared with the first dump.
TEST_F(ManualEdits, ReplaceInOnePacket) {
  const std::string dump = dump_index(capture_.index_path.string());
  auto absent = replace_in_packet(capture_, 3, false, "absent", "x", true, false);
  ASSERT_TRUE(absent) << absent.error().message;
  EXPECT_EQ(*absent, (PacketReplaceOutcome{false, 0, 0}));
  // An empty text search is a successful no-op, unlike a blank hex search, which is refused as an
  // empty payload.
  auto empty = replace_in_packet(capture_, 3, false, "", "x", true, false);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->replaced);
  EXPECT_EQ(dump_index(capture_.index_path.string()), dump);

  // "." is 2e: a blank hex replacement deletes every occurrence, and the IP and UDP lengths follow.
  auto deleted = replace_in_packet(capture_, 3, true, "2e", "  ", true, true);
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_TRUE(deleted->replaced);
  // 80 bytes less 42 of headers and 8 of "packet 3" leave 30 dots.
  EXPECT_EQ(deleted->replacements, 80u - 42u - 8u);
  const Bytes bytes = effective_bytes(capture_, 3);
  EXPECT_EQ(std::string(bytes.begin() + 42, bytes.end()), "packet 3");
  // The info column is derived by the rebuild, so Len=8 shows that the packet was decoded again
  // with its new UDP length.
  EXPECT_NE(query_value(capture_, "select info from packets where packet_number=3").find("Len=8"), std::string::npos);

  // The source address is only in the header: a change of length cannot go there.
  auto outside = replace_in_packet(capture_, 3, true, "0a000001", "0a", true, false);
  ASSERT_FALSE(outside);
  EXPECT_NE(outside.error().message.find("only outside its payload"), std::string::npos) << outside.error().message;
}

// The override sits at offset 79, the last byte. Removing even one run of four dots leaves at most
// 76 bytes, so the rule is refused until the reset takes the override away.
TEST_F(ManualEdits, AnOverrideARuleWouldLeaveOutsideThePacketBlocksUntilReset) {
  Bytes bytes = effective_bytes(capture_, 1);
  bytes[79] = 0x00;
  ASSERT_TRUE(save_packet_bytes(capture_, 1, hex_text(bytes), false));
  const PcapEditRule shorten = make_rule(action::ReplacePayload{"....", "", false, true}, {}, "shorten");
  auto blocked = try_set_rules(capture_, {shorten});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "manual byte override is outside the packet");
  ASSERT_TRUE(reset_packet_bytes(capture_, 1));
  auto stored = try_set_rules(capture_, {shorten});
  EXPECT_TRUE(stored) << stored.error().message;
}

}  // namespace

}  // namespace manual_edits_test
