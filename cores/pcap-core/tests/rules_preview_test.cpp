// Rule previews: the dry runs of rewrite kinds and the completion of the other kinds, never writing.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "pcap/editing/rule_preview.hpp"
#include "pcap/index/store/rebuild.hpp"
#include "support/effective_capture.hpp"
#include "support/rules_fixture.hpp"
#include "support/temp_dir.hpp"

namespace rules_preview_test {

// Actions are written with designated initializers naming only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace pcap;
using namespace pcaptest;

class Preview : public TempDirTest {
 protected:
  // Has to come first in a case, since preview() needs both the capture and the connection.
  void open(std::vector<FixtureFrame> frames) {
    capture_ = effective_capture(dir_.path().string(), "cap.pcap", frames);
    auto conn = sqlite_open_connection(capture_.index_path);
    ASSERT_TRUE(conn);
    conn_ = std::move(*conn);
  }
  // Wraps the dry run for valid arguments and compares the index before and after, so each case
  // that uses it also checks that previewing writes nothing.
  PcapRulePreview preview(PcapEditAction action, PacketFilter filter = {}) {
    const std::string before = dump_index(capture_.index_path.string());
    auto p = build_rule_preview(capture_.source_path, conn_, make_rule(std::move(action), std::move(filter)));
    EXPECT_EQ(dump_index(capture_.index_path.string()), before);
    EXPECT_TRUE(p) << p.error().message;
    // A failed preview has been reported by now. An empty one is returned so that the caller does
    // not read a value that is not there.
    return p ? *p : PcapRulePreview{};
  }
  IndexedCapture capture_;
  SqliteConnection conn_;
};

// n UDP frames whose sources cycle through `sources` addresses, all to 10.1.0.1, ports from the list in turn.
std::vector<FixtureFrame> udp_from(std::size_t n, std::size_t sources) {
  std::vector<FixtureFrame> frames;
  for (std::size_t i = 0; i < n; ++i) {
    // With 4 sources the last byte runs 1, 2, 3, 4, 1 and so on. The ports stay at 5000 and 53 in
    // each frame.
    const ByteBuffer ip = ipv4_udp(ipv4_fields("10.0.0." + std::to_string(i % sources + 1), "10.1.0.1"), 5000, 53,
                                   bytes_of("query"));
    frames.push_back(FixtureFrame{ethernet(ip, 0x0800), kLinkEthernet});
  }
  return frames;
}

TEST_F(Preview, AnonymizeCountsEndpointsAndPackets) {
  open(udp_from(12, 4));  // 4 sources and the one destination: 5 addresses
  const PcapRulePreview p = preview(action::AnonymizeIpv4{});
  EXPECT_EQ(p.summary.key, "edit-plan.summary.anonymizeIpv4Applied");
  // Endpoints counts distinct addresses, sources and destinations together, while count is the
  // number of packets.
  EXPECT_EQ(p.summary.params.at("endpoints"), "5");
  EXPECT_EQ(p.summary.params.at("count"), "12");
  EXPECT_EQ(p.matchingPackets, 12u);
  EXPECT_EQ(p.packetsChanged, 12u);

  // The capture holds UDP alone, so this filter selects nothing. The summary then keeps the plain
  // key, without the "Applied" ending seen above.
  PacketFilter none;
  none.protocol = "ICMP";
  const PcapRulePreview nothing = preview(action::RewriteIpv4{.from = "10.0.0.1", .to = "10.0.0.2"}, none);
  EXPECT_EQ(nothing.matchingPackets, 0u);
  EXPECT_EQ(nothing.packetsChanged, 0u);
  EXPECT_TRUE(nothing.warnings.empty());
  EXPECT_EQ(nothing.summary.key, "edit-plan.summary.rewriteIpv4");
}

TEST_F(Preview, DropCountsOnlyPacketsNotYetDropped) {
  open(udp_from(10, 2));
  edit_index(capture_, "update packets set mark='drop' where packet_number in (2,4,6)");
  const PcapRulePreview p = preview(action::DropMatching{});
  // Packets already dropped still match the rule. They are left out of the changed count alone: 10
  // - 3 = 7.
  EXPECT_EQ(p.matchingPackets, 10u);
  EXPECT_EQ(p.packetsChanged, 7u);
}

TEST_F(Preview, ChecksumRepairOfCorrectPacketsCountsRepairsButNoChange) {
  std::vector<FixtureFrame> frames;
  for (int i = 0; i < 3; ++i) {
    const ByteBuffer ip = ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp_fields(1000, 80, tcp_flags::kTcpAck),
                                   bytes_of("data"));
    frames.push_back(FixtureFrame{ethernet(ip, 0x0800), kLinkEthernet});
  }
  open(frames);
  const PcapRulePreview p = preview(action::RepairChecksums{});
  EXPECT_EQ(p.packetsChanged, 0u);
  EXPECT_EQ(p.bytesChanged, 0u);
  // Two checksums per packet, IPv4 header and TCP, over 3 packets. They are computed anew and
  // counted even though the bytes come out the same, so no packet counts as changed.
  EXPECT_EQ(p.checksumRepairs, 6u);
}

