// Edit rule storage: the `edit_rules` row form of a rule (plain columns and three compact JSON texts), the
// defaults a rule receives before it is previewed or stored, writing one row, the one listing query in rule
// order, and the reader of hexadecimal payload texts that several edits take.
//
// Sections: Clock and ids · Defaults · Rows · Hex payload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// [SECTION] Clock and ids

// The wall clock in milliseconds since the Unix epoch (whole seconds x 1000 plus the sub-second nanoseconds
// / 1000000, the remainder dropped); 0 when the clock reads earlier than the epoch. Never fails.
std::uint64_t current_time_ms() noexcept;

// A new random version-4 UUID in hyphenated lower-case form (36 characters). Never fails.
std::string new_uuid_v4();

// [SECTION] Defaults

// The rule with its defaults filled, three independent steps: a blank id (empty after trimming Unicode white
// space) becomes a new UUID; a createdAtMs of 0 becomes the current time; a blank label becomes the display name
// of the action's kind. A non-blank id or label stays as it is, surrounding white space included; every other
// field, the preview included, is untouched. Never fails.
PcapEditRule fill_edit_rule_defaults(PcapEditRule rule);

// [SECTION] Rows

// The insert texts of the two writers of rule rows; they differ only in the indentation of the second line.
extern const std::string_view kSaveEditRuleInsertSql;
extern const std::string_view kReplaceEditRulesInsertSql;

// Writes one row with "insert or replace" through `insert_sql` (one of the two texts above): ?1 id, ?2 label,
// ?3 enabled (1 or 0), ?4 filter, ?5 action, ?6 the given preview (compact JSON each), ?7 createdAtMs. A row with
// the same id is replaced whole. Fails with SQLite's text; writes nothing else.
Result<void> store_edit_rule_row(SqliteConnection& conn, const PcapEditRule& rule, const PcapRulePreview& preview,
                                 std::string_view insert_sql);

// Every stored rule in rule order (created_at_ms ascending, then id ascending), each with its preview. The first
// row that cannot be read fails the whole listing (no partial list): a JSON column that does not parse is the
// conversion error "Conversion error from type Text at index: 0, {reader's message}". Opens no transaction; runs
// inside the caller's, if any.
Result<std::vector<PcapEditRule>> list_edit_rule_rows(SqliteConnection& conn);

// Reads the current row of the listing query (id, label, enabled, filter_json, action_json, preview_json,
// created_at_ms) into a rule. A value that is not text where text is expected is the column-type error; a JSON
// text that does not parse is the conversion error above.
Result<PcapEditRule> map_edit_rule_row(const Statement& stmt);

// [SECTION] Hex payload

// The bytes of a hexadecimal text: tab, line feed, form feed, carriage return and space are removed wherever
// they stand (every other character stays, the vertical tab and non-ASCII white space included); what is left
// is read in pairs of hex digits, high half first. Fails (invalid-input kind) with "hex payload cannot be
// empty", "hex payload must contain full bytes" (an odd number of bytes left) or "hex payload contains a
// non-hex byte". Never fails otherwise; the result holds at least one byte.
Result<std::vector<std::uint8_t>> parse_hex_payload(std::string_view text);

}  // namespace pcap
