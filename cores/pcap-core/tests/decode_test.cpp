// The packet detail decoder and the analysis parsers over hand-built frames: the layer names, summaries and
// field offsets the inspector relies on, and the bad input the hex editor can produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcap/index/store/decode.hpp"
#include "pcap/index/store/decode_application.hpp"
#include "pcap/index/store/decode_network.hpp"
#include "pcap/index/store/decode_transport.hpp"
#include "layer_test_frames.hpp"

namespace pcap {
namespace decode_test {

using namespace layertest;

// Builds frames byte by byte, runs them through decode_packet_layers or one of the narrower
// parsers, and compares the results. For the layer decoder, names reduces the result to its stack
// of layer names and field picks single values or offsets, which count from the start of the frame
// and not of the layer. Many cases sit one byte on either side of a minimum length, or carry
// length fields that disagree with the captured bytes. The later tests build TLS hellos from
// nested length-prefixed pieces and show where the analysis parsers are stricter than the layer
// display.
std::vector<std::string> names(const DecodedLayers& layers) {
  std::vector<std::string> out;
  for (const auto& l : layers) out.push_back(l.name);
  return out;
}
// Returns the first field of that name, as a reference into the layer, so the layer must outlive
// it. An absent name gives a placeholder, which makes a comparison fail with readable text instead
// of crashing.
const DecodedField& field(const DecodedLayer& layer, std::string_view name) {
  for (const auto& f : layer.fields)
    if (f.name == name) return f;
  // Static because a reference to it is returned; a local object would be gone by the time the
  // caller looks at it.
  static DecodedField none{"<none>", "<none>", {}, {}};
  return none;
}

TEST(DecodePacketLayers, EmptyPacketUnderEveryLinkType) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "LINKTYPE 0"}, {1, "Ethernet"}, {101, "LINKTYPE 101"}, {113, "LINKTYPE 113"}, {276, "LINKTYPE 276"},
      {147, "LINKTYPE 147"}};
  for (auto [link, name] : cases) {
    auto layers = decode_packet_layers(link, {});
    ASSERT_EQ(layers.size(), 1u) << link;
    EXPECT_EQ(layers[0].name, name);
    // Only link type 1 reports truncation here. The other types, known ones included, fall back to
    // a byte count when their header does not fit.
    EXPECT_EQ(layers[0].summary, link == 1 ? "truncated Ethernet frame" : "0 bytes");
    EXPECT_TRUE(layers[0].fields.empty());
  }
}

