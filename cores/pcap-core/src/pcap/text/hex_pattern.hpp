// The find bar's hex pattern grammar: white space, ",", "-" and ":" separators, "0x" before any token. It is its
// own; the payload editor's hex reader is another and stricter one. Pure and light: the interface checks the
// typed pattern while drawing and includes this without the packet store.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace pcap {

// Why a hex pattern gives no bytes: it holds none (empty, blank, separators only) or a token is malformed.
enum class HexPatternFailure { Empty, Invalid };

// The bytes of a find-bar hex pattern: tokens split at Unicode white space, ",", "-" and ":"; each token may
// start with "0x" or "0X" and must then hold an even number, at least two, of hex digits. Pure.
tindral::expected<std::vector<std::uint8_t>, HexPatternFailure> parse_hex_pattern(std::string_view text);

// False only when parse_hex_pattern fails with Invalid (an empty or blank text is valid). Pure and cheap:
// the interface thread calls it while drawing.
bool hex_pattern_is_valid(std::string_view text);

}  // namespace pcap
