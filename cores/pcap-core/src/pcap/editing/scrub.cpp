// Payload scrubbers and the ClientHello server-name reader.
//
// Sections: Shared · HTTP · TLS · DNS · Pattern and zero · Readers.
#include "pcap/editing/scrub.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "pcap/editing/checksums.hpp"
#include "pcap/editing/scrub_text.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/embedded_addresses.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// [SECTION] Shared

namespace {

using Payload = std::span<std::uint8_t>;
using ConstPayload = std::span<const std::uint8_t>;

bool is_alnum(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'); }

// Every kernel ends alike: a count above 0 marks the packet changed and repairs the transport checksum.
void finish(std::uint64_t packet_number, std::uint32_t link_type, std::span<std::uint8_t> bytes, std::uint64_t count,
            PacketRewriteOutcome& outcome) {
  // A count of 0 returns before the repair, so a packet no pass altered keeps its checksum as
  // captured, even a wrong one.
  if (count == 0) return;
  outcome.changed = true;
  outcome.bytes_changed += count;
  repair_l4_checksum(packet_number, link_type, bytes, outcome);
}

// The result is a view into the packet, so writes through it land in `bytes`. The layout must come
// from the same bytes, since subspan does no range check.
Payload payload_of(std::span<std::uint8_t> bytes, const L4PayloadLayout& layout) {
  return bytes.subspan(layout.payload_offset, layout.payload_len);
}

// [SECTION] HTTP

struct HeaderRule {
  std::string_view name;
  std::string_view replacement;
};

// The names are distinct and compared under ASCII case folding, so row order does not affect the
// result.
constexpr std::array<HeaderRule, 11> kHeaderRules = {{
    {"authorization", kRedactedText},
    {"proxy-authorization", kRedactedText},
    {"cookie", kRedactedCookie},
    {"set-cookie", kRedactedCookie},
    {"x-api-key", kRedactedText},
    {"x-auth-token", kRedactedText},
    {"x-session-token", kRedactedText},
    {"host", kPlaceholderHost},
    {"x-forwarded-for", kPlaceholderAddress},
    {"x-real-ip", kPlaceholderAddress},
    {"referer", kPlaceholderUrl},
}};

// The blank after each method keeps a longer word with the same opening from matching. A segment
// that starts in the middle of a message matches none of these, and its header lines are then left
// to the token and e-mail passes.
constexpr std::array<std::string_view, 9> kMessageStarts = {"GET ",     "POST ",  "PUT ",     "DELETE ", "HEAD ",
                                                            "OPTIONS ", "PATCH ", "CONNECT ", "HTTP/"};

bool starts_with_exactly(ConstPayload p, std::string_view text) {
  return p.size() >= text.size() && std::equal(text.begin(), text.end(), p.begin(), [](char a, std::uint8_t b) {
           return static_cast<std::uint8_t>(a) == b;
         });
}

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Both sides are compared as unsigned bytes, so a char that is negative on this platform still
// equals its byte.
std::size_t find_text(ConstPayload p, std::string_view text) {
  const auto it = std::search(p.begin(), p.end(), text.begin(), text.end(),
                              [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  return it == p.end() ? kNotFound : static_cast<std::size_t>(it - p.begin());
}

std::uint64_t scrub_http_headers(Payload p) {
  if (std::none_of(kMessageStarts.begin(), kMessageStarts.end(),
                   [&](std::string_view s) { return starts_with_exactly(p, s); })) {
    return 0;
  }
  // Without a blank line the whole payload counts as headers, which covers a header block cut off
  // by the segment end. Otherwise the body lies past `end`, out of reach of the header rules.
  std::size_t end = p.size();
  if (const std::size_t crlf = find_text(p, "\r\n\r\n"); crlf != kNotFound) {
    end = crlf + 2;
  } else if (const std::size_t lflf = find_text(p, "\n\n"); lflf != kNotFound) {
    end = lflf;
  }
  std::uint64_t count = 0;
  std::size_t start = 0;
  while (start < end) {
    std::size_t line_end = start;
    while (line_end < end && p[line_end] != '\n') ++line_end;
    // Taken before the carriage return is dropped, so the next line starts right after the line
    // feed. On a last line without a line feed this is end + 1, which ends the loop.
    const std::size_t next = line_end + 1;
    // The carriage return must stay outside the line, or the filler would overwrite it and break
    // the line ending.
    if (line_end > start && p[line_end - 1] == '\r') --line_end;
    const Payload line = p.subspan(start, line_end - start);
    // The first colon ends the name, so later ones belong to the value: "Host: example.com:8080"
    // has the 16-byte value "example.com:8080", which becomes "redacted.invalid", port included. A
    // request line with a colon in its target yields a name that matches no rule.
    const auto colon = std::find(line.begin(), line.end(), std::uint8_t{':'});
    if (colon != line.end()) {
      const ConstPayload name = line.first(static_cast<std::size_t>(colon - line.begin()));
      for (const HeaderRule& rule : kHeaderRules) {
        if (!payload_eq_ignore_case(name, rule.name)) continue;
        // The colon was found, so this start is at most the line's size, and an empty value gives
        // an empty span and a count of 0. Blanks after the colon are kept; a tab is overwritten as
        // part of the value.
        std::size_t value = name.size() + 1;
        while (value < line.size() && line[value] == ' ') ++value;
        count += overwrite_with_placeholder(line.subspan(value), rule.replacement, kPlaceholderFiller);
        break;
      }
    }
    start = next;
  }
  return count;
}

// Besides letters and digits these are the signs of base64 and base64url text, and the dot that
// joins the parts of a JSON Web Token.
bool is_scrubbed_token_char(std::uint8_t b) {
  return is_alnum(b) || b == '+' || b == '-' || b == '.' || b == '/' || b == '=' || b == '_';
}

// The positions of a payload whose byte folds to `folded`, from left to right: memchr over each case, each hit
// kept until the walk passes it, so that a walk over the payload reads it about once per case instead of
// testing every byte.
class FoldedFinder {
 public:
  // `folded` must already be lower case if it is a letter. For any other byte both cases are
  // equal, which next() takes as the sign to search once.
  FoldedFinder(ConstPayload p, std::uint8_t folded)
      : p_(p), cases_{folded, folded >= 'a' && folded <= 'z' ? static_cast<std::uint8_t>(folded - 'a' + 'A') : folded} {}

  // The first such position at or after `from`, or the payload's size when there is none.
  std::size_t next(std::size_t from) {
    // Calls must pass a `from` that never goes down, because a remembered hit beyond `from` is
    // returned without looking at what lies before it.
    std::size_t at = hit(0, from);
    if (cases_[1] != cases_[0]) at = std::min(at, hit(1, from));
    return at;
  }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  // Each slot holds kUnknown before its first search, then the latest hit, or the payload's size
  // once that case has run out. The size is final, so an exhausted case is not searched again.
  std::size_t hit(std::size_t c, std::size_t from) {
    std::size_t& at = hits_[c];
    // kUnknown is the largest size_t and would pass the `at >= from` test, so it is excluded by
    // name.
    if (at == p_.size() || (at != kUnknown && at >= from)) return at;
    if (from >= p_.size()) return at = p_.size();
    const void* found = std::memchr(p_.data() + from, cases_[c], p_.size() - from);
    at = found == nullptr ? p_.size() : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - p_.data());
    return at;
  }

  ConstPayload p_;
  std::array<std::uint8_t, 2> cases_;
  std::array<std::size_t, 2> hits_ = {kUnknown, kUnknown};
};

// Walks the payload once per table row, so a later row sees what earlier rows wrote. Scrubbing the
// result again adds nothing for "Bearer REDACTEDXX": it matches, but each byte already has its
// value.
std::uint64_t scrub_tokens(Payload p) {
  std::uint64_t count = 0;
  for (const TokenPrefix& row : token_prefix_table()) {
    const std::size_t len = row.prefix.size();
    // The first byte rules out almost every position before the whole prefix is compared. A match only
    // rewrites bytes before where the walk goes on, so the finder's later hits stay true.
    FoldedFinder first(p, ascii_fold(static_cast<std::uint8_t>(row.prefix[0])));
    std::size_t i = first.next(0);
    // When the finder has no more hits, i is the payload's size, and a prefix of at least one byte
    // then makes this test fail.
    while (i + len <= p.size()) {
      if (!payload_eq_ignore_case(p.subspan(i, len), row.prefix)) {
        i = first.next(i + 1);
        continue;
      }
      // "Bearer abcdefghij" keeps its 7-byte prefix and becomes "Bearer REDACTEDXX". For the other
      // rows the span starts at the prefix, which is overwritten too and counts toward the minimum
      // of 4.
      const std::size_t start = row.token_after_prefix ? i + len : i;
      std::size_t end = start;
      while (end < p.size() && is_scrubbed_token_char(p[end])) ++end;
      if (end - start >= 4) {
        count += overwrite_with_placeholder(p.subspan(start, end - start), kRedactedText, kTokenFiller);
        i = first.next(end);
      } else {
        i = first.next(i + 1);
      }
    }
  }
  return count;
}


std::uint64_t scrub_emails(Payload p) {
  if (p.size() < 5) return 0;
  std::uint64_t count = 0;
  FoldedFinder at_sign(p, '@');
  std::size_t i = at_sign.next(1);
  while (i + 4 <= p.size()) {
    // Works outward from the at sign: back over the local part, then forward over the domain,
    // noting whether the domain held a dot.
    std::size_t local = i;
    while (local > 0 && net::is_email_local_part_char(p[local - 1])) --local;
    std::size_t end = i + 1;
    bool dot = false;
    while (end < p.size() && net::is_email_domain_char(p[end])) dot |= p[end++] == '.';
    if (local < i && end - (i + 1) >= 3 && dot) {
      count += overwrite_with_placeholder(p.subspan(local, end - local), kEmailPlaceholder, kPlaceholderFiller);
      i = at_sign.next(end);
    } else {
      i = at_sign.next(i + 1);
    }
  }
  return count;
}

// [SECTION] TLS

// Where the extensions of a ClientHello lie: from `first` while 4 more bytes fit below `bound`.
struct ExtensionWalk {
  std::size_t first = 0;
  std::size_t bound = 0;
};

// The bounds of the extension walk of a ClientHello payload whose first bytes were already checked.
std::optional<ExtensionWalk> client_hello_extensions(ConstPayload p) {
  const std::size_t n = p.size();
  // The nearest of three ends counts: the captured bytes, the record and the handshake message.
  // Taking the minimum lets a hello that was cut short still be walked as far as it goes.
  std::size_t bound = std::min(
      {n, 5 + std::size_t{net::read_be16(p, 3)}, 9 + ((std::size_t{p[6]} << 16) | (std::size_t{p[7]} << 8) | p[8])});
  const std::size_t s = p[43];
  if (46 + s > n) return std::nullopt;
  // Offset of the compression methods' length byte. With a 32-byte session id and 34 bytes of
  // cipher suites, c is 46 + 32 + 34 = 112; with one method, e is 116 and the extensions' length
  // is read at 114.
  const std::size_t c = 46 + s + net::read_be16(p, 44 + s);
  if (c >= n) return std::nullopt;
  const std::size_t m = p[c];
  const std::size_t e = c + m + 3;
  if (e > n) return std::nullopt;
  bound = std::min(bound, e + net::read_be16(p, c + 1 + m));
  return ExtensionWalk{e, bound};
}

// Calls visit(extension start, type, length) for each extension that ends inside the bound, until it returns
// true.
template <class Visit>
void walk_extensions(ConstPayload p, const ExtensionWalk& walk, Visit&& visit) {
  std::size_t at = walk.first;
  while (at + 4 <= walk.bound) {
    const std::uint16_t type = net::read_be16(p, at);
    const std::size_t len = net::read_be16(p, at + 2);
    // An extension that overruns the bound ends the walk unvisited, so a visitor may read `len`
    // bytes from at + 4. Each step advances by at least 4, so empty extensions cannot stall it.
    if (at + 4 + len > walk.bound) return;
    if (visit(at, type, len)) return;
    at += 4 + len;
  }
}

bool is_host_name_char(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return is_alnum(b) || b == '-' || b == '.' || b == '_';
}

// [SECTION] DNS

constexpr std::size_t kMaxDnsNames = 32;
// Stops k at 63 for a rewritten label, so two decimal digits always hold it.
constexpr std::size_t kMaxDnsLabels = 64;

}  // namespace

PacketRewriteOutcome scrub_http_secrets_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                  std::span<std::uint8_t> bytes) {
  PacketRewriteOutcome outcome;
  const auto layout = locate_l4_payload(packet_number, link_type, bytes);
  if (!layout || layout->payload_len == 0) return outcome;
  const Payload p = payload_of(bytes, *layout);
  // The passes overlap, so a byte that two of them change counts twice. One sum means one checksum
  // repair, after all three are done.
  const std::uint64_t count = scrub_http_headers(p) + scrub_tokens(p) + scrub_emails(p);
  finish(packet_number, link_type, bytes, count, outcome);
  return outcome;
}

PacketRewriteOutcome scrub_tls_sni_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                             std::span<std::uint8_t> bytes) {
  PacketRewriteOutcome outcome;
  const auto layout = locate_l4_payload(packet_number, link_type, bytes);
  if (!layout || layout->protocol != 6) return outcome;
  const Payload p = payload_of(bytes, *layout);
  // The 44 bytes are what client_hello_extensions requires. The values stand for a handshake
  // record (22), major version 3 and a ClientHello (1).
  if (p.size() < 44 || p[0] != 22 || p[1] != 3 || p[5] != 1) return outcome;
  const auto walk = client_hello_extensions(p);
  if (!walk) return outcome;
  std::uint64_t count = 0;
  walk_extensions(p, *walk, [&](std::size_t at, std::uint16_t type, std::size_t len) {
    // Five bytes precede the name in the extension body: a 2-byte list length, a 1-byte entry type
    // and a 2-byte name length. Hence the name length at at + 7 and the name at at + 9.
    if (type != 0 || len < 5) return false;
    const std::size_t name_len = net::read_be16(p, at + 7);
    if (name_len + 5 > len) return false;
    count = overwrite_with_placeholder(p.subspan(at + 9, name_len), kTlsPlaceholderHost, kPlaceholderFiller);
    return true;
  });
  finish(packet_number, link_type, bytes, count, outcome);
  return outcome;
}

