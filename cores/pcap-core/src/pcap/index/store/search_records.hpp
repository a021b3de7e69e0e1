// What a byte or text search answers: its hits and its totals, without the scan that finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pcap {

// One match.
struct SearchHit {
  std::int64_t packet_number = 0;
  std::size_t offset = 0;  // of the match's first byte in the packet's effective bytes
  std::size_t length = 0;  // the pattern's length
  std::string context;     // 8 bytes before to 12 after the match, cut at the packet's ends (format_search_context)
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// The outcome of one search.
struct PacketSearchResult {
  std::vector<SearchHit> hits;               // the first matches in scan order, at most the cap
  std::uint64_t total_matches = 0;           // every match, also those beyond the cap
  bool truncated = false;                    // a match was found after hits was full
  std::vector<std::int64_t> matched_packets; // every packet with a match, once, ascending; not capped
  friend bool operator==(const PacketSearchResult&, const PacketSearchResult&) = default;
};

}  // namespace pcap
