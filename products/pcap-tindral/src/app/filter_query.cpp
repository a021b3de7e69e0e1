// The rules of the filter query, tested per token in a fixed order: the order decides ties such as "port:x"
// (not a port, so free text) and "src:" alone (free text, not an empty source).
#include "app/filter_query.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/utf8.hpp"
#include "pcap/index/store/analysis.hpp"

namespace tindral {
namespace {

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
      if (pcap::equals_ascii_lower(token, w)) return ascii_upper(w);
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

// Whether the character at `i` is white space, advancing `i` past it. ASCII, nearly every byte of a query, is
// decided here; anything else is decoded (a byte that is not well-formed UTF-8 counts as one U+FFFD).
bool white_space_at(std::string_view query, std::size_t& i) noexcept {
  const auto c = static_cast<unsigned char>(query[i]);
  if (c < 0x80) {
    ++i;
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
  }
  return text::is_unicode_white_space(text::next_code_point(query, i));
}

// Applies the first rule the token (of `length` characters) matches; false when it is free text. Every keyword
// and prefix is ASCII, so a token with other characters can only match through a prefix, whose rest is taken as
// typed.
bool apply_token(std::string_view typed, std::size_t length, pcap::PacketFilter& filter) {
  if (length < 3) return false;
  if ((typed.starts_with("ip:") || typed.starts_with("IP:")) && typed.size() > 3) {
    filter.endpoint = std::string(typed.substr(3));
    return true;
  }
  if (length == 3) {
    auto protocol = protocol_keyword(typed);
    if (!protocol) return false;
    filter.protocol = std::move(*protocol);
    return true;
  }
  if (typed.starts_with("src:") && typed.size() > 4) {
    filter.src = std::string(typed.substr(4));
    return true;
  }
  if (typed.starts_with("dst:") && typed.size() > 4) {
    filter.dst = std::string(typed.substr(4));
    return true;
  }
  if (length == 4) {
    if (auto protocol = protocol_keyword(typed)) {
      filter.protocol = std::move(*protocol);
      return true;
    }
    if (pcap::equals_ascii_lower(typed, "kept")) {
      filter.mark = pcap::PacketMark::Keep;
      return true;
    }
    return false;
  }
  if (typed.starts_with("port:")) {
    if (typed.size() == 5) return false;
    if (auto port = parse_query_port(typed.substr(5))) {
      filter.anyPort = *port;
      return true;
    }
  }
  if (length == 5) return false;
  if (typed.starts_with("sport:")) {
    if (auto port = parse_query_port(typed.substr(6))) {
      filter.srcPort = *port;
      return true;
    }
  }
  if (typed.starts_with("dport:")) {
    if (auto port = parse_query_port(typed.substr(6))) {
      filter.dstPort = *port;
      return true;
    }
  }
  if (typed.starts_with("proto:") && typed.size() > 6) {
    filter.protocol = ascii_upper(typed.substr(6));
    return true;
  }
  if (length == 6 && pcap::equals_ascii_lower(typed, "edited")) {
    filter.editedOnly = true;
    return true;
  }
  if (length == 7 && pcap::equals_ascii_lower(typed, "dropped")) {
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
  std::size_t i = 0;
  while (i < query.size()) {
    const std::size_t start = i;
    if (white_space_at(query, i)) continue;
    // The token runs up to the next white space or the end; its length counts its characters.
    std::size_t end = i;
    std::size_t length = 1;
    while (end < query.size()) {
      std::size_t next = end;
      if (white_space_at(query, next)) break;
      end = next;
      ++length;
    }
    i = end;
    const std::string_view token = query.substr(start, end - start);
    if (apply_token(token, length, filter)) continue;
    if (free_text.empty()) {
      free_text.reserve(query.size() - start);
    } else {
      free_text.push_back(' ');
    }
    free_text.append(token);
  }
  if (!free_text.empty()) filter.text = std::move(free_text);
  return filter;
}

}  // namespace tindral
