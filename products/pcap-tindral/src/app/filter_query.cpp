// The rules of the filter query, tested per token in a fixed order: the order decides ties such as "port:x"
// (not a port, so free text) and "src:" alone (free text, not an empty source).
#include "app/filter_query.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/utf8.hpp"

namespace tindral {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// Whether `text` equals the lower-case ASCII `word` in any ASCII case (the token's lower-case copy, compared).
bool ascii_iequals(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The upper-case spelling of a protocol word that the query accepts as a keyword of this length, or nothing.
std::optional<std::string> protocol_keyword(std::string_view token) {
  static constexpr std::string_view kThree[] = {"tcp", "udp", "dns", "tls", "arp"};
  static constexpr std::string_view kFour[] = {"http", "icmp", "ipv6"};
  const auto find = [&](std::span<const std::string_view> words) -> std::optional<std::string> {
    for (std::string_view w : words) {
      if (ascii_iequals(token, w)) return ascii_upper(w);
    }
    return std::nullopt;
  };
  return token.size() == 3 ? find(kThree) : find(kFour);
}

// A valid port number: an optional "+" and one or more decimal digits (leading zeros allowed) worth at most
// 65535; nothing for anything else, the empty text, a lone sign and "-" included.
std::optional<std::uint16_t> parse_query_port(std::string_view text) noexcept {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;  // also keeps the sum far from overflowing
  }
  return static_cast<std::uint16_t>(value);
}

// Applies the first rule the token matches; false when it is free text.
bool apply_token(std::string_view typed, pcap::PacketFilter& filter) {
  // Lengths count characters; every keyword and prefix is ASCII, so a token with other characters can only
  // match through a prefix, whose rest is taken as typed.
  const std::size_t length = text::scalar_value_count(typed);
  if (length < 3) return false;
  if ((starts_with(typed, "ip:") || starts_with(typed, "IP:")) && typed.size() > 3) {
    filter.endpoint = std::string(typed.substr(3));
    return true;
  }
  if (length == 3) {
    auto protocol = protocol_keyword(typed);
    if (!protocol) return false;
    filter.protocol = std::move(*protocol);
    return true;
  }
  if (starts_with(typed, "src:") && typed.size() > 4) {
    filter.src = std::string(typed.substr(4));
    return true;
  }
  if (starts_with(typed, "dst:") && typed.size() > 4) {
    filter.dst = std::string(typed.substr(4));
    return true;
  }
  if (length == 4) {
    if (auto protocol = protocol_keyword(typed)) {
      filter.protocol = std::move(*protocol);
      return true;
    }
    if (ascii_iequals(typed, "kept")) {
      filter.mark = pcap::PacketMark::Keep;
      return true;
    }
    return false;
  }
  if (starts_with(typed, "port:")) {
    if (typed.size() == 5) return false;
    if (auto port = parse_query_port(typed.substr(5))) {
      filter.anyPort = *port;
      return true;
    }
  }
  if (length == 5) return false;
  if (starts_with(typed, "sport:")) {
    if (auto port = parse_query_port(typed.substr(6))) {
      filter.srcPort = *port;
      return true;
    }
  }
  if (starts_with(typed, "dport:")) {
    if (auto port = parse_query_port(typed.substr(6))) {
      filter.dstPort = *port;
      return true;
    }
  }
  if (starts_with(typed, "proto:") && typed.size() > 6) {
    filter.protocol = ascii_upper(typed.substr(6));
    return true;
  }
  if (length == 6 && ascii_iequals(typed, "edited")) {
    filter.editedOnly = true;
    return true;
  }
  if (length == 7 && ascii_iequals(typed, "dropped")) {
    filter.droppedOnly = true;
    filter.mark = pcap::PacketMark::Drop;
    return true;
  }
  return false;
}

}  // namespace

pcap::PacketFilter parse_filter_query(std::string_view query, const pcap::PacketFilter& base) {
  pcap::PacketFilter filter = base;
  filter.text.reset();
  std::string free_text;
  bool any_free = false;
  std::size_t i = 0;
  while (i < query.size()) {
    // Skip white space, then take the token up to the next white space (or the end).
    std::size_t start = i;
    if (text::is_unicode_white_space(text::next_code_point(query, i))) continue;
    std::size_t end = i;
    while (i < query.size()) {
      std::size_t next = i;
      if (text::is_unicode_white_space(text::next_code_point(query, next))) break;
      i = next;
      end = i;
    }
    const std::string_view token = query.substr(start, end - start);
    if (apply_token(token, filter)) continue;
    if (any_free) free_text.push_back(' ');
    free_text.append(token);
    any_free = true;
  }
  if (any_free) filter.text = std::move(free_text);
  return filter;
}

}  // namespace tindral
