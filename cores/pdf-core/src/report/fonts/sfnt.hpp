// Big-endian reading and writing, and the sfnt table directory: what the subset post-passes need to take a
// font file apart and put it together again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdf::sfnt {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}
inline std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}
inline void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(Bytes& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
inline void set16(Bytes& d, std::size_t at, std::uint32_t v) {
  d[at] = static_cast<std::uint8_t>(v >> 8);
  d[at + 1] = static_cast<std::uint8_t>(v);
}
inline void set32(Bytes& d, std::size_t at, std::uint32_t v) {
  set16(d, at, v >> 16);
  set16(d, at + 2, v & 0xFFFF);
}

struct Table {
  std::string tag;  // four characters
  Bytes data;
};

// The tables of an sfnt file (TrueType or OpenType) in directory order, or nothing when the directory or a
// table's extent is malformed.
std::optional<std::vector<Table>> read_tables(std::span<const std::uint8_t> font);

// The table with this tag, or null.
Table* find_table(std::vector<Table>& tables, std::string_view tag);

// A complete sfnt file: sorted directory, 4-byte padding, per-table checksums, head.checkSumAdjustment.
Bytes write_font(std::uint32_t flavor, std::vector<Table> tables);

}  // namespace pdf::sfnt