TEST(DecodePacketLayers, LinkLayers) {
  // Unknown link type and short minimums.
  auto l147 = decode_packet_layers(147, Bytes(60, 0));
  ASSERT_EQ(l147.size(), 1u);
  EXPECT_EQ(l147[0].name, "LINKTYPE 147");
  EXPECT_EQ(l147[0].summary, "60 bytes");
  // Three bytes are one short of the 4-byte loopback family, so the layer falls back to the plain
  // byte count.
  EXPECT_EQ(decode_packet_layers(0, Bytes(3, 0))[0].summary, "3 bytes");

  // Loopback: the family read little-endian whatever the order, shown as read.
  const Bytes ip = cat({ipv4(17, 8), udp(1, 2, 8)});
  auto le = decode_packet_layers(0, cat({{2, 0, 0, 0}, ip}));
  EXPECT_EQ(le[0].summary, "family 2 -> 0x0800");
  auto be = decode_packet_layers(0, cat({{0, 0, 0, 2}, ip}));
  // The bytes 00 00 00 02 read little-endian are 0x02000000 = 33554432. The value is displayed
  // that way, yet it still maps to IPv4, so the layers below are decoded.
  EXPECT_EQ(be[0].summary, "family 33554432 -> 0x0800");
  EXPECT_EQ(field(be[0], "family").value, "33554432");
  ASSERT_EQ(names(be), (std::vector<std::string>{"Loopback (NULL)", "IPv4", "UDP"}));
  EXPECT_EQ(field(be[1], "src").offset, 4u + 12);
  auto other = decode_packet_layers(0, cat({{23, 0, 0, 0}, ip}));
  EXPECT_EQ(other.size(), 1u);
  // A family with no mapping gives protocol 0x0000 and ends the stack, although valid IPv4 bytes
  // follow.
  EXPECT_EQ(other[0].summary, "family 23 -> 0x0000");

  // Raw IP, Linux cooked v1 and v2.
  auto raw = decode_packet_layers(101, ip);
  EXPECT_EQ(names(raw), (std::vector<std::string>{"Raw IP", "IPv4", "UDP"}));
  EXPECT_EQ(raw[0].summary, "IPv4");
  // The high nibble of 0x50 is 5, neither IP version 4 nor 6, so no network layer follows.
  EXPECT_EQ(decode_packet_layers(101, Bytes{0x50}).size(), 1u);
  Bytes sll(14, 0);
  auto cooked = decode_packet_layers(113, cat({sll, be16(0x0800), ip}));
  EXPECT_EQ(cooked[0].summary, "cooked capture proto 0x0800");
  EXPECT_EQ(field(cooked[0], "protocol").offset, 14u);
  EXPECT_EQ(field(cooked[1], "src").offset, 16u + 12);
  // In v2 the protocol comes first in a 20-byte header, here 2 + 18 bytes. Next header 59 means
  // that nothing follows, so the stack ends at IPv6.
  auto cooked2 = decode_packet_layers(276, cat({be16(0x86dd), Bytes(18, 0), ipv6(59, 0)}));
  EXPECT_EQ(cooked2[0].summary, "cooked v2 proto 0x86dd");
  EXPECT_EQ(names(cooked2), (std::vector<std::string>{"Linux SLL2", "IPv6"}));
}

TEST(DecodePacketLayers, EthernetAndVlanTags) {
  // One tag in 16 bytes: the tag is cut, so only the truncated layer.
  auto cut = decode_packet_layers(1, cat({ethernet(0x8100), {0, 5}}));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].summary, "truncated Ethernet frame");

  // One tag in 18 bytes with inner IPv4 that is cut.
  auto one = decode_packet_layers(1, cat({ethernet(0x8100), {0x20, 0x05}, be16(0x0800)}));
  ASSERT_EQ(names(one), (std::vector<std::string>{"Ethernet", "VLAN", "IPv4"}));
  // With tags present the Ethernet ethertype is the one behind the last tag, so its offset moves
  // from 12 to 16.
  EXPECT_EQ(field(one[0], "ethertype").offset, 16u);
  EXPECT_EQ(field(one[1], "id").offset, 14u);
  // The tag 0x2005 splits into priority 0x2005 >> 13 = 1, a clear DEI bit and id 0x005 = 5.
  EXPECT_EQ(one[1].summary, "id 5 pcp 1");
  EXPECT_EQ(one[2].summary, "truncated IPv4 header");

  // Two tags: fields at 14 and 18, network at 22.
  auto two = decode_packet_layers(
      1, cat({ethernet(0x88a8), {0x30, 0x64}, be16(0x8100), {0xe0, 0x0a}, be16(0x0800), ipv4(1, 2), {8, 0}}));
  ASSERT_EQ(names(two), (std::vector<std::string>{"Ethernet", "VLAN", "VLAN", "IPv4", "ICMP"}));
  EXPECT_EQ(two[0].summary, "66:77:88:99:aa:bb -> 00:11:22:33:44:55 type 0x0800");
  EXPECT_EQ(field(two[1], "id").offset, 14u);
  // 0x3064 has bit 12 set, so DEI is true, with priority 1 and id 100. The second tag 0xe00a gives
  // priority 7, DEI false and id 10.
  EXPECT_EQ(field(two[1], "dei").value, "true");
  EXPECT_EQ(field(two[2], "priority").offset, 18u);
  EXPECT_EQ(field(two[2], "priority").value, "7");
  EXPECT_EQ(field(two[2], "dei").value, "false");
  EXPECT_EQ(field(two[3], "src").offset, 22u + 12);
  EXPECT_EQ(two[4].summary, "type 8 code 0");

  // As many tags as the frame holds: linear, no recursion.
  Bytes many = ethernet(0x8100);
  // Each round appends a tag value and the ethertype 0x8100 that announces another tag. The last
  // ethertype is then replaced by 0x88cc, which has no decoder here, so the result is one Ethernet
  // layer plus 20000 VLAN layers.
  for (int i = 0; i < 20000; ++i) many.insert(many.end(), {0, 1, 0x81, 0x00});
  many.resize(many.size() - 2);
  many.insert(many.end(), {0x88, 0xcc});
  auto stacked = decode_packet_layers(1, many);
  EXPECT_EQ(stacked.size(), 20001u);
  EXPECT_EQ(decode_packet_layers(1, ethernet(0x88cc)).size(), 1u);
}

