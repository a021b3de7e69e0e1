// Packet fields (view and writes) and the find-and-replace kernel.
#include <gtest/gtest.h>

#include "kernel_test_frames.hpp"
#include "pcap/editing/find_replace.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/net/bytes.hpp"

namespace pcap {
namespace find_replace_fields_test {

using namespace kerneltest;

// Offsets of the payload in an Ethernet frame whose IPv4 and TCP headers carry no options: 14 + 20
// + 20 = 54 for TCP and 14 + 20 + 8 = 42 for UDP.
constexpr std::size_t kTcpPayload = 14 + 20 + 20;
constexpr std::size_t kUdpPayload = 14 + 20 + 8;

TEST(PacketFields, ViewOfLayers) {
  // The first argument is the pcap link type: 1 for Ethernet and 101 for raw IP, where the frame
  // begins directly with the IP header.
  const PacketFields udp = read_packet_fields(1, eth4_udp("10.0.0.1", "10.0.0.2", 5000, 53, bytes_of("hello world")));
  EXPECT_TRUE(udp.has_ethernet);
  EXPECT_EQ(udp.src_mac, "02:00:00:00:00:0a");
  EXPECT_EQ(udp.dst_mac, "02:00:00:00:00:0b");
  EXPECT_EQ(udp.src_ip, "10.0.0.1");
  EXPECT_EQ(udp.ttl, 64);
  EXPECT_EQ(udp.protocol, 17);
  EXPECT_EQ(udp.dst_port, 53);
  EXPECT_EQ(udp.payload_offset, kUdpPayload);
  EXPECT_EQ(udp.payload_len, 11u);
  EXPECT_TRUE(udp.payload_printable);
  EXPECT_EQ(udp.payload_text, "hello world");
  // A single zero byte is enough to make a payload count as not printable.
  EXPECT_FALSE(read_packet_fields(1, eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, Bytes{'a', 0})).payload_printable);

  const PacketFields v6 = read_packet_fields(
      101, ipv6_tcp(ip6("2001:db8::1"), ip6("::ffff:10.0.0.1"), tcp_fields(1, 2, 0x12), bytes_of("x")));
  EXPECT_FALSE(v6.has_ethernet);
  EXPECT_TRUE(v6.is_ipv6);
  // An IPv4-mapped address keeps its dotted tail in the text form.
  EXPECT_EQ(v6.dst_ip, "::ffff:10.0.0.1");
  EXPECT_EQ(v6.tcp_flags, 0x12);
  // No Ethernet header here: 40 bytes of IPv6 plus 20 of TCP.
  EXPECT_EQ(v6.payload_offset, 60u);

  TcpFields options = tcp_fields(1, 2, 0x10);
  // Twelve option bytes stretch the TCP header from 20 to 32, so the payload offset must come from
  // the data offset field and not from a fixed header size.
  options.options = Bytes(12, 1);
  const PacketFields wide =
      read_packet_fields(1, ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), options, bytes_of("p")), 0x0800));
  EXPECT_EQ(wide.payload_offset, 14u + 20 + 32);

  TcpFields bad = tcp_fields(1, 2, 0x18);
  // The data offset counts 4-byte words, so 3 claims a 12-byte header, shorter than the 20-byte
  // minimum. Ports and flags sit at fixed positions and are still read, but no payload start can
  // be derived.
  bad.data_offset = 3;
  const PacketFields low =
      read_packet_fields(1, ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), bad, bytes_of("data")), 0x0800));
  EXPECT_EQ(low.tcp_flags, 0x18);
  EXPECT_EQ(low.src_port, 1);
  EXPECT_FALSE(low.payload_offset);
  EXPECT_EQ(low.payload_len, 0u);

  Ipv4Fields later = ipv4_fields("10.0.0.1", "10.0.0.2", 6);
  // The low 13 bits hold the fragment offset in 8-byte units, so 0x0010 places this fragment 128
  // bytes into the datagram. It starts with data, not a TCP header, and reading ports from it
  // would give invented values.
  later.flags_and_fragment = 0x0010;
  const PacketFields fragment = read_packet_fields(1, ethernet(ipv4(later, Bytes(40, 0)), 0x0800));
  EXPECT_EQ(fragment.src_ip, "10.0.0.1");
  EXPECT_FALSE(fragment.src_port || fragment.protocol || fragment.payload_offset);

  const PacketFields arp =
      read_packet_fields(1, ethernet(pcaptest::arp(1, kMacA, ip4("10.0.0.1"), kMacB, ip4("10.0.0.2")), 0x0806));
  // ARP has no IP header, so only the Ethernet addresses are filled in.
  EXPECT_TRUE(arp.src_mac && arp.dst_mac);
  EXPECT_FALSE(arp.src_ip || arp.src_port);
}

