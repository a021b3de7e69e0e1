// The shared JSON layer: parsing with positions, the message family, the float format and the writer layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pcap/json/read.hpp"
#include "pcap/json/value.hpp"
#include "pcap/json/write.hpp"
#include "pcap/text/utf8.hpp"

namespace json_layer_test {

namespace {

using namespace pcap::json;

// Checks reading and writing of JSON by comparing exact text, so wording, columns and spacing all
// count as behaviour. Input goes through parse_document, and the result is checked as an error
// message, as a tree of Value nodes, or through the typed readers, which take a node and quote its
// position when they refuse it. The output tests append to a plain string, and the float test
// parses its own output again to prove that no value changes on the way. This helper folds success
// into the text "<ok>", so one string comparison covers both outcomes.
std::string parse_error(std::string_view text) {
  auto r = parse_document(text);
  return r ? std::string("<ok>") : r.error().message;
}

TEST(JsonParse, SyntaxErrorsCarryTheirPosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  // At the end of input the column counts what was read on the last line, so empty text gives 0
  // and one space after a newline gives 1. Trailing text is reported at its first character. A
  // byte order mark is not skipped.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n\n {}", "trailing characters at line 3 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_error(c.text), c.error);
  }
  // nlohmann's own descriptions, with our position and valid UTF-8 even for ill-formed input.
  for (std::string text : {"[1e999]", "\"\\ud800\"", "\"\xC3\x28\"", "[tru]", "{\"a\" 1}", "[1,]", "\"a\nb\""}) {
    SCOPED_TRACE(text);
    const std::string e = parse_error(text);
    EXPECT_NE(e, "<ok>");
    EXPECT_NE(e.find(" at line "), std::string::npos) << e;
    // nlohmann starts its own messages with a "[json.exception...]" tag, which must be stripped
    // before the text reaches a user.
    EXPECT_EQ(e.find("json.exception"), std::string::npos) << e;
    EXPECT_TRUE(pcap::text::is_valid_utf8(e)) << e;
  }
  EXPECT_NE(parse_error("[1e999]").find("number overflow"), std::string::npos);
}

TEST(JsonParse, KeepsPositionsRepeatedKeysAndBigIntegers) {
  auto doc = parse_document("{\"a\": 12,\n \"a\": [true, 18446744073709551616, -5, 1.5e3], \"b\":{}}  \n");
  ASSERT_TRUE(doc) << doc.error().message;
  // A repeated key does not overwrite the earlier one: both "a" members stay, in source order,
  // beside "b".
  ASSERT_EQ(doc->members.size(), 3u);
  // A scalar's position is its last character: in `{"a": 12,` the 2 of 12 stands in column 8. A
  // key is likewise placed at its closing quote, but a list at its opening bracket.
  EXPECT_EQ(doc->members[0].value.position, (Position{1, 8}));
  EXPECT_EQ(doc->members[1].key_position, (Position{2, 4}));
  const Value& list = doc->members[1].value;
  EXPECT_EQ(list.position, (Position{2, 7}));
  ASSERT_EQ(list.items.size(), 4u);
  // 18446744073709551616 is 2^64, one more than 64 unsigned bits hold, so the digits are kept as
  // text instead of being rounded to a double.
  EXPECT_EQ(list.items[1].type, Type::BigInteger);
  EXPECT_EQ(list.items[1].text, "18446744073709551616");
  EXPECT_EQ(list.items[2].type, Type::Negative);
  EXPECT_EQ(list.items[3].type, Type::Float);
  EXPECT_EQ(list.close_position, (Position{2, 45}));
  EXPECT_EQ(doc->close_position, (Position{2, 54}));
}

TEST(JsonParse, NestingIsCappedAt128Levels) {
  EXPECT_TRUE(parse_document(std::string(128, '[') + std::string(128, ']')));
  EXPECT_EQ(parse_error(std::string(129, '[') + std::string(129, ']')),
            "recursion limit exceeded at line 1 column 129");
  // Inside an unknown key's value too, and before any reader sees it.
  EXPECT_EQ(parse_error("{\"x\":" + std::string(200, '[')), "recursion limit exceeded at line 1 column 133");
}

TEST(JsonRead, IntegerWidthsAndTypes) {
  // Dereferences without a check, so the text must parse. The node is returned by value because
  // the parse result is a temporary.
  auto value = [](std::string_view text) { return *parse_document(text); };
  EXPECT_EQ(*read_unsigned<std::uint16_t>(value("65535")), 65535);
  EXPECT_EQ(read_unsigned<std::uint16_t>(value("65536")).error().message,
            "invalid value: integer `65536`, expected u16 at line 1 column 5");
  EXPECT_EQ(read_unsigned<std::uint8_t>(value(" -1")).error().message,
            "invalid value: integer `-1`, expected u8 at line 1 column 3");
  EXPECT_EQ(read_unsigned<std::uint64_t>(value("18446744073709551616")).error().message,
            "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 20");
  EXPECT_EQ(*read_unsigned<std::uint64_t>(value("18446744073709551615")), 18446744073709551615ull);
  // A number written with a fraction or exponent is a wrong type even when it is whole. The
  // message prints the parsed value, so 1e2 appears as 100.0.
  EXPECT_EQ(read_unsigned<std::uint16_t>(value("80.0")).error().message,
            "invalid type: floating point `80.0`, expected u16 at line 1 column 4");
  EXPECT_EQ(read_unsigned<std::uint16_t>(value("1e2")).error().message,
            "invalid type: floating point `100.0`, expected u16 at line 1 column 3");
  EXPECT_EQ(read_unsigned<std::uint16_t>(value("\"443\"")).error().message,
            "invalid type: string \"443\", expected u16 at line 1 column 5");
  // As a double, 2^64 is exact, so the integer too big for u64 is still readable here.
  EXPECT_EQ(*read_f64(value("18446744073709551616")), 18446744073709551616.0);
  EXPECT_EQ(*read_f64(value("-3")), -3.0);
  EXPECT_EQ(read_bool(value("null")).error().message, "invalid type: null, expected a boolean at line 1 column 4");
  EXPECT_EQ(read_string(value("[]")).error().message, "invalid type: sequence, expected a string at line 1 column 1");
  EXPECT_EQ(read_string(value("{}")).error().message, "invalid type: map, expected a string at line 1 column 1");
}

TEST(JsonWrite, FloatFormat) {
  // Whole numbers keep ".0" so that they read back as floats. The exponent form begins at 1e16 for
  // large values, while 0.00001 is still written out and 1.5e-7 is not. NaN and infinity have no
  // JSON form and become null.
  const std::vector<std::pair<double, std::string>> cases = {
      {5, "5.0"},
      {0.25, "0.25"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1e21, "1e+21"},
      {1e-5, "0.00001"},
      {1.5e-7, "1.5e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {-1.25e300, "-1.25e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(format_float(value), text);
    if (text != "null") {
      auto back = parse_document(text);
      ASSERT_TRUE(back);
      // -0.0 == 0.0 holds in C++, so only the sign bit shows whether the minus survived.
      EXPECT_EQ(std::signbit(back->number()), std::signbit(value));
      EXPECT_EQ(back->number(), value) << text;
    }
  }
}

TEST(JsonWrite, StringEscapes) {
  std::string out;
  append_string(out, "q\" b\\ \b\f\n\r\t \x01\x1f\x7f caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(out, "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f\x7f caf\xC3\xA9 \xF0\x9F\x98\x80\"");
  out.clear();
  // The explicit length keeps the zero byte, at which a plain literal would end.
  append_string(out, std::string("a\0b", 3));
  EXPECT_EQ(out, "\"a\\u0000b\"");
  out.clear();
  // 0xFF can't occur in UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD.
  append_string(out, "bad \xFF");
  EXPECT_EQ(out, "\"bad \xEF\xBF\xBD\"");
}

TEST(JsonWrite, PrettyAndCompactLayouts) {
  auto write = [](Layout layout) {
    std::string out;
    Writer w(out, layout);
    w.begin_object();
    w.key("a");
    w.unsigned_integer(1);
    w.key("empty");
    // An empty array stays "[]" even in the pretty layout, with no line break inside.
    w.begin_array();
    w.end_array();
    w.key("list");
    w.begin_array();
    w.begin_object();
    w.key("x");
    w.null();
    w.end_object();
    w.boolean(false);
    w.end_array();
    w.key("obj");
    w.begin_object();
    w.key("f");
    w.float64(2);
    w.end_object();
    w.end_object();
    return out;
  };
  // A writer that starts inside an enclosing document indents from that document's level.
  std::string nested;
  // With a starting level of 2 and two spaces a level, the member is indented by 3 * 2 = 6 and the
  // closing brace by 4. The opening brace gets no indent, since it follows text already written.
  Writer inner(nested, Layout::Pretty, 2);
  inner.begin_object();
  inner.key("k");
  inner.boolean(true);
  inner.end_object();
  EXPECT_EQ(nested, "{\n      \"k\": true\n    }");
  EXPECT_EQ(write(Layout::Compact), R"({"a":1,"empty":[],"list":[{"x":null},false],"obj":{"f":2.0}})");
  EXPECT_EQ(write(Layout::Pretty), R"({
  "a": 1,
  "empty": [],
  "list": [
    {
      "x": null
    },
    false
  ],
  "obj": {
    "f": 2.0
  }
})");
}

}  // namespace

}  // namespace json_layer_test