TEST_F(Preview, BadArgumentsFailBeforeAnyPacketIsRead) {
  open(udp_from(2, 1));
  // With the capture gone, a read would give an I/O error. Getting the argument's own message
  // shows that the check comes first.
  std::filesystem::remove(capture_.source_path);
  struct Case {
    PcapEditAction action;
    std::string error;
  };
  // A prefix of one blank counts as empty, and a hex text needs whole bytes, so "0" is refused
  // while "00" passes.
  const Case cases[] = {
      {action::RewriteMac{.from = "02:00:00:00:00:0a", .to = "02:00:00"}, "MAC address must contain 6 bytes"},
      {action::RewriteMac{.from = "02:00:00:00:00:0a", .to = "02:00:00:00:00:zz"}, "MAC address contains a non-hex byte"},
      {action::RewriteIpv4{.from = "10.0.0.1", .to = "10.0.0"}, "IPv4 rewrite addresses must be valid IPv4"},
      {action::AnonymizeIpv4{.prefix = " "}, "IPv4 anonymization prefix is empty"},
      {action::ReplacePayload{.find = "", .replace = "00", .is_hex = true}, "hex payload cannot be empty"},
      {action::ReplacePayload{.find = "00", .replace = "0", .is_hex = true}, "hex payload must contain full bytes"},
      {action::InsertDelay{.after_packet = 1, .delay_seconds = NAN}, "insert delay requires a finite delay in seconds"},
  };
  for (const Case& c : cases) {
    auto p = build_rule_preview(capture_.source_path, conn_, make_rule(c.action));
    ASSERT_FALSE(p) << c.error;
    EXPECT_EQ(p.error().message, c.error);
  }
  // With valid arguments the missing file is what fails.
  auto read = build_rule_preview(capture_.source_path, conn_, make_rule(action::ZeroPayloads{}));
  ASSERT_FALSE(read);
  // Shows that the removed file does matter once the arguments are valid, without which the loop
  // above would prove nothing.
  EXPECT_EQ(read.error().kind, ErrorKind::Io);
}