TEST(PacketFields, WriteEditsAndErrors) {
  const Bytes frame = eth4_udp("10.0.0.1", "10.0.0.2", 5000, 53, Bytes(10, 'a'));
  PacketFieldEdits same;
  // Padded but equal to the current source address, so it is not a change; the blank destination
  // below is taken as no edit, not as an invalid address.
  same.src_ip = " 10.0.0.1 ";
  same.dst_ip = "   ";
  auto unchanged = write_packet_fields(1, 1, frame, same);
  ASSERT_TRUE(unchanged);
  EXPECT_FALSE(unchanged->second.changed);

  struct Bad {
    PacketFieldEdits edits;
    std::string message;
  };
  std::vector<Bad> bad(6);
  bad[0].edits.src_ip = " 2001:db8::1 ", bad[0].message = "invalid IPv4 source: 2001:db8::1";
  bad[1].edits.dst_ip = "10.0.0.300", bad[1].message = "invalid IPv4 destination: 10.0.0.300";
  bad[2].edits.src_mac = "00:11", bad[2].message = "MAC address must contain 6 bytes";
  bad[3].edits.dst_mac = "zz:11:22:33:44:55", bad[3].message = "MAC address contains a non-hex byte";
  // IPv4 counts its own 20-byte header and the 8 bytes of UDP in the total length, leaving 65535 -
  // 28 = 65507 bytes for the payload. This is one more.
  bad[4].edits.payload = Bytes(65535 - 28 + 1, 'b'),
  bad[4].message = "edited payload exceeds maximum IPv4 packet size (65535 bytes)";
  // The port is valid, but the address error must still fail the call.
  bad[5].edits.src_port = 1, bad[5].edits.src_ip = "nope", bad[5].message = "invalid IPv4 source: nope";
  for (const Bad& b : bad) {
    const auto r = write_packet_fields(1, 1, frame, b.edits);
    ASSERT_FALSE(r) << b.message;
    EXPECT_EQ(r.error().message, b.message);
  }
  const Bytes v6 = eth6_udp("2001:db8::1", "2001:db8::2", 1, 2, bytes_of("x"));
  PacketFieldEdits v6_bad;
  v6_bad.src_ip = "10.0.0.1";
  EXPECT_EQ(write_packet_fields(1, 1, v6, v6_bad).error().message, "invalid IPv6 source: 10.0.0.1");
  // Cleared so that the bad destination is the only error left; the same is done below before the
  // payload case.
  v6_bad.src_ip.reset();
  v6_bad.dst_ip = "2001:db8::zz";
  EXPECT_EQ(write_packet_fields(1, 1, v6, v6_bad).error().message, "invalid IPv6 destination: 2001:db8::zz");
  v6_bad.dst_ip.reset();
  // The IPv6 length field leaves out the fixed 40-byte header, so only the 8 bytes of UDP are
  // subtracted from 65535, unlike the 28 for IPv4.
  v6_bad.payload = Bytes(65535 - 8 + 1, 'c');
  EXPECT_EQ(write_packet_fields(1, 1, v6, v6_bad).error().message,
            "edited payload exceeds maximum IPv6 payload size (65535 bytes)");

  PacketFieldEdits all;
  // The destination port is already 53, so giving it again must add nothing to the byte count
  // checked below.
  all.src_mac = "02:11:22:33:44:55", all.src_ip = "192.0.2.9", all.ttl = 3, all.src_port = 7, all.dst_port = 53;
  all.tcp_flags = 0x02;  // ignored on UDP
  all.payload = Bytes(20, 'z');
  all.repair_checksums = true;
  const auto r = write_packet_fields(1, 1, frame, all);
  ASSERT_TRUE(r);
  // Whole fields are counted, not differing bytes: the MAC adds 6 although its first byte stays
  // 02. With address 4, TTL 1, source port 2 and the new 20-byte payload the sum is 33.
  EXPECT_EQ(r->second.bytes_changed, 6u + 4 + 1 + 2 + 20);
  // One repair for the IPv4 header checksum and one for the UDP checksum.
  EXPECT_EQ(r->second.checksum_repairs, 2u);
  EXPECT_TRUE(r->second.warnings.empty());
  EXPECT_EQ(r->first.size(), frame.size() + 10);
  // Byte 16 is the IPv4 total length (14 + 2) and byte 38 the UDP length (14 + 20 + 4). Both must
  // follow the payload as it grows from 10 to 20 bytes.
  EXPECT_EQ(net::read_be16(r->first, 16), 20 + 8 + 20);
  EXPECT_EQ(net::read_be16(r->first, 38), 8 + 20);
  expect_checksums_valid(1, r->first);

  // Raw IP ignores MAC edits; a data offset below 5 ignores a payload edit.
  PacketFieldEdits mac;
  mac.src_mac = "not a mac";
  // The text is no valid MAC, so success shows that it is not even parsed when the link type has
  // no Ethernet header.
  EXPECT_TRUE(write_packet_fields(1, 101, ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 1, 2, bytes_of("x")), mac));
  TcpFields low = tcp_fields(1, 2, 0x18);
  low.data_offset = 3;
  const Bytes low_frame = ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), low, bytes_of("data")), 0x0800);
  PacketFieldEdits payload;
  payload.payload = bytes_of("other");
  const auto ignored = write_packet_fields(1, 1, low_frame, payload);
  ASSERT_TRUE(ignored);
  EXPECT_FALSE(ignored->second.changed);
  // The result is a success with the input bytes returned as they were, not an error.
  EXPECT_EQ(ignored->first, low_frame);
}

