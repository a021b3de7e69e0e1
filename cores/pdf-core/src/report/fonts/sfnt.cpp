/*
 * Splits an sfnt font into tables that own their bytes and assembles such a list into a new file.
 * read_tables copies every table out, so the source may go away and the copies can be edited,
 * replaced or removed before write_font. The old directory's checksums are not kept: write_font
 * works out order, offsets, padding and checksums afresh.
 */
#include "report/fonts/sfnt.hpp"

#include <algorithm>

namespace pdf::sfnt {

std::optional<std::vector<Table>> read_tables(std::span<const std::uint8_t> font) {
  if (font.size() < 12) return std::nullopt;
  const std::uint16_t count = u16(font, 4);
  if (font.size() < 12 + std::size_t{count} * 16) return std::nullopt;
  std::vector<Table> tables;
  tables.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 12 + i * 16;
    const std::uint32_t offset = u32(font, entry + 8), length = u32(font, entry + 12);
    // The offset is checked first so that the subtraction cannot go below zero; adding offset and
    // length instead could wrap around 32 bits.
    if (offset > font.size() || length > font.size() - offset) return std::nullopt;
    tables.push_back(Table{std::string(reinterpret_cast<const char*>(&font[entry]), 4),
                           Bytes(font.begin() + offset, font.begin() + offset + length)});
  }
  return tables;
}

// The pointer reaches into the vector, so adding or removing tables can invalidate it.
Table* find_table(std::vector<Table>& tables, std::string_view tag) {
  for (auto& t : tables)
    if (t.tag == tag) return &t;
  return nullptr;
}

namespace {
std::uint32_t checksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 4 <= data.size(); i += 4) sum += u32(data, i);
  if (i < data.size()) {  // the last word, padded with zeros
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}
}  // namespace

Bytes write_font(std::uint32_t flavor, std::vector<Table> tables) {
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
  const auto count = static_cast<std::uint16_t>(tables.size());
  // For 10 tables the loop stops at selector 3, giving range 128 and a remaining shift of 160 -
  // 128 = 32.
  std::uint16_t selector = 0;
  while ((2u << selector) <= count) ++selector;
  const std::uint16_t range = static_cast<std::uint16_t>(16u << selector);
  Bytes out;
  put32(out, flavor);
  put16(out, count);
  put16(out, range);
  put16(out, selector);
  put16(out, count * 16u - range);
  std::size_t offset = 12 + std::size_t{count} * 16;
  std::size_t head_at = 0;
  for (auto& t : tables) {
    if (t.tag == "head" && t.data.size() >= 12) set32(t.data, 8, 0);
    out.insert(out.end(), t.tag.begin(), t.tag.end());
    put32(out, checksum(t.data));
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, static_cast<std::uint32_t>(t.data.size()));
    if (t.tag == "head") head_at = offset;
    offset += (t.data.size() + 3) & ~std::size_t{3};
  }
  for (const auto& t : tables) {
    out.insert(out.end(), t.data.begin(), t.data.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  // The adjustment field had to be zero while both sums were taken. A head_at of 0 means no head
  // table, since table offsets start at 12 or later.
  if (head_at != 0) set32(out, head_at + 8, 0xB1B0AFBAu - checksum(out));
  return out;
}

}  // namespace pdf::sfnt
