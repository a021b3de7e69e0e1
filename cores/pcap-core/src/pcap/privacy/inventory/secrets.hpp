// The secrets scan: the credentials, cookies, tokens, e-mail addresses, host names and network identifiers
// that an indexed capture's packets still carry, with exact counts, a few examples per kind and the first 250
// leaks. Values that the program's own anonymisers and scrubbers write are not counted. Reads only.
//
// A scan of an edited capture also runs the residual search (residual.hpp): the identifiers that the scan of the
// capture as opened found are looked for at any offset of every packet, and each place the per-packet matcher
// has not counted is a leak of the identifier's kind.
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

#include "pcap/index/store/schema_records.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/result.hpp"

namespace pcap {

class ResidualIdentifiers;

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

// One identifier leak the matcher recorded in the current packet, which the residual search must not count
// again: an address by its kind and offset, a name by the fingerprint of its folded text.
struct MatchedIdentifier {
  LeakKind kind = LeakKind::Ipv4;
  std::uint64_t offset = 0;
  std::uint64_t fingerprint = 0;  // names only
  bool absorbed = false;          // a residual hit of the name stood for it already
};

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
  // The residual search's identifiers, when the scan runs it, and the set that collects the identifiers the
  // matcher records, when the scan is asked for them. Neither is owned.
  const ResidualIdentifiers* residual = nullptr;
  ResidualIdentifiers* collected = nullptr;
  std::vector<MatchedIdentifier> packet_identifiers;  // of the current packet, kept while residual is set
  // The fixed headers the matcher decoded in the current packet, as [begin, end) spans: the link header with its
  // tags and the IPv4 or IPv6 fixed header (or the ARP body), then the TCP or UDP fixed header. Bytes there that
  // are no address field of theirs are header structure, never a carried identifier.
  std::array<std::array<std::size_t, 2>, 2> packet_headers{};
};

// [SECTION] Scan

// Scans the capture's packets in edit order (through the filter when given), each with its own link type and
// its effective bytes (the edited payload, else the captured bytes read from the capture file, opened once);
// rows marked "drop" are skipped and counted nowhere. The IPv4 exclusion ranges come from the index's enabled
// anonymize_ipv4 rules. Fails with the first index or file error, and then gives no partial report.
Result<SecretsScanReport> scan_secrets(const IndexedCapture& capture, const std::optional<PacketFilter>& filter);

// What a scan does beside the matcher: search for the identifiers of an earlier scan (the capture as opened), and
// collect its own identifiers for later scans. Either may be absent; both are read or filled on the calling
// thread only.
// With `as_opened` the scan is of the capture as it was opened, whatever the index's edits: every row with its
// captured bytes, in packet order, and no anonymiser range excluded. That is the "before" a later scan with the
// same residual set compares with, measured by the same rule.
struct SecretsScanOptions {
  const ResidualIdentifiers* residual = nullptr;
  ResidualIdentifiers* collect = nullptr;
  bool as_opened = false;
};
Result<SecretsScanReport> scan_secrets(const IndexedCapture& capture, const std::optional<PacketFilter>& filter,
                                       const SecretsScanOptions& options);

// Matches one packet: Ethernet (link type 1, more than 13 bytes, up to four VLAN tags) with its MACs, then
// IPv4 or IPv6 with their addresses, the addresses an ICMP or ICMPv6 error quotes, and the payload; ARP adds the
// sender and target of its body (MACs and IPv4 addresses). A tunnel the IP payload carries (net/tunnels.hpp) is
// walked, nested up to kMaxTunnelDepth deep: its inner Ethernet and IP headers and their payloads are matched in
// the same way, so their addresses join the identifiers. Anything else, a header that does not fit, or an
// encapsulation whose carried frame is not reached counts as undecodable. Then, when the state has a residual set, searches every byte of the packet (decodable or not)
// for its identifiers: a hit that the matcher recorded (an address of the same kind at the same offset, a name
// it recorded in this packet, each recorded name standing for one hit) or that the scan excludes (an anonymiser's
// range) is not counted again; every other hit is recorded after the matcher's leaks. Never fails, never reads
// outside `bytes`.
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
// inspected packets only (no leak, some packets not inspected), not inspected (no leak, and no packet of those
// scanned was inspected: nothing was looked at, so nothing may be called clean), or leaks remain. A packet is inspected when the
// scan decoded it and the privacy inventory of the same packets resolved it completely: `unresolved_packets` is
// that inventory's count of packets with an unresolved note (0 when the caller has no inventory).
enum class SecretsVerdict : std::uint8_t { Clean, CleanOnInspectedPackets, LeaksRemain, NotInspected };
SecretsVerdict secrets_scan_verdict(const SecretsScanReport& report, std::uint64_t unresolved_packets = 0) noexcept;

// The packets that were not inspected: the larger of the scan's undecodable packets and the inventory's unresolved
// ones. The inventory notes every packet that the scan cannot decode (another link type, a cut Ethernet, VLAN or IP
// header, another EtherType), so the larger count is the number of packets of either kind.
std::uint64_t uninspected_packets(const SecretsScanReport& report, std::uint64_t unresolved_packets) noexcept;

}  // namespace pcap