DnsNameScrub scrub_dns_name_labels(std::span<std::uint8_t> message, std::size_t offset) noexcept {
  DnsNameScrub result;
  std::size_t at = offset;
  for (std::size_t k = 0;; ++k) {
    if (at >= message.size()) return result;
    const std::uint8_t len = message[at];
    if (len == 0) {
      result.next_offset = at + 1;
      return result;
    }
    // Both top bits set mark a 2-byte compression pointer, which ends the name here. If its second
    // byte is cut off, next_offset stays empty.
    if (len >= 192) {
      if (at + 2 <= message.size()) result.next_offset = at + 2;
      return result;
    }
    if (len >= 64 || k == kMaxDnsLabels || at + 1 + len > message.size()) return result;
    const char label[3] = {'h', static_cast<char>('0' + k / 10), static_cast<char>('0' + k % 10)};
    result.bytes_changed +=
        overwrite_with_placeholder(message.subspan(at + 1, len), std::string_view(label, 3), kPlaceholderFiller);
    // Length bytes are not rewritten, so every label keeps its offset and compression pointers
    // still lead to label starts.
    at += 1 + std::size_t{len};
  }
}

PacketRewriteOutcome scrub_dns_names_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                               std::span<std::uint8_t> bytes) {
  PacketRewriteOutcome outcome;
  const auto layout = locate_l4_payload(packet_number, link_type, bytes);
  if (!layout) return outcome;
  if (!net::is_dns_port(layout->src_port) && !net::is_dns_port(layout->dst_port)) return outcome;
  Payload message = payload_of(bytes, *layout);
  if (layout->protocol == 6) {
    if (message.size() < 2) return outcome;
    // Skips the length prefix so that offsets count from the DNS header, as they do over UDP.
    message = message.subspan(2);
  }
  if (message.size() < 12) return outcome;
  std::uint64_t count = 0;
  std::size_t at = 12;
  // The cap limits the work a count field of up to 65535 can demand.
  const std::size_t questions = std::min<std::size_t>(net::read_be16(message, 4), kMaxDnsNames);
  for (std::size_t q = 0; q < questions; ++q) {
    const DnsNameScrub name = scrub_dns_name_labels(message, at);
    count += name.bytes_changed;
    // `at` stays on the malformed name. The answer loop, if it runs, meets that name again, finds
    // its labels already rewritten, adds 0 and stops.
    if (!name.next_offset) break;
    // The type and class, 2 bytes each, follow a question name.
    at = *name.next_offset + 4;
    if (at > message.size()) break;
  }
  const std::size_t answers = std::min<std::size_t>(net::read_be16(message, 6), kMaxDnsNames);
  for (std::size_t a = 0; a < answers && at < message.size(); ++a) {
    const DnsNameScrub name = scrub_dns_name_labels(message, at);
    count += name.bytes_changed;
    if (!name.next_offset) break;
    const std::size_t fixed = *name.next_offset;
    if (fixed + 10 > message.size()) break;
    // Ten fixed bytes follow the name, the last two giving the data length. A pointer at 28 ends
    // at 30, the length is read at 38, and 4 bytes of data put the next record at 44.
    at = fixed + 10 + net::read_be16(message, fixed + 8);
  }
  finish(packet_number, link_type, bytes, count, outcome);
  return outcome;
}