TEST(DecodePacketLayers, Ipv4Rules) {
  // A null total_len marks the cases that must end in a truncated IPv4 layer without fields;
  // otherwise it is the displayed length.
  struct Case {
    const char* what;
    Bytes ip;
    std::vector<std::string> layers;
    const char* total_len;
  };
  Bytes ihl15 = ipv4(6, 0);
  // The low nibble counts 4-byte words: 15 claims a 60-byte header where 20 bytes exist, and the 4
  // used below means 16, less than the smallest valid header.
  ihl15[0] = 0x4f;
  Bytes ihl4 = ipv4(6, 0);
  ihl4[0] = 0x44;
  Bytes v6 = ipv4(6, 0);
  v6[0] = 0x65;
  Bytes zero_len = cat({ipv4(17, 8), udp(1, 2, 8)});
  // A stored length of 0 or 65535 does not fit the packet, so the display shows the bytes present
  // instead, 20 + 8 = 28, and UDP is still decoded.
  zero_len[2] = zero_len[3] = 0;
  Bytes big_len = cat({ipv4(17, 8), udp(1, 2, 8)});
  big_len[2] = big_len[3] = 0xff;
  const Case cases[] = {
      {"IHL 15 in 20 bytes", ihl15, {"Ethernet", "IPv4"}, nullptr},
      {"IHL 4", ihl4, {"Ethernet", "IPv4"}, nullptr},
      {"version 6", v6, {"Ethernet", "IPv4"}, nullptr},
      {"total length 0", zero_len, {"Ethernet", "IPv4", "UDP"}, "28"},
      {"total length 65535", big_len, {"Ethernet", "IPv4", "UDP"}, "28"},
      {"ICMP with one byte", cat({ipv4(1, 1), {3}}), {"Ethernet", "IPv4"}, "21"},
      {"other protocol", cat({ipv4(47, 4), {0, 0, 0, 0}}), {"Ethernet", "IPv4"}, "24"},
  };
  for (const auto& c : cases) {
    auto layers = decode_packet_layers(1, cat({ethernet(0x0800), c.ip}));
    EXPECT_EQ(names(layers), c.layers) << c.what;
    if (c.total_len) {
      EXPECT_EQ(field(layers[1], "total_len").value, c.total_len) << c.what;
    } else {
      EXPECT_EQ(layers[1].summary, "truncated IPv4 header") << c.what;
      EXPECT_TRUE(layers[1].fields.empty());
    }
  }
  auto ok = decode_packet_layers(1, cat({ethernet(0x0800), ipv4(17, 8, 3), udp(1, 2, 8)}));
  EXPECT_EQ(ok[1].summary, "192.168.1.1 -> 192.168.1.2 proto 17 ttl 3");
  // The two values share one byte: 46 * 4 + 1 = 185, with the upper six bits for dscp and the
  // lower two for ecn.
  EXPECT_EQ(field(ok[1], "dscp").value, "46");
  EXPECT_EQ(field(ok[1], "ecn").value, "1");
  EXPECT_EQ(field(ok[1], "fragment_offset").offset, 20u);
}

