// Rule storage, duplicate and note rows, and the timestamp arithmetic.
//
// Sections: Timestamp arithmetic.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "pcap/index/store/duplicates_notes.hpp"
#include "pcap/index/store/rule_storage.hpp"
#include "pcap/index/store/timestamps.hpp"
#include "support/index_fixture.hpp"
#include "support/rules_fixture.hpp"
#include "support/temp_dir.hpp"

namespace rules_storage_test {

namespace {

using namespace pcap;
using pcaptest::make_rule;

// An id of two spaces counts as blank and is replaced by a generated UUID. In its 8-4-4-4-12 text
// form index 14 is the first digit of the third group (8 + 1 + 4 + 1), which holds the version.
TEST(RuleDefaults, BlankIdsAndLabelsAreFilledAndOthersKept) {
  PcapEditRule blank = fill_edit_rule_defaults(make_rule(action::TimestampScale{}, {}, "  "));
  EXPECT_EQ(blank.id.size(), 36u);
  EXPECT_EQ(blank.id[14], '4');  // version 4
  EXPECT_EQ(blank.label, "Timestamp tindral");
  EXPECT_GT(blank.createdAtMs, 1700000000000u);

  // An id with blanks around a letter is not blank, so it stays untrimmed, and a creation time of
  // 5 is kept as well. The label of one space and a tab is blank, so the text for the action takes
  // its place.
  PcapEditRule kept = make_rule(action::RepairChecksums{}, {}, " a ", 5);
  kept.label = " \t";
  kept = fill_edit_rule_defaults(kept);
  EXPECT_EQ(kept.id, " a ");
  EXPECT_EQ(kept.createdAtMs, 5u);
  EXPECT_EQ(kept.label, "Repair L3/L4 checksums");
  EXPECT_FALSE(kept.preview.has_value());
  EXPECT_NE(fill_edit_rule_defaults(make_rule(action::DropMatching{})).id, blank.id);
}

TEST(HexPayload, ParsesOrFailsWithItsThreeTexts) {
  struct Case {
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  // Blanks are dropped first, then the digit count is checked for evenness, then the digits
  // themselves. A vertical tab is not dropped, so "0a\v0b" has five characters and fails as half a
  // byte, while the two bytes of "\xc3\xa9" pass the count and fail as digits. "+a" guards against
  // a number parser that would accept a sign.
  const Case cases[] = {
      {"0a 0B\n", {0x0a, 0x0b}, ""},
      {"", {}, "hex payload cannot be empty"},
      {" \t \r\f", {}, "hex payload cannot be empty"},
      {"abc", {}, "hex payload must contain full bytes"},
      {"zz", {}, "hex payload contains a non-hex byte"},
      {"+a", {}, "hex payload contains a non-hex byte"},
      {"0g", {}, "hex payload contains a non-hex byte"},
      {"0a\v0b", {}, "hex payload must contain full bytes"},
      {"\xc3\xa9", {}, "hex payload contains a non-hex byte"},
  };
  for (const Case& c : cases) {
    auto bytes = parse_hex_payload(c.text);
    // An empty error text marks a row that must parse.
    if (c.error.empty()) {
      ASSERT_TRUE(bytes) << c.text;
      EXPECT_EQ(*bytes, c.bytes);
    } else {
      ASSERT_FALSE(bytes) << c.text;
      EXPECT_EQ(bytes.error().message, c.error) << c.text;
      EXPECT_EQ(bytes.error().kind, ErrorKind::InvalidData);
    }
  }
}

// Each test gets a new index file that holds packets 1 to 3 and an open connection to it. The
// connection is a member, so a test can damage rows directly with SQL.
class RuleRows : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    path_ = dir_.file("idx.sqlite");
    std::vector<pcaptest::FixturePacket> packets(3);
    for (std::size_t i = 0; i < 3; ++i) packets[i].number = static_cast<std::int64_t>(i + 1);
    pcaptest::write_fixture_index(path_, packets);
    auto conn = sqlite_open_connection(path_);
    ASSERT_TRUE(conn);
    conn_ = std::move(*conn);
  }
  // Each stored rule carries the same preview count of 7, which the listing test looks for to see
  // that previews come back with their rules. An ASSERT in here leaves only this helper, not the
  // calling test.
  void store(const PcapEditRule& rule) {
    PcapRulePreview preview;
    preview.matchingPackets = 7;
    ASSERT_TRUE(store_edit_rule_row(conn_, rule, preview, kSaveEditRuleInsertSql));
  }
  std::string path_;
  SqliteConnection conn_;
};

// The rows go in out of order: "z" has the lowest creation time and comes first, and "a" and "b"
// share time 10, so their ids decide.
TEST_F(RuleRows, ListInCreationThenIdOrderWithTheirPreviews) {
  store(make_rule(action::ZeroPayloads{}, {}, "b", 10));
  store(make_rule(action::DropMatching{}, {}, "a", 10));
  store(make_rule(action::RepairChecksums{}, {}, "z", 5));
  PcapEditRule disabled = make_rule(action::ExtractMatching{}, {}, "c", 20);
  disabled.enabled = false;
  disabled.label = "mine";
  store(disabled);
  auto rules = list_edit_rule_rows(conn_);
  ASSERT_TRUE(rules) << rules.error().message;
  ASSERT_EQ(rules->size(), 4u);
  EXPECT_EQ((*rules)[0].id, "z");
  EXPECT_EQ((*rules)[1].id, "a");
  EXPECT_EQ((*rules)[2].id, "b");
  EXPECT_EQ((*rules)[3].id, "c");
  EXPECT_FALSE((*rules)[3].enabled);
  EXPECT_EQ((*rules)[3].label, "mine");
  EXPECT_EQ((*rules)[3].action, PcapEditAction(action::ExtractMatching{}));
  ASSERT_TRUE((*rules)[0].preview);
  EXPECT_EQ((*rules)[0].preview->matchingPackets, 7u);
  // The same id replaces its row.
  store(make_rule(action::ScrubDnsNames{}, {}, "a", 10));
  EXPECT_EQ(list_edit_rule_rows(conn_)->size(), 4u);
}

TEST_F(RuleRows, DamagedJsonColumnsFailTheListingWithTheConversionError) {
  store(make_rule(action::DropMatching{}, {}, "a", 1));
  for (const char* damage : {"update edit_rules set action_json='not json'", "update edit_rules set preview_json='null'",
                             "update edit_rules set filter_json='{}x'"}) {
    // Storing under the same id puts an intact row back, so each round has exactly one damaged
    // column. The updates need no where clause because this is the only row.
    store(make_rule(action::DropMatching{}, {}, "a", 1));
    ASSERT_TRUE(conn_.execute_batch(damage));
    auto rules = list_edit_rule_rows(conn_);
    ASSERT_FALSE(rules) << damage;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // check.
    EXPECT_EQ(rules.error().message.rfind("Conversion error from type Text at index: 0, ", 0), 0u)
        << rules.error().message;
  }
  // The last round's bad filter_json is still in the row. The listing must therefore refuse the
  // blob in action_json before it reports the filter text.
  ASSERT_TRUE(conn_.execute_batch("update edit_rules set action_json=x'00'"));
  auto blob = list_edit_rule_rows(conn_);
  ASSERT_FALSE(blob);
  EXPECT_NE(blob.error().message.find("Invalid column type Blob"), std::string::npos) << blob.error().message;
}

TEST_F(RuleRows, DuplicatesAndNotesNeedTheirPackets) {
  EXPECT_FALSE(*packet_exists(conn_, 0));
  EXPECT_TRUE(*packet_exists(conn_, 3));
  EXPECT_FALSE(*packet_exists(conn_, 4));
  // This number does not fit SQLite's signed 64-bit integers, and the answer must still be a plain
  // "no" rather than an error.
  EXPECT_FALSE(*packet_exists(conn_, std::numeric_limits<std::uint64_t>::max()));
  auto missing = insert_packet_duplicate(conn_, 1, 9);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "packet 9 not found");
  ASSERT_TRUE(insert_packet_duplicate(conn_, 1, 2));
  // Repeating a duplicate adds a second row with its own id, which is why both counts below are 2.
  ASSERT_TRUE(insert_packet_duplicate(conn_, 1, 2));
  ASSERT_TRUE(upsert_packet_note(conn_, 2, "  hi  "));
  // A second note for a packet replaces the first. Trimming covers Unicode blanks too, here the
  // ideographic space U+3000, as well as the newline.
  ASSERT_TRUE(upsert_packet_note(conn_, 2, "\u3000later\n"));
  EXPECT_EQ(upsert_packet_note(conn_, 5, "x").error().message, "packet 5 not found");
  const auto capture = pcaptest::fixture_capture(path_);
  EXPECT_EQ(pcaptest::query_rows(capture, "select count(distinct id),count(*) from packet_duplicates"), "2|2\n");
  EXPECT_EQ(pcaptest::query_rows(capture, "select packet_number,note from packet_notes"), "2|later\n");
}

