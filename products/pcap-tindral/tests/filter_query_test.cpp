// The filter bar's query: which tokens set which field, which stay free text, how free text is joined, and what
// of the base filter survives.
#include <gtest/gtest.h>

#include <string>

#include "app/filter_query.hpp"

namespace filter_query_test {

namespace {

using pcap::PacketFilter;
using pcap::PacketMark;
using tindral::parse_filter_query;

PacketFilter with(auto set) {
  PacketFilter f;
  set(f);
  return f;
}

struct Case {
  const char* query;
  PacketFilter expected;
};

TEST(FilterQuery, TokensSetFieldsOrStayFreeText) {
  const auto text = [](const char* t) { return with([&](PacketFilter& f) { f.text = t; }); };
  const auto protocol = [](const char* p) { return with([&](PacketFilter& f) { f.protocol = p; }); };
  const Case cases[] = {
      {"", {}},
      {" \t\n ", {}},
      // Protocol words in any case; proto: takes any protocol.
      {"tcp", protocol("TCP")},
      {"TCP", protocol("TCP")},
      {"Udp", protocol("UDP")},
      {"ipv6", protocol("IPV6")},
      {"ICMP", protocol("ICMP")},
      {"proto:dns", protocol("DNS")},
      {"proto:quic", protocol("QUIC")},
      {"proto:", text("proto:")},
      {"ip", text("ip")},
      {"ftp", text("ftp")},
      // Prefixes are case-sensitive; the endpoint prefix also in upper case.
      {"src:10.0.0.1", with([](PacketFilter& f) { f.src = "10.0.0.1"; })},
      {"dst:fe80::1", with([](PacketFilter& f) { f.dst = "fe80::1"; })},
      {"Src:1.2.3.4", text("Src:1.2.3.4")},
      {"src:", text("src:")},
      {"ip:10.0.0.1", with([](PacketFilter& f) { f.endpoint = "10.0.0.1"; })},
      {"IP:10.0.0.1", with([](PacketFilter& f) { f.endpoint = "10.0.0.1"; })},
      {"Ip:10.0.0.1", text("Ip:10.0.0.1")},
      {"ip:", text("ip:")},
      // Ports: an optional plus, decimal digits, at most 65535.
      {"port:443", with([](PacketFilter& f) { f.anyPort = 443; })},
      {"port:+443", with([](PacketFilter& f) { f.anyPort = 443; })},
      {"port:00080", with([](PacketFilter& f) { f.anyPort = 80; })},
      {"port:65535", with([](PacketFilter& f) { f.anyPort = 65535; })},
      {"port:0000000000000000000001", with([](PacketFilter& f) { f.anyPort = 1; })},
      {"port:65536", text("port:65536")},
      {"port:99999999999999999999", text("port:99999999999999999999")},
      {"port:-1", text("port:-1")},
      {"port:+", text("port:+")},
      {"port:x", text("port:x")},
      {"port:", text("port:")},
      {"sport:53", with([](PacketFilter& f) { f.srcPort = 53; })},
      {"dport:8080", with([](PacketFilter& f) { f.dstPort = 8080; })},
      {"sport:", text("sport:")},
      {"dport:x", text("dport:x")},
      // Marks and flags.
      {"kept", with([](PacketFilter& f) { f.mark = PacketMark::Keep; })},
      {"KEPT", with([](PacketFilter& f) { f.mark = PacketMark::Keep; })},
      {"edited", with([](PacketFilter& f) { f.editedOnly = true; })},
      {"Dropped", with([](PacketFilter& f) {
         f.droppedOnly = true;
         f.mark = PacketMark::Drop;
       })},
      {"drop edit", text("drop edit")},
      // Runs of white space, Unicode white space included, separate tokens; free text is joined by one space.
      {"foo  src:1.2.3.4   bar", with([](PacketFilter& f) {
         f.src = "1.2.3.4";
         f.text = "foo bar";
       })},
      {"\xe3\x80\x80" "foo\xc2\xa0tcp\xe2\x80\xa8" "B\xc3\xa4r\xe2\x80\x83", with([](PacketFilter& f) {
         f.protocol = "TCP";
         f.text = "foo B\xc3\xa4r";
       })},
      // A later token overwrites an earlier one.
      {"src:1.1.1.1 src:2.2.2.2 udp tcp", with([](PacketFilter& f) {
         f.src = "2.2.2.2";
         f.protocol = "TCP";
       })},
      // Bytes that are not UTF-8 stay inside their token, as typed.
      {"a\xff\xfe tcp \xc3", with([](PacketFilter& f) {
         f.protocol = "TCP";
         f.text = "a\xff\xfe \xc3";
       })},
      // Non-ASCII text after a prefix is taken as typed; a token of two characters is free text however long
      // its bytes.
      {"src:h\xc3\xb6st \xc3\xa9\xc3\xa9", with([](PacketFilter& f) {
         f.src = "h\xc3\xb6st";
         f.text = "\xc3\xa9\xc3\xa9";
       })},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_filter_query(c.query, {}), c.expected) << "query: " << c.query;
  }
}

// The reducer's base carries the time window and the conversation; the query replaces only what its tokens set,
// and the base's old free text never survives.
TEST(FilterQuery, FieldsOfTheBaseThatNoTokenSetsSurvive) {
  PacketFilter base;
  base.timeStartSeconds = 1.5;
  base.timeEndSeconds = 9.25;
  base.conversation = "TCP:10.0.0.1:1<->10.0.0.2:2";
  base.protocol = "UDP";
  base.text = "old words";
  PacketFilter expected = base;
  expected.text.reset();
  EXPECT_EQ(parse_filter_query("   ", base), expected);
  expected.protocol = "DNS";
  expected.text = "new";
  EXPECT_EQ(parse_filter_query("dns new", base), expected);
}

// Pasted queries far longer than anything typed: one token of 60,000 characters and 30,000 short tokens are
// parsed whole, the token kept as typed and the free words joined by single spaces.
TEST(FilterQuery, VeryLongTokensAndVeryManyTokens) {
  const std::string source(60000, 'x');
  EXPECT_EQ(parse_filter_query("src:" + source, {}), with([&](PacketFilter& f) { f.src = source; }));
  std::string many;
  std::string words;
  for (int i = 0; i < 30000; ++i) {
    many += i % 3 == 0 ? "tcp\t" : "w  ";
    if (i % 3 != 0) words += words.empty() ? "w" : " w";
  }
  EXPECT_EQ(parse_filter_query(many, {}), with([&](PacketFilter& f) {
              f.protocol = "TCP";
              f.text = words;
            }));
}

}  // namespace

}  // namespace filter_query_test
