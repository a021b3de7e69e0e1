// The inventory's packet scan on frames built by the test builders: link layers, VLAN tags, ARP, IPv4 and IPv6
// with fragments and extension headers, transport views, DNS question names, HTTP Host lines, TLS server names and
// printable runs, each case with the unresolved notes it must give.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pcap/net/checksum.hpp"
#include "pcap/privacy/inventory/http.hpp"
#include "pcap/privacy/inventory/packet.hpp"
#include "pcap/privacy/inventory/packet_payload.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace privacy_packet_scan_test {

namespace {

using namespace pcap;
using namespace pcaptest;

using Buffer = std::vector<std::uint8_t>;

// What one scanned packet gave: the values per category and the note texts, in order.
struct Scanned {
  // Example values under each category, in the order the inventory lists them. The tests compare
  // whole vectors, so a repeated or reordered value makes them fail.
  std::map<ExposureCategory, std::vector<std::string>> values;
  std::vector<std::string> notes;
  // Holds a category only when its count is above zero, so count(category) == 0 tests for absence,
  // while operator[] on a missing category inserts and returns 0.
  std::map<ExposureCategory, std::uint64_t> occurrences;
};

// Runs one packet through a fresh builder, so no count carries over between calls. The defaults
// describe an untruncated Ethernet frame whose row protocol text is UDP and whose row has no
// address texts. The protocol text matters because some notes quote it, such as "LINKTYPE_113
// (UDP)".
Scanned scan(const Buffer& bytes, std::uint32_t link = 1, std::string_view protocol = "UDP", bool truncated = false,
             std::optional<std::string> src = std::nullopt, std::optional<std::string> dst = std::nullopt) {
  InventoryBuilder builder(32);
  scan_link_layer(builder, 1, 1, link, protocol, src, dst, bytes, truncated);
  // Finishing takes the builder by move, so the scan has to be complete before this line and the
  // builder is not used after it.
  const PrivacyInventory inventory = finish_privacy_inventory(std::move(builder), {});
  Scanned out;
  for (const ExposureSummary& e : inventory.exposures) {
    for (const InventoryExample& x : e.examples) out.values[e.category].push_back(x.value);
    if (e.occurrences) out.occurrences[e.category] = e.occurrences;
  }
  for (const UnresolvedSummary& u : inventory.unresolved) {
    // The note texts are the example values of the unresolved entries. They follow the inventory's
    // order, which need not be the order in which the scan met the problems.
    for (const InventoryExample& x : u.examples) out.notes.push_back(x.value);
  }
  return out;
}

// The headers in front of the payload have fixed sizes: 14 bytes of Ethernet, 20 of IPv4 and 8 of
// UDP. The tests below patch header bytes by these offsets, so adding a VLAN tag or IPv4 options
// here would move their targets.
Buffer eth4_udp(std::uint16_t sport, std::uint16_t dport, const Buffer& payload, std::string_view src = "10.0.0.1",
                std::string_view dst = "10.0.0.2") {
  return ethernet(ipv4_udp(ipv4_fields(src, dst), sport, dport, payload), 0x0800);
}

Buffer eth4_tcp(std::uint16_t sport, std::uint16_t dport, const Buffer& payload) {
  return ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp_fields(sport, dport, tcp_flags::kTcpAck), payload),
                  0x0800);
}

// An IPv6 packet whose payload is `count` Destination Options headers (8 bytes each) and then UDP.
Buffer ipv6_with_options(int count, std::uint8_t first = 60) {
  Buffer chain;
  for (int i = 0; i < count; ++i) {
    // Each options header names the one after it: 60 is another Destination Options header and 17
    // is UDP, so only the last one ends the chain. With a count of 2 the next values are 60, then
    // 17.
    const std::uint8_t next = i + 1 < count ? 60 : 17;
    // The length byte 0 means 8 bytes, since the unit is 8 bytes beyond the first 8. The remaining
    // six bytes are one PadN option: type 1, length 4 and four zero bytes.
    Buffer h = {next, 0, 1, 4, 0, 0, 0, 0};
    chain.insert(chain.end(), h.begin(), h.end());
  }
  // A UDP header without payload: ports 5000 and 5001, length 8, checksum 0. The length matches
  // the bytes present, so UDP itself adds no note.
  const Buffer udp = {0x13, 0x88, 0x13, 0x89, 0, 8, 0, 0};
  chain.insert(chain.end(), udp.begin(), udp.end());
  return ethernet(ipv6(ip6("fe80::1"), ip6("fe80::2"), first, chain), 0x86DD);
}