TEST_F(Preview, CompletionOfTheOtherKinds) {
  open(udp_from(60, 3));
  edit_index(capture_, "update packets set mark='drop' where packet_number in (1,2)");
  // The preview of a keep-only rule without a selector succeeds with a warning, although a rebuild
  // refuses the same rule. The empty filter matches everything, so the two dropped packets would
  // come back.
  const PcapRulePreview keep = preview(action::KeepOnlyMatching{});
  ASSERT_EQ(keep.warnings.size(), 1u);
  EXPECT_EQ(keep.warnings[0].code, "rule.empty-keep-only-filter");
  EXPECT_EQ(keep.warnings[0].message, "keep-only and trim rules need at least one selector");
  EXPECT_EQ(keep.packetsChanged, 2u);
  // A bound in the action counts as a selector, so an empty filter draws no warning here.
  EXPECT_TRUE(preview(action::TrimRange{.packet_start = 10}).warnings.empty());
  // The action's start 10 replaces the filter's 20: packets 10 to 60 are 51. Using the filter's
  // bound would give 41.
  EXPECT_EQ(preview(action::TrimRange{.packet_start = 10}, [] {
              PacketFilter f;
              f.packetStart = 20;
              return f;
            }()).matchingPackets,
            51u);

  const PcapRulePreview extract = preview(action::ExtractMatching{});
  ASSERT_EQ(extract.warnings.size(), 1u);
  EXPECT_EQ(extract.warnings[0].severity, "info");
  EXPECT_EQ(extract.warnings[0].code, "rule.extract-preview");
  // Extraction counts the matching packets, the two dropped ones included.
  EXPECT_EQ(extract.packetsChanged, 60u);

  PacketFilter start3;
  start3.packetStart = 3;
  PacketFilter start50;
  start50.packetStart = 50;
  // Packets 6 to 60 come after packet 5, which makes 55. The filter's start at 3 adds nothing, as
  // both conditions must hold.
  EXPECT_EQ(preview(action::InsertDelay{.after_packet = 5, .delay_seconds = 1}, start3).matchingPackets, 55u);
  // Here the filter is the narrower condition: packets 50 to 60 are 11.
  EXPECT_EQ(preview(action::InsertDelay{.after_packet = 5, .delay_seconds = 1}, start50).packetsChanged, 11u);
  // Adding 1 to the largest 64-bit value would wrap to 0 and select the whole capture. The
  // expected result is that nothing follows such a packet.
  EXPECT_EQ(preview(action::InsertDelay{.after_packet = UINT64_MAX, .delay_seconds = 1}).matchingPackets, 0u);

  // Packet numbers run from 1 to 60, so 61 and 0 lie just outside. A preview reports zero packets
  // for them and no error.
  for (const PcapEditAction& a : {PcapEditAction(action::DuplicatePacket{.packet_number = 61}),
                                  PcapEditAction(action::AnnotatePacket{.packet_number = 0})}) {
    const PcapRulePreview missing = preview(a);
    EXPECT_EQ(missing.matchingPackets, 0u);
    EXPECT_EQ(missing.packetsChanged, 0u);
  }
  const PcapRulePreview present = preview(action::DuplicatePacket{.packet_number = 60}, start50);
  // The count is the one source packet, not the 11 packets that the filter selects.
  EXPECT_EQ(present.matchingPackets, 1u);
  EXPECT_EQ(present.summary.key, "edit-plan.summary.duplicatePacket");
  EXPECT_EQ(preview(action::TimestampScale{.factor = 9}).packetsChanged, 60u);
}

TEST_F(Preview, KeepOnlyCountMatchesTheRowsTheRebuildChanges) {
  std::vector<FixtureFrame> frames;
  for (std::uint16_t port : {53, 80}) {
    frames.push_back({ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), port, 9, bytes_of("x")), 0x0800)});
  }
  for (int i = 0; i < 2; ++i) {  // no ports: ICMP
    frames.push_back({ethernet(ipv4(ipv4_fields("10.0.0.1", "10.0.0.2", 1), icmp(8, 0, bytes_of("ping"))), 0x0800)});
  }
  open(frames);
  PacketFilter dns;
  // The ICMP packets have no source port. In SQL a comparison with null is neither true nor false,
  // so a plain negation of the filter would miss them, and the count would be 1 instead of 3.
  dns.srcPort = 53;
  EXPECT_EQ(preview(action::KeepOnlyMatching{}, dns).packetsChanged, 3u);
  // Applies the rule that was just previewed. Packets 2, 3 and 4 turn to drop, the same three that
  // the preview counted.
  ASSERT_TRUE(rebuild_effective_capture(capture_.source_path, conn_, {make_rule(action::KeepOnlyMatching{}, dns)}));
  EXPECT_EQ(query_rows(capture_, "select group_concat(mark) from (select mark from packets order by packet_number)"), "keep,drop,drop,drop\n");
}

}  // namespace

}  // namespace rules_preview_test