TEST(DecodePacketLayers, Ipv6Rules) {
  auto tcp_layers = decode_packet_layers(1, cat({ethernet(0x86dd), ipv6(6, 0), tcp(1, 2, 0x02), text_bytes("abc")}));
  ASSERT_EQ(names(tcp_layers), (std::vector<std::string>{"Ethernet", "IPv6", "TCP"}));
  EXPECT_EQ(tcp_layers[1].summary, "2001:db8::1 -> ::ffff:10.0.0.1 next 6 hop 255");
  EXPECT_EQ(tcp_layers[2].summary, "1 -> 2 SYN payload 3B");  // payload length 0: the captured remainder
  EXPECT_EQ(field(tcp_layers[1], "payload_len").value, "0");
  // Next header 0 announces an extension header. The decoder does not walk through it, so the
  // stack stops at IPv6.
  EXPECT_EQ(names(decode_packet_layers(1, cat({ethernet(0x86dd), ipv6(0, 8), Bytes(8, 0)}))),
            (std::vector<std::string>{"Ethernet", "IPv6"}));
  auto icmp6 = decode_packet_layers(1, cat({ethernet(0x86dd), ipv6(58, 4), {128, 0, 0, 0}}));
  EXPECT_EQ(icmp6.back().summary, "type 128 code 0");
  EXPECT_EQ(decode_packet_layers(1, cat({ethernet(0x86dd), ipv6(58, 1), {128}})).size(), 2u);
  // One byte short of the fixed 40-byte IPv6 header.
  auto cut = decode_packet_layers(1, cat({ethernet(0x86dd), Bytes(39, 0x60)}));
  EXPECT_EQ(cut.back().summary, "truncated IPv6 header");
}

TEST(DecodePacketLayers, Arp) {
  // Byte 7 is the low byte of the operation, 2 for a reply and 1 for a request. The sender's MAC
  // and IP start at 8 and 14, the target's at 18 and 24.
  const Bytes arp_body = {0, 1, 8, 0, 6, 4, 0, 2, 0xde, 0xad, 0xbe, 0xef, 0, 1, 10, 0, 0, 1,
                          0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 10, 0, 0, 2};
  auto reply = decode_packet_layers(1, cat({ethernet(0x0806), arp_body}));
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_EQ(reply[1].summary, "10.0.0.1 is at de:ad:be:ef:00:01");
  EXPECT_EQ(field(reply[1], "target_ip").offset, 14u + 24);
  Bytes request = arp_body;
  request[7] = 1;
  EXPECT_EQ(decode_packet_layers(1, cat({ethernet(0x0806), request}))[1].summary, "10.0.0.1 asks for 10.0.0.2");
  auto cut = decode_packet_layers(1, cat({ethernet(0x0806), Bytes(arp_body.begin(), arp_body.end() - 1)}));
  EXPECT_EQ(cut[1].summary, "truncated ARP packet");
  auto binding = arp_sender_binding(cat({ethernet(0x0806), arp_body}));
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->ip, "10.0.0.1");
  EXPECT_EQ(binding->mac, "de:ad:be:ef:00:01");
}

