// Checksum repair and checking: the counting rules of the repair kernel, the UDP zero rules, and the packets
// whose transport checksum cannot be computed (fragments, cut packets, cut headers).
#include <gtest/gtest.h>

#include "layer_test_frames.hpp"
#include "pcap/editing/checksums.hpp"
#include "pcap/net/bytes.hpp"

namespace pcap {
namespace checksums_test {

using namespace layertest;
using CS = ChecksumState;

// The frame with both checksums made right by the repair (checked independently against tshark elsewhere).
Bytes repaired(Bytes frame, std::uint32_t link = 1) {
  repair_checksums_in_packet(1, link, frame);
  return frame;
}

std::uint16_t at16(const Bytes& b, std::size_t at) { return net::read_be16(b, at); }

const Bytes kTcp4 = repaired(eth_ipv4_tcp(text_bytes("payload!")));
const Bytes kUdp4 = repaired(cat({ethernet(0x0800), ipv4(17, 12), udp(5000, 53, 12), text_bytes("abcd")}));
const Bytes kTcp6 = repaired(cat({ethernet(0x86DD), ipv6(6, 25), tcp(1, 2, 0x02), text_bytes("abcde")}));
const Bytes kUdp6 = repaired(cat({ethernet(0x86DD), ipv6(17, 12), udp(1, 2, 12), text_bytes("wxyz")}));

TEST(Checksums, RepairCounts) {
  // Correct IPv4 TCP: unchanged, two computations.
  Bytes same = kTcp4;
  auto outcome = repair_checksums_in_packet(1, 1, same);
  EXPECT_EQ(same, kTcp4);
  EXPECT_FALSE(outcome.changed);
  EXPECT_EQ(outcome.bytes_changed, 0u);
  EXPECT_EQ(outcome.checksum_repairs, 2u);

  // Both wrong: 4 bytes, 2 repairs, back to the right values.
  Bytes broken = kTcp4;
  broken[24] ^= 0x11;
  broken[34 + 16] ^= 0x22;
  outcome = repair_checksums_in_packet(1, 1, broken);
  EXPECT_EQ(broken, kTcp4);
  EXPECT_TRUE(outcome.changed);
  EXPECT_EQ(outcome.bytes_changed, 4u);
  EXPECT_EQ(outcome.checksum_repairs, 2u);

  struct Case {
    const char* what;
    Bytes frame;
    std::uint64_t repairs;
  };
  const Case cases[] = {
      {"ICMP", cat({ethernet(0x0800), ipv4(1, 8), {8, 0, 0, 0, 0, 1, 0, 1}}), 1},
      {"IPv6 TCP", kTcp6, 1},
      {"IPv6 UDP", kUdp6, 1},
      {"ARP", cat({ethernet(0x0806), Bytes(28, 1)}), 0},
      {"IPv6 hop-by-hop", cat({ethernet(0x86DD), ipv6(0, 8), Bytes(8, 0)}), 0},
  };
  for (Case c : cases) {
    auto o = repair_checksums_in_packet(1, 1, c.frame);
    EXPECT_EQ(o.checksum_repairs, c.repairs) << c.what;
    EXPECT_TRUE(o.warnings.empty()) << c.what;
  }
}

TEST(Checksums, UdpZeroAndComputedZero) {
  // Fill a zero payload word so that the sum over the packet comes out as 0.
  auto force_zero = [](Bytes frame, std::size_t field, std::size_t word) {
    frame = repaired(frame);
    const std::uint16_t c = at16(frame, field);
    frame[word] = std::uint8_t(c >> 8);
    frame[word + 1] = std::uint8_t(c);
    return frame;
  };
  Bytes udp0 = force_zero(cat({ethernet(0x0800), ipv4(17, 12), udp(5000, 53, 12), Bytes(4, 0)}), 40, 42);
  repair_checksums_in_packet(1, 1, udp0);
  EXPECT_EQ(at16(udp0, 40), 0xFFFF);
  EXPECT_EQ(check_packet_checksums(1, udp0).transport, CS::Valid);
  Bytes tcp0 = force_zero(eth_ipv4_tcp(Bytes(4, 0)), 50, 54);
  repair_checksums_in_packet(1, 1, tcp0);
  EXPECT_EQ(at16(tcp0, 50), 0x0000);
  EXPECT_EQ(check_packet_checksums(1, tcp0).transport, CS::Valid);

  // UDP checksum 0 ("none") is valid over IPv4 and invalid over IPv6; the repair writes a computed value.
  Bytes none4 = kUdp4;
  none4[40] = none4[41] = 0;
  EXPECT_EQ(check_packet_checksums(1, none4), (PacketChecksumStatus{true, 17, CS::Valid, CS::Valid}));
  auto o = repair_checksums_in_packet(1, 1, none4);
  EXPECT_EQ(none4, kUdp4);
  EXPECT_EQ(o.bytes_changed, 2u);
  Bytes none6 = kUdp6;
  none6[14 + 40 + 6] = none6[14 + 40 + 7] = 0;
  EXPECT_EQ(check_packet_checksums(1, none6), (PacketChecksumStatus{true, 17, CS::NotApplicable, CS::Invalid}));
  repair_checksums_in_packet(1, 1, none6);
  EXPECT_EQ(none6, kUdp6);
}

TEST(Checksums, CheckStates) {
  EXPECT_EQ(check_packet_checksums(1, kTcp4), (PacketChecksumStatus{true, 6, CS::Valid, CS::Valid}));
  EXPECT_EQ(check_packet_checksums(1, kTcp6), (PacketChecksumStatus{true, 6, CS::NotApplicable, CS::Valid}));
  EXPECT_EQ(check_packet_checksums(1, cat({ethernet(0x0806), Bytes(28, 1)})), PacketChecksumStatus{});
  Bytes bad_header = kTcp4;
  bad_header[14 + 8] ^= 1;  // TTL changed, header checksum not: the pseudo-header does not cover TTL
  EXPECT_EQ(check_packet_checksums(1, bad_header), (PacketChecksumStatus{true, 6, CS::Invalid, CS::Valid}));
  Bytes bad_payload = kTcp6;
  bad_payload.back() ^= 1;
  EXPECT_EQ(check_packet_checksums(1, bad_payload).transport, CS::Invalid);

  // Every supported link type carries the same IPv4 packet.
  const Bytes ip(kTcp4.begin() + 14, kTcp4.end());
  const std::pair<std::uint32_t, Bytes> links[] = {{0, cat({{2, 0, 0, 0}, ip})},
                                                   {0, cat({{0, 0, 0, 2}, ip})},
                                                   {101, ip},
                                                   {113, cat({Bytes(14, 0), be16(0x0800), ip})},
                                                   {276, cat({be16(0x0800), Bytes(18, 0), ip})}};
  for (const auto& [link, frame] : links) {
    EXPECT_EQ(check_packet_checksums(link, frame), (PacketChecksumStatus{true, 6, CS::Valid, CS::Valid})) << link;
  }
  EXPECT_EQ(check_packet_checksums(228, ip), PacketChecksumStatus{});

  for (const auto& status : {PacketChecksumStatus{}, PacketChecksumStatus{true, 17, CS::Invalid, CS::Valid},
                             PacketChecksumStatus{true, 6, CS::NotApplicable, CS::Invalid}}) {
    EXPECT_EQ(unpack_checksum_status(pack_checksum_status(status)), status);
  }
  EXPECT_EQ(pack_checksum_status(PacketChecksumStatus{true, 6, CS::Valid, CS::Invalid}), 0x00010601u);
}

TEST(Checksums, FragmentsAndCutPackets) {
  struct Case {
    const char* what;
    Bytes frame;
    PacketChecksumStatus status;
  };
  Bytes later = kTcp4;
  later[21] = 0x10;  // offset 16: no transport header
  Bytes first = kTcp4;
  first[20] = 0x20;  // more fragments
  const Bytes cut(kTcp4.begin(), kTcp4.end() - 3);  // total length larger than the bytes
  Bytes cut6 = kUdp6;
  cut6.pop_back();
  const Case cases[] = {
      {"later fragment", later, {false, 0, CS::Invalid, CS::NotApplicable}},
      {"first fragment", first, {true, 6, CS::Invalid, CS::NotApplicable}},
      {"cut", cut, {true, 6, CS::Valid, CS::NotApplicable}},
      {"cut IPv6", cut6, {true, 17, CS::NotApplicable, CS::NotApplicable}},
  };
  for (Case c : cases) {
    EXPECT_EQ(check_packet_checksums(1, c.frame), c.status) << c.what;
    const Bytes before = c.frame;
    auto outcome = repair_checksums_in_packet(1, 1, c.frame);
    // The IPv4 header checksum is repaired; the transport bytes are left as they were.
    const bool ipv4 = c.status.ipv4_header != CS::NotApplicable;
    EXPECT_EQ(outcome.checksum_repairs, ipv4 ? 1u : 0u) << c.what;
    EXPECT_TRUE(std::equal(before.begin() + 34, before.end(), c.frame.begin() + 34)) << c.what;
    if (ipv4) {
      EXPECT_EQ(check_packet_checksums(1, c.frame).ipv4_header, CS::Valid) << c.what;
    }
  }

  // A cut-off TCP header: the header is repaired, one warning names the packet.
  Bytes short_tcp = cat({ethernet(0x0800), ipv4(6, 12), Bytes(12, 0)});
  auto outcome = repair_checksums_in_packet(42, 1, short_tcp);
  EXPECT_EQ(outcome.checksum_repairs, 1u);
  EXPECT_EQ(outcome.bytes_changed, 2u);
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(outcome.warnings[0].code, "rewrite.short-transport");
  EXPECT_EQ(outcome.warnings[0].packetNumber, 42u);
}

TEST(Checksums, TransportOnlyRepairs) {
  // After a payload edit only the transport checksum is computed; the IPv4 header stays as it was.
  Bytes edited = kTcp4;
  edited.back() ^= 0x5a;
  edited[24] ^= 1;
  PacketRewriteOutcome outcome;
  repair_l4_checksum(1, 1, edited, outcome);
  EXPECT_EQ(outcome.checksum_repairs, 1u);
  EXPECT_EQ(check_packet_checksums(1, edited), (PacketChecksumStatus{true, 6, CS::Invalid, CS::Valid}));
  Bytes edited6 = kUdp6;
  edited6.back() ^= 0x5a;
  repair_l4_checksum(1, 1, edited6, outcome);
  EXPECT_EQ(outcome.checksum_repairs, 2u);
  EXPECT_EQ(check_packet_checksums(1, edited6).transport, CS::Valid);
  EXPECT_FALSE(outcome.changed);
  EXPECT_EQ(outcome.bytes_changed, 0u);

  // repair_ipv4_checksums is what the rewrite kernels call: header and transport, warnings to the outcome.
  Bytes rewritten = kUdp4;
  rewritten[14 + 12] = 10;  // source address rewritten
  std::vector<PcapExportWarning> warnings;
  auto ipv4 = locate_ipv4_header(1, 1, rewritten, warnings);
  PacketRewriteOutcome o;
  repair_ipv4_checksums(1, rewritten, *ipv4, o);
  EXPECT_EQ(o.checksum_repairs, 2u);
  EXPECT_EQ(check_packet_checksums(1, rewritten), (PacketChecksumStatus{true, 17, CS::Valid, CS::Valid}));
}

}  // namespace checksums_test
}  // namespace pcap
