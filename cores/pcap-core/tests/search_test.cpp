// Byte and text search: the hex grammar, the scan and the search over an imported capture.
#include <gtest/gtest.h>

#include "pcap/index/store/search.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace search_test {

namespace {

using namespace pcap;

// Good spellings must all give the same three bytes, while bad ones must tell a pattern with no
// digits at all from one that is malformed.
TEST(HexPattern, TokensSeparatorsAndPrefixes) {
  const std::vector<std::uint8_t> get = {0x47, 0x45, 0x54};
  // The fifth separator is a UTF-8 em space, so white space beyond ASCII splits tokens too. Its
  // literal is broken in two because a hex escape would otherwise swallow the digits 45. A failed
  // parse turns into an empty vector and shows up as a mismatch.
  for (const char* text : {"47 45 54", "474554", "47:45-54", "0x47,0X45 0x54", "0x474554", "47\xE2\x80\x83" "45\t54\n"})
    EXPECT_EQ(parse_hex_pattern(text).value_or(std::vector<std::uint8_t>{}), get) << text;
  struct Case {
    const char* text;
    HexPatternFailure failure;
  } failures[] = {
      {"", HexPatternFailure::Empty},       {"   ", HexPatternFailure::Empty},  {",:-", HexPatternFailure::Empty},
      {"4", HexPatternFailure::Invalid},    {"474", HexPatternFailure::Invalid}, {"0x", HexPatternFailure::Invalid},
      {"47 4", HexPatternFailure::Invalid}, {"zz", HexPatternFailure::Invalid},  {"47\xC3\xA9", HexPatternFailure::Invalid},
      {"0x0x47", HexPatternFailure::Invalid},
  };
  for (const Case& c : failures) {
    auto r = parse_hex_pattern(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.failure) << c.text;
    // A pattern with nothing but separators still counts as valid here, although parsing it
    // returns the Empty error; only Invalid makes the check false.
    EXPECT_EQ(hex_pattern_is_valid(c.text), c.failure == HexPatternFailure::Empty) << c.text;
  }
}

TEST(SearchContext, WindowAroundTheMatchCutAtThePacketEnds) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The window would begin at 3 - 8, which is clamped to 0, and ends before 3 + 2 + 12 = 17.
  EXPECT_EQ(format_search_context(bytes, 3, 2, false), "0123456789abcdefg");   // starts at 0
  EXPECT_EQ(format_search_context(bytes, 20, 2, false), "cdefghijklmnopqrstuvwx");  // 8 before, 12 after
  EXPECT_EQ(format_search_context(bytes, 29, 2, false), "lmnopqrstuvwxyz");     // stops at the end
  const std::vector<std::uint8_t> raw = {0x00, 0x41, 0x7F, 0xFF};
  // Bytes outside printable ASCII, 0x7F included, become dots, so the text keeps one character per
  // byte.
  EXPECT_EQ(format_search_context(raw, 1, 1, false), ".A..");
  EXPECT_EQ(format_search_context(raw, 1, 1, true), "00 41 7f ff");
}

class Search : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    // Packet numbers follow this order from 1, so "aaaa" is packet 1 and "tail" is packet 9.
    std::vector<pcaptest::FixtureFrame> frames;
    for (const char* payload : {"aaaa", "xxGETxxGetxx", "abcMATCHdefghijklmnopqrstuvwxyz",
                                "..........MATCH.....", "ab", "zz", "zzzz", "zz..zz", "tail"})
      frames.push_back({pcaptest::bytes_of(payload), pcaptest::kLinkEthernet});
    capture = pcaptest::effective_capture(dir_.path().string(), "s.pcap", frames);
    // Packet 5 is searched in its edited bytes; packet 6 is dropped and still found; packet 9's data lies past
    // the end of the capture file, so reading it fails.
    pcaptest::edit_index(capture, "update packets set edited_payload=cast('needle' as blob) where packet_number=5;"
                                  "update packets set mark='drop' where packet_number=6;"
                                  "update packets set data_offset=1000000 where packet_number=9;");
  }
  // By default the filter ends at packet 8, inclusive, which keeps the unreadable packet 9 out.
  // Passing nullopt searches with no filter at all.
  Result<PacketSearchResult> search(bool hex, std::string_view pattern, bool case_sensitive, std::size_t cap = 2000,
                                    std::optional<std::uint64_t> last = 8) const {
    std::optional<PacketFilter> filter;
    if (last) {
      filter.emplace();
      filter->packetEnd = *last;
    }
    return search_packets(capture, hex, pattern, case_sensitive, filter, cap);
  }
  IndexedCapture capture;
};