// [SECTION] Timestamp arithmetic

TEST(TimestampArithmetic, SplitsTicksAndResolvesFactors) {
  auto split = split_pcap_timestamp(1500000, 1000000);
  ASSERT_TRUE(split);
  EXPECT_EQ(*split, (PcapTimestamp{1, 500000}));
  EXPECT_EQ(split_pcap_timestamp(-1, 1000000).error().message, "timestamp cannot be negative");
  // 4294967296 is 2^32 seconds, the first value that no longer fits the 32-bit seconds field.
  EXPECT_EQ(split_pcap_timestamp(TickCount{4294967296} * 1000000, 1000000).error().message,
            "timestamp exceeds classic pcap field width");
  // Both calls come to two and a half ticks and must round away from zero; truncation would give 2
  // and -2.
  EXPECT_EQ(*seconds_to_ticks(1000000, 0.0000025), 3);
  EXPECT_EQ(*seconds_to_ticks(1000000, -0.0000025), -3);
  EXPECT_EQ(seconds_to_ticks(1000000, NAN).error().message, "timestamp seconds must be finite");
  // Huge values are clamped to the largest signed 128-bit number, 2^127 - 1. The sum is built from
  // two halves because 2^127 itself would overflow.
  EXPECT_EQ(*seconds_to_ticks(1000000, 1e300), (TickCount{1} << 126) - 1 + (TickCount{1} << 126));

  // With both given, the target duration wins over the factor: 10 / 5 is 2, not 3. With neither,
  // the factor is 1.
  EXPECT_EQ(*resolve_scale_factor(3.0, 10.0, 5.0), 2.0);
  EXPECT_EQ(*resolve_scale_factor(std::nullopt, std::nullopt, 5.0), 1.0);
  EXPECT_EQ(resolve_scale_factor(std::nullopt, 10.0, 0.0).error().message,
            "capture duration is too short to scale by target duration");
  EXPECT_EQ(resolve_scale_factor(-1.0, std::nullopt, 5.0).error().message,
            "timestamp scale factor must be zero or greater");
  EXPECT_EQ(resolve_scale_factor(std::nullopt, -1.0, 5.0).error().message, "target duration must be zero or greater");
  auto negative_zero = resolve_scale_factor(std::nullopt, -0.0, 5.0);
  ASSERT_TRUE(negative_zero);
  EXPECT_EQ(*negative_zero, 0.0);
  // Negative zero passes a "less than zero" check and also compares equal to 0.0, so only the sign
  // bit shows that it was normalised.
  EXPECT_FALSE(std::signbit(*negative_zero));
  EXPECT_EQ(*resolve_scale_factor(0.0, std::nullopt, 5.0), 0.0);
}

}  // namespace

}  // namespace rules_storage_test