// A DNS query message with the given question names (no compression) and a question count.
Buffer dns_message(const std::vector<std::string>& names, std::optional<std::uint16_t> count = std::nullopt) {
  Buffer m = {0x12, 0x34, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  // The count in the header can be made to disagree with the questions written, which is how a
  // test declares 33 questions and supplies 2.
  const std::uint16_t n = count.value_or(static_cast<std::uint16_t>(names.size()));
  m[4] = static_cast<std::uint8_t>(n >> 8);
  m[5] = static_cast<std::uint8_t>(n);
  for (const std::string& name : names) {
    std::size_t start = 0;
    // Writes one length byte and its text per label. For "a.example" the first pass has start 0
    // and dot 1 and writes 1 "a"; the second has start 2 and dot 9 and writes 7 "example"; start
    // is then 10, past the size of 9, and the loop ends. Label lengths are not checked here.
    while (start <= name.size()) {
      std::size_t dot = name.find('.', start);
      if (dot == std::string::npos) dot = name.size();
      m.push_back(static_cast<std::uint8_t>(dot - start));
      m.insert(m.end(), name.begin() + static_cast<std::ptrdiff_t>(start), name.begin() + static_cast<std::ptrdiff_t>(dot));
      start = dot + 1;
    }
    m.push_back(0);
    // Type A and class IN, two bytes each, close the question.
    m.insert(m.end(), {0, 1, 0, 1});
  }
  return m;
}

TEST(PrivacyPacketScan, LinkAndNetworkLayersGiveTheirNotes) {
  Ipv4Fields fragment_first = ipv4_fields("10.0.0.1", "10.0.0.2");
  // More Fragments is set and the offset is 0, so the UDP header is still at the front and is
  // decoded. Only the fragment note is expected.
  fragment_first.flags_and_fragment = 0x2000;
  Ipv4Fields fragment_later = ipv4_fields("10.0.0.1", "10.0.0.2");
  // An offset of 16 units of 8 bytes, that is 128 bytes into the datagram. What follows the IPv4
  // header is then not taken as a UDP header, which adds the "not decoded" note.
  fragment_later.flags_and_fragment = 0x0010;
  Buffer lldp = ethernet(bytes_of("lldp-bytes"), 0x88CC);
  Buffer four_tags = ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 1, 2, bytes_of("x")), 0x0800,
                              {{}, {}, {}, {}});
  // One tag more than the scan steps over: after four tags the next type is still 0x8100, and that
  // is the EtherType the note reports.
  Buffer five_tags = ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 1, 2, bytes_of("x")), 0x0800,
                              {{}, {}, {}, {}, {}});
  // The UDP datagram declares 8 + 3 = 11 bytes and 9 remain after the cut, so both the IPv4 and
  // the UDP length checks fail. With the truncated flag set, only the IPv4 note disappears.
  Buffer long_ipv4 = eth4_udp(1, 2, bytes_of("abc"));
  long_ipv4.resize(long_ipv4.size() - 2);  // total length now past the bytes
  Buffer ihl_low = eth4_udp(1, 2, bytes_of("abc"));
  // Byte 14 is the first IPv4 byte. 0x44 keeps version 4 but gives a header of 4 words, 16 bytes,
  // below the minimum of 20.
  ihl_low[14] = 0x44;
  Buffer tcp_offset_low = eth4_tcp(1000, 2000, bytes_of("payload"));
  // The upper four bits of this TCP byte are the data offset: 4 words are 16 bytes, less than the
  // 20-byte fixed header.
  tcp_offset_low[14 + 20 + 12] = 0x40;
  Buffer udp_len_low = eth4_udp(1, 2, bytes_of("abcdef"));
  // These two bytes are the UDP length. A value of 4 cannot even cover the 8-byte UDP header.
  udp_len_low[14 + 20 + 4] = 0;
  udp_len_low[14 + 20 + 5] = 4;
  // Next header 44 is a Fragment header. Its offset is 0 and no more fragments follow, so the
  // whole UDP header is present and decodes, yet the packet still gets the fragment note.
  Buffer frag6 = ethernet(ipv6(ip6("fe80::1"), ip6("fe80::2"), 44, Buffer{17, 0, 0, 0, 0, 0, 0, 1, 0x13, 0x88, 0x13,
                                                                          0x89, 0, 8, 0, 0}),
                          0x86DD);
  // The Routing header's length byte 4 stands for (4 + 1) * 8 = 40 bytes, while the payload holds
  // 8, so the walk cannot reach a transport header.
  Buffer routing_past = ethernet(ipv6(ip6("fe80::1"), ip6("fe80::2"), 43, Buffer{17, 4, 0, 0, 0, 0, 0, 0}), 0x86DD);

  struct Case {
    const char* what;
    Buffer bytes;
    std::uint32_t link;
    // Marks the bytes as a cut prefix of a longer packet. Being short is then expected, so the
    // 10-byte Ethernet case gives no note.
    bool truncated;
    std::vector<std::string> notes;
  };
  // The cases come in pairs around a limit where there is one: four tags against five, eight
  // options headers against nine. The nine-header packet has all its 80 payload bytes, so its
  // "shorter than declared" note comes from the limit on the walk and not from lost bytes.
  const std::vector<Case> cases = {
      {"link type 113", Buffer(20, 0), 113, false, {"LINKTYPE_113 (UDP)"}},
      {"10-byte Ethernet", Buffer(10, 0), 1, false, {"Ethernet header is incomplete"}},
      {"10-byte Ethernet, cut prefix", Buffer(10, 0), 1, true, {}},
      {"LLDP", lldp, 1, false, {"EtherType 0x88cc"}},
      {"four VLAN tags", four_tags, 1, false, {}},
      {"five VLAN tags", five_tags, 1, false, {"EtherType 0x8100"}},
      {"first IPv4 fragment", eth4_udp(1, 2, bytes_of("abcdefgh")), 1, false, {}},
      {"IPv4 first fragment flag",
       ethernet(ipv4_udp(fragment_first, 1, 2, bytes_of("abcdefgh")), 0x0800), 1, false,
       {"IPv4 fragment was not reassembled"}},
      {"IPv4 later fragment", ethernet(ipv4_udp(fragment_later, 1, 2, bytes_of("abcdefgh")), 0x0800), 1, false,
       {"UDP was not decoded to a supported protocol", "IPv4 fragment was not reassembled"}},
      {"IPv4 shorter than declared", long_ipv4, 1, false,
       {"UDP transport header is incomplete", "IPv4 packet is shorter than its declared length"}},
      {"IPv4 shorter, cut prefix", long_ipv4, 1, true, {"UDP transport header is incomplete"}},
      {"IHL below 5", ihl_low, 1, false,
       {"UDP was not decoded to a supported protocol", "IPv4 header is incomplete or invalid"}},
      {"TCP data offset below 5", tcp_offset_low, 1, false, {"TCP transport header is incomplete"}},
      {"UDP length below 8", udp_len_low, 1, false, {"UDP transport header is incomplete"}},
      {"IPv6 Fragment header at offset 0", frag6, 1, false, {"IPv6 fragment was not reassembled"}},
      {"eight Destination Options", ipv6_with_options(8), 1, false, {}},
      {"nine Destination Options", ipv6_with_options(9), 1, false,
       {"UDP was not decoded to a supported protocol", "IPv6 packet is shorter than its declared length"}},
      {"Routing header past the payload", routing_past, 1, false,
       {"UDP was not decoded to a supported protocol", "unavailable transport header is incomplete",
        "IPv6 packet is shorter than its declared length", "IPv6 fragment was not reassembled"}},
      {"short ARP", ethernet(Buffer(20, 0), 0x0806), 1, false, {"ARP layout is unsupported or incomplete"}},
  };
  for (const Case& c : cases) {
    Scanned s = scan(c.bytes, c.link, "UDP", c.truncated);
    // Both sides are sorted, so a case states which notes appear and how often, but not their
    // order.
    std::sort(s.notes.begin(), s.notes.end());
    std::vector<std::string> want = c.notes;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(s.notes, want) << c.what;
  }
}