TEST(DecodeTransport, TcpFlagsAndPayload) {
  // Names run from the highest bit to the lowest, so 0x10 comes before 0x02. The ninth bit, 0x100,
  // is NS, and no bits at all print as "0".
  EXPECT_EQ(tcp_flag_names(0x12), "ACK|SYN");
  EXPECT_EQ(tcp_flag_names(0x102), "NS|SYN");
  EXPECT_EQ(tcp_flag_names(0), "0");
  EXPECT_EQ(tcp_flag_names(0x18), "ACK|PSH");
  EXPECT_EQ(tcp_flag_names(0xff), "CWR|ECE|URG|ACK|PSH|RST|SYN|FIN");

  // Frame padding after the IPv4 total length is not payload, and is not handed to HTTP.
  Bytes padded = cat({eth_ipv4_tcp(text_bytes("GET / HTTP/1.1\r\n\r\n")), text_bytes("Pad: x\r\n")});
  auto layers = decode_packet_layers(1, padded);
  ASSERT_EQ(names(layers), (std::vector<std::string>{"Ethernet", "IPv4", "TCP", "HTTP"}));
  // 18 is the request with its blank line; the 8 padding bytes would have made it 26.
  EXPECT_EQ(layers[2].summary, "40000 -> 80 ACK|PSH payload 18B");
  EXPECT_EQ(layers[3].fields.size(), 1u);
  EXPECT_EQ(field(layers[2], "seq").value, "7");
  EXPECT_EQ(field(layers[2], "flags").offset, 14u + 20 + 13);

  // Data offsets 0 to 15 never read outside and keep the header fields.
  for (unsigned off = 0; off < 16; ++off) {
    Bytes frame = cat({ethernet(0x0800), ipv4(6, 24), tcp(1, 2, 0x10, off), text_bytes("GET ")});
    auto l = decode_packet_layers(1, frame);
    // The segment is 20 header bytes plus "GET ". Only offset 5 makes the payload start exactly at
    // that text; a smaller one begins inside the header and a larger one leaves nothing. The ports
    // are 1 and 2, so HTTP is recognised by content.
    ASSERT_EQ(l.size(), 3u + (off == 5 ? 1 : 0)) << off;
    EXPECT_EQ(l[2].fields.size(), 6u);
    const std::size_t h = off * 4;
    // For example offset 0 gives 24 - 0 = 24 bytes, offset 5 gives 4, and from offset 6 on the
    // result is 0 rather than a wrapped subtraction.
    EXPECT_EQ(l[2].summary, "1 -> 2 ACK payload " + std::to_string(h > 24 ? 0 : 24 - h) + "B") << off;
  }

  // Segment length 19 is truncated even with padding after it.
  Bytes short_seg = cat({ethernet(0x0800), ipv4(6, 19), tcp(1, 2, 0)});
  EXPECT_EQ(decode_packet_layers(1, short_seg).back().summary, "truncated TCP header");
}

TEST(DecodeTransport, UdpAndDns) {
  Bytes dns = {0x12, 0x34, 0x81, 0x83, 0, 1, 0, 2, 0, 0, 0, 0};
  auto layers = decode_packet_layers(1, cat({ethernet(0x0800), ipv4(17, 20), udp(53, 40000, 20), dns}));
  ASSERT_EQ(names(layers), (std::vector<std::string>{"Ethernet", "IPv4", "UDP", "DNS"}));
  EXPECT_EQ(layers[2].summary, "53 -> 40000 len 20");
  // The flags word 0x8183 has its top bit set, which marks a response, and its low four bits are
  // the rcode 3.
  EXPECT_EQ(layers[3].summary, "id 0x1234 rcode 3");
  EXPECT_EQ(field(layers[3], "qr").value, "true");
  EXPECT_EQ(field(layers[3], "rcode").value, "3");
  EXPECT_EQ(field(layers[3], "answers").value, "2");
  EXPECT_EQ(field(layers[3], "id").offset, 14u + 20 + 8);

  auto mdns = decode_packet_layers(1, cat({ethernet(0x0800), ipv4(17, 20), udp(5353, 40000, 20), dns}));
  EXPECT_EQ(mdns.size(), 4u);
  // DNS is chosen by exact port number, 53 or 5353 here; 5300 and 53000 do not count although the
  // payload is the same.
  auto other = decode_packet_layers(1, cat({ethernet(0x0800), ipv4(17, 20), udp(5300, 53000, 20), dns}));
  EXPECT_EQ(other.size(), 3u);
  auto short_dns = decode_packet_layers(1, cat({ethernet(0x0800), ipv4(17, 19), udp(53, 1, 19), Bytes(11, 0)}));
  // Eleven bytes are one short of the DNS header, so the packet stays plain UDP.
  EXPECT_EQ(short_dns.size(), 3u);
  // A UDP length field below 8 is shown as stored; a segment of 7 bytes is truncated.
  auto small_field = decode_packet_layers(1, cat({ethernet(0x0800), ipv4(17, 8), udp(1, 2, 3)}));
  EXPECT_EQ(small_field.back().summary, "1 -> 2 len 3");
  auto seven = decode_packet_layers(1, cat({ethernet(0x0800), ipv4(17, 7), udp(1, 2, 7)}));
  EXPECT_EQ(seven.back().summary, "truncated UDP header");
}

