// The parts of the AI brief that depend only on the packet sample, the rules and the scan's counts: the
// size text, the token estimate, the privacy status line's verdict, the packet ladder, the rule pipeline and
// the JSON form of a sample row. The brief's renderer puts them together with the capture's findings and
// conversations.
//
// Sections: Texts · Markdown sections · JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pcap/index/store/sample.hpp"
#include "pcap/json/write.hpp"
#include "pcap/model/edit_rule.hpp"

namespace tindral {

// [SECTION] Texts

// A byte count for people: "{n} B" below 1024, "{:.1f} KB" below 1 MiB, "{:.2f} MB" from there (1536 gives
// "1.5 KB", 3 145 728 gives "3.00 MB"). Never fails.
std::string brief_size_text(std::uint64_t bytes);

// The brief's token estimate: its byte length divided by 4, at least 1.
std::uint64_t estimated_brief_tokens(std::size_t text_bytes) noexcept;

// The privacy verdict of the brief. Clean needs every packet inspected: "VERIFIED CLEAN (0 detected
// secret/identifier leaks)" only when there are neither leaks nor uninspected (undecodable) packets; with no
// leaks but uninspected packets "CLEAN ON INSPECTED PACKETS (uninspected packets: N)", unless none of the
// `scanned_packets` was inspected: then "NOT INSPECTED (0 of N packets)"; with leaks "UNSCRUBBED WARNING (run
// Auto-Scrub before pasting to external AI)".
std::string brief_privacy_status(std::uint64_t total_leaks, std::uint64_t uninspected_packets,
                                 std::uint64_t scanned_packets);

// True when the brief may call the capture clean: no leaks and no uninspected packets (JSON "sanitizedClean").
constexpr bool brief_is_clean(std::uint64_t total_leaks, std::uint64_t uninspected_packets) noexcept {
  return total_leaks == 0 && uninspected_packets == 0;
}

// [SECTION] Markdown sections

// Section 3, the packet sequence ladder, appended to out: its heading ("## 3. Sanitized Packet Sequence Ladder"
// when `sanitized`, else "## 3. Packet Sequence Ladder"), a "```text" fence, one line per row
// ("#{:<4} {:>7.3f}s  {:>5}  {src} -> {dst}  [{len}B] {info}", time relative to the first row, so rows out of
// time order show negative times), the closing fence and an empty line. Appends nothing for an empty sample.
void append_brief_ladder(std::string& out, std::span<const pcap::SamplePacketRow> sample, bool sanitized);

// Section 4, the rule pipeline, appended to out: its heading with the number of enabled rules, one numbered
// line per enabled rule ("{n}. {label}" with " ({} pkts changed, {} checksum repairs)" when it has a preview),
// or "- None (raw original capture view)." without one, then an empty line.
void append_brief_pipeline(std::string& out, std::span<const pcap::PcapEditRule> rules);

// The number of enabled rules.
std::size_t enabled_rule_count(std::span<const pcap::PcapEditRule> rules) noexcept;

// [SECTION] JSON

// One "samplePackets" element: "packetNumber", "timestampSec", "timestampUsec", "capturedLen", "protocol",
// "src", "dst", "srcPort", "dstPort", "info" (null when absent) and "duplicate", with the raw addresses and
// ports. Never fails.
void serialize_brief_sample_packet(const pcap::SamplePacketRow& row, pcap::json::Writer& writer);

}  // namespace tindral
