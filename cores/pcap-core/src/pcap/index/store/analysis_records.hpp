// The capture analysis' records: the protocol breakdown, the endpoints, the conversations, the findings, the
// timeline and the counters, without the pass over the index that makes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcap {

// One protocol text as the index stores it ("TCP" and "tcp" are two entries).
struct ProtocolStat {
  std::string protocol;
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;            // sum of captured lengths
  std::uint64_t dropped_packets = 0;  // rows marked "drop"
  friend bool operator==(const ProtocolStat&, const ProtocolStat&) = default;
};

// One endpoint text ("{address}:{port}" or the address alone). A packet whose source and destination texts
// are equal counts twice in the same entry.
struct EndpointStat {
  std::string endpoint;
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;
  std::uint64_t packets_sent = 0;
  std::uint64_t packets_received = 0;
  double first_seen = 0;  // effective timestamps in seconds
  double last_seen = 0;
  friend bool operator==(const EndpointStat&, const EndpointStat&) = default;
};

// Both directions of one flow under its conversation key.
struct ConversationSummary {
  std::string id;        // the conversation key "{PROTOCOL}:{A}<->{B}"
  std::string protocol;  // the protocol text of the conversation's first packet, as stored
  std::string endpoint_a;  // the bytewise smaller endpoint text
  std::string endpoint_b;
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;
  double first_seen = 0;
  double last_seen = 0;
  double duration_seconds = 0;  // last_seen - first_seen, never below 0
  std::uint64_t issue_count = 0;  // findings recorded for this conversation, the discarded ones excepted
  friend bool operator==(const ConversationSummary&, const ConversationSummary&) = default;
};

// One finding of the rules.
struct CaptureFinding {
  std::optional<std::uint64_t> packet_number;
  std::string id;        // "{category}-{packet number or 0}-{1-based position when recorded}"
  std::string severity;  // "high", "warning" or "info"
  std::string category;  // "tcp", "dns", "arp", "icmp", "http" or "tls"
  std::string title;
  std::string evidence;
  std::optional<std::string> conversation_id;
  friend bool operator==(const CaptureFinding&, const CaptureFinding&) = default;
};

// Bucket i covers [i x width, (i + 1) x width) seconds after the first effective timestamp.
struct TimelineBucket {
  double start_offset = 0;
  double end_offset = 0;
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;
  friend bool operator==(const TimelineBucket&, const TimelineBucket&) = default;
};

struct AnalysisCounters {
  std::uint64_t tcp_segments = 0;      // rows that parse as IPv4 TCP segments
  std::uint64_t udp_packets = 0;       // protocol text "udp" in any case (DNS rows are "DNS")
  std::uint64_t dns_packets = 0;       // protocol text "dns" in any case
  std::uint64_t arp_packets = 0;       // protocol text "arp" in any case
  std::uint64_t broadcast_frames = 0;  // preview starting with six 0xFF bytes
  std::uint64_t multicast_frames = 0;  // else a first byte with its lowest bit set
  std::uint64_t tcp_resets = 0;
  std::uint64_t tcp_syns = 0;          // with or without ACK
  friend bool operator==(const AnalysisCounters&, const AnalysisCounters&) = default;
};

inline constexpr std::size_t kFindingsRecorded = 600;  // push_finding discards beyond this
inline constexpr std::size_t kFindingsKept = 500;      // the analysis keeps the first ones
inline constexpr std::size_t kTimelineBuckets = 48;

struct CaptureAnalysis {
  std::vector<ProtocolStat> protocols;              // packets descending, then protocol text ascending
  std::vector<EndpointStat> endpoints;              // bytes descending, then endpoint text ascending
  std::vector<ConversationSummary> conversations;   // bytes descending, then id ascending
  std::vector<CaptureFinding> findings;             // as recorded, at most 500
  std::vector<TimelineBucket> timeline;             // 48 buckets
  double duration_seconds = 0;
  double start_seconds = 0;  // the timeline's origin: the lowest-numbered packet's effective timestamp
  AnalysisCounters counters;
  friend bool operator==(const CaptureAnalysis&, const CaptureAnalysis&) = default;
};

}  // namespace pcap