TEST(DecodeApplication, Http) {
  auto headers = decode_packet_layers(
      1, eth_ipv4_tcp(text_bytes("GET /a HTTP/1.1\r\nHost:   example\r\nnocolon\r\n: empty\r\n\r\nX-After: 1\r\n")));
  const DecodedLayer& http = headers.back();
  EXPECT_EQ(http.summary, "GET /a HTTP/1.1");
  // The start line and Host are all that remain: a line without a colon and one with an empty name
  // are skipped, and the blank line ends the headers before X-After.
  ASSERT_EQ(http.fields.size(), 2u);
  EXPECT_EQ(http.fields[0].length, 15u);
  EXPECT_EQ(http.fields[1].name, "Host");
  EXPECT_EQ(http.fields[1].value, "example");
  // The start line takes 15 characters and its line end 2, so Host begins at payload byte 17. Its
  // length of 15 covers the whole line, extra spaces included, while the value is trimmed.
  EXPECT_EQ(http.fields[1].offset, 14u + 40 + 17);
  EXPECT_EQ(http.fields[1].length, 15u);

  // At most ten header fields.
  std::string many = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 14; ++i) many += "H" + std::to_string(i) + ": v\r\n";
  auto ten = decode_packet_layers(1, eth_ipv4_tcp(text_bytes(many)));
  // Ten header fields, H0 to H9, plus the start line.
  EXPECT_EQ(ten.back().fields.size(), 11u);
  EXPECT_EQ(ten.back().fields.back().name, "H9");

  // 64 KiB without a line end (total length 0, as offloaded segments carry): 96 bytes of start line, no
  // header field.
  const std::string big = "POST " + std::string(65536, 'a');
  Bytes big_ip = ipv4(6, 0);
  // The payload is too long for the 16-bit total length, and 0 makes the decoder use the captured
  // bytes instead.
  big_ip[2] = big_ip[3] = 0;
  auto long_line = decode_packet_layers(1, cat({ethernet(0x0800), big_ip, tcp(1, 80, 0x18), text_bytes(big)}));
  EXPECT_EQ(long_line.back().summary.size(), 96u);
  EXPECT_EQ(long_line.back().fields.size(), 1u);

  // Invalid UTF-8: "-" as start line (length 1), U+FFFD inside header values.
  auto bad = decode_packet_layers(1, eth_ipv4_tcp(text_bytes("GET /\xff HTTP/1.1\r\nA: \xc3(\r\n\r\n")));
  EXPECT_EQ(bad.back().summary, "-");
  EXPECT_EQ(bad.back().fields[0].length, 1u);
  // 0xc3 opens a two-byte sequence but "(" cannot continue it, so only the 0xc3 is replaced and
  // the bracket survives.
  EXPECT_EQ(bad.back().fields[1].value, "\xef\xbf\xbd(");

  EXPECT_FALSE(looks_like_http(text_bytes("get / HTTP/1.1")));
  EXPECT_TRUE(looks_like_http(text_bytes("HTTP/1.1 200 OK")));
  // The method must be in upper case and followed by more than its bare name, and CONNECT is not
  // among the accepted ones.
  EXPECT_FALSE(looks_like_http(text_bytes("GET")));
  EXPECT_FALSE(looks_like_http(text_bytes("CONNECT x")));
}