TEST(PacketFields, PayloadSizeLimitsAndTrailer) {
  const Bytes frame = eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, Bytes(10, 'a'));
  PacketFieldEdits exact;
  // The largest payload that fits: 65507 + 28 gives a total length of exactly 65535.
  exact.payload = Bytes(65535 - 28, 'b');
  const auto ok = write_packet_fields(1, 1, frame, exact);
  ASSERT_TRUE(ok);
  EXPECT_EQ(net::read_be16(ok->first, 16), 65535);

  Bytes padded = eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("ab"));
  // These bytes lie beyond the IPv4 total length, so they are neither payload nor datagram and
  // must not be overwritten or counted when the payload grows.
  padded.insert(padded.end(), {0xEE, 0xEE, 0xEE, 0xEE});  // Ethernet trailer behind the datagram
  PacketFieldEdits bigger;
  bigger.payload = bytes_of("abcdef");
  const auto grown = write_packet_fields(1, 1, padded, bigger);
  ASSERT_TRUE(grown);
  // The payload grows from 2 to 6 bytes and the trailer moves back behind it unchanged, so 6 + 4 =
  // 10 bytes are compared.
  EXPECT_EQ(text_of(grown->first, kUdpPayload, 10), "abcdef\xEE\xEE\xEE\xEE");
}

// Runs the replacement as packet 7, the number that the warning checks below expect. The outcome
// is overwritten on each call, so one variable can serve several calls in a test.
Bytes replaced(const Bytes& frame, std::string_view find, std::string_view repl,
               PacketRewriteOutcome* outcome = nullptr, bool case_sensitive = true, std::uint32_t link = 1) {
  auto r = replace_payload_in_packet(7, link, frame, bytes_of(find), bytes_of(repl), case_sensitive, true);
  EXPECT_TRUE(r);
  if (outcome) *outcome = r->outcome;
  return r->bytes;
}

TEST(FindReplace, ReplaceAllBytes) {
  struct Case {
    std::string haystack, find, repl;
    bool case_sensitive;
    std::string expected;
    std::uint64_t count;
  };
  // Matches do not overlap and scanning goes on behind each match: "aaaa" holds "aa" twice, not
  // three times, and replacing "a" by "aa" does not search the inserted text again, which would
  // never end.
  for (const Case& c : {Case{"aaaa", "aa", "b", true, "bb", 2}, Case{"abc ABC aBc", "abc", "x", false, "x x x", 3},
                        Case{"abc ABC aBc", "abc", "x", true, "x ABC aBc", 1}, Case{"abab", "ab", "", true, "", 2},
                        Case{"ab", "abc", "x", true, "ab", 0}, Case{"aXa", "a", "aa", true, "aaXaa", 2}}) {
    const auto r = replace_all_bytes(bytes_of(c.haystack), bytes_of(c.find), bytes_of(c.repl), c.case_sensitive);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.expected) << c.haystack;
    EXPECT_EQ(r.count, c.count) << c.haystack;
  }
}

