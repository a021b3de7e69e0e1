// The find bar's search: the hex grammar against its validity test and a round trip, and the packet scan
// against a naive reference search (same hits with contexts, totals, truncation and packet list, no overlaps).
//
// Input: byte 0 flags (bit 0 fold case, bit 1 hex context), byte 1 the hit cap, byte 2 the pattern length, the
// pattern, then packets as a length byte followed by that many bytes. The whole input is also a hex text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "pcap/index/store/search.hpp"

namespace {

std::uint8_t fold(std::uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + 32) : c; }

void reference_scan(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> pattern, bool fold_case,
                    bool hex, std::int64_t number, std::size_t cap, pcap::PacketSearchResult& out) {
  if (pattern.empty()) return;
  if (cap == 0) cap = 1;
  bool matched = false;
  for (std::size_t p = 0; p + pattern.size() <= bytes.size();) {
    bool equal = true;
    for (std::size_t k = 0; k < pattern.size() && equal; ++k)
      equal = fold_case ? fold(bytes[p + k]) == fold(pattern[k]) : bytes[p + k] == pattern[k];
    if (!equal) {
      ++p;
      continue;
    }
    if (!matched) out.matched_packets.push_back(number);
    matched = true;
    ++out.total_matches;
    if (out.hits.size() < cap)
      out.hits.push_back({number, p, pattern.size(), pcap::format_search_context(bytes, p, pattern.size(), hex)});
    else
      out.truncated = true;
    p += pattern.size();
  }
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "search property violated: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = pcap::parse_hex_pattern(text);
  check(pcap::hex_pattern_is_valid(text) == (parsed || parsed.error() != pcap::HexPatternFailure::Invalid),
        "hex_pattern_is_valid agrees with parse_hex_pattern");
  if (parsed) {
    std::string again;
    for (std::uint8_t b : *parsed) {
      char pair[4];
      std::snprintf(pair, sizeof pair, "%02X ", b);
      again += pair;
    }
    auto reparsed = pcap::parse_hex_pattern(again);
    check(reparsed && *reparsed == *parsed, "hex bytes written back parse to the same bytes");
  }

  if (size < 3) return 0;
  const bool fold_case = data[0] & 1;
  const bool hex = data[0] & 2;
  const std::size_t cap = data[1];
  std::size_t at = 3;
  const std::size_t m = std::min<std::size_t>(data[2], size - at);
  const std::span<const std::uint8_t> pattern(data + at, m);
  at += m;
  pcap::PacketSearchResult got, want;
  std::int64_t number = 0;
  while (at < size) {
    const std::size_t len = std::min<std::size_t>(data[at], size - at - 1);
    const std::span<const std::uint8_t> packet(data + at + 1, len);
    at += 1 + len;
    ++number;
    pcap::scan_packet_bytes(packet, pattern, fold_case, hex, number, cap, got);
    reference_scan(packet, pattern, fold_case, hex, number, cap, want);
  }
  check(got == want, "scan equals the reference search");
  for (std::size_t i = 1; i < got.hits.size(); ++i)
    if (got.hits[i].packet_number == got.hits[i - 1].packet_number)
      check(got.hits[i].offset >= got.hits[i - 1].offset + got.hits[i - 1].length, "matches do not overlap");
  return 0;
}
