// The per-packet matcher of the secrets scan: the link and network layers, then the payload rules in their
// fixed order. Every read is bounded by the packet's bytes.
#include <algorithm>
#include <array>
#include <cstring>
#include <fmt/format.h>
#include <set>

#include "pcap/editing/address_rewrite.hpp"
#include "pcap/editing/scrub.hpp"
#include "pcap/editing/scrub_text.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/embedded_addresses.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/net/tunnels.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/privacy/inventory/http.hpp"
#include "pcap/privacy/inventory/packet.hpp"
#include "pcap/privacy/inventory/packet_payload.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "pcap/text/address_text.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

using ByteSpan = std::span<const std::uint8_t>;

std::string_view as_text(ByteSpan bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

ByteSpan as_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The first three bytes of every address the MAC anonymiser writes, taken from the anonymiser itself so the
// scan and the anonymiser cannot disagree.
const std::array<std::uint8_t, 3>& anonymized_mac_prefix() {
  static const std::array<std::uint8_t, 3> prefix = [] {
    const MacAnonymizationMap map = build_mac_anonymization_map({MacAddress{0, 0, 0, 0, 0, 1}});
    const MacAddress& written = map.begin()->second;
    return std::array<std::uint8_t, 3>{written[0], written[1], written[2]};
  }();
  return prefix;
}

// The texts of the scrubbers that the exclusions compare with, all derived from their one definition.
struct ScrubberTexts {
  std::string invalid_suffix;     // ".invalid": the dot and the reserved top-level domain of the placeholders
  std::string host_first_label;   // "redacted": the Host placeholder's first label
  std::string tls_first_label;    // the server-name placeholder's first label
  std::string email_local_and_at; // the e-mail placeholder's local part and "@"
  std::string redacted_upper;     // the header-value replacement's word, upper and lower case
  std::string redacted_lower;
  std::array<std::string, 5> token_prefixes;
  std::array<std::string, 5> token_prefixes_folded;  // the same, ASCII-folded, for the search in folded text
};

const ScrubberTexts& scrubber_texts() {
  static const ScrubberTexts texts = [] {
    ScrubberTexts t;
    t.invalid_suffix = std::string(kPlaceholderHost.substr(kPlaceholderHost.rfind('.')));
    t.host_first_label = std::string(kPlaceholderHost.substr(0, kPlaceholderHost.find('.')));
    t.tls_first_label = std::string(kTlsPlaceholderHost.substr(0, kTlsPlaceholderHost.find('.')));
    t.email_local_and_at = std::string(kEmailPlaceholder.substr(0, kEmailPlaceholder.find('@') + 1));
    t.redacted_upper = std::string(kRedactedText);
    t.redacted_lower = t.redacted_upper;
    for (char& c : t.redacted_lower) c = static_cast<char>(ascii_fold(static_cast<std::uint8_t>(c)));
    t.token_prefixes = {net::payment_live_secret_key_prefix(), net::payment_live_publishable_key_prefix(),
                        net::code_host_personal_token_prefix(), net::cloud_access_key_id_prefix(),
                        net::json_web_token_prefix()};
    for (std::size_t p = 0; p < t.token_prefixes.size(); ++p) {
      t.token_prefixes_folded[p] = t.token_prefixes[p];
      for (char& c : t.token_prefixes_folded[p]) c = static_cast<char>(ascii_fold(static_cast<std::uint8_t>(c)));
    }
    return t;
  }();
  return texts;
}

// At least `min` characters and beginning (or ending) with `piece`, compared exactly.
bool begins_with_at_least(std::string_view text, std::string_view piece) noexcept {
  return text.size() >= piece.size() && text.starts_with(piece);
}
bool ends_with_at_least(std::string_view text, std::string_view piece) noexcept {
  return text.size() >= piece.size() && text.ends_with(piece);
}

bool is_name_kind(LeakKind kind) noexcept {
  return kind == LeakKind::Email || kind == LeakKind::HttpHost || kind == LeakKind::TlsSni || kind == LeakKind::DnsHost;
}
bool is_address_kind(LeakKind kind) noexcept {
  return kind == LeakKind::Ipv4 || kind == LeakKind::Ipv6 || kind == LeakKind::Mac;
}

// A text's length can exceed the bytes it came from (invalid bytes decode to three-byte U+FFFD), so the range a
// leak covers is cut at the packet's end: callers that mark the leak's bytes never point past them.
void record_covered(SecretsScanState& state, LeakKind kind, std::string text, std::uint64_t packet_number,
                    std::size_t offset, std::size_t length, std::size_t packet_size) {
  const std::size_t covered = offset > packet_size ? 0 : std::min(length, packet_size - offset);
  record_leak(state, LeakRecord{std::move(text), packet_number, offset, covered, kind});
}

// A leak of the matcher. Its names join the collected identifiers, and while a residual search runs, its
// identifiers are noted so that the search does not count them twice.
void record(SecretsScanState& state, LeakKind kind, std::string text, std::uint64_t packet_number, std::size_t offset,
            std::size_t length, std::size_t packet_size) {
  if (is_name_kind(kind)) {
    if (state.collected != nullptr) state.collected->add_name(kind, text);
    if (state.residual != nullptr) {
      state.packet_identifiers.push_back({kind, offset, residual_identifier_fingerprint(kind, text), false});
    }
  } else if (is_address_kind(kind) && state.residual != nullptr) {
    state.packet_identifiers.push_back({kind, offset, 0, false});
  }
  record_covered(state, kind, std::move(text), packet_number, offset, length, packet_size);
}

bool is_excluded_ipv4(const SecretsScanState& state, const std::array<std::uint8_t, 4>& a) noexcept {
  if (a == std::array<std::uint8_t, 4>{0, 0, 0, 0} || a == std::array<std::uint8_t, 4>{255, 255, 255, 255}) return true;
  if (a[0] == 127 || (a[0] & 0xF0) == 224) return true;
  if ((a[0] == 192 && a[1] == 0 && a[2] == 2) || (a[0] == 198 && a[1] == 51 && a[2] == 100) ||
      (a[0] == 203 && a[1] == 0 && a[2] == 113)) {
    return true;
  }
  for (const auto& prefix : state.anonymized_ipv4_prefixes) {
    if (a[0] == prefix[0] && a[1] == prefix[1]) return true;
  }
  return false;
}

bool is_excluded_ipv6(const std::array<std::uint8_t, 16>& a) noexcept {
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8) return true;
  bool zero_head = true;
  for (std::size_t i = 0; i < 15; ++i) zero_head = zero_head && a[i] == 0;
  return zero_head && (a[15] == 0 || a[15] == 1);
}