TEST(PrivacyPacketScan, IdentifiersCountOncePerPacketWhicheverLayerMeetsThem) {
  // The row texts give identifiers for any link type.
  Scanned sll_row = scan(Buffer(20, 0), 113, "SLL", false, "192.0.2.1", "2001:db8::1");
  // The frame is 20 zero bytes of a link type that is not decoded, so the two addresses below can
  // only come from the row texts.
  EXPECT_EQ(sll_row.notes, (std::vector<std::string>{"LINKTYPE_113 (SLL)"}));
  EXPECT_EQ(sll_row.values[ExposureCategory::Ipv4Identifier], (std::vector<std::string>{"192.0.2.1"}));
  EXPECT_EQ(sll_row.values[ExposureCategory::Ipv6Identifier], (std::vector<std::string>{"2001:db8::1"}));

  // A row source equal to the header source counts once; a row text that is no address is ignored.
  Scanned same = scan(eth4_udp(1, 2, bytes_of("x")), 1, "UDP", false, "10.0.0.1", "host.example");
  EXPECT_EQ(same.values[ExposureCategory::Ipv4Identifier], (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  // Counting the row source and the header source separately would give 3 here.
  EXPECT_EQ(same.occurrences[ExposureCategory::Ipv4Identifier], 2u);
  EXPECT_EQ(same.values[ExposureCategory::MacIdentifier],
            (std::vector<std::string>{"02:00:00:00:00:0a", "02:00:00:00:00:0b"}));

  // Same MAC as source and destination: once. ARP's zero target MAC counts.
  Scanned arp_frame = scan(ethernet(arp(1, kMacA, ip4("10.0.0.1"), MacAddress{}, ip4("10.0.0.9")), 0x0806, {},
                                    kMacA, kMacA),
                           1, "ARP");
  // The same MAC stands in three places, as Ethernet source, Ethernet destination and ARP sender,
  // and is still listed once.
  EXPECT_EQ(arp_frame.values[ExposureCategory::MacIdentifier],
            (std::vector<std::string>{"02:00:00:00:00:0a", "00:00:00:00:00:00"}));
  EXPECT_EQ(arp_frame.values[ExposureCategory::Ipv4Identifier], (std::vector<std::string>{"10.0.0.1", "10.0.0.9"}));
  EXPECT_TRUE(arp_frame.notes.empty());

  // IPv4-mapped addresses end dotted; IPv4-compatible ones do not.
  Scanned v6 = scan(ethernet(ipv6_udp(ip6("::ffff:1.2.3.4"), ip6("::1.2.3.4"), 1, 2, bytes_of("x")), 0x86DD));
  // The second address ends in hex groups: 1.2 becomes 0x0102 and 3.4 becomes 0x0304, printed
  // without leading zeros as 102:304.
  EXPECT_EQ(v6.values[ExposureCategory::Ipv6Identifier], (std::vector<std::string>{"::ffff:1.2.3.4", "::102:304"}));
}

TEST(PrivacyPacketScan, PayloadsGiveNamesHostsAndPrintableRuns) {
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back("n" + std::to_string(i) + ".example");
  // An empty list gives the bare 12-byte header. Setting byte 5 declares one question, which
  // starts at offset 12, so the pointer 0xC0 12 leads back to its own position and the reader has
  // to give up instead of following it forever.
  Buffer loop = dns_message({});
  loop[5] = 1;
  loop.insert(loop.end(), {0xC0, 12, 0, 1, 0, 1});  // a pointer to itself
  const Buffer tls = tls_client_hello("secure.example.com");

  // Port 5353 is read as DNS as well as port 53. Of the 40 names 32 are kept, and the note tells
  // of the bound and not of incomplete names.
  Scanned dns40 = scan(eth4_udp(40000, 5353, dns_message(forty)));
  EXPECT_EQ(dns40.values[ExposureCategory::DnsName].size(), 32u);
  EXPECT_EQ(dns40.notes, (std::vector<std::string>{"DNS question scan reached its per-packet bound"}));

  Scanned looped = scan(eth4_udp(40000, 53, loop));
  EXPECT_EQ(looped.notes, (std::vector<std::string>{"DNS question names were incomplete in this packet"}));

  // DNS over TCP puts a two-byte length before the message, so the name is found only if the scan
  // steps over that prefix.
  Scanned over_tcp = scan(eth4_tcp(40000, 53, dns_over_tcp(dns_query(7, "tcp.example.org"))), 1, "DNS");
  EXPECT_EQ(over_tcp.values[ExposureCategory::DnsName], (std::vector<std::string>{"tcp.example.org"}));

  Scanned hello = scan(eth4_tcp(40000, 443, tls), 1, "TCP");
  EXPECT_EQ(hello.values[ExposureCategory::TlsSni], (std::vector<std::string>{"secure.example.com"}));
  // The server name is itself a long printable string, so this shows that a recognised TLS hello
  // is not also reported as printable payload. The HTTP request below is reported both ways.
  EXPECT_EQ(hello.occurrences.count(ExposureCategory::PrintablePayload), 0u);

  Scanned http = scan(eth4_tcp(40000, 80, http_request("GET", "/", "www.example.com")), 1, "TCP");
  EXPECT_EQ(http.values[ExposureCategory::HttpHost], (std::vector<std::string>{"www.example.com"}));
  EXPECT_GT(http.occurrences[ExposureCategory::PrintablePayload], 0u);

  // Five printable bytes are too few for a run and six are enough. The literals are split because
  // a hex escape takes in all hex digits after it, and the letters a to f would become part of
  // "\x01".
  EXPECT_EQ(scan(eth4_udp(1, 2, bytes_of("\x01" "abcde" "\x01"))).occurrences.count(ExposureCategory::PrintablePayload),
            0u);
  EXPECT_EQ(scan(eth4_udp(1, 2, bytes_of("\x01" "abcdef" "\x01"))).values[ExposureCategory::PrintablePayload],
            (std::vector<std::string>{"abcdef"}));
}

TEST(PrivacyPacketScan, DnsQuestionNamesStayWithinTheirBounds) {
  struct Case {
    const char* what;
    Buffer message;
    std::vector<std::string> names;
    bool incomplete;
    bool over_bound;
  };
  // 64 is one above the longest label DNS allows. 70 bytes follow it, so the label is refused for
  // its length and not because the message ends too early.
  Buffer label64 = dns_message({});
  label64[5] = 1;
  label64.push_back(64);
  label64.insert(label64.end(), 70, 'a');
  Buffer label191 = label64;
  // Byte 12 is the label's length byte. 191 is 0xBF, just under 0xC0 where compression pointers
  // begin, so it must not be taken for a pointer.
  label191[12] = 191;
  std::string long_name;
  // Five labels of 60 letters are each legal, but together they need 5 * 61 + 1 = 306 bytes on the
  // wire, over the limit of 255. The last dot is removed because dns_message would write an empty
  // label for it.
  for (int i = 0; i < 5; ++i) long_name += std::string(60, 'a' + i) + ".";
  long_name.pop_back();
  Buffer cut = dns_message({"a.example"});
  // Removes the class field and leaves the name whole. The expected list is empty, so a name
  // counts only once its whole question has been read.
  cut.resize(cut.size() - 2);
  Buffer pointer = dns_message({"example.org"});
  pointer[5] = 2;
  pointer.insert(pointer.end(), {3, 'w', 'w', 'w', 0xC0, 12, 0, 1, 0, 1});
  Buffer odd = dns_message({"a b.example"});
  const std::vector<Case> cases = {
      {"shorter than 12", Buffer(11, 0), {}, true, false},
      {"no question", dns_message({}), {}, false, false},
      {"64-byte label", label64, {}, true, false},
      {"191 length", label191, {}, true, false},
      {"name over 255 bytes", dns_message({long_name}), {}, true, false},
      {"question cut short", cut, {}, true, false},
      {"pointer", pointer, {"example.org", "www.example.org"}, false, false},
      {"duplicate and root", dns_message({"x.example", "x.example", ""}), {"x.example"}, false, false},
      {"label cleaned", odd, {"a\uFFFDb.example"}, false, false},
      {"count 33 with 2 names", dns_message({"a.example", "b.example"}, 33), {"a.example", "b.example"}, true, true},
  };
  for (const Case& c : cases) {
    // Calls the reader on the bare message, so both flags can be checked separately from the notes
    // they lead to. The case with a count of 33 sets both and still keeps the two names that were
    // read.
    const DnsQuestionNames got = read_dns_question_names(c.message);
    EXPECT_EQ(got.names, c.names) << c.what;
    EXPECT_EQ(got.incomplete, c.incomplete) << c.what;
    EXPECT_EQ(got.over_bound, c.over_bound) << c.what;
  }
}

TEST(PrivacyPacketScan, HttpHostLines) {
  struct Case {
    const char* what;
    std::string payload;
    std::optional<std::string> host;
  };
  // The Host line comes after the request line and 10000 fillers, far beyond the 128 lines the
  // case is named for, so the search must stop without finding it.
  std::string many = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 10000; ++i) many += "X-Filler: " + std::to_string(i) + "\r\n";
  many += "Host: late.example\r\n\r\n";
  // A Host value with a control character is passed over and the search goes on to a later Host
  // line, while an invalid UTF-8 byte is only replaced. The blank line ends the search, so a Host
  // in the body is not taken.
  const std::vector<Case> cases = {
      {"plain", "GET / HTTP/1.1\r\nHost: a.example\r\n\r\n", "a.example"},
      {"capitals", "GET / HTTP/1.1\r\nHOST:  b.example \r\n\r\n", "b.example"},
      {"Hostname is no Host", "GET / HTTP/1.1\r\nHostname: c.example\r\n\r\n", std::nullopt},
      {"tab inside skipped, next taken", "GET / HTTP/1.1\r\nHost: a\tb\r\nHost: d.example\r\n\r\n", "d.example"},
      {"control character", "GET / HTTP/1.1\r\nHost: e\x01.example\r\n\r\n", std::nullopt},
      {"C1 control", "GET / HTTP/1.1\r\nHost: e\xC2\x85x\r\n\r\n", std::nullopt},
      {"invalid UTF-8 replaced", "GET / HTTP/1.1\r\nHost: f\xFF.example\r\n\r\n", "f\uFFFD.example"},
      {"LF only, no CR LF", "GET / HTTP/1.1\nHost: g.example\n\nHost: h.example\n", "g.example"},
      {"after the block", "GET / HTTP/1.1\r\n\r\nHost: i.example\r\n", std::nullopt},
      {"no line break", "GET / HTTP/1.1 Host: j.example", std::nullopt},
      {"past 128 lines", many, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_http_headers(bytes_of(c.payload)), c.host) << c.what;

  EXPECT_TRUE(starts_with_http_method(bytes_of("TRACE / HTTP/1.1")));
  // The start of a response is accepted too, despite the function's name. Matching is case
  // sensitive and a longer word such as GETX does not pass for GET.
  EXPECT_TRUE(starts_with_http_method(bytes_of("HTTP/1.1 200 OK")));
  EXPECT_FALSE(starts_with_http_method(bytes_of("get / HTTP/1.1")));
  EXPECT_FALSE(starts_with_http_method(bytes_of("GET")));
  EXPECT_FALSE(starts_with_http_method(bytes_of("GETX / HTTP/1.1")));
}

TEST(PrivacyPacketScan, TransportViewsFollowTheirHeaders) {
  // 14 bytes in all, but the length field says 12, so the payload is 12 - 8 = 4 bytes, "abcd", and
  // "ef" is left out.
  const Buffer udp = {0, 53, 0, 54, 0, 12, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
  TransportView v = classify_ip_payload(17, udp, 0, udp.size());
  EXPECT_EQ(v.kind, TransportKind::Udp);
  EXPECT_EQ(v.payload.size(), 4u);  // the length field bounds it
  EXPECT_FALSE(v.header_incomplete);
  // The last two arguments are the start and end of the transport bytes. Ending at 7 leaves less
  // than a UDP header, and the full 14 bytes are still less than the 20 a TCP header needs.
  EXPECT_TRUE(classify_ip_payload(17, udp, 0, 7).header_incomplete);
  EXPECT_TRUE(classify_ip_payload(6, udp, 0, udp.size()).header_incomplete);
  // Subtracting an unsigned start of 5 from an end of 2 would wrap to a huge size, so this order
  // has to be caught before a length is computed.
  EXPECT_EQ(classify_ip_payload(6, udp, 5, 2).payload.size(), 0u);  // start past end: empty
  EXPECT_EQ(transport_label(classify_ip_payload(99, udp, 0, udp.size())), "IP protocol 99");
  EXPECT_EQ(transport_label(classify_ip_payload(58, udp, 0, udp.size())), "ICMPv6");
}

TEST(PrivacyPacketScan, Ipv6PseudoHeaderSumIsZeroOverAValidDatagramAndPadsAnOddByte) {
  pcaptest::TempDir dir;
  const Buffer packet = ipv6_udp(ip6("2001:db8::1"), ip6("2001:db8::2"), 5000, 5001, bytes_of("odd"));
  // Skips the 40-byte fixed IPv6 header, where the source address is at offset 8 and the
  // destination at 24. The segment is 8 + 3 = 11 bytes, an odd length that forces the padding. It
  // is a view into packet, which must stay unchanged.
  const auto segment = std::span(packet).subspan(40);
  std::array<std::uint8_t, 16> src{}, dst{};
  std::copy_n(packet.begin() + 8, 16, src.begin());
  std::copy_n(packet.begin() + 24, 16, dst.begin());
  // The segment includes its own checksum field, so the words add up to 0xFFFF and the complement
  // is 0.
  EXPECT_EQ(net::ipv6_pseudo_header_sum(src, dst, 17, segment), 0);
  // The odd last byte is the high byte of a word: raising it by one lowers the sum by 0x100.
  Buffer changed(segment.begin(), segment.end());
  changed.back() += 1;
  // The last byte goes from 0x64 to 0x65, so its padded word grows by 0x100: 0xFFFF + 0x100 folds
  // to 0x0100, and the complement of that is 0xFEFF.
  EXPECT_EQ(net::ipv6_pseudo_header_sum(src, dst, 17, changed), 0xFEFF);

  ClassicPcapWriter writer;
  const Buffer frame = ethernet(packet, 0x86DD);
  writer.add(1, 0, std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
  writer.write(dir.file("v6.pcap"));
  // Has tshark confirm the builder's checksum independently. The option is needed because tshark
  // does not verify UDP checksums by default. Status 1 means good, and one frame gives one output
  // line.
  const std::string status = run_checker(
      {"tshark", "-n", "-r", dir.file("v6.pcap"), "-o", "udp.check_checksum:TRUE", "-T", "fields", "-e",
       "udp.checksum.status"});
  EXPECT_EQ(status, "1\n");
}

}  // namespace

}  // namespace privacy_packet_scan_test
