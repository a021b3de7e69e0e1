// The finding rules of the capture analysis: heuristics over each row's stored preview (Ethernet, VLAN tags
// skipped, carrying IPv4 or ARP) that record TCP resets, zero windows, possible retransmissions and
// out-of-order segments, duplicate ACK trains, unanswered SYNs, TLS ClientHellos, HTTP start lines, DNS
// failures and unanswered queries, ARP address conflicts, IPv4 fragments and ICMP "fragmentation needed".
// No rule fails: a row a rule cannot decode yields nothing for that rule. Every finding goes through
// push_finding, so at most 600 are recorded per pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/analysis_text_table.hpp"

namespace pcap {

// A SYN or DNS query still waiting for its answer.
struct PendingAnswer {
  std::uint64_t packet_number = 0;
  std::optional<std::string> conversation_id;
};

// The first ARP frame seen announcing an address.
struct ArpBindingEntry {
  std::string mac;
  std::uint64_t packet_number = 0;
};

// A resent-segment key: the direction's number, the sequence number and the declared payload length (from the
// 16-bit IPv4 total length, so 32 bits hold it).
struct RetransmissionKey {
  std::uint32_t direction = 0;
  std::uint32_t sequence = 0;
  std::uint32_t payload_len = 0;
  friend bool operator==(const RetransmissionKey&, const RetransmissionKey&) = default;
};
struct RetransmissionKeyHash {
  std::size_t operator()(const RetransmissionKey& k) const noexcept {
    std::uint64_t h = (std::uint64_t{k.direction} << 32 | k.sequence) * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (std::uint64_t{k.payload_len} * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

struct AckKeyHash {
  std::size_t operator()(std::uint64_t k) const noexcept {
    const std::uint64_t h = k * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// The tables of one pass, dropped at its end. The per-direction tables are keyed by the direction's number in
// `directions` (equal numbers for equal direction texts), so the hot TCP tables hold no strings.
inline constexpr std::uint64_t kNoSequence = ~std::uint64_t{0};

// A row's forward direction "{source endpoint}>{destination endpoint}" as a fixed key: the numbers of the two
// endpoint texts in the caller's endpoint table, the source's in the upper half, kNoEndpoint for "-" (no address,
// or the text "-" itself). Equal keys mean equal direction texts as long as no endpoint text holds a ">"; a row
// with such a text has kDirectionByText, and its direction is found by its text. Keys of the one kind never meet
// those of the other, whose texts hold two ">" or more.
inline constexpr std::uint32_t kNoEndpoint = ~std::uint32_t{0};
inline constexpr std::uint64_t kDirectionByText = ~std::uint64_t{0};
inline constexpr std::uint64_t kDirectionTextTag = std::uint64_t{0xFFFFFFFEu} << 32;  // | the text's number

// One direction of the TCP rules: its key and the last sequence seen (kNoSequence before any).
struct DirectionEntry {
  std::uint64_t key = 0;
  std::uint64_t last_sequence = kNoSequence;
};

struct AnalysisRuleTables {
  KeyedTable<DirectionEntry, std::uint64_t, U64KeyHash> directions;
  TextTable<char> direction_texts;  // the texts of the directions found by text
  FlatHashMap<RetransmissionKey, bool, RetransmissionKeyHash> retransmission_keys;  // the value is unused
  FlatHashMap<std::uint64_t, std::uint32_t, AckKeyHash> ack_repeats;  // direction << 32 | acknowledgement
  std::unordered_map<std::string, PendingAnswer> pending_syns;      // forward direction text of the SYN
  std::unordered_map<std::string, PendingAnswer> pending_queries;   // "{src}>{dst}:{id}"
  std::unordered_map<std::string, ArpBindingEntry> arp_bindings;    // sender IPv4 address text
  std::string scratch;                                              // the row's direction text
};

// At most this many SYNs and as many queries are reported at the end of a pass.
inline constexpr std::size_t kPendingReported = 50;

// The TCP counters (udp_packets for rows that are no TCP segment) and the reset, zero-window,
// retransmission, out-of-order, duplicate-ACK, TLS ClientHello and HTTP rules, and the pending SYNs.
// `direction` is the row's direction key (above); kDirectionByText finds the direction by its text.
void tcp_stream_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                         AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                         AnalysisCounters& counters, std::uint64_t direction = kDirectionByText);

// DNS query and response matching by endpoints and id; "DNS NXDOMAIN" and "DNS SERVFAIL" for response codes
// 3 and 2, whether or not the query was seen.
void dns_error_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                        AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings);

// ARP duplicate IP (against the first binding of the address, without a conversation id), IPv4 fragment and
// ICMP fragmentation-needed findings, whatever the row's protocol text.
void network_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                      AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings);

// End of pass: "TCP SYN without SYN-ACK" for at most 50 pending SYNs, then "DNS query without response" for at
// most 50 pending queries; each in packet-number order, so the same capture always gives the same findings.
void tcp_handshake_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings);
void dns_response_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings);

}  // namespace pcap