// A label the DNS name scrubber wrote: "h", then its two index digits and filler, cut to the label's length (a
// one-byte label is the "h" alone).
bool is_scrubbed_dns_label(std::string_view label) noexcept {
  if (label.empty() || label[0] != 'h') return false;
  return std::all_of(label.begin() + 1, label.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == kPlaceholderFiller; });
}

bool is_scrubbed_dns_name(std::string_view name) noexcept {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', start);
    if (!is_scrubbed_dns_label(name.substr(start, dot == std::string_view::npos ? dot : dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_secret_token_char(std::uint8_t b) noexcept {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
         b == '_';
}

void scan_credential_headers(SecretsScanState& state, std::uint64_t packet_number, ByteSpan payload,
                             std::size_t payload_start) {
  const std::size_t packet_size = payload_start + payload.size();
  const ScrubberTexts& texts = scrubber_texts();
  const std::size_t block = http_header_block_length(payload, false);
  for_each_http_line(payload.first(block), SIZE_MAX, [&](std::size_t line_start, ByteSpan line) {
    if (line.empty()) return;
    const auto colon = std::find(line.begin(), line.end(), std::uint8_t{':'});
    if (colon == line.end()) return;
    const ByteSpan name = line.first(static_cast<std::size_t>(colon - line.begin()));
    const std::string value_text = text::decode_utf8_lossy(line.subspan(name.size() + 1));
    const std::string_view value = text::trim_white_space(value_text);
    if (value.empty()) return;
    if (begins_with_at_least(value, texts.redacted_upper) || begins_with_at_least(value, texts.redacted_lower)) return;
    auto name_is = [&](std::string_view expected) { return secret_eq_ignore_case(name, as_bytes(expected)); };
    LeakKind kind;
    std::string_view placeholder;  // what the HTTP scrubber writes over this header's value
    if (name_is("cookie") || name_is("set-cookie")) {
      kind = LeakKind::HttpCookie;
      placeholder = kRedactedCookie;
    } else if (name_is("authorization") || name_is("proxy-authorization") || name_is("x-api-key") ||
               name_is("x-auth-token")) {
      kind = LeakKind::HttpAuth;
      placeholder = kRedactedText;
    } else {
      return;
    }
    if (is_placeholder_of_span(value, placeholder, kPlaceholderFiller)) return;
    record(state, kind, fmt::format("{}: {}", text::decode_utf8_lossy(name), truncated_token_text(value)),
           packet_number, payload_start + line_start, line.size(), packet_size);
  });
}

void scan_token_prefixes(SecretsScanState& state, std::uint64_t packet_number, ByteSpan payload,
                         std::size_t payload_start) {
  const std::size_t packet_size = payload_start + payload.size();
  constexpr std::size_t kMinTokenTail = 4;
  // The payload is folded once and each folded prefix searched in it: a position matches there exactly when
  // the case-insensitive compare at that position would match.
  thread_local std::string folded;
  folded.resize(payload.size());
  for (std::size_t i = 0; i < payload.size(); ++i) folded[i] = static_cast<char>(ascii_fold(payload[i]));
  const std::string_view haystack = folded;
  for (const std::string& wanted : scrubber_texts().token_prefixes_folded) {
    std::size_t i = 0;
    for (;;) {
      i = haystack.find(wanted, i);
      if (i == std::string_view::npos) break;
      std::size_t end = i;
      while (end < payload.size() && is_secret_token_char(payload[end])) ++end;
      if (end - i >= wanted.size() + kMinTokenTail) {
        record(state, LeakKind::BearerKey, truncated_token_text(as_text(payload.subspan(i, end - i))), packet_number,
               payload_start + i, end - i, packet_size);
        i = end;
      } else {
        ++i;
      }
    }
  }
}

void scan_email_addresses(SecretsScanState& state, std::uint64_t packet_number, ByteSpan payload,
                          std::size_t payload_start) {
  const std::size_t packet_size = payload_start + payload.size();
  constexpr std::size_t kMinDomain = 3;
  if (payload.size() < 5) return;
  const std::string& placeholder = scrubber_texts().email_local_and_at;
  std::size_t at = 1;
  while (at < payload.size()) {
    const void* next = std::memchr(payload.data() + at, '@', payload.size() - at);
    if (next == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - payload.data());
    if (payload.size() - at - 1 < 3) {
      ++at;
      continue;
    }
    std::size_t local = at;
    while (local > 0 && net::is_email_local_part_char(payload[local - 1])) --local;
    std::size_t domain_end = at + 1;
    bool dotted = false;
    while (domain_end < payload.size() && net::is_email_domain_char(payload[domain_end])) {
      dotted = dotted || payload[domain_end] == '.';
      ++domain_end;
    }
    if (local == at || !dotted || domain_end - at - 1 < kMinDomain) {
      ++at;
      continue;
    }
    const std::string_view match = as_text(payload.subspan(local, domain_end - local));
    if (!begins_with_at_least(match, placeholder) &&
        !is_placeholder_of_span(match, kEmailPlaceholder, kPlaceholderFiller)) {
      record(state, LeakKind::Email, std::string(match), packet_number, payload_start + local, match.size(), packet_size);
    }
    at = domain_end;
  }
}

// The identifiers of the scan: each address is recorded at its offset unless it is one the scan excludes.
void record_mac_at(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, std::size_t at) {
  const ByteSpan mac = bytes.subspan(at, 6);
  const auto& mac_prefix = anonymized_mac_prefix();
  const bool group = (mac[0] & 1) != 0;
  const bool zero = std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; });
  const bool anonymized = std::equal(mac_prefix.begin(), mac_prefix.end(), mac.begin());
  if (!group && !zero && !anonymized) {
    if (state.collected != nullptr) state.collected->add_mac(mac.first<6>());
    record(state, LeakKind::Mac, net::format_mac_text(mac), packet_number, at, 6, bytes.size());
  }
}

void record_ipv4_at(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, std::size_t at) {
  std::array<std::uint8_t, 4> address{};
  std::memcpy(address.data(), bytes.data() + at, 4);
  if (!is_excluded_ipv4(state, address)) {
    if (state.collected != nullptr) state.collected->add_ipv4(address);
    record(state, LeakKind::Ipv4, text::format_ipv4_text(address), packet_number, at, 4, bytes.size());
  }
}

void record_ipv6_at(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, std::size_t at) {
  std::array<std::uint8_t, 16> address{};
  std::memcpy(address.data(), bytes.data() + at, 16);
  if (!is_excluded_ipv6(address)) {
    if (state.collected != nullptr) state.collected->add_ipv6(address);
    record(state, LeakKind::Ipv6, text::format_ipv6_text(address), packet_number, at, 16, bytes.size());
  }
}

// The source and destination an ICMP or ICMPv6 error quotes: identifiers like the header's own.
void record_quoted_addresses(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes,
                             const std::optional<net::QuotedIpHeader>& quote) {
  if (!quote) return;
  for (const std::optional<std::size_t>& at : {quote->source, quote->destination}) {
    if (!at) continue;
    if (quote->address_length == 4) {
      record_ipv4_at(state, packet_number, bytes, *at);
    } else {
      record_ipv6_at(state, packet_number, bytes, *at);
    }
  }
}

}  // namespace

void scan_payload_for_leaks(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes,
                            std::uint8_t protocol, std::size_t s, std::size_t e) {
  e = std::min(e, bytes.size());
  if (s >= e) return;
  const ByteSpan ip = bytes.subspan(s, e - s);
  std::size_t header = 0;
  if (protocol == 17) {
    header = 8;
  } else if (protocol == 6) {
    if (ip.size() < 20) return;
    header = static_cast<std::size_t>(ip[12] >> 4) * 4;
    // A data offset below five words would make header bytes payload; such a segment carries none.
    if (header < 20) return;
  } else {
    return;
  }
  if (ip.size() <= header) return;
  const ByteSpan payload = ip.subspan(header);
  const std::size_t start = s + header;
  const std::size_t packet_size = e;
  const std::uint16_t source_port = net::read_be16(ip, 0);
  const std::uint16_t destination_port = net::read_be16(ip, 2);
  const ScrubberTexts& texts = scrubber_texts();

  if (net::is_dns_port(source_port) || net::is_dns_port(destination_port)) {
    // DNS over TCP carries a two-byte length before the message (RFC 1035, 4.2.2).
    const std::size_t skip = protocol == 6 ? 2 : 0;
    if (payload.size() >= skip) {
      const DnsQuestionNames names = read_dns_question_names(payload.subspan(skip));
      for (const std::string& name : names.names) {
        if (is_scrubbed_dns_name(name)) continue;
        const std::size_t length = name.size();
        record(state, LeakKind::DnsHost, name, packet_number, start + skip + 12, length, packet_size);
      }
    }
    // The addresses of A and AAAA answers are identifiers like the header's.
    if (const auto message = net::dns_message_bounds(bytes.first(e), start, e, protocol == 6)) {
      net::DnsAnswerWalk walk(bytes.first(e), message->offset, message->end);
      while (const auto answer = walk.next()) {
        if (answer->length == 4) {
          record_ipv4_at(state, packet_number, bytes, answer->offset);
        } else {
          record_ipv6_at(state, packet_number, bytes, answer->offset);
        }
      }
    }
  }
  if (protocol == 6 && net::looks_like_tls_record(payload)) {
    if (auto name = read_tls_client_hello_sni(payload)) {
      if (!begins_with_at_least(*name, texts.tls_first_label) && !ends_with_at_least(*name, texts.invalid_suffix) &&
          !is_placeholder_of_span(*name, kTlsPlaceholderHost, kPlaceholderFiller)) {
        const std::size_t length = name->size();
        record(state, LeakKind::TlsSni, std::move(*name), packet_number, start, length, packet_size);
      }
    }
  }
  if (starts_with_http_method(payload)) {
    if (auto host = scan_http_headers(payload)) {
      if (!begins_with_at_least(*host, texts.host_first_label) && !ends_with_at_least(*host, texts.invalid_suffix) &&
          !is_placeholder_of_span(*host, kPlaceholderHost, kPlaceholderFiller)) {
        const std::size_t length = host->size();
        record(state, LeakKind::HttpHost, std::move(*host), packet_number, start, length, packet_size);
      }
    }
    scan_credential_headers(state, packet_number, payload, start);
  }
  scan_token_prefixes(state, packet_number, payload, start);
  scan_email_addresses(state, packet_number, payload, start);
}

namespace {

// Notes a decoded TCP or UDP fixed header at `at` (cut to the packet).
void note_transport_header(SecretsScanState& state, std::uint8_t protocol, std::size_t at, std::size_t size) {
  if (protocol != 6 && protocol != 17) return;
  const std::size_t length = protocol == 6 ? 20 : 8;
  state.packet_headers[1] = {std::min(at, size), std::min(at + length, size)};
}

bool match_ethernet(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, std::size_t at,
                    std::size_t limit, int depth);
bool match_ip(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, bool v6, std::size_t o,
              std::size_t limit, int depth);

// The frame a tunnel in the IP payload bytes[payload, end) carries, matched like the packet's own headers: its
// MACs and addresses are identifiers of the capture as much as the outer ones (an export keeps them unless
// something rewrites them), and its payload is matched too. False when the packet carries an encapsulation whose
// frame is not reached (one the walk does not know inside, a header cut short, nesting past the bound).
bool match_carried(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, std::uint8_t protocol,
                   std::size_t payload, std::size_t end, int depth) {
  const net::TunnelStep step = net::tunnel_step(bytes, protocol, payload, end);
  switch (step.kind) {
    case net::TunnelStep::Kind::None: return true;
    case net::TunnelStep::Kind::Unwalked: return false;
    case net::TunnelStep::Kind::Inner: break;
  }
  if (depth >= net::kMaxTunnelDepth) return false;
  if (step.frame == net::InnerFrame::Ethernet) return match_ethernet(state, packet_number, bytes, step.offset, end, depth + 1);
  return match_ip(state, packet_number, bytes, step.frame == net::InnerFrame::Ipv6, step.offset, end, depth + 1);
}

// An IPv4 or IPv6 header at `o` within bytes[0, limit), then what it carries. The outer one (depth 0) notes the
// packet's fixed headers.
bool match_ip(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, bool v6, std::size_t o,
              std::size_t limit, int depth) {
  if (v6) {
    if (limit < o + 40 || (bytes[o] >> 4) != 6) return false;
    if (depth == 0) {
      state.packet_headers[0] = {0, o + 40};
      note_transport_header(state, bytes[o + 6], o + 40, bytes.size());
    }
    record_ipv6_at(state, packet_number, bytes, o + 8);
    record_ipv6_at(state, packet_number, bytes, o + 24);
    const std::size_t payload_length = net::read_be16(bytes, o + 4);
    const std::size_t end = payload_length != 0 && o + 40 + payload_length <= limit ? o + 40 + payload_length : limit;
    if (bytes[o + 6] == 58) {
      record_quoted_addresses(state, packet_number, bytes, net::locate_icmpv6_quote(bytes, o + 40, end));
    }
    scan_payload_for_leaks(state, packet_number, bytes, bytes[o + 6], o + 40, end);
    return match_carried(state, packet_number, bytes, bytes[o + 6], o + 40, end, depth);
  }
  if (limit < o + 20 || (bytes[o] >> 4) != 4) return false;
  const std::size_t header = std::size_t{bytes[o] & 0x0Fu} * 4;
  if (header < 20 || o + header > limit) return false;
  // A later fragment carries the middle of its datagram: no transport or ICMP header, no tunnel header.
  const bool first_fragment = (net::read_be16(bytes, o + 6) & 0x1FFF) == 0;
  if (depth == 0) {
    state.packet_headers[0] = {0, o + 20};
    if (first_fragment) note_transport_header(state, bytes[o + 9], o + header, bytes.size());
  }
  record_ipv4_at(state, packet_number, bytes, o + 12);
  record_ipv4_at(state, packet_number, bytes, o + 16);
  const std::size_t total = net::read_be16(bytes, o + 2);
  const std::size_t end = total >= header && o + total <= limit ? o + total : limit;
  if (bytes[o + 9] == 1 && first_fragment) {
    record_quoted_addresses(state, packet_number, bytes, net::locate_icmp_quote(bytes, o + header, end));
  }
  scan_payload_for_leaks(state, packet_number, bytes, bytes[o + 9], o + header, end);
  return !first_fragment || match_carried(state, packet_number, bytes, bytes[o + 9], o + header, end, depth);
}

// An Ethernet frame at `at` within bytes[0, limit) (up to four VLAN tags), then what it carries. False when the
// frame does not decode.
bool match_ethernet(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes, std::size_t at,
                    std::size_t limit, int depth) {
  if (limit - at <= 13) return false;
  const std::optional<EthernetHeader> ethernet = read_scan_ethernet_header(bytes.subspan(at, limit - at));
  if (!ethernet) return false;
  record_mac_at(state, packet_number, bytes, at);
  record_mac_at(state, packet_number, bytes, at + 6);
  const std::size_t o = at + ethernet->header_length;
  if (depth == 0) state.packet_headers[0] = {0, o};
  switch (ethernet->ethertype) {
    case 0x0806: {
      // The body's sender and target: the addresses the ARP exchange is about.
      if (const auto arp = net::locate_arp_addresses(bytes.first(limit), o)) {
        if (depth == 0) state.packet_headers[0] = {0, o + 28};
        record_mac_at(state, packet_number, bytes, arp->sender_mac);
        record_mac_at(state, packet_number, bytes, arp->target_mac);
        record_ipv4_at(state, packet_number, bytes, arp->sender_ipv4);
        record_ipv4_at(state, packet_number, bytes, arp->target_ipv4);
      }
      return true;
    }
    case 0x86DD: return match_ip(state, packet_number, bytes, true, o, limit, depth);
    case 0x0800: return match_ip(state, packet_number, bytes, false, o, limit, depth);
    default: return false;
  }
}

void match_packet(SecretsScanState& state, std::uint64_t packet_number, std::uint32_t link_type, ByteSpan bytes) {
  if (link_type != 1 || !match_ethernet(state, packet_number, bytes, 0, bytes.size(), 0)) {
    saturating_increment(state.undecodable_packets);
  }
}

// Whether the matcher counted this hit already: the same address kind at the same offset, or a name it recorded
// in this packet that no earlier hit stood for.
bool matched_already(SecretsScanState& state, const ResidualHit& hit) noexcept {
  for (MatchedIdentifier& matched : state.packet_identifiers) {
    if (hit.fingerprint == 0) {
      if (hit.form == ResidualForm::Bytes && matched.kind == hit.kind && matched.offset == hit.offset) return true;
    } else if (!matched.absorbed && matched.fingerprint == hit.fingerprint) {
      matched.absorbed = true;
      return true;
    }
  }
  return false;
}

bool overlaps_headers(const SecretsScanState& state, const ResidualHit& hit) noexcept {
  for (const auto& [begin, end] : state.packet_headers) {
    if (hit.offset < end && hit.offset + hit.length > begin) return true;
  }
  return false;
}

void count_residual_hits(SecretsScanState& state, std::uint64_t packet_number, ByteSpan bytes) {
  // Every hit that starts inside the leading headers overlaps them, so the search starts after them (after the
  // transport header too when it follows the network header directly).
  const auto& [network, transport] = state.packet_headers;
  const std::size_t from = transport[0] == network[1] && transport[1] > transport[0] ? transport[1] : network[1];
  // One run of bytes counts once per kind: a hit that overlaps an earlier one of its kind and form (a run of '0'
  // bytes is 48.48.48.48 at every offset, and a MAC at the same places), the matcher's own included, is part of
  // that one. Hits of a form come in offset order, so the end of the furthest is all that is kept.
  std::array<std::array<std::size_t, 3>, kLeakKindCount> reached{};
  for_each_residual_hit(*state.residual, bytes, [&](const ResidualHit& hit) {
    std::size_t& end = reached[static_cast<std::size_t>(hit.kind)][static_cast<std::size_t>(hit.form)];
    const bool overlaps = hit.offset < end;
    end = std::max(end, hit.offset + hit.length);
    if (matched_already(state, hit) || overlaps || overlaps_headers(state, hit)) return;
    // The current rules' anonymiser ranges: an original address inside one cannot be told from a written one.
    if (hit.kind == LeakKind::Ipv4 &&
        is_excluded_ipv4(state, {hit.address[0], hit.address[1], hit.address[2], hit.address[3]})) {
      return;
    }
    record_covered(state, hit.kind, residual_hit_text(hit, bytes), packet_number, hit.offset, hit.length,
                   bytes.size());
  }, from);
}

}  // namespace

void scan_packet_for_leaks(SecretsScanState& state, std::uint64_t packet_number, std::uint32_t link_type,
                           ByteSpan bytes) {
  state.packet_identifiers.clear();
  state.packet_headers = {};
  match_packet(state, packet_number, link_type, bytes);
  if (state.residual != nullptr) count_residual_hits(state, packet_number, bytes);
}

}  // namespace pcap
