// Packet replay: sends the transport payloads of captured packets (never their headers) to a host and port,
// one UDP datagram per packet or one TCP stream, as fast as possible or paced by the packets' own timestamps,
// for one or more passes, while writing the shared progress that the UI draws and watching the stop flag.
//
// Sections: Options and records · Shared progress · Payload and label · Schedule · The replay.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/shared_record.hpp"
#include "base/result.hpp"
#include "pcap/index/store/replay_reader.hpp"

namespace tindral {

// [SECTION] Options and records

enum class ReplayMode : std::uint8_t { Udp = 0, Tcp = 1 };
enum class ReplayScope : std::uint8_t { All = 0, Filtered = 1, Modified = 2, Selected = 3 };

struct ReplayOptions {
  bool unpaced = false;                  // as fast as possible ("Max"); speed is then ignored
  double speed = 1.0;                    // clamped to 0.1 .. 100
  std::string target = "127.0.0.1:9999";  // host:port or [v6]:port; surrounding white space ignored
  std::uint32_t loops = 1;               // 0 counts as 1, more than 100 as 100
  ReplayMode mode = ReplayMode::Udp;
  ReplayScope scope = ReplayScope::All;
};

// One packet to replay, as the index store's replay reader gives it: its effective bytes and timestamp
// (fraction in units of 1 / resolution).
using ReplayPacket = pcap::ReplayPacket;

struct ReplayFeedEntry {
  std::string label;
  std::uint64_t sequence = 0;  // packets_sent after this packet
  std::uint64_t packet_number = 0;
  std::uint64_t bytes = 0;          // payload bytes sent
  std::uint64_t time_tenth_ms = 0;  // elapsed_ms x 10, rounded half away from zero, saturating
  std::uint32_t loop_index = 0;     // the pass
  friend bool operator==(const ReplayFeedEntry&, const ReplayFeedEntry&) = default;
};

// What the UI draws of the current (or last) replay.
struct ReplayProgress {
  std::string target;
  std::string label;        // protocol label of the packet last handled
  std::string speed_label;  // format_replay_speed of the options
  std::vector<float> rate_history;   // oldest first, at most 48
  std::vector<ReplayFeedEntry> feed;  // oldest first, at most 32
  std::uint64_t total = 0;            // packets in one pass
  std::uint64_t position = 0;         // 1-based index in the pass of the packet last handled
  std::uint64_t current_packet = 0;
  std::uint64_t last_bytes = 0;
  std::uint64_t packets_sent = 0;
  std::uint64_t packets_skipped = 0;
  std::uint64_t bytes_sent = 0;
  double elapsed_ms = 0;
  double pass_started_ms = 0;
  double pass_duration_ms = 0;
  double packet_rate = 0;
  double kib_rate = 0;
  std::uint32_t current_loop = 0;
  std::uint32_t loops = 0;
  bool running = false;
  bool tcp = false;
};

inline constexpr std::size_t kReplayRateHistory = 48;
inline constexpr std::size_t kReplayFeedEntries = 32;

// The progress record shared by the worker (which writes it during a replay) and the UI (which copies it each
// frame).
using SharedReplayProgress = SharedRecord<ReplayProgress>;

struct ReplaySummary {
  std::string target;  // trimmed
  std::uint64_t packets_sent = 0;
  std::uint64_t packets_skipped = 0;
  std::uint64_t bytes_sent = 0;
  double elapsed_ms = 0;
  std::uint32_t loops_completed = 0;  // the clamped loops unless stopped
  bool tcp = false;
  bool stopped = false;  // ended by the stop flag
};

// [SECTION] Shared progress

// The sliding window of the packet-rate samples, owned by the caller of record_replay_progress.
struct ReplayRateWindow {
  std::chrono::steady_clock::time_point start;
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;
};

// One handled packet (sent, or skipped for an empty payload). Under the lock: sets the position, pass,
// packet, label, counts and elapsed time; takes a rate sample when the window is 40 ms old or, for a sent
// packet, while fewer than 4 samples exist (else refreshes the whole-replay averages); appends a feed entry
// for a sent packet. Keeps 48 samples and 32 entries. Restarts the window when it takes a sample.
void record_replay_progress(SharedReplayProgress& shared, std::uint64_t position, std::uint32_t pass,
                            std::uint64_t packet_number, std::string_view label, double elapsed_ms,
                            std::uint64_t bytes, std::uint64_t packets_sent, std::uint64_t packets_skipped,
                            std::uint64_t bytes_sent, bool sent, ReplayRateWindow& window);

// [SECTION] Payload and label

struct ReplayPayload {
  std::span<const std::uint8_t> payload;  // the TCP or UDP payload within the packet's bytes; may be empty
  std::string_view label;                 // "HTTP", "TLS", "TCP", "DNS", "UDP", "ICMP" or "RAW"
};

// The transport payload of a packet (from its link type and bytes; empty when it has none) and its protocol
// label by the IP protocol number. Pure; the payload views the packet's bytes.
ReplayPayload replay_feed_label(const ReplayPacket& packet);

// [SECTION] Schedule

// The send offset of each packet in milliseconds from the start of a pass: all 0 when unpaced; otherwise the
// timestamp gaps between packets with a payload divided by the clamped speed, each at least 0 and at most
// 1.5 s (3.5 s below speed 1; a gap that is not a number counts as the cap). Packets without a payload take
// the running offset. A resolution of 0 counts as 1. Pure.
std::vector<double> replay_schedule(std::span<const ReplayPacket> packets, bool unpaced, double speed,
                                    std::uint64_t resolution);

// [SECTION] The replay

// Sends the packets' payloads to options.target for the clamped number of passes. Fails before anything is
// sent (the progress untouched) with the empty-target, no-packets, invalid-target, unreachable-TCP-target and
// UDP-bind messages; a send failure ends the replay with "UDP send failed on pkt #N: ..." or "TCP write failed
// on pkt #N: ..." (the progress keeps its counts, running false). The stop flag is read before each packet and
// in every wait slice (at most 4 ms). repaint (may be empty) is called with the lock released. Blocks the
// calling thread for the whole replay.
Result<ReplaySummary> replay_packets(std::span<const ReplayPacket> packets, const ReplayOptions& options,
                                     std::uint64_t resolution, const std::atomic<bool>& stop,
                                     SharedReplayProgress& progress, const std::function<void()>& repaint);

}  // namespace tindral