// [SECTION] Pattern and zero

PacketRewriteOutcome scrub_pattern_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                             std::span<std::uint8_t> bytes, std::span<const std::uint8_t> pattern,
                                             bool case_sensitive, std::uint8_t replacement) {
  PacketRewriteOutcome outcome;
  // An empty pattern would match at every position and advance by 0, so the loop below would never
  // end.
  if (pattern.empty()) return outcome;
  const auto layout = locate_l4_payload(packet_number, link_type, bytes);
  if (!layout || layout->payload_len < pattern.size()) return outcome;
  const Payload p = payload_of(bytes, *layout);
  const std::uint8_t fill = (replacement >= 33 && replacement <= 126) ? replacement : std::uint8_t{'X'};
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i + pattern.size() <= p.size()) {
    const ConstPayload window = p.subspan(i, pattern.size());
    const bool match = case_sensitive ? std::equal(window.begin(), window.end(), pattern.begin())
                                      : payload_eq_ignore_case(window, pattern);
    if (!match) {
      ++i;
      continue;
    }
    for (std::size_t j = i; j < i + pattern.size(); ++j) {
      // Bytes that already equal the fill are not counted, so a pattern made of fill bytes leaves
      // the packet unchanged.
      if (p[j] != fill) {
        p[j] = fill;
        ++count;
      }
    }
    i += pattern.size();
  }
  finish(packet_number, link_type, bytes, count, outcome);
  return outcome;
}