TEST_F(Search, EdgeCasesOfTheScan) {
  struct Case {
    const char* name;
    bool hex;
    const char* pattern;
    bool case_sensitive;
    std::size_t cap;
    // The cap shortens this list only; the total and the packet list still cover every match.
    std::vector<std::pair<std::int64_t, std::size_t>> hits;  // packet, offset
    std::uint64_t total;
    bool truncated;
    std::vector<std::int64_t> packets;
  };
  // At 200 bytes this is longer than any payload of the fixture.
  static const std::string long_pattern(200, 'a');
  // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. For "zz", packet 6 gives
  // one match and packets 7 and 8 two each, five in all. Hex ignores the case flag, so "Get" at
  // offset 7 is not a hit. Malformed or empty patterns succeed with no hits.
  const Case cases[] = {
      {"two of four letters", false, "aa", true, 2000, {{1, 0}, {1, 2}}, 2, false, {1}},
      {"folded text", false, "get", false, 2000, {{2, 2}, {2, 7}}, 2, false, {2}},
      {"case-sensitive text", false, "get", true, 2000, {}, 0, false, {}},
      {"hex is exact", true, "47 45 54", false, 2000, {{2, 2}}, 1, false, {2}},
      {"cap 2 of five matches", false, "zz", true, 2, {{6, 0}, {7, 0}}, 5, true, {6, 7, 8}},
      {"cap 0 is 1", false, "zz", true, 0, {{6, 0}}, 5, true, {6, 7, 8}},
      {"edited bytes, not captured ones", false, "needle", true, 2000, {{5, 0}}, 1, false, {5}},
      {"longer than every packet", false, long_pattern.c_str(), true, 2000, {}, 0, false, {}},
      {"three hex digits", true, "474", true, 2000, {}, 0, false, {}},
      {"0x alone", true, "0x", true, 2000, {}, 0, false, {}},
      {"empty hex", true, "", true, 2000, {}, 0, false, {}},
      {"empty text", false, "", true, 2000, {}, 0, false, {}},
  };
  for (const Case& c : cases) {
    auto r = search(c.hex, c.pattern, c.case_sensitive, c.cap);
    ASSERT_TRUE(r) << c.name << ": " << r.error().message;
    std::vector<std::pair<std::int64_t, std::size_t>> hits;
    for (const auto& h : r->hits) hits.emplace_back(h.packet_number, h.offset);
    EXPECT_EQ(hits, c.hits) << c.name;
    EXPECT_EQ(r->total_matches, c.total) << c.name;
    EXPECT_EQ(r->truncated, c.truncated) << c.name;
    EXPECT_EQ(r->matched_packets, c.packets) << c.name;
  }
  auto context = search(false, "MATCH", true);
  ASSERT_TRUE(context);
  ASSERT_EQ(context->hits.size(), 2u);
  // The match at offset 3 has only three bytes before it, then come the full twelve after it.
  EXPECT_EQ(context->hits[0].context, "abcMATCHdefghijklmno");
  EXPECT_EQ(context->hits[1].context, "........MATCH.....");  // stops at the end
  EXPECT_EQ(context->hits[1].length, 5u);
}

TEST_F(Search, ExcludedPacketsAreNeverRead) {
  // Success is the point here: had packet 9 been read, the search would have returned an error
  // instead of zero matches.
  auto excluded = search(false, "tail", true, 2000, 8);
  ASSERT_TRUE(excluded);
  EXPECT_EQ(excluded->total_matches, 0u);
  // Packets 6 to 8 do match, yet one unreadable packet fails the whole search and no partial
  // result comes back.
  auto included = search(false, "zz", true, 2000, std::nullopt);
  ASSERT_FALSE(included);
  EXPECT_EQ(included.error().message, "failed to fill whole buffer");
}

}  // namespace

}  // namespace search_test
