// The AI brief: a self-contained summary of the open capture to paste into an AI assistant or save as a
// file, as Markdown for people and assistants or as the JSON document "pcap-tindral.ai-brief.v1" for tools.
// The rendering is a pure function of the overview, the rules, the secrets scan, the privacy inventory's count
// of unresolved packets, the packet sample and the options; build_ai_brief loads the sample from the index and
// renders.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/privacy/inventory/secrets.hpp"

namespace pcap {
struct SamplePacketRow;  // pcap/index/store/sample.hpp: the renderer only reads a span of them
}  // namespace pcap

namespace tindral {

inline constexpr std::string_view kAiBriefSchema = "pcap-tindral.ai-brief.v1";

// What the brief holds and how it is written. The application starts with Markdown, the whole capture, the
// ladder and the pipeline on, and 24 sample packets.
struct AiBriefOptions {
  std::uint8_t format = 0;        // 1: JSON; any other value: Markdown
  bool filtered_sample = false;   // sample only packets that pass the view's filter
  bool include_ladder = true;     // Markdown: section 3, the packet sequence ladder
  bool include_pipeline = true;   // Markdown: section 4, the rule pipeline; JSON: "rulesApplied"
  std::uint8_t sample_size = 1;   // 0: 12 packets, 1: 24, 2: 48
  friend bool operator==(const AiBriefOptions&, const AiBriefOptions&) = default;
};

inline constexpr std::uint8_t kAiBriefJson = 1;

// The sample's row count for the size index: 12, 24 or 48; an index past 2 takes the largest.
std::uint64_t ai_brief_sample_limit(std::uint8_t sample_size) noexcept;

struct AiBriefDocument {
  std::string text;                      // Markdown, or JSON without a final line break
  std::uint64_t estimated_tokens = 1;    // byte length / 4, at least 1
  std::uint64_t remaining_leaks = 0;     // the secrets scan's total
  std::uint64_t sampled_packets = 0;     // rows in the sample
  std::uint64_t issue_count = 0;         // findings in the overview, not cut to the brief's limits
  // Packets not inspected: the secrets scan could not decode them or the privacy inventory did not resolve them
  // (uninspected_packets of the scan and the inventory). A capture counts as clean only when this and the leak
  // count are both 0, so that notices saying "0 detected leaks" can follow the brief's rule.
  std::uint64_t uninspected_packets = 0;
  friend bool operator==(const AiBriefDocument&, const AiBriefDocument&) = default;
};

// Renders the brief. unresolved_packets is the privacy inventory's count of packets with an unresolved note, of
// the same effective capture as the scan. capture_name is the session's display name: the Markdown heading shows
// its last path component (the whole text when it has none), JSON "captureName" the whole text. The Markdown
// form lists at most 15 findings and 10 conversations, the JSON form at most 20 and 12; both show every rule.
// Never fails.
AiBriefDocument render_ai_brief(const pcap::CaptureOverview& overview, std::span<const pcap::PcapEditRule> rules,
                                const pcap::SecretsScanReport& secrets, std::uint64_t unresolved_packets,
                                std::span<const pcap::SamplePacketRow> sample, std::string_view capture_name,
                                const AiBriefOptions& options);

// Loads the packet sample from the capture's index (through the filter only when filtered_sample is set,
// 12, 24 or 48 rows) and renders the brief. The sample's error is the only failure, returned unchanged.
Result<AiBriefDocument> build_ai_brief(const pcap::IndexedCapture& capture, std::string_view capture_name,
                                       const pcap::CaptureOverview& overview,
                                       std::span<const pcap::PcapEditRule> rules,
                                       const pcap::SecretsScanReport& secrets, std::uint64_t unresolved_packets,
                                       std::optional<pcap::PacketFilter> filter, const AiBriefOptions& options);

}  // namespace tindral
