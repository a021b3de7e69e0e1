// The AI brief's Markdown and JSON forms.
#include "deliverables/ai_brief.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "deliverables/ai_brief_parts.hpp"
#include "deliverables/document_text.hpp"
#include "pcap/json/write.hpp"

namespace tindral {

namespace {

// Turns an overview, the edit rules, the secrets scan's counts and a packet sample into one brief,
// as Markdown or as JSON. build_ai_brief loads the sample and passes it to render_ai_brief, which
// works out the uninspected count and the verdict once and then calls one of the two renderers.
// Each renderer appends to a single string from top to bottom, so the order of its statements is
// the order of the brief. The limits here shorten only the printed lists; the counts in the
// returned document come from the full inputs.
constexpr std::size_t kMarkdownFindings = 15;
constexpr std::size_t kMarkdownConversations = 10;
// The JSON form has no field for the full number of findings or conversations, so an array with
// exactly 20 or 12 entries may be a shortened one.
constexpr std::size_t kJsonFindings = 20;
constexpr std::size_t kJsonConversations = 12;

// Severities are the analysis' own lower-case ASCII words; other bytes are kept as they are.
std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The arithmetic runs in int, hence the cast back: 'h' is 104 - 97 + 65 = 72, 'H'. Bytes of
    // multi-byte UTF-8 characters lie outside a to z, so they are not broken, and no locale is
    // involved.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Returns a view, not a copy, so the vector must outlive the span. The min is needed because
// span::first must not be asked for more than the span holds: 12 items with limit 15 give 12, 40
// items give 15.
template <class T>
std::span<const T> first_at_most(const std::vector<T>& items, std::size_t limit) {
  return std::span<const T>(items).first(std::min(limit, items.size()));
}

// The uninspected count feeds the privacy status line, while the verdict decides the wording of
// the headings of sections 2 and 3. Section numbers are fixed text, so leaving out the ladder
// makes the brief go from 2 to 4 rather than renumbering.
std::string render_markdown(const pcap::CaptureOverview& overview, std::span<const pcap::PcapEditRule> rules,
                            const pcap::SecretsScanReport& secrets, std::uint64_t uninspected,
                            pcap::SecretsVerdict verdict, std::span<const pcap::SamplePacketRow> sample,
                            std::string_view capture_name, const AiBriefOptions& options) {
  std::string out;
  out.reserve(4096);
  // The iterator holds only a pointer to the string, so format_to calls and plain += can be mixed
  // freely and the iterator that format_to returns can be dropped.
  auto to = std::back_inserter(out);
  const auto& findings = overview.analysis.findings;
  const auto& conversations = overview.analysis.conversations;

  const std::string name = last_path_component(capture_name).value_or(std::string(capture_name));
  fmt::format_to(to, "# PCAP Diagnostic Brief \u2014 {}\n\n", name);
  fmt::format_to(to, "> Generated locally by **PCAP Tindral** \u00b7 Privacy status: **{}**\n",
                 brief_privacy_status(secrets.total_leaks, uninspected, secrets.packets_scanned));
  // The rule count covers enabled rules only and is printed even when include_pipeline leaves
  // section 4 out.
  fmt::format_to(to,
                 "> Capture: **{} packets** \u00b7 **{:.3f}s** \u00b7 **{}** \u00b7 Active rules: **{}** \u00b7 "
                 "Detected leaks remaining: **{}**\n\n",
                 overview.facts.packet_count, overview.analysis.duration_seconds, brief_size_text(overview.facts.bytes),
                 enabled_rule_count(rules), secrets.total_leaks);

  // The heading gives the full count, the list the first 15: with 40 findings it says (40) above
  // 15 bullets.
  fmt::format_to(to, "## 1. Detected Network Anomalies ({})\n", findings.size());
  for (const auto& finding : first_at_most(findings, kMarkdownFindings)) {
    // Each bullet is written in pieces because the packet number is optional; the last piece
    // carries the line break.
    fmt::format_to(to, "- **[{} / {}]** {}", upper_case(finding.severity), finding.category, finding.title);
    if (finding.packet_number) fmt::format_to(to, " (pkt #{})", *finding.packet_number);
    fmt::format_to(to, " \u2014 {}\n", finding.evidence);
  }
  if (findings.empty()) out += "- No high-severity TCP/DNS/ARP anomalies detected.\n";
  out += '\n';

  // Raw endpoints are never headed as sanitised: the brief is the file meant to be pasted outside.
  const bool sanitized = verdict_allows_sanitized_headings(verdict);
  // The flag changes the heading alone. The endpoints in the rows below are written the same way
  // in both cases.
  out += sanitized ? "## 2. Active Conversations (Sanitized Endpoints)\n" : "## 2. Active Conversations (Endpoints)\n";
  out += "| Flow | Proto | Packets | Bytes | Duration | Issues |\n";
  out += "| --- | --- | ---: | ---: | ---: | ---: |\n";
  // Rows keep the overview's order, with no sorting here, so the cut to 10 relies on that order.
  // Without conversations the table is just its header.
  for (const auto& conversation : first_at_most(conversations, kMarkdownConversations)) {
    fmt::format_to(to, "| `{}` \u2194 `{}` | {} | {} | {} | {:.3f}s | {} |\n", conversation.endpoint_a,
                   conversation.endpoint_b, conversation.protocol, conversation.packets,
                   brief_size_text(conversation.bytes), conversation.duration_seconds, conversation.issue_count);
  }
  out += '\n';

  if (options.include_ladder) append_brief_ladder(out, sample, sanitized);
  if (options.include_pipeline) append_brief_pipeline(out, rules);

  // The task text speaks of what is "above", so it has to stay the last section.
  out += "## Prompt Task\n";
  out +=
      "Analyze the anomalies and packet sequence above. Identify the root cause, pinpoint the exact packet numbers "
      "proving the failure boundary, and recommend concrete remediation steps.\n";
  return out;
}

// Takes no verdict because this form has no headings to word. Every top-level key is written
// whatever the options say, so a reader can count on the same set of keys.
std::string render_json(const pcap::CaptureOverview& overview, std::span<const pcap::PcapEditRule> rules,
                        const pcap::SecretsScanReport& secrets, std::uint64_t uninspected,
                        std::span<const pcap::SamplePacketRow> sample,
                        std::string_view capture_name, const AiBriefOptions& options) {
  std::string out;
  out.reserve(128);
  pcap::json::Writer writer(out, pcap::json::Layout::Pretty);
  writer.begin_object();
  writer.key("schema");
  writer.string(kAiBriefSchema);
  writer.key("captureName");
  writer.string(capture_name);
  writer.key("packetsTotal");
  writer.unsigned_integer(overview.facts.packet_count);
  writer.key("durationSeconds");
  writer.float64(overview.analysis.duration_seconds);
  writer.key("remainingLeaks");
  writer.unsigned_integer(secrets.total_leaks);
  writer.key("sanitizedClean");
  // Stricter than a zero in "remainingLeaks": no leaks but 3 uninspected packets give 0 there and
  // false here.
  writer.boolean(brief_is_clean(secrets.total_leaks, uninspected));

  writer.key("issues");
  writer.begin_array();
  for (const auto& finding : first_at_most(overview.analysis.findings, kJsonFindings)) {
    writer.begin_object();
    writer.key("severity");
    writer.string(finding.severity);
    writer.key("category");
    writer.string(finding.category);
    writer.key("title");
    writer.string(finding.title);
    writer.key("evidence");
    writer.string(finding.evidence);
    writer.key("packetNumber");
    // The key is present for every finding, with or without a packet number, whereas the Markdown
    // bullet drops its "(pkt #n)" part.
    writer.optional_unsigned(finding.packet_number);
    writer.end_object();
  }
  writer.end_array();

  writer.key("conversations");
  writer.begin_array();
  for (const auto& conversation : first_at_most(overview.analysis.conversations, kJsonConversations)) {
    writer.begin_object();
    writer.key("id");
    writer.string(conversation.id);
    writer.key("protocol");
    writer.string(conversation.protocol);
    writer.key("endpointA");
    writer.string(conversation.endpoint_a);
    writer.key("endpointB");
    writer.string(conversation.endpoint_b);
    writer.key("packets");
    writer.unsigned_integer(conversation.packets);
    writer.key("bytes");
    // The exact byte count, where the Markdown table prints the rounded text of brief_size_text.
    writer.unsigned_integer(conversation.bytes);
    writer.key("durationSeconds");
    writer.float64(conversation.duration_seconds);
    writer.key("issueCount");
    writer.unsigned_integer(conversation.issue_count);
    writer.end_object();
  }
  writer.end_array();

  writer.key("rulesApplied");
  writer.begin_array();
  // With the option off the array stays in place but empty, which looks the same as a capture with
  // no enabled rule. Only labels are written, not the preview counts that the Markdown pipeline
  // shows.
  if (options.include_pipeline) {
    for (const auto& rule : rules) {
      if (rule.enabled) writer.string(rule.label);
    }
  }
  writer.end_array();

  writer.key("samplePackets");
  writer.begin_array();
  // include_ladder is not consulted here: the whole sample is written either way.
  for (const auto& row : sample) serialize_brief_sample_packet(row, writer);
  writer.end_array();
  writer.end_object();
  return out;
}

}  // namespace

std::uint64_t ai_brief_sample_limit(std::uint8_t sample_size) noexcept {
  constexpr std::array<std::uint64_t, 3> kSizes{12, 24, 48};
  // The cap follows the array's size, so an added entry becomes reachable without a change here.
  // Index 7 becomes min(7, 2) = 2 and gives 48.
  return kSizes[std::min<std::size_t>(sample_size, kSizes.size() - 1)];
}

AiBriefDocument render_ai_brief(const pcap::CaptureOverview& overview, std::span<const pcap::PcapEditRule> rules,
                                const pcap::SecretsScanReport& secrets, std::uint64_t unresolved_packets,
                                std::span<const pcap::SamplePacketRow> sample, std::string_view capture_name,
                                const AiBriefOptions& options) {
  // Both values come from the same two inputs, which keeps the status line, the headings and the
  // document's count in step.
  const std::uint64_t uninspected = pcap::uninspected_packets(secrets, unresolved_packets);
  const pcap::SecretsVerdict verdict = pcap::secrets_scan_verdict(secrets, unresolved_packets);
  AiBriefDocument document;
  document.text = options.format == kAiBriefJson
                      ? render_json(overview, rules, secrets, uninspected, sample, capture_name, options)
                      : render_markdown(overview, rules, secrets, uninspected, verdict, sample, capture_name, options);
  // Must follow the rendering, since it measures the finished text.
  document.estimated_tokens = estimated_brief_tokens(document.text.size());
  document.remaining_leaks = secrets.total_leaks;
  // Counts the rows passed in, so it can be above 0 in a Markdown brief whose ladder is switched
  // off.
  document.sampled_packets = sample.size();
  document.issue_count = overview.analysis.findings.size();
  document.uninspected_packets = uninspected;
  return document;
}

Result<AiBriefDocument> build_ai_brief(const pcap::IndexedCapture& capture, std::string_view capture_name,
                                       const pcap::CaptureOverview& overview,
                                       std::span<const pcap::PcapEditRule> rules,
                                       const pcap::SecretsScanReport& secrets, std::uint64_t unresolved_packets,
                                       std::optional<pcap::PacketFilter> filter, const AiBriefOptions& options) {
  // filter is this function's own copy, so clearing it does not touch the caller's; an empty one
  // samples the whole capture.
  if (!options.filtered_sample) filter.reset();
  auto sample = pcap::load_packet_sample(capture.index_path, std::move(filter),
                                         ai_brief_sample_limit(options.sample_size));
  if (!sample) return fail(sample.error());
  // The rows belong to the local sample and are only viewed during the call; the returned document
  // owns its text and keeps no reference to them.
  return render_ai_brief(overview, rules, secrets, unresolved_packets, *sample, capture_name, options);
}

}  // namespace tindral
