// The packet filter's JSON form: writing, the reading rules and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pcap/model/packet_filter.hpp"
#include "support/edit_model_samples.hpp"

namespace packet_filter_test {

namespace {

using pcap::PacketFilter;
using pcap::PacketMark;

// Compared as exact text, so key order, spelling and the lack of spaces are all part of the
// format. A field added to the filter has to be added here at its place.
constexpr const char* kDefaultFilterJson =
    R"({"protocol":null,"src":null,"dst":null,"srcPort":null,"dstPort":null,"anyPort":null,"text":null,)"
    R"("mark":null,"packetStart":null,"packetEnd":null,"timeStartSeconds":null,"timeEndSeconds":null,)"
    R"("editedOnly":null,"droppedOnly":null,"endpoint":null,"conversation":null})";

TEST(PacketFilterJson, DefaultFilterHasSixteenNullKeysInOrder) {
  EXPECT_EQ(pcap::serialize_packet_filter(PacketFilter{}), kDefaultFilterJson);
  EXPECT_EQ(*pcap::deserialize_packet_filter(kDefaultFilterJson), PacketFilter{});
  EXPECT_EQ(*pcap::deserialize_packet_filter("{}"), PacketFilter{});
  // The array form gives the fields by position. One null is already in the string, so the loop
  // starts at 1 and adds fifteen more, with spaces around the commas to show that whitespace is
  // skipped.
  std::string sixteen_nulls = "[ null";
  for (int i = 1; i < 16; ++i) sixteen_nulls += " , null";
  EXPECT_EQ(*pcap::deserialize_packet_filter(sixteen_nulls + "]"), PacketFilter{});
}

TEST(PacketFilterJson, TimesUseTheFloatFormat) {
  // Whole numbers keep a ".0", and the plain form gives way to an exponent between 1e15 and 1e16
  // and, for small values, between 1e-5 and 1.5e-7. JSON has no NaN or infinity, so both are
  // written as null.
  const std::vector<std::pair<double, std::string>> cases = {
      {5, "5.0"},         {0.25, "0.25"},     {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},    {1e21, "1e+21"},    {1e-5, "0.00001"},
      {1.5e-7, "1.5e-7"}, {0, "0.0"},         {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [seconds, text] : cases) {
    PacketFilter f;
    f.timeStartSeconds = seconds;
    const std::string json = pcap::serialize_packet_filter(f);
    // The comma closes the match, so "5.0" cannot pass on the strength of a longer number such as
    // 5.01. This works because timeStartSeconds is not the last key.
    EXPECT_NE(json.find("\"timeStartSeconds\":" + text + ","), std::string::npos) << json;
    auto back = pcap::deserialize_packet_filter(json);
    ASSERT_TRUE(back) << back.error().message;
    if (std::isfinite(seconds)) {
      EXPECT_EQ(back->timeStartSeconds, seconds);
    } else {
      EXPECT_FALSE(back->timeStartSeconds.has_value());  // a non-finite bound reads back as absent
    }
  }
}

TEST(PacketFilterJson, ReadingAcceptsAndRefuses) {
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  // Columns count from 1 and mostly point at the last character read: in {"srcPort":65536} the
  // number fills columns 12 to 16, hence 16. A duplicate is reported at the closing quote of the
  // second key, before its value is read, and a first value of null still counts as given. Unknown
  // keys are skipped whatever they hold, even when repeated, and key names are case-sensitive, so
  // "Protocol" is unknown. A number with a fraction or exponent is refused for an integer field
  // even when its value is whole, as with 1e3.
  const std::vector<Case> cases = {
      {R"({"srcPort":443})", ""},
      {R"({"srcPort":65536})", "invalid value: integer `65536`, expected u16 at line 1 column 16"},
      {R"({"srcPort":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 13"},
      {R"({"srcPort":443.0})", "invalid type: floating point `443.0`, expected u16 at line 1 column 16"},
      {R"({"srcPort":"443"})", "invalid type: string \"443\", expected u16 at line 1 column 16"},
      {R"({"src_port":443,"Protocol":"x"})", ""},
      {R"({"mark":"Drop"})", "unknown variant `Drop`, expected `keep` or `drop` at line 1 column 14"},
      {R"({"mark":"DROP"})", "unknown variant `DROP`, expected `keep` or `drop` at line 1 column 14"},
      {R"({"mark":{"drop":null}})", ""},
      {R"({"mark":{"drop":1}})", "invalid type: integer `1`, expected unit variant at line 1 column 17"},
      {R"({"mark":{}})", "invalid value: map, expected map with a single key at line 1 column 9"},
      {R"({"mark":5})", "invalid type: integer `5`, expected enum PacketMark at line 1 column 9"},
      {R"({"mark":null})", ""},
      {R"({"text":"a","text":"a"})", "duplicate field `text` at line 1 column 18"},
      {R"({"text":null,"text":"a"})", "duplicate field `text` at line 1 column 19"},
      {R"({"packetStart":18446744073709551615,"timeEndSeconds":-3})", ""},
      {R"({"packetStart":18446744073709551616})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 35"},
      {R"({"packetEnd":1e3})", "invalid type: floating point `1000.0`, expected u64 at line 1 column 16"},
      {R"({"editedOnly":0})", "invalid type: integer `0`, expected a boolean at line 1 column 15"},
      {"null", "invalid type: null, expected struct PacketFilter at line 1 column 4"},
      {R"("x")", "invalid type: string \"x\", expected struct PacketFilter at line 1 column 3"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 15, expected struct PacketFilter with 16 elements at line 1 column 76"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 17, expected struct PacketFilter with 16 elements at line 1 column 86"},
      {"{} \t\r\n", ""},
      {"{} {}", "trailing characters at line 1 column 4"},
      {R"({"x":[{"y":[1,{"z":null}]}],"x":2})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = pcap::deserialize_packet_filter(c.text);
    if (c.error.empty()) {
      // The streamed message is evaluated only when the expectation fails, so error() is not
      // called on an accepted result.
      EXPECT_TRUE(r) << r.error().message;
    } else {
      // An input accepted by mistake ends the whole test here, since there is no error to compare;
      // a wrong message lets the later cases run.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.error);
    }
  }
  // The table checks only that these inputs are accepted; these two lines check the values they
  // produce.
  EXPECT_EQ(pcap::deserialize_packet_filter(R"({"mark":{"drop":null}})")->mark, PacketMark::Drop);
  EXPECT_EQ(pcap::deserialize_packet_filter(R"({"srcPort":443})")->srcPort, 443);
}

TEST(PacketFilterJson, TextsAreKeptUntrimmedAndEveryFieldRoundTrips) {
  const PacketFilter f = pcaptest::sample_full_filter();
  const std::string compact = pcap::serialize_packet_filter(f);
  // Port 0 and false are written as values, distinct from the null of an absent field. The largest
  // 64-bit integer keeps all its digits, which a trip through a double would lose. Quotes,
  // backslashes and control characters are escaped, while é stays as it is.
  EXPECT_EQ(compact,
            R"({"protocol":" tcp ","src":"10.0.0.1","dst":"fd00::1","srcPort":0,"dstPort":65535,"anyPort":443,)"
            R"("text":"a_c \"quoted\" \\ café\n\t\u001f","mark":"drop","packetStart":10,)"
            R"("packetEnd":18446744073709551615,"timeStartSeconds":-1.5,"timeEndSeconds":1e+20,"editedOnly":false,)"
            R"("droppedOnly":true,"endpoint":"10.0.0.1:","conversation":"TCP:10.0.0.1:443<->10.0.0.2:777"})");
  EXPECT_EQ(*pcap::deserialize_packet_filter(compact), f);
  std::string pretty;
  pcap::json::Writer w(pretty, pcap::json::Layout::Pretty);
  pcap::serialize_packet_filter_pretty(f, w);
  EXPECT_EQ(*pcap::deserialize_packet_filter(pretty), f);
  // The first 25 characters are the brace and newline (2), the indented key with its colon and
  // space (14), the quoted value (7), and the comma and newline (2). They pin the two-space indent
  // and the space after the colon, which the round trip above cannot see.
  EXPECT_EQ(pretty.substr(0, 25), "{\n  \"protocol\": \" tcp \",\n");
}

}  // namespace

}  // namespace packet_filter_test
