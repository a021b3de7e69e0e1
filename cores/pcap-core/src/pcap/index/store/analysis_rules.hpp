// The finding rules of the capture analysis: heuristics over each row's stored preview (Ethernet, VLAN tags
// skipped, carrying IPv4 or ARP) that record TCP resets, zero windows, possible retransmissions and
// out-of-order segments, duplicate ACK trains, unanswered SYNs, TLS ClientHellos, HTTP start lines, DNS
// failures and unanswered queries, ARP address conflicts, IPv4 fragments and ICMP "fragmentation needed".
// No rule fails: a row a rule cannot decode yields nothing for that rule. Every finding goes through
// push_finding, so at most 600 are recorded per pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/analysis_text_table.hpp"

namespace pcap {

// The conversation of a row as the rules keep it for a report at the end of the pass: the number the pass gave
// the row's conversation, kNoConversation for a row without one, or (a caller without numbers passes
// kConversationByText) a number of the rules' own for the row's conversation text, kRuleConversationTag set.
// The pass's numbers lie below kRuleConversationTag; a pass with more conversations passes the texts.
inline constexpr std::uint32_t kNoConversation = ~std::uint32_t{0};
inline constexpr std::uint32_t kConversationByText = ~std::uint32_t{0} - 1;
inline constexpr std::uint32_t kRuleConversationTag = std::uint32_t{1} << 31;

// The text of a conversation number the pass gave (asked only for the few findings reported at the end).
using ConversationText = std::function<std::string(std::uint32_t)>;

// A SYN or DNS query still waiting for its answer.
struct PendingAnswer {
  std::uint64_t packet_number = 0;
  std::uint32_t conversation = kNoConversation;
};

// A query waiting for its response: the query's direction key (below) and its id.
struct PendingQueryKey {
  std::uint64_t direction = 0;
  std::uint32_t id = 0;
  friend bool operator==(const PendingQueryKey&, const PendingQueryKey&) = default;
};
struct PendingQueryKeyHash {
  std::size_t operator()(const PendingQueryKey& k) const noexcept {
    std::uint64_t h = (k.direction ^ (std::uint64_t{k.id} << 17)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// The first ARP frame seen announcing an address: the sender's hardware address and the packet.
struct ArpBindingEntry {
  std::array<std::uint8_t, 6> mac{};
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

// A duplicate-ACK key: the direction's number and the acknowledgement number, in 32-bit halves so that an entry
// with its count takes 12 bytes.
struct AckKey {
  std::uint32_t direction = 0;
  std::uint32_t acknowledgement = 0;
  friend bool operator==(const AckKey&, const AckKey&) = default;
};
struct AckKeyHash {
  std::size_t operator()(const AckKey& k) const noexcept {
    const std::uint64_t h = (std::uint64_t{k.direction} << 32 | k.acknowledgement) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// A row's forward direction "{source endpoint}>{destination endpoint}" as a fixed key: the numbers of the two
// endpoint texts in the caller's endpoint table, the source's in the upper half, kNoEndpoint for "-" (no address,
// or the text "-" itself). Equal keys mean equal direction texts as long as no endpoint text holds a ">"; a row
// with such a text has kDirectionByText, and its direction is found by its text. Keys of the one kind never meet
// those of the other, whose texts hold two ">" or more.
inline constexpr std::uint32_t kNoEndpoint = ~std::uint32_t{0};
inline constexpr std::uint64_t kDirectionByText = ~std::uint64_t{0};
inline constexpr std::uint64_t kDirectionTextTag = std::uint64_t{0xFFFFFFFEu} << 32;  // | the text's number

// One direction of the TCP rules: its key, in two halves so that the entry takes 12 bytes, and the last
// sequence seen, 0 before any (a segment is out of order when its sequence is below the last one, and no
// sequence is below 0).
struct DirectionEntry {
  std::uint32_t key_high = 0, key_low = 0;
  std::uint32_t last_sequence = 0;
};
struct DirectionKeyOf {
  std::uint64_t operator()(const DirectionEntry& e) const noexcept { return std::uint64_t{e.key_high} << 32 | e.key_low; }
};

// The tables of one pass, dropped at its end. The per-direction tables are keyed by the direction's number in
// `directions` (equal numbers for equal direction texts) and the waiting SYNs and queries by direction keys, so
// the tables hold no strings but those of directions and conversations found by their texts. Their free slots
// are marked by keys no entry has: a direction's number is below 2^32 - 1 (the table holds fewer entries), a
// direction key is never kDirectionByText once a row has one, and an ARP table key is a 32-bit address.
inline constexpr std::uint32_t kNoDirectionNumber = ~std::uint32_t{0};
struct AnalysisRuleTables {
  KeyedTable<DirectionEntry, std::uint64_t, U64KeyHash, DirectionKeyOf> directions;
  TextTable<char> direction_texts;  // the texts of the directions found by text
  FlatHashMap<RetransmissionKey, NoValue, RetransmissionKeyHash, FreeSlotKey<RetransmissionKey{kNoDirectionNumber, 0, 0}>>
      retransmission_keys;
  FlatHashMap<AckKey, std::uint32_t, AckKeyHash, FreeSlotKey<AckKey{kNoDirectionNumber, 0}>> ack_repeats;
  FlatHashMap<std::uint64_t, PendingAnswer, U64KeyHash, FreeSlotKey<kDirectionByText>> pending_syns;  // the SYN's direction key
  FlatHashMap<PendingQueryKey, PendingAnswer, PendingQueryKeyHash, FreeSlotKey<PendingQueryKey{kDirectionByText, 0}>>
      pending_queries;
  FlatHashMap<std::uint64_t, ArpBindingEntry, U64KeyHash, FreeSlotKey<~std::uint64_t{0}>> arp_bindings;  // sender IPv4 address
  TextTable<char> conversation_texts;  // the texts of kConversationByText rows waiting for an answer
  std::string scratch;                 // the row's direction text
};

// At most this many SYNs and as many queries are reported at the end of a pass.
inline constexpr std::size_t kPendingReported = 50;

// The TCP counters (udp_packets for rows that are no TCP segment) and the reset, zero-window,
// retransmission, out-of-order, duplicate-ACK, TLS ClientHello and HTTP rules, and the pending SYNs.
// `direction` is the row's direction key (above); kDirectionByText finds the direction by its text.
// `conversation_number` is the row's conversation as the rules keep it (above).
void tcp_stream_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                         AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                         AnalysisCounters& counters, std::uint64_t direction = kDirectionByText,
                         std::uint32_t conversation_number = kConversationByText);

// DNS query and response matching by endpoints and id; "DNS NXDOMAIN" and "DNS SERVFAIL" for response codes
// 3 and 2, whether or not the query was seen.
void dns_error_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                        AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                        std::uint64_t direction = kDirectionByText,
                        std::uint32_t conversation_number = kConversationByText);

// ARP duplicate IP (against the first binding of the address, without a conversation id), IPv4 fragment and
// ICMP fragmentation-needed findings, whatever the row's protocol text.
void network_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                      AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings);

// End of pass: "TCP SYN without SYN-ACK" for at most 50 pending SYNs, then "DNS query without response" for at
// most 50 pending queries; each in packet-number order, so the same capture always gives the same findings.
// `conversation_text` gives the texts of the pass's conversation numbers (none is needed without them).
void tcp_handshake_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                            const ConversationText& conversation_text = {});
void dns_response_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                           const ConversationText& conversation_text = {});

}  // namespace pcap
