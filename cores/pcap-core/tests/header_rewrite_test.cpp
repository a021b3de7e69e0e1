// Header field rewrites: ports, VLAN tag, IPv4 TTL/DSCP/ECN, TCP flags.
#include "pcap/editing/header_rewrite.hpp"

#include <gtest/gtest.h>

#include "kernel_test_frames.hpp"
#include "pcap/net/bytes.hpp"

namespace pcap {
namespace header_rewrite_test {

using namespace kerneltest;

// Builds Ethernet frames in memory, lets a rewrite call edit each one in place, and compares the
// returned outcome with the bytes. The outcome holds a changed flag, counts of bytes and repaired
// checksums, and warnings, so a silent skip can be told from a reported one. Fields are read at
// fixed offsets, counted from 14 Ethernet bytes and a 20-byte IPv4 header. Helper checks then
// confirm that edited frames still carry valid checksums.
TEST(PortRewrite, ProtocolTextSelects) {
  struct Case {
    std::optional<std::string_view> protocol;
    bool tcp_changed;
    bool udp_changed;
  };
  // The protocol text is trimmed and compared without case, and a blank text selects both
  // protocols just as an absent one does. A frame of the protocol not selected is skipped without
  // a warning.
  for (const Case& c : {Case{std::nullopt, true, true}, Case{"", true, true}, Case{"  ", true, true},
                        Case{" Tcp ", true, false}, Case{"TCP", true, false}, Case{"udp", false, true}}) {
    Bytes tcp = eth4_tcp("10.0.0.1", "10.0.0.2", 53, 80, bytes_of("a"));
    Bytes udp = eth4_udp("10.0.0.1", "10.0.0.2", 53, 80, bytes_of("a"));
    const auto ot = rewrite_ports_in_packet(1, 1, tcp, c.protocol, 53, 5353);
    const auto ou = rewrite_ports_in_packet(1, 1, udp, c.protocol, 53, 5353);
    EXPECT_EQ(ot.changed, c.tcp_changed) << c.protocol.value_or("<none>");
    EXPECT_EQ(ou.changed, c.udp_changed) << c.protocol.value_or("<none>");
    EXPECT_TRUE(ot.warnings.empty() && ou.warnings.empty());
    expect_checksums_valid(1, tcp);
    expect_checksums_valid(1, udp);
  }
}

TEST(PortRewrite, BothPortsCountAndIpv6IsLeft) {
  Bytes dns = eth4_udp("10.0.0.1", "10.0.0.2", 53, 53, bytes_of("query"));
  const auto o = rewrite_ports_in_packet(1, 1, dns, std::nullopt, 53, 5353);
  // Both ports hold 53, so two 2-byte fields change. Only the UDP checksum covers them, hence one
  // repair.
  EXPECT_EQ(o.bytes_changed, 4u);
  EXPECT_EQ(o.checksum_repairs, 1u);
  expect_checksums_valid(1, dns);

  Bytes v6 = eth6_tcp("2001:db8::1", "2001:db8::2", 53, 53, bytes_of("x"));
  const Bytes before = v6;
  EXPECT_FALSE(rewrite_ports_in_packet(1, 1, v6, std::nullopt, 53, 5353).changed);
  EXPECT_EQ(v6, before);
}

TEST(VlanRewrite, TagValuesAndWarnings) {
  struct Case {
    std::uint16_t tci;
    std::optional<std::uint16_t> id;
    std::optional<std::uint8_t> priority;
    std::uint16_t expected;
    std::uint64_t bytes;
  };
  // The tag word is 3 priority bits, a drop bit and a 12-bit id. Values too wide are masked, not
  // clamped: 4196 is 0x1064 and leaves 0x064, and priority 9 leaves 1. The drop bit survives, as
  // 0x1FFF becoming 0x1000 shows. A change counts both bytes even if one differs.
  for (const Case& c : {Case{0xA00A, 4196, std::nullopt, 0xA064, 2}, Case{0x000A, std::nullopt, 9, 0x200A, 2},
                        Case{0x300A, 10, 1, 0x300A, 0}, Case{0x1FFF, 0, 0, 0x1000, 2}}) {
    VlanSpec tag{0x8100, std::uint16_t(c.tci & 0x0FFF), std::uint8_t(c.tci >> 13), (c.tci & 0x1000) != 0};
    Bytes frame = ethernet(Bytes(46, 0), 0x0800, {tag});
    const auto o = rewrite_vlan_tag(1, 1, frame, c.id, c.priority);
    EXPECT_EQ(net::read_be16(frame, 14), c.expected) << std::hex << c.tci;
    EXPECT_EQ(o.bytes_changed, c.bytes);
    EXPECT_EQ(o.checksum_repairs, 0u);
  }
  Bytes short_tagged = ethernet(Bytes{0, 0}, 0x0800, {VlanSpec{}});  // 16 bytes... plus the inner type
  // Keeps the two addresses, the tag type and the tag word (12 + 2 + 2) but drops the inner type,
  // so the tag is found yet incomplete.
  short_tagged.resize(16);
  EXPECT_EQ(rewrite_vlan_tag(4, 1, short_tagged, 5, std::nullopt).warnings.at(0).code, "rewrite.short-vlan");
  Bytes untagged = ethernet(Bytes(46, 0), 0x0800);
  const auto o = rewrite_vlan_tag(4, 1, untagged, 5, std::nullopt);
  EXPECT_EQ(o.warnings.at(0).code, "rewrite.no-vlan-tag");
  EXPECT_EQ(o.warnings.at(0).message, "packet #4 has no existing VLAN tag to rewrite");
  EXPECT_EQ(rewrite_vlan_tag(4, 101, untagged, 5, std::nullopt).warnings.at(0).message,
            "packet #4 is link type 101, not Ethernet");
}

TEST(Ipv4FieldRewrite, CapsAndRepairs) {
  struct Case {
    std::optional<std::uint8_t> ttl, dscp, ecn;
    std::uint8_t tos_after, ttl_after;
    std::uint64_t bytes, repairs;
  };
  // The builder's packets have TOS 0 and TTL 64.
  for (const Case& c :
       {Case{std::nullopt, 70, std::nullopt, 63 << 2, 64, 1, 1}, Case{std::nullopt, std::nullopt, 7, 3, 64, 1, 1},
        Case{64, std::nullopt, std::nullopt, 0, 64, 0, 0}, Case{1, std::nullopt, std::nullopt, 0, 1, 1, 1},
        Case{1, 10, 1, (10 << 2) | 1, 1, 2, 1}}) {
    Bytes frame = eth4_tcp("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("abc"));
    const Bytes before = frame;
    const auto o = rewrite_ipv4_fields_in_packet(1, 1, frame, c.ttl, c.dscp, c.ecn);
    EXPECT_EQ(frame[15], c.tos_after);
    EXPECT_EQ(frame[22], c.ttl_after);
    EXPECT_EQ(o.bytes_changed, c.bytes);
    // TTL and TOS lie under the IPv4 header checksum but outside TCP's pseudo-header, so changing
    // both still needs one repair.
    EXPECT_EQ(o.checksum_repairs, c.repairs);
    EXPECT_EQ(o.changed, c.bytes > 0);
    expect_checksums_valid(1, frame);
    if (c.bytes == 0) {
      EXPECT_EQ(frame, before);
    }
  }
}

TEST(TcpFlagRewrite, ReservedBitsNsAndSkips) {
  TcpFields fields = tcp_fields(1, 2, tcp_flags::kTcpAck);
  Bytes frame = ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), fields, bytes_of("x")), 0x0800);
  frame[14 + 20 + 12] |= 0x0E;  // reserved bits set
  // Setting bits by hand broke the TCP checksum; repairing it here makes the later repair count
  // belong to the flag rewrite alone.
  repair_checksums_in_packet(1, 1, frame);
  const auto o = rewrite_tcp_flags_in_packet(1, 1, frame, 0x012);
  EXPECT_EQ(frame[46], 0x50);
  EXPECT_EQ(frame[47], 0x12);
  EXPECT_EQ(o.bytes_changed, 2u);  // byte 12 (reserved bits) and byte 13 (SYN added)
  EXPECT_EQ(o.checksum_repairs, 1u);
  expect_checksums_valid(1, frame);

  // Only the low nine bits are used: bit 8 goes to the low bit of byte 46, the rest fills byte 47,
  // and 0xE000 is dropped.
  const auto ns = rewrite_tcp_flags_in_packet(1, 1, frame, 0xE1FF);
  EXPECT_EQ(frame[46], 0x51);
  EXPECT_EQ(frame[47], 0xFF);
  EXPECT_EQ(ns.bytes_changed, 2u);

  Bytes udp = eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("x"));
  EXPECT_FALSE(rewrite_tcp_flags_in_packet(1, 1, udp, 0x12).changed);
  Ipv4Fields later = ipv4_fields("10.0.0.1", "10.0.0.2", 6);
  // Offset 0xb9 is 185 units of 8 bytes, so this fragment starts at byte 1480 and has payload
  // where TCP flags would be.
  later.flags_and_fragment = 0x00b9;
  Bytes fragment = ethernet(ipv4(later, Bytes(40, 1)), 0x0800);
  const auto of = rewrite_tcp_flags_in_packet(1, 1, fragment, 0x12);
  EXPECT_FALSE(of.changed);
  EXPECT_TRUE(of.warnings.empty());
}

}  // namespace header_rewrite_test
}  // namespace pcap