// A ClientHello record with the given session id length and extensions.
Bytes client_hello(const std::vector<Bytes>& extensions, std::size_t session_id = 0) {
  Bytes ext;
  for (const Bytes& e : extensions) ext = cat({ext, e});
  // The session id length sits at byte 43 of the finished record: 5 record and 4 handshake header
  // bytes, 2 for the version and 32 random ones. It is stored in one byte, so session_id must not
  // exceed 255.
  Bytes body = cat({{3, 3}, Bytes(32, 0xab), {std::uint8_t(session_id)}, Bytes(session_id, 1), be16(2), {0x13, 0x01},
                    {1, 0}, be16(unsigned(ext.size())), ext});
  // The handshake length has three bytes. The top one is fixed at 0, so the body must stay below
  // 65536 bytes.
  Bytes hs = cat({{1, 0}, be16(unsigned(body.size())), body});
  return cat({{0x16, 3, 1}, be16(unsigned(hs.size())), hs});
}
Bytes sni(std::string_view name) {
  // Three lengths are nested: the name inside its entry, the entry inside the list, the list
  // inside the extension. Each piece is built first so that its size can be written in front of
  // it.
  Bytes list = cat({{0}, be16(unsigned(name.size())), text_bytes(name)});
  Bytes data = cat({be16(unsigned(list.size())), list});
  return cat({be16(0), be16(unsigned(data.size())), data});
}
Bytes alpn(std::string_view proto) {
  Bytes list = cat({{std::uint8_t(proto.size())}, text_bytes(proto)});
  Bytes data = cat({be16(unsigned(list.size())), list});
  return cat({be16(16), be16(unsigned(data.size())), data});
}

TEST(DecodeApplication, TlsRecordAndClientHello) {
  auto app_data = decode_packet_layers(1, eth_ipv4_tcp({0x17, 3, 3, 0, 0}));
  ASSERT_EQ(app_data.back().name, "TLS");
  EXPECT_EQ(app_data.back().summary, "TLS record");
  EXPECT_EQ(field(app_data.back(), "sni").value, "-");
  EXPECT_EQ(field(app_data.back(), "alpn").value, "-");
  // The "-" stands for a missing value, and with no length there are no bytes in the frame to
  // point to.
  EXPECT_FALSE(field(app_data.back(), "sni").length.has_value());
  EXPECT_EQ(decode_packet_layers(1, eth_ipv4_tcp({0x16, 3, 5})).back().name, "TCP");

  auto two = decode_packet_layers(1, eth_ipv4_tcp(client_hello({sni("first.example"), alpn("h2"), sni("second.example")})));
  // When an extension is repeated, the last one wins.
  EXPECT_EQ(field(two.back(), "sni").value, "second.example");
  EXPECT_EQ(field(two.back(), "alpn").value, "h2");

  const Bytes one = client_hello({sni("a.example"), alpn("http/1.1")}, 255);
  auto hello = parse_tls_client_hello(one);
  EXPECT_EQ(hello.server_name, "a.example");
  EXPECT_EQ(hello.alpn, "http/1.1");
  // Cut anywhere: never reads outside, keeps what it found.
  for (std::size_t n = 0; n < one.size(); ++n) {
    auto cut = parse_tls_client_hello(std::span(one).first(n));
    EXPECT_FALSE(cut.alpn) << n;  // the last extension ends with the bytes
    // The ALPN extension takes 4 + 2 + 1 + 8 = 15 bytes at the end, so the server name is
    // complete, and reported, as soon as no more than those 15 are missing.
    EXPECT_EQ(cut.server_name.has_value(), n >= one.size() - 15) << n;
  }
  // Lengths that run past the record.
  Bytes lying = one;
  // Byte 6 is the top byte of the handshake length, which now claims over 16 million bytes. The
  // parser stays within the bytes it has and still finds the name.
  lying[6] = 0xff;
  EXPECT_EQ(parse_tls_client_hello(lying).server_name, "a.example");
  Bytes bad_session = client_hello({sni("a.example")});
  bad_session[43] = 250;
  // A session id of 250 bytes would run past the end of this hello, so the extensions cannot be
  // located and nothing is reported.
  EXPECT_EQ(parse_tls_client_hello(bad_session), TlsClientHelloInfo{});
  EXPECT_FALSE(parse_tls_client_hello(client_hello({sni("bad\xff")})).server_name);
}