PacketRewriteOutcome zero_payload_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                            std::span<std::uint8_t> bytes) {
  PacketRewriteOutcome outcome;
  const auto layout = locate_l4_payload(packet_number, link_type, bytes);
  if (!layout) return outcome;
  std::uint64_t count = 0;
  for (std::uint8_t& b : payload_of(bytes, *layout)) {
    // Must read the byte before it is cleared; the comparison adds 1 or 0.
    count += b != 0;
    b = 0;
  }
  finish(packet_number, link_type, bytes, count, outcome);
  return outcome;
}

// [SECTION] Readers

std::optional<std::string> read_tls_client_hello_sni(std::span<const std::uint8_t> payload) {
  if (payload.size() < 44 || payload[0] != 22 || payload[5] != 1) return std::nullopt;
  const auto walk = client_hello_extensions(payload);
  if (!walk) return std::nullopt;
  std::optional<std::string> name;
  walk_extensions(payload, *walk, [&](std::size_t at, std::uint16_t type, std::size_t len) {
    if (type != 0) return false;
    name = read_server_name_extension(payload.subspan(at + 4, len));
    // Stops at this extension even when it gave no name.
    return true;
  });
  return name;
}

std::optional<std::string> read_server_name_extension(std::span<const std::uint8_t> body) {
  if (body.size() < 2) return std::nullopt;
  // A list length beyond the body is cut to the body, and bytes after the list are ignored. In a
  // 13-byte body with list length 11 and one 8-byte name, `end` is 13 and `at` goes from 2 to 13.
  const std::size_t end = std::min(body.size(), 2 + std::size_t{net::read_be16(body, 0)});
  std::size_t at = 2;
  while (at < end) {
    if (at + 3 > end) return std::nullopt;
    const std::size_t len = net::read_be16(body, at + 1);
    if (at + 3 + len > end) return std::nullopt;
    const std::uint8_t type = body[at];
    const std::string_view raw(reinterpret_cast<const char*>(body.data() + at + 3), len);
    // Advances before the checks, because the `continue` statements below would otherwise read the
    // same entry forever.
    at += 3 + len;
    if (type != 0) continue;
    if (!text::is_valid_utf8(raw)) return std::nullopt;
    const std::string_view name = text::trim_white_space(raw);
    // A blank name is passed over in favour of a later entry, while a forbidden character ends the
    // read.
    if (name.empty()) continue;
    if (!std::all_of(name.begin(), name.end(), is_host_name_char)) return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

}  // namespace pcap
