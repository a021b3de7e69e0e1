// Byte and text search of the find bar: the hex pattern grammar, the scan of one packet's effective bytes and
// the search over the packets a filter selects.
//
// The find bar's hex grammar lives in pcap/text/hex_pattern.hpp, which the interface reads without the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "pcap/text/hex_pattern.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/search_records.hpp"
#include "pcap/model/packet_filter.hpp"

namespace pcap {

// The context of a match: bytes from offset - 8 (0 at least) to offset + length + 12 (the end at most);
// with hex, two lower-case hex digits per byte joined by spaces, else bytes 32..126 as themselves and "."
// for every other byte.
std::string format_search_context(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length,
                                  bool hex);

// Scans one packet's bytes for the pattern from position 0, matches never overlapping, and adds them to the
// result: the packet number once into matched_packets, every match to total_matches, a hit with its context
// while fewer than cap (0 counts as 1) are held, else truncated. fold_case folds ASCII A-Z to a-z on both
// sides. Bytes shorter than the pattern, or an empty pattern, add nothing. Pure.
void scan_packet_bytes(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> pattern, bool fold_case,
                       bool hex_context, std::int64_t packet_number, std::size_t cap, PacketSearchResult& result);

// Searches the effective bytes of every packet the filter (none: all) selects, dropped ones included, in
// packet-number order. With hex the pattern is parse_hex_pattern of the text, else the text's bytes as typed;
// a pattern without bytes gives the empty result and no error. Exact comparison for hex or case_sensitive,
// else ASCII case folded. Opens its own index connection and the capture file once; reads only the
// candidates. Fails with the first SQLite or file error and then returns no partial result.
Result<PacketSearchResult> search_packets(const IndexedCapture& capture, bool hex, std::string_view pattern,
                                          bool case_sensitive, const std::optional<PacketFilter>& filter,
                                          std::size_t cap);

}  // namespace pcap
