// Edit rule storage (see rule_storage.hpp for the contracts).
//
// Sections: Clock and ids · Defaults · Rows · Hex payload.
#include "pcap/index/store/rule_storage.hpp"

#include <uuid/uuid.h>

#include <chrono>

#include "pcap/index/store/rules_query.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// [SECTION] Clock and ids

std::uint64_t current_time_ms() noexcept {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A negative count has to be caught before the unsigned cast below, which would turn it into a
  // time far in the future.
  if (ns < 0) return 0;
  const auto n = static_cast<std::uint64_t>(ns);
  // For example, 1700000000123456789 ns gives 1700000000 * 1000 + 123456789 / 1000000 =
  // 1700000000123.
  return (n / 1000000000u) * 1000u + (n % 1000000000u) / 1000000u;
}

std::string new_uuid_v4() {
  uuid_t id;
  uuid_generate_random(id);
  // uuid_unparse_lower writes 36 characters and a terminating null, so the buffer needs 37 bytes
  // and the returned string takes only the first 36.
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(text, 36);
}

// [SECTION] Defaults

PcapEditRule fill_edit_rule_defaults(PcapEditRule rule) {
  if (text::trim_white_space(rule.id).empty()) rule.id = new_uuid_v4();
  if (rule.createdAtMs == 0) rule.createdAtMs = current_time_ms();
  if (text::trim_white_space(rule.label).empty()) rule.label = std::string(edit_action_display_name(edit_action_kind(rule.action)));
  return rule;
}

// [SECTION] Rows

const std::string_view kSaveEditRuleInsertSql =
    "insert or replace into edit_rules (id,label,enabled,filter_json,action_json,preview_json,created_at_ms)\n"
    "         values (?1,?2,?3,?4,?5,?6,?7)";
const std::string_view kReplaceEditRulesInsertSql =
    "insert or replace into edit_rules (id,label,enabled,filter_json,action_json,preview_json,created_at_ms)\n"
    "             values (?1,?2,?3,?4,?5,?6,?7)";

namespace {

// The id breaks ties between rules created in the same millisecond, which keeps the order
// repeatable. map_edit_rule_row reads these columns by position, so the select list and the
// indexes there must change together.
constexpr std::string_view kListEditRulesSql =
    "select id,label,enabled,filter_json,action_json,preview_json,created_at_ms\n"
    "         from edit_rules order by created_at_ms asc,id asc";

// The JSON columns report a parse failure as the conversion error of a text value at index 0, whichever of
// the three columns it was.
template <class T>
Result<T> convert_json_column(Result<T> parsed) {
  // Only the reader's message survives into the new error; a parsed value passes through
  // unchanged.
  if (!parsed) return fail(column_conversion_error("Text", 0, parsed.error().message));
  return parsed;
}

}  // namespace

Result<void> store_edit_rule_row(SqliteConnection& conn, const PcapEditRule& rule, const PcapRulePreview& preview,
                                 std::string_view insert_sql) {
  // The three JSON texts are named locals so that they outlive the parameter array and the
  // execution below, however a parameter holds its text.
  const std::string filter_json = serialize_packet_filter(rule.filter);
  std::string action_json;
  serialize_edit_action(rule.action, action_json);
  std::string preview_json;
  serialize_rule_preview(preview, preview_json);
  // The position in this array is the parameter number, so it must follow the column list of both
  // insert texts. The sixth value comes from the preview argument; rule.preview is not read here.
  const SqlParam params[] = {
      SqlParam::text(rule.id),        SqlParam::text(rule.label),        SqlParam::of(std::int64_t{rule.enabled ? 1 : 0}),
      SqlParam::text(filter_json),    SqlParam::text(action_json),       SqlParam::text(preview_json),
      SqlParam::of(static_cast<std::int64_t>(rule.createdAtMs)),
  };
  auto done = execute_with_params(conn, insert_sql, params);
  if (!done) return fail(done.error());
  return {};
}

Result<PcapEditRule> map_edit_rule_row(const Statement& stmt) {
  // The order of the reads decides which error a row with several bad columns reports. All three
  // JSON columns are first fetched as text, then parsed, and the plain columns come last. So a
  // preview_json that is not text is reported before a filter_json that does not parse, and both
  // before an id that is not text.
  auto filter_text = column_text(stmt, 3);
  if (!filter_text) return fail(filter_text.error());
  auto action_text = column_text(stmt, 4);
  if (!action_text) return fail(action_text.error());
  auto preview_text = column_text(stmt, 5);
  if (!preview_text) return fail(preview_text.error());
  auto filter = convert_json_column(deserialize_packet_filter(std::string_view(*filter_text)));
  if (!filter) return fail(filter.error());
  auto action = convert_json_column(deserialize_edit_action(std::string_view(*action_text)));
  if (!action) return fail(action.error());
  auto preview = convert_json_column(deserialize_rule_preview(std::string_view(*preview_text)));
  if (!preview) return fail(preview.error());
  auto id = column_text(stmt, 0);
  if (!id) return fail(id.error());
  auto label = column_text(stmt, 1);
  if (!label) return fail(label.error());
  auto enabled = column_nonzero(stmt, 2);
  if (!enabled) return fail(enabled.error());
  auto created = column_i64(stmt, 6);
  if (!created) return fail(created.error());
  PcapEditRule rule;
  rule.id = std::move(*id);
  rule.label = std::move(*label);
  rule.enabled = *enabled;
  rule.filter = std::move(*filter);
  rule.action = std::move(*action);
  rule.createdAtMs = static_cast<std::uint64_t>(*created);
  rule.preview = std::move(*preview);
  return rule;
}

Result<std::vector<PcapEditRule>> list_edit_rule_rows(SqliteConnection& conn) {
  return read_query_rows<PcapEditRule>(conn, kListEditRulesSql, map_edit_rule_row);
}

// [SECTION] Hex payload

namespace {

// The result for a non-digit is -1 because 0 is a valid digit value; 'f' gives 'f' - 'a' + 10 =
// 15.
int hex_digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<std::vector<std::uint8_t>> parse_hex_payload(std::string_view text) {
  // White space is dropped before pairing, so a pair may straddle it: "4 86 5" becomes "4865" and
  // yields the bytes 0x48 and 0x65.
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    digits.push_back(c);
  }
  if (digits.empty()) return fail(make_invalid_input_error("hex payload cannot be empty"));
  // The length is tested before the digits, so "xyz" is reported as an incomplete byte and not as
  // a non-hex one. Past this test, reading digits[i + 1] in the loop stays within the text.
  if (digits.size() % 2 != 0) return fail(make_invalid_input_error("hex payload must contain full bytes"));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_digit_value(digits[i]);
    const int low = hex_digit_value(digits[i + 1]);
    if (high < 0 || low < 0) return fail(make_invalid_input_error("hex payload contains a non-hex byte"));
    // For example, "a7" gives 10 * 16 + 7 = 167; the largest pair, "ff", gives 255, so the cast
    // loses nothing.
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace pcap
