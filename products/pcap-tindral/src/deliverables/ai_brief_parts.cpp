// The AI brief's sample, rule and count parts.
#include "deliverables/ai_brief_parts.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "deliverables/document_text.hpp"

namespace tindral {

// Builds the brief's smaller pieces: short texts are returned as strings, Markdown sections are
// appended to the caller's string, and a sample row goes through the caller's JSON writer. Nothing
// is kept between calls, so the caller alone decides the order of the pieces. The rule count shown
// in the pipeline heading comes from the same helper that the renderer can use elsewhere, so the
// numbers agree.
std::string brief_size_text(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  // The unit is chosen before rounding: 1024 bytes read "1.0 KB", and 1 048 575 still fall here
  // and read "1024.0 KB".
  if (bytes < 1024 * 1024) return fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024.0);
  return fmt::format("{:.2f} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

std::uint64_t estimated_brief_tokens(std::size_t text_bytes) noexcept {
  // Whole-number division drops the remainder: 4099 bytes give 1024, and 3 bytes give 0, which is
  // raised to 1.
  return std::max<std::uint64_t>(1, text_bytes / 4);
}

std::string brief_privacy_status(std::uint64_t total_leaks, std::uint64_t uninspected_packets,
                                 std::uint64_t scanned_packets) {
  if (total_leaks > 0) return "UNSCRUBBED WARNING (run Auto-Scrub before pasting to external AI)";
  // Leaks are tested first, so they outrank missing inspection. The check for scanned packets
  // keeps an empty capture out of this branch, where 0 >= 0 would hold. With 10 scanned, 10
  // uninspected land here and 3 go to the next branch.
  if (scanned_packets > 0 && uninspected_packets >= scanned_packets) {
    return fmt::format("NOT INSPECTED (0 of {} packets)", scanned_packets);
  }
  if (uninspected_packets > 0) {
    return fmt::format("CLEAN ON INSPECTED PACKETS (uninspected packets: {})", uninspected_packets);
  }
  return "VERIFIED CLEAN (0 detected secret/identifier leaks)";
}

void append_brief_ladder(std::string& out, std::span<const pcap::SamplePacketRow> sample, bool sanitized) {
  if (sample.empty()) return;
  out += sanitized ? "## 3. Sanitized Packet Sequence Ladder\n```text\n" : "## 3. Packet Sequence Ladder\n```text\n";
  const auto seconds_of = [](const pcap::SamplePacketRow& row) {
    return static_cast<double>(row.timestamp_sec) + static_cast<double>(row.timestamp_usec) / 1'000'000.0;
  };
  // front() needs a row, which the early return ensures. Times become doubles before the
  // subtraction: a first row at 100 s 900000 us and a later one at 101 s 150000 us print 0.250s.
  const double first = seconds_of(sample.front());
  for (const auto& row : sample) {
    fmt::format_to(std::back_inserter(out), "#{:<4} {:>7.3f}s  {:>5}  {} -> {}  [{}B] {}\n", row.packet_number,
                   seconds_of(row) - first, row.protocol, sample_endpoint_text(row.src, row.src_port, "-"),
                   sample_endpoint_text(row.dst, row.dst_port, "-"), row.captured_len, row.info.value_or(""));
  }
  out += "```\n\n";
}

std::size_t enabled_rule_count(std::span<const pcap::PcapEditRule> rules) noexcept {
  return static_cast<std::size_t>(
      std::count_if(rules.begin(), rules.end(), [](const pcap::PcapEditRule& rule) { return rule.enabled; }));
}

void append_brief_pipeline(std::string& out, std::span<const pcap::PcapEditRule> rules) {
  const std::size_t enabled = enabled_rule_count(rules);
  fmt::format_to(std::back_inserter(out), "## 4. Sanitization & Transformation Pipeline ({})\n", enabled);
  // Counts enabled rules only, so on, off, on is numbered 1 and 2 and the last number matches the
  // heading.
  std::size_t number = 0;
  for (const auto& rule : rules) {
    if (!rule.enabled) continue;
    fmt::format_to(std::back_inserter(out), "{}. {}", ++number, rule.label);
    if (rule.preview) {
      fmt::format_to(std::back_inserter(out), " ({} pkts changed, {} checksum repairs)",
                     rule.preview->packetsChanged, rule.preview->checksumRepairs);
    }
    out += '\n';
  }
  // Tests the enabled count, not the list, so a list of disabled rules gets this line too.
  if (enabled == 0) out += "- None (raw original capture view).\n";
  out += '\n';
}

void serialize_brief_sample_packet(const pcap::SamplePacketRow& row, pcap::json::Writer& writer) {
  writer.begin_object();
  writer.key("packetNumber");
  // Sample rows carry index packet numbers, which start at 1; a negative one never reaches a sample.
  writer.unsigned_integer(static_cast<std::uint64_t>(std::max<std::int64_t>(0, row.packet_number)));
  writer.key("timestampSec");
  // Seconds and microseconds stay separate whole numbers, so the absolute time is exact, unlike
  // the ladder's relative time with three decimals.
  writer.unsigned_integer(row.timestamp_sec);
  writer.key("timestampUsec");
  writer.unsigned_integer(row.timestamp_usec);
  writer.key("capturedLen");
  writer.unsigned_integer(row.captured_len);
  writer.key("protocol");
  writer.string(row.protocol);
  writer.key("src");
  writer.optional_string(row.src);
  writer.key("dst");
  writer.optional_string(row.dst);
  writer.key("srcPort");
  writer.optional_unsigned(row.src_port);
  writer.key("dstPort");
  writer.optional_unsigned(row.dst_port);
  writer.key("info");
  writer.optional_string(row.info);
  writer.key("duplicate");
  writer.boolean(row.duplicate);
  writer.end_object();
}

}  // namespace tindral
