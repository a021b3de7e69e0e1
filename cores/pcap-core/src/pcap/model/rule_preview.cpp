// Warnings, summaries and previews: constructors, the outcome accumulator and the JSON forms.
#include "pcap/model/rule_preview.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "pcap/json/read.hpp"

namespace pcap {

PcapExportWarning make_info_warning(std::string_view code, std::string_view message) {
  return PcapExportWarning{std::string(code), "info", std::string(message), std::nullopt};
}

PcapExportWarning make_warning(std::string_view code, std::string_view message,
                               std::optional<std::uint64_t> packet_number) {
  return PcapExportWarning{std::string(code), "warning", std::string(message), packet_number};
}

PcapExportWarning make_rewrite_warning(std::string_view code, std::string&& message,
                                       std::optional<std::uint64_t> packet_number) {
  return PcapExportWarning{std::string(code), "warning", std::move(message), packet_number};
}

void add_packet_outcome(PcapRulePreview& preview, PacketRewriteOutcome&& outcome) {
  if (outcome.changed) ++preview.packetsChanged;
  preview.bytesChanged += outcome.bytes_changed;
  preview.checksumRepairs += outcome.checksum_repairs;
  const std::size_t held = preview.warnings.size();
  if (held >= kPreviewWarningCap) return;
  const std::size_t take = std::min(kPreviewWarningCap - held, outcome.warnings.size());
  preview.warnings.insert(preview.warnings.end(), std::make_move_iterator(outcome.warnings.begin()),
                          std::make_move_iterator(outcome.warnings.begin() + static_cast<std::ptrdiff_t>(take)));
}

// --- writing -------------------------------------------------------------------------------------------------

void serialize_export_warning_pretty(const PcapExportWarning& warning, json::Writer& w) {
  w.begin_object();
  w.key("code");
  w.string(warning.code);
  w.key("severity");
  w.string(warning.severity);
  w.key("message");
  w.string(warning.message);
  w.key("packetNumber");
  w.optional_unsigned(warning.packetNumber);
  w.end_object();
}

void serialize_action_summary_pretty(const ActionSummary& summary, json::Writer& w) {
  w.begin_object();
  w.key("key");
  w.string(summary.key);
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

void serialize_rule_preview_pretty(const PcapRulePreview& preview, json::Writer& w) {
  w.begin_object();
  w.key("matchingPackets");
  w.unsigned_integer(preview.matchingPackets);
  w.key("packetsChanged");
  w.unsigned_integer(preview.packetsChanged);
  w.key("bytesChanged");
  w.unsigned_integer(preview.bytesChanged);
  w.key("checksumRepairs");
  w.unsigned_integer(preview.checksumRepairs);
  w.key("warnings");
  w.begin_array();
  for (const PcapExportWarning& warning : preview.warnings) serialize_export_warning_pretty(warning, w);
  w.end_array();
  w.key("summary");
  serialize_action_summary_pretty(preview.summary, w);
  w.end_object();
}

void serialize_export_warning(const PcapExportWarning& warning, std::string& out) {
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

// --- reading -------------------------------------------------------------------------------------------------

namespace {

using json::FieldSpec;
using json::Presence;
using json::Value;

template <class R, auto Member>
Result<void> read_text(const Value& v, R& out) {
  auto r = json::read_string(v);
  if (!r) return fail(std::move(r.error()));
  out.*Member = std::move(*r);
  return {};
}

template <auto Member>
Result<void> read_count(const Value& v, PcapRulePreview& out) {
  auto r = json::read_unsigned<std::uint64_t>(v);
  if (!r) return fail(std::move(r.error()));
  out.*Member = *r;
  return {};
}

Result<void> read_packet_number(const Value& v, PcapExportWarning& out) {
  auto r = json::read_optional(v, [](const Value& x) { return json::read_unsigned<std::uint64_t>(x); });
  if (!r) return fail(std::move(r.error()));
  out.packetNumber = *r;
  return {};
}

Result<void> read_params(const Value& v, ActionSummary& out) {
  if (v.type != json::Type::Object) return fail(json::invalid_type(v, "a map"));
  std::map<std::string, std::string> params;
  for (const json::Member& m : v.members) {
    auto text = json::read_string(m.value);
    if (!text) return fail(std::move(text.error()));
    params.insert_or_assign(m.key, std::move(*text));  // a repeated name: the later value replaces the earlier
  }
  out.params = std::move(params);
  return {};
}

Result<void> read_warnings(const Value& v, PcapRulePreview& out) {
  auto list = json::read_list(v, [](const Value& x) { return deserialize_export_warning(x); });
  if (!list) return fail(std::move(list.error()));
  out.warnings = std::move(*list);
  return {};
}

Result<void> read_summary(const Value& v, PcapRulePreview& out) {
  auto summary = deserialize_action_summary(v);
  if (!summary) return fail(std::move(summary.error()));
  out.summary = std::move(*summary);
  return {};
}

const std::array<FieldSpec<PcapExportWarning>, 4> kWarningFields = {{
    {"code", Presence::Required, read_text<PcapExportWarning, &PcapExportWarning::code>},
    {"severity", Presence::Required, read_text<PcapExportWarning, &PcapExportWarning::severity>},
    {"message", Presence::Required, read_text<PcapExportWarning, &PcapExportWarning::message>},
    {"packetNumber", Presence::Optional, read_packet_number},
}};

const std::array<FieldSpec<ActionSummary>, 2> kSummaryFields = {{
    {"key", Presence::Required, read_text<ActionSummary, &ActionSummary::key>},
    {"params", Presence::Defaulted, read_params},
}};

const std::array<FieldSpec<PcapRulePreview>, 6> kPreviewFields = {{
    {"matchingPackets", Presence::Required, read_count<&PcapRulePreview::matchingPackets>},
    {"packetsChanged", Presence::Required, read_count<&PcapRulePreview::packetsChanged>},
    {"bytesChanged", Presence::Required, read_count<&PcapRulePreview::bytesChanged>},
    {"checksumRepairs", Presence::Required, read_count<&PcapRulePreview::checksumRepairs>},
    {"warnings", Presence::Required, read_warnings},
    {"summary", Presence::Required, read_summary},
}};

}  // namespace

Result<PcapExportWarning> deserialize_export_warning(const Value& value) {
  return json::read_record(value, PcapExportWarning{}, kWarningFields, "struct PcapExportWarning",
                           "struct PcapExportWarning with 4 elements");
}

Result<ActionSummary> deserialize_action_summary(const Value& value) {
  return json::read_record(value, ActionSummary{}, kSummaryFields, "struct ActionSummary",
                           "struct ActionSummary with 2 elements");
}

Result<PcapRulePreview> deserialize_rule_preview(const Value& value) {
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
  return json::read_document(text, [](const Value& v) { return deserialize_rule_preview(v); });
}

}  // namespace pcap
