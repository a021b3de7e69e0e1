#include "pcap/index/store/search.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {
namespace {

int hex_digit(char32_t c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The next character of text at i (advancing i): its code point, or U+FFFD for a byte that does not start a
// well-formed sequence (such a byte can never be a hex digit or a separator).
char32_t next_char(std::string_view text, std::size_t& i) noexcept {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > text.size() || !text::is_valid_utf8(text.substr(i, len))) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += len;
  return cp;
}

bool is_separator(char32_t c) noexcept { return c == ',' || c == '-' || c == ':' || text::is_unicode_white_space(c); }

// The number of bytes of a token (appended to out when given); none when the token is malformed.
std::optional<std::size_t> take_token(const std::vector<char32_t>& token, std::vector<std::uint8_t>* out) {
  std::size_t start = 0;
  if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) start = 2;
  const std::size_t n = token.size() - start;
  if (n < 2 || n % 2 != 0) return std::nullopt;
  for (std::size_t k = start; k < token.size(); k += 2) {
    const int hi = hex_digit(token[k]);
    const int lo = hex_digit(token[k + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    if (out) out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return n / 2;
}

// The grammar once, for both the parser and the validity test (which collects no bytes).
tindral::expected<std::size_t, HexPatternFailure> walk_hex_pattern(std::string_view text,
                                                                   std::vector<std::uint8_t>* out) {
  std::vector<char32_t> token;
  std::size_t bytes = 0;
  auto flush = [&]() -> bool {
    if (token.empty()) return true;
    const auto n = take_token(token, out);
    if (!n) return false;
    bytes += *n;
    token.clear();
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    if (is_separator(c)) {
      if (!flush()) return tindral::unexpected<HexPatternFailure>(HexPatternFailure::Invalid);
    } else {
      token.push_back(c);
    }
  }
  if (!flush()) return tindral::unexpected<HexPatternFailure>(HexPatternFailure::Invalid);
  if (bytes == 0) return tindral::unexpected<HexPatternFailure>(HexPatternFailure::Empty);
  return bytes;
}

inline std::uint8_t fold(std::uint8_t c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + 32) : c; }

}  // namespace

tindral::expected<std::vector<std::uint8_t>, HexPatternFailure> parse_hex_pattern(std::string_view text) {
  std::vector<std::uint8_t> out;
  auto walked = walk_hex_pattern(text, &out);
  if (!walked) return tindral::unexpected<HexPatternFailure>(walked.error());
  return out;
}

bool hex_pattern_is_valid(std::string_view text) {
  auto walked = walk_hex_pattern(text, nullptr);
  return walked.has_value() || walked.error() != HexPatternFailure::Invalid;
}

std::string format_search_context(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length,
                                  bool hex) {
  const std::size_t start = offset < 8 ? 0 : offset - 8;
  const std::size_t end = std::min(bytes.size(), offset + length + 12);
  std::string out;
  if (start >= end) return out;
  static constexpr char digits[] = "0123456789abcdef";
  out.reserve((end - start) * (hex ? 3 : 1));
  for (std::size_t i = start; i < end; ++i) {
    const std::uint8_t b = bytes[i];
    if (hex) {
      if (i != start) out += ' ';
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      out += (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
    }
  }
  return out;
}

void scan_packet_bytes(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> pattern, bool fold_case,
                       bool hex_context, std::int64_t packet_number, std::size_t cap, PacketSearchResult& result) {
  const std::size_t m = pattern.size();
  if (m == 0 || bytes.size() < m) return;
  if (cap == 0) cap = 1;
  const std::uint8_t first = fold_case ? fold(pattern[0]) : pattern[0];
  bool matched = false;
  std::size_t p = 0;
  const std::size_t last = bytes.size() - m;
  while (p <= last) {
    if (!fold_case) {
      // memchr finds the next candidate start far faster than a byte loop.
      const void* at = std::memchr(bytes.data() + p, first, last - p + 1);
      if (at == nullptr) break;
      p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - bytes.data());
      if (std::memcmp(bytes.data() + p + 1, pattern.data() + 1, m - 1) != 0) {
        ++p;
        continue;
      }
    } else {
      if (fold(bytes[p]) != first) {
        ++p;
        continue;
      }
      std::size_t k = 1;
      while (k < m && fold(bytes[p + k]) == fold(pattern[k])) ++k;
      if (k < m) {
        ++p;
        continue;
      }
    }
    if (!matched) {
      result.matched_packets.push_back(packet_number);
      matched = true;
    }
    result.total_matches += 1;
    if (result.hits.size() < cap) {
      result.hits.push_back(SearchHit{packet_number, p, m, format_search_context(bytes, p, m, hex_context)});
    } else {
      result.truncated = true;
    }
    p += m;
  }
}

Result<PacketSearchResult> search_packets(const IndexedCapture& capture, bool hex, std::string_view pattern_text,
                                          bool case_sensitive, const std::optional<PacketFilter>& filter,
                                          std::size_t cap) {
  std::vector<std::uint8_t> pattern;
  if (hex) {
    auto parsed = parse_hex_pattern(pattern_text);
    if (!parsed) return PacketSearchResult{};
    pattern = std::move(*parsed);
  } else {
    if (pattern_text.empty()) return PacketSearchResult{};
    pattern.assign(pattern_text.begin(), pattern_text.end());
  }
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  auto resolution = read_timestamp_resolution(*conn);
  if (!resolution) return fail(resolution.error());
  const FilterSql where = packet_filter_sql(filter.value_or(PacketFilter{}), *resolution);
  // The candidates are stepped through, never collected: flat memory even when every packet carries an
  // edited payload.
  auto stmt = conn->prepare(fmt::format(
      "select packet_number,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,"
      "original_len,link_type,edited_payload\n         from packets {} order by packet_number",
      where.where_sql));
  if (!stmt) return fail(stmt.error());
  if (auto b = bind_text_params(*stmt, where.params); !b) return fail(b.error());
  EffectivePacketReader reader(capture.source_path);
  if (auto opened = reader.open(); !opened) return fail(opened.error());
  const bool fold_case = !hex && !case_sensitive;
  PacketSearchResult result;
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) return result;
    auto record = read_stored_packet_record(*stmt);
    if (!record) return fail(record.error());
    auto bytes = reader.view(*record);
    if (!bytes) return fail(bytes.error());
    scan_packet_bytes(*bytes, pattern, fold_case, hex, record->packet_number, cap, result);
  }
}

}  // namespace pcap
