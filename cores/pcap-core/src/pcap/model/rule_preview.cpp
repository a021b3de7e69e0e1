// Warnings, summaries and previews: constructors, the outcome accumulator and the JSON forms.
//
// Sections: Writing · Reading.
#include "pcap/model/rule_preview.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "pcap/json/fields.hpp"

namespace pcap {

// Code and message are copied into strings of the record, so the views need to stay valid only
// during the call.
PcapExportWarning make_info_warning(std::string_view code, std::string_view message) {
  return PcapExportWarning{std::string(code), "info", std::string(message), std::nullopt};
}

PcapExportWarning make_warning(std::string_view code, std::string_view message,
                               std::optional<std::uint64_t> packet_number) {
  // The packet number is optional here too: std::nullopt gives a warning that belongs to no single
  // packet.
  return PcapExportWarning{std::string(code), "warning", std::string(message), packet_number};
}

PcapExportWarning make_rewrite_warning(std::string_view code, std::string&& message,
                                       std::optional<std::uint64_t> packet_number) {
  // The message is moved from, so the caller must not rely on its string's content afterwards; the
  // code is still copied.
  return PcapExportWarning{std::string(code), "warning", std::move(message), packet_number};
}

// The counters are updated before the cap is looked at, so they go on rising once the warnings are
// full. With 18 warnings held and 5 arriving, take is min(20 - 18, 5) = 2; the next packet finds
// 20 held and returns early, its counts already added.
void add_packet_outcome(PcapRulePreview& preview, PacketRewriteOutcome&& outcome) {
  if (outcome.changed) ++preview.packetsChanged;
  // Added whether or not the outcome is marked changed; only packetsChanged depends on that flag.
  preview.bytesChanged += outcome.bytes_changed;
  preview.checksumRepairs += outcome.checksum_repairs;
  const std::size_t held = preview.warnings.size();
  // Also protects the unsigned subtraction below: a preview that came in with 25 warnings would
  // make 20 - 25 wrap to a huge number, and the cap would no longer hold.
  if (held >= kPreviewWarningCap) return;
  const std::size_t take = std::min(kPreviewWarningCap - held, outcome.warnings.size());
  // Moves the first warnings across in their order. The outcome keeps its vector, but the moved
  // elements no longer have dependable content.
  preview.warnings.insert(preview.warnings.end(), std::make_move_iterator(outcome.warnings.begin()),
                          std::make_move_iterator(outcome.warnings.begin() + static_cast<std::ptrdiff_t>(take)));
}

// [SECTION] Writing

void serialize_action_summary_pretty(const ActionSummary& summary, json::Writer& w) {
  w.begin_object();
  w.key("key");
  w.string(summary.key);
  // Without parameters the key is left out, giving {"key":"k"}; one parameter gives
  // {"key":"k","params":{"a":"1"}}. The reader treats "params" as defaulted, so the short form
  // reads back as an empty map.
  if (!summary.params.empty()) {
    w.key("params");
    w.begin_object();
    for (const auto& [name, value] : summary.params) {
      w.key(name);
      w.string(value);
    }
    w.end_object();
  }
  w.end_object();
}

void serialize_export_warning(const PcapExportWarning& warning, std::string& out) {
  // The text is appended, so whatever `out` already holds stays in front of it. The field order is
  // shared with the pretty form, because the same function does the writing.
  json::Writer w(out);
  serialize_export_warning_pretty(warning, w);
}

void serialize_action_summary(const ActionSummary& summary, std::string& out) {
  json::Writer w(out);
  serialize_action_summary_pretty(summary, w);
}

void serialize_rule_preview(const PcapRulePreview& preview, std::string& out) {
  json::Writer w(out);
  serialize_rule_preview_pretty(preview, w);
}

// [SECTION] Reading

namespace {

using json::FieldSpec;
using json::Presence;
using json::Value;

// Fills a local map and assigns it only at the end, so a failure leaves out.params as it was.
Result<void> read_params(const Value& v, ActionSummary& out) {
  if (v.type != json::Type::Object) return fail(json::invalid_type(v, "a map"));
  std::map<std::string, std::string> params;
  for (const json::Member& m : v.members) {
    auto text = json::read_string(m.value);
    // Parameter values must be strings: {"count":3} fails the whole summary rather than being
    // converted to text.
    if (!text) return fail(std::move(text.error()));
    params.insert_or_assign(m.key, std::move(*text));  // a repeated name: the later value replaces the earlier
  }
  out.params = std::move(params);
  return {};
}

// kPreviewWarningCap is not applied on reading, so a preview read from JSON may hold more than 20
// warnings.
Result<std::vector<PcapExportWarning>> read_warning_list(const Value& v) {
  return json::read_list(v, [](const Value& x) { return deserialize_export_warning(x); });
}

void write_warning_list(const std::vector<PcapExportWarning>& warnings, json::Writer& w) {
  w.begin_array();
  for (const PcapExportWarning& warning : warnings) serialize_export_warning_pretty(warning, w);
  w.end_array();
}

using W = PcapExportWarning;
using S = ActionSummary;
using V = PcapRulePreview;

// Only "packetNumber" may be missing; the three texts are required, though nothing here restricts
// their content.
const std::array<FieldSpec<W>, 4> kWarningFields = {{
    json::field<&W::code>("code", Presence::Required),
    json::field<&W::severity>("severity", Presence::Required),
    json::field<&W::message>("message", Presence::Required),
    json::field<&W::packetNumber>("packetNumber", Presence::Optional),
}};

// A summary is written by hand: its "params" is left out when empty.
const std::array<FieldSpec<S>, 2> kSummaryFields = {{
    json::field<&S::key>("key", Presence::Required),
    {"params", Presence::Defaulted, read_params},
}};

// All six keys are required, so a preview without "warnings" or "summary" is refused even though
// the struct has defaults for both. The last two entries pass nested values to the readers and
// writers of their own records.
const std::array<FieldSpec<V>, 6> kPreviewFields = {{
    json::field<&V::matchingPackets>("matchingPackets", Presence::Required),
    json::field<&V::packetsChanged>("packetsChanged", Presence::Required),
    json::field<&V::bytesChanged>("bytesChanged", Presence::Required),
    json::field<&V::checksumRepairs>("checksumRepairs", Presence::Required),
    json::FieldOf<&V::warnings>::with<read_warning_list, write_warning_list>("warnings", Presence::Required),
    json::FieldOf<&V::summary>::with<deserialize_action_summary, serialize_action_summary_pretty>(
        "summary", Presence::Required),
}};

}  // namespace

void serialize_export_warning_pretty(const PcapExportWarning& warning, json::Writer& w) {
  w.begin_object();
  json::write_fields(warning, kWarningFields, w);
  w.end_object();
}

void serialize_rule_preview_pretty(const PcapRulePreview& preview, json::Writer& w) {
  w.begin_object();
  // Reaches serialize_export_warning_pretty and serialize_action_summary_pretty through the table,
  // so nested records look the same as when written alone.
  json::write_fields(preview, kPreviewFields, w);
  w.end_object();
}

Result<PcapExportWarning> deserialize_export_warning(const Value& value) {
  return json::read_record(value, PcapExportWarning{}, kWarningFields, "struct PcapExportWarning",
                           "struct PcapExportWarning with 4 elements");
}

Result<ActionSummary> deserialize_action_summary(const Value& value) {
  // Starting from an empty ActionSummary gives an omitted "params" its meaning: no parameters.
  // This has to stay in step with the writer, which drops the key in that case.
  return json::read_record(value, ActionSummary{}, kSummaryFields, "struct ActionSummary",
                           "struct ActionSummary with 2 elements");
}

Result<PcapRulePreview> deserialize_rule_preview(const Value& value) {
  // A failure in one nested warning or in the summary fails the whole preview.
  return json::read_record(value, PcapRulePreview{}, kPreviewFields, "struct PcapRulePreview",
                           "struct PcapRulePreview with 6 elements");
}

Result<PcapExportWarning> deserialize_export_warning(std::string_view text) {
  return json::read_document(text, [](const Value& v) { return deserialize_export_warning(v); });
}

Result<ActionSummary> deserialize_action_summary(std::string_view text) {
  return json::read_document(text, [](const Value& v) { return deserialize_action_summary(v); });
}

Result<PcapRulePreview> deserialize_rule_preview(std::string_view text) {
  // The text is parsed to a Value first and then converted by the overload above, so stored
  // previews and those embedded in a rule follow the same rules.
  return json::read_document(text, [](const Value& v) { return deserialize_rule_preview(v); });
}

}  // namespace pcap
