/*
 * Finds a byte pattern in the packets of an index: search_packets turns the typed text into bytes,
 * selects candidate rows with the filter's SQL and steps through them one at a time. The packet
 * reader yields the bytes of each row, and scan_packet_bytes adds its finds to one
 * PacketSearchResult. Because that result lives across packets, the cap applies to the whole
 * search, and later packets still raise the totals. A pattern without bytes ends the search before
 * the index is opened.
 */
#include "pcap/index/store/search.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "pcap/index/store/filter_sql.hpp"

namespace pcap {
namespace {

inline std::uint8_t fold(std::uint8_t c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + 32) : c; }

}  // namespace

std::string format_search_context(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length,
                                  bool hex) {
  // The subtraction is unsigned, so an offset below 8 is caught first. A match at offset 20 of
  // length 4 in a 30-byte packet gives start 12 and end min(30, 36) = 30, thus 18 bytes of
  // context.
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
  // Both tests come before pattern[0] is read and before bytes.size() - m is computed, which would
  // wrap round for a packet shorter than the pattern.
  if (m == 0 || bytes.size() < m) return;
  if (cap == 0) cap = 1;
  const std::uint8_t first = fold_case ? fold(pattern[0]) : pattern[0];
  bool matched = false;
  std::size_t p = 0;
  const std::size_t last = bytes.size() - m;
  while (p <= last) {
    // last is the final position where the whole pattern still fits: with 10 bytes and a 3-byte
    // pattern it is 7, and from p = 5 memchr covers positions 5 to 7, so the comparison after it
    // stays inside the packet.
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
    // Exactly cap matches leave truncated false; the next one sets it.
    if (result.hits.size() < cap) {
      result.hits.push_back(SearchHit{packet_number, p, m, format_search_context(bytes, p, m, hex_context)});
    } else {
      result.truncated = true;
    }
    // Stepping over the whole match keeps matches apart: "aa" in "aaaa" is found at 0 and 2, not
    // at 1.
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
  // A hex pattern is compared exactly even when case_sensitive is false, so 41 does not find the
  // byte 61.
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
