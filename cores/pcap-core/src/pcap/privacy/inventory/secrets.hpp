// The secrets scan: the credentials, cookies, tokens, e-mail addresses, host names and network identifiers
// that an indexed capture's packets still carry, with exact counts, a few examples per kind and the first 250
// leaks. Values that the program's own anonymisers and scrubbers write are not counted. Reads only.
//
// Sections: Kinds · Records · State · Scan · Verdict.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/index/store/schema.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/result.hpp"

namespace pcap {

// [SECTION] Kinds

// The ten kinds of leak; the order fixes the order of the report.
enum class LeakKind : std::uint8_t {
  HttpAuth = 0,
  HttpCookie = 1,
  BearerKey = 2,
  Email = 3,
  HttpHost = 4,
  TlsSni = 5,
  DnsHost = 6,
  Ipv4 = 7,
  Ipv6 = 8,
  Mac = 9,
};
inline constexpr std::size_t kLeakKindCount = 10;

// The kind's name ("http_auth" ...), its message key in the application catalog ("secret.http_auth" ...) and
// its English label ("HTTP Auth / API Keys" ...).
std::string_view leak_kind_name(LeakKind kind) noexcept;
std::string_view leak_kind_message_key(LeakKind kind) noexcept;
std::string_view leak_kind_label(LeakKind kind) noexcept;

// [SECTION] Records

struct LeakRecord {
  std::string text;  // as shown to the user; credentials and tokens shortened with truncated_token_text
  std::uint64_t packet_number = 0;
  std::uint64_t offset = 0;  // where the leak starts in the packet's bytes
  std::uint64_t length = 0;  // the bytes of the packet it covers
  LeakKind kind = LeakKind::HttpAuth;
  friend bool operator==(const LeakRecord&, const LeakRecord&) = default;
};

struct LeakKindSummary {
  std::vector<LeakRecord> examples;  // at most 5, distinct texts, in the order found
  std::uint64_t occurrences = 0;
  std::uint64_t packets = 0;
  LeakKind kind = LeakKind::HttpAuth;
  friend bool operator==(const LeakKindSummary&, const LeakKindSummary&) = default;
};

inline constexpr std::size_t kListedLeaks = 250;
inline constexpr std::size_t kLeakExamplesPerKind = 5;

struct SecretsScanReport {
  std::vector<LeakKindSummary> kinds;  // ten, in kind order
  std::vector<LeakRecord> leaks;       // the first 250 found
  std::uint64_t packets_scanned = 0;   // rows not marked dropped
  std::uint64_t packets_with_leaks = 0;
  std::uint64_t total_leaks = 0;       // all ten kinds, identifiers included
  std::uint64_t undecodable_packets = 0;
  friend bool operator==(const SecretsScanReport&, const SecretsScanReport&) = default;
};

// [SECTION] State

// The accumulating state of one scan. Rows carry distinct packet numbers and a packet's leaks are recorded
// together, so "distinct packets" is counted by comparing with the last packet number seen, in constant memory.
struct SecretsScanState {
  std::vector<LeakRecord> leaks;
  std::uint64_t packets_scanned = 0;
  std::uint64_t undecodable_packets = 0;
  std::uint64_t packets_with_leaks = 0;
  std::optional<std::uint64_t> last_leak_packet;
  std::array<std::uint64_t, kLeakKindCount> occurrences{};
  std::array<std::uint64_t, kLeakKindCount> packets{};
  std::array<std::optional<std::uint64_t>, kLeakKindCount> last_kind_packet{};
  std::array<std::vector<LeakRecord>, kLeakKindCount> examples;
  // The /16 prefixes (first two octets) that the index's enabled IPv4 anonymisers write; their addresses are
  // the anonymiser's own and not counted.
  std::vector<std::array<std::uint8_t, 2>> anonymized_ipv4_prefixes;
};

// [SECTION] Scan

// Scans the capture's packets in edit order (through the filter when given), each with its own link type and
// its effective bytes (the edited payload, else the captured bytes read from the capture file, opened once);
// rows marked "drop" are skipped and counted nowhere. The IPv4 exclusion ranges come from the index's enabled
// anonymize_ipv4 rules. Fails with the first index or file error, and then gives no partial report.
Result<SecretsScanReport> scan_secrets(const IndexedCapture& capture, const std::optional<PacketFilter>& filter);

// Matches one packet: Ethernet (link type 1, more than 13 bytes, up to four VLAN tags) with its MACs, then
// IPv4 or IPv6 with their addresses, the addresses an ICMP or ICMPv6 error quotes, and the payload; ARP adds the
// sender and target of its body (MACs and IPv4 addresses). Anything else, or a header that does not fit, counts
// as undecodable. Never fails, never reads outside `bytes`.
void scan_packet_for_leaks(SecretsScanState& state, std::uint64_t packet_number, std::uint32_t link_type,
                           std::span<const std::uint8_t> bytes);

// Matches the IP payload bytes[start, end) carried as `protocol`: DNS names and the addresses of DNS A and
// AAAA answers, the TLS server name, the HTTP Host, credential headers, token prefixes and e-mail addresses,
// recorded in that order. Values equal to what the scrubbers write, at any length they were cut to, are not
// counted. Never fails.
void scan_payload_for_leaks(SecretsScanState& state, std::uint64_t packet_number, std::span<const std::uint8_t> bytes,
                            std::uint8_t protocol, std::size_t start, std::size_t end);

// Counts one leak (kind and packet counts, an example while the kind holds fewer than 5 with another text) and
// lists it while fewer than 250 are listed. Counts saturate.
void record_leak(SecretsScanState& state, LeakRecord leak);

// The report of the state: ten summaries in kind order, the total, the list and the counters.
SecretsScanReport finish_secrets_scan(SecretsScanState&& state);

// A text of more than 28 characters as its first 27 and "…"; a shorter one unchanged.
std::string truncated_token_text(std::string_view text);

// [SECTION] Verdict

// What a report allows a "clean" wording to claim: clean (no leak and every packet inspected), clean on the
// inspected packets only (no leak, some packets undecodable and so not inspected), or leaks remain.
enum class SecretsVerdict : std::uint8_t { Clean, CleanOnInspectedPackets, LeaksRemain };
SecretsVerdict secrets_scan_verdict(const SecretsScanReport& report) noexcept;

}  // namespace pcap