TEST(DecodeParsers, AnalysisParsers) {
  const Bytes frame = eth_ipv4_tcp(text_bytes("GET /x HTTP/1.1\r\n"), 0x18);
  const Bytes ip = Bytes(frame.begin() + 14, frame.end());
  auto facts = ipv4_header_facts(frame, 1);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->offset, 14u);
  EXPECT_EQ(facts->total_len, 57u);
  EXPECT_EQ(facts->protocol, 6);
  // The facts are given for Ethernet only: the same IPv4 packet under raw IP or Linux cooked
  // capture gives none.
  EXPECT_FALSE(ipv4_header_facts(ip, 101));
  EXPECT_FALSE(ipv4_header_facts(cat({Bytes(14, 0), be16(0x0800), ip}), 113));

  auto info = parse_tcp_segment_info(1, frame);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->payload_len, 17u);
  EXPECT_EQ(info->flags, 0x18);
  EXPECT_EQ(info->window, 1024);
  // A cut packet reports the declared payload length.
  const Bytes cut(frame.begin(), frame.begin() + 60);
  ASSERT_TRUE(parse_tcp_segment_info(1, cut));
  // Only 60 - 54 = 6 payload bytes were captured, but the IPv4 length still declares 57 - 40 = 17.
  EXPECT_EQ(parse_tcp_segment_info(1, cut)->payload_len, 17u);
  Bytes low_offset = frame;
  low_offset[14 + 20 + 12] = 0x40;
  // A data offset of 4 means a 16-byte header, which is rejected here, whereas the layer decoder
  // still displays such a segment.
  EXPECT_FALSE(parse_tcp_segment_info(1, low_offset));
  Bytes later_fragment = frame;
  // A non-zero fragment offset means the packet does not start with the TCP header, so the bytes
  // there must not be read as ports and flags.
  later_fragment[14 + 7] = 1;
  EXPECT_FALSE(parse_tcp_segment_info(1, later_fragment));

  EXPECT_EQ(http_request_text(1, frame, std::nullopt), "GET /x HTTP/1.1");
  EXPECT_EQ(http_request_text(1, frame, "  GET /x (info)  "), "GET /x (info)");
  // A supplied info text is trimmed and preferred; if only blanks remain, the request line is
  // taken from the packet.
  EXPECT_EQ(http_request_text(1, frame, "   "), "GET /x HTTP/1.1");
  EXPECT_FALSE(http_request_text(1, eth_ipv4_tcp(text_bytes("SSH-2.0")), std::nullopt));

  auto payload = locate_transport_payload(1, frame);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->payload.size(), 17u);
  auto cut_payload = locate_transport_payload(1, cut);
  ASSERT_TRUE(cut_payload);
  // In contrast to payload_len, this returns real bytes, so a cut packet gives just the 6 that are
  // there.
  EXPECT_EQ(cut_payload->payload.size(), 60u - 54);
  // UDP ends at the smaller of the IPv4 length and the UDP length field; a field below 8 gives none.
  const Bytes udp_frame = cat({ethernet(0x0800), ipv4(17, 20), udp(1, 2, 12), Bytes(12, 7)});
  // IPv4 leaves 20 - 8 = 12 bytes and the UDP field 12 - 8 = 4, so 4 is used.
  EXPECT_EQ(locate_transport_payload(1, udp_frame)->payload.size(), 4u);
  const Bytes udp_small = cat({ethernet(0x0800), ipv4(17, 20), udp(1, 2, 7), Bytes(12, 7)});
  EXPECT_FALSE(locate_transport_payload(1, udp_small));

  const Bytes frag_needed = cat({ethernet(0x0800), ipv4(1, 8), {3, 4, 0, 0, 0, 0, 0x05, 0xdc}});
  // The MTU is the last two bytes of the 8-byte ICMP header, 0x05dc = 1500. With 7 bytes its low
  // half is missing and no text is given.
  EXPECT_EQ(icmp_frag_needed_text(1, frag_needed), "destination unreachable fragmentation needed, next-hop MTU 1500");
  EXPECT_FALSE(icmp_frag_needed_text(1, cat({ethernet(0x0800), ipv4(1, 7), {3, 4, 0, 0, 0, 0, 0x05}})));
}

}  // namespace decode_test
}  // namespace pcap