TEST(FindReplace, PayloadReplacement) {
  std::string request = "GET /index.html HTTP/1.1\r\nHost: a.example\r\n\r\n";
  request.resize(120, '.');
  PacketRewriteOutcome o;
  const Bytes put = replaced(eth4_tcp("10.0.0.1", "10.0.0.2", 40000, 80, bytes_of(request)), "GET", "PUT", &o);
  // A replacement in the payload reports the whole payload as changed: 120 bytes, although "GET"
  // and "PUT" differ in only two.
  EXPECT_EQ(o.bytes_changed, 120u);
  EXPECT_EQ(text_of(put, kTcpPayload, 3), "PUT");
  expect_checksums_valid(1, put);

  std::string twenty = "abcdXXXXXXXXXXXXabcd";
  const Bytes udp = eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, bytes_of(twenty));
  const Bytes grown = replaced(udp, "abcd", "12345678", &o);
  // Two matches grow by 4 bytes each, taking the payload from 20 to 28, and the new length is what
  // is counted.
  EXPECT_EQ(o.bytes_changed, 28u);
  EXPECT_EQ(grown.size(), udp.size() + 8);
  EXPECT_EQ(net::read_be16(grown, 16), net::read_be16(udp, 16) + 8);
  EXPECT_EQ(net::read_be16(grown, 38), net::read_be16(udp, 38) + 8);
  expect_checksums_valid(1, grown);

  const Bytes emptied = replaced(eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("abab")), "ab", "", &o);
  EXPECT_EQ(emptied.size(), kUdpPayload);
  // When the payload shrinks to nothing, its old length of 4 is reported. Together with the
  // growing case above, the count follows the longer of the two payloads.
  EXPECT_EQ(o.bytes_changed, 4u);

  // A payload exactly filling an IPv4 packet is accepted; one byte more fails.
  const Bytes base = eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("Q"));
  // The single "Q" becomes the entire payload, so the replacement length alone decides whether the
  // limit is met.
  EXPECT_TRUE(replace_payload_in_packet(1, 1, base, bytes_of("Q"), Bytes(65535 - 28, 'q'), true, true));
  const auto too_big = replace_payload_in_packet(1, 1, base, bytes_of("Q"), Bytes(65535 - 27, 'q'), true, true);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().message, "edited payload exceeds maximum IPv4 packet size (65535 bytes)");
}

TEST(FindReplace, OutsideThePayload) {
  const Bytes frame = eth4_udp("10.1.2.3", "10.0.0.2", 1, 2, bytes_of("no match here"));
  const std::string address = {10, 1, 2, 3};
  const std::string same_length = {10, 9, 9, 9};
  PacketRewriteOutcome o;
  const Bytes moved = replaced(frame, address, same_length, &o);
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(o.bytes_changed, 4u);
  // The address is covered by the IPv4 header checksum and, through the pseudo-header, by the UDP
  // checksum, so both need repair.
  EXPECT_EQ(o.checksum_repairs, 2u);
  EXPECT_TRUE(o.warnings.empty());
  expect_checksums_valid(1, moved);

  // Five bytes in place of four would shift every header field behind the address, so the frame
  // stays as it is and a warning explains why.
  const Bytes kept = replaced(frame, address, "12345", &o);
  EXPECT_EQ(kept, frame);
  EXPECT_FALSE(o.changed);
  ASSERT_EQ(o.warnings.size(), 1u);
  EXPECT_EQ(o.warnings[0].code, "rewrite.replace-outside-payload");
  EXPECT_EQ(o.warnings[0].message,
            "packet #7 holds the find bytes only outside its payload; a replacement of another length is not applied "
            "there");
  EXPECT_EQ(o.warnings[0].packetNumber, 7u);

  // A segment with a data offset below 5 has no payload: the find there counts as outside.
  TcpFields low = tcp_fields(1, 2, 0x18);
  low.data_offset = 3;
  const Bytes low_frame = ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), low, bytes_of("secret")), 0x0800);
  // Six bytes replaced by two would change the length without a known payload to resize, so the
  // frame is kept. The same-length replacement below is applied, and there only the 6 matched
  // bytes are counted.
  const Bytes low_out = replaced(low_frame, "secret", "xx", &o);
  EXPECT_EQ(low_out, low_frame);
  EXPECT_EQ(o.warnings.size(), 1u);
  EXPECT_EQ(replaced(low_frame, "secret", "SECRET", &o).size(), low_frame.size());
  EXPECT_EQ(o.bytes_changed, 6u);

  // An empty find text matches nothing instead of matching at every position, and the call still
  // succeeds.
  const auto empty = replace_payload_in_packet(1, 1, frame, {}, bytes_of("x"), true, true);
  EXPECT_EQ(empty->bytes, frame);
  EXPECT_FALSE(empty->outcome.changed);
}

}  // namespace find_replace_fields_test
}  // namespace pcap
