// The loaded rows' store: blocks of fixed fields, the text arena with its table of interned texts, and the
// packet table.
//
// Sections: Row view · Texts · Rows · Page.
#include "app/loaded_rows.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace tindral {

namespace {

// Flag bits of a fixed row.
constexpr std::uint8_t kDropped = 1u << 0;
constexpr std::uint8_t kPayloadEdited = 1u << 1;
constexpr std::uint8_t kEditedSec = 1u << 2;
constexpr std::uint8_t kEditedUsec = 1u << 3;
constexpr std::uint8_t kSrcPort = 1u << 4;
constexpr std::uint8_t kDstPort = 1u << 5;

// A text reference: the chunk in its top bits, the offset in the chunk in the low 20. A text longer than a
// quarter chunk gets a chunk of its own (offset 0), so that no chunk wastes much of its room.
constexpr std::uint32_t kOffsetBits = 20;
constexpr std::size_t kChunkBytes = std::size_t{1} << kOffsetBits;
constexpr std::size_t kMaxChunks = (std::size_t{1} << (32 - kOffsetBits)) - 1;  // the last one would be kNoText's

std::size_t hash_text(std::string_view text) noexcept { return std::hash<std::string_view>{}(text); }

std::size_t hash_packet(std::uint64_t n) noexcept {
  n ^= n >> 33;
  n *= 0xff51afd7ed558ccdULL;
  n ^= n >> 33;
  return static_cast<std::size_t>(n);
}

// Appends the length as 7-bit groups, low group first, the high bit marking that more follow.
void put_length(std::vector<char>& chunk, std::size_t n) {
  while (n >= 0x80) {
    chunk.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  chunk.push_back(static_cast<char>(n));
}

std::size_t length_bytes(std::size_t n) noexcept {
  std::size_t bytes = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++bytes;
  }
  return bytes;
}

template <class T>
std::optional<T> flagged(std::uint8_t flags, std::uint8_t bit, T value) {
  return (flags & bit) != 0 ? std::optional<T>(value) : std::nullopt;
}

}  // namespace

// [SECTION] Row view

pcap::PacketListRow PacketRowView::to_row() const {
  pcap::PacketListRow row;
  row.packet_number = packet_number;
  row.edit_order = edit_order;
  row.timestamp_sec = timestamp_sec;
  row.timestamp_usec = timestamp_usec;
  row.original_timestamp_sec = original_timestamp_sec;
  row.original_timestamp_usec = original_timestamp_usec;
  row.edited_timestamp_sec = edited_timestamp_sec;
  row.edited_timestamp_usec = edited_timestamp_usec;
  row.length = length;
  row.original_len = original_len;
  row.protocol = std::string(protocol);
  if (src) row.src = std::string(*src);
  if (dst) row.dst = std::string(*dst);
  row.src_port = src_port;
  row.dst_port = dst_port;
  if (info) row.info = std::string(*info);
  row.dropped = dropped;
  row.payload_edited = payload_edited;
  if (note) row.note = std::string(*note);
  if (conversation) row.conversation = std::string(*conversation);
  return row;
}

// [SECTION] Texts

std::string_view LoadedRows::text(TextRef ref) const noexcept {
  const char* p = chunks_[ref >> kOffsetBits].data() + (ref & (kChunkBytes - 1));
  std::size_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return {p, n};
}

std::optional<std::string_view> LoadedRows::optional_text(TextRef ref) const noexcept {
  if (ref == kNoText) return std::nullopt;
  return text(ref);
}

std::string_view LoadedRows::text(TextRef ref, std::uint16_t length) const noexcept {
  if (length == kLongText) return text(ref);
  const char* p = chunks_[ref >> kOffsetBits].data() + (ref & (kChunkBytes - 1));
  return {p + length_bytes(length), length};
}

std::optional<std::string_view> LoadedRows::optional_text(TextRef ref, std::uint16_t length) const noexcept {
  if (ref == kNoText) return std::nullopt;
  return text(ref, length);
}

LoadedRows::TextRef LoadedRows::store_text(std::string_view text) {
  const std::size_t need = length_bytes(text.size()) + text.size();
  const bool own_chunk = need > kChunkBytes / 4;
  if (own_chunk || chunks_.empty() || kChunkBytes - chunks_.back().size() < need) {
    if (chunks_.size() >= kMaxChunks) throw std::length_error("the loaded rows' texts are too large");
    chunks_.emplace_back().reserve(own_chunk ? need : kChunkBytes);
  }
  std::vector<char>& chunk = chunks_.back();
  const auto ref = static_cast<TextRef>(((chunks_.size() - 1) << kOffsetBits) | chunk.size());
  put_length(chunk, text.size());
  chunk.insert(chunk.end(), text.begin(), text.end());
  // Nothing may follow a long text in its chunk: the next text starts a chunk of its own.
  if (own_chunk) chunks_.emplace_back().reserve(kChunkBytes);
  return ref;
}

void LoadedRows::grow_text_table() {
  std::vector<TextSlot> table(std::max<std::size_t>(64, text_table_.size() * 2), TextSlot{0, kNoText});
  const std::size_t mask = table.size() - 1;
  for (const TextSlot& entry : text_table_) {
    if (entry.ref == kNoText) continue;
    std::size_t slot = entry.hash & mask;
    while (table[slot].ref != kNoText) slot = (slot + 1) & mask;
    table[slot] = entry;
  }
  text_table_ = std::move(table);
}

LoadedRows::TextRef LoadedRows::intern_text(std::string_view value) {
  if ((interned_ + 1) * 2 > text_table_.size()) grow_text_table();
  const std::size_t mask = text_table_.size() - 1;
  const auto hash = static_cast<std::uint32_t>(hash_text(value));
  std::size_t slot = hash & mask;
  while (text_table_[slot].ref != kNoText) {
    const TextSlot& entry = text_table_[slot];
    if (entry.hash == hash && text(entry.ref) == value) return entry.ref;
    slot = (slot + 1) & mask;
  }
  const TextRef ref = store_text(value);
  text_table_[slot] = TextSlot{hash, ref};
  ++interned_;
  return ref;
}

LoadedRows::TextRef LoadedRows::intern_optional(const std::optional<std::string>& value) {
  return value ? intern_text(*value) : kNoText;
}

// [SECTION] Rows

PacketRowView LoadedRows::operator[](std::size_t i) const noexcept {
  const FixedRow& r = fixed(i);
  PacketRowView v;
  v.packet_number = r.packet_number;
  v.edit_order = r.edit_order;
  v.timestamp_sec = r.timestamp_sec;
  v.timestamp_usec = r.timestamp_usec;
  v.original_timestamp_sec = r.original_timestamp_sec;
  v.original_timestamp_usec = r.original_timestamp_usec;
  v.edited_timestamp_sec = flagged(r.flags, kEditedSec, r.edited_timestamp_sec);
  v.edited_timestamp_usec = flagged(r.flags, kEditedUsec, r.edited_timestamp_usec);
  v.length = r.length;
  v.original_len = r.original_len;
  v.protocol = text(r.protocol, r.lengths[0]);
  v.src = optional_text(r.src, r.lengths[1]);
  v.dst = optional_text(r.dst, r.lengths[2]);
  v.src_port = flagged(r.flags, kSrcPort, r.src_port);
  v.dst_port = flagged(r.flags, kDstPort, r.dst_port);
  v.info = optional_text(r.info, r.lengths[3]);
  v.dropped = (r.flags & kDropped) != 0;
  v.payload_edited = (r.flags & kPayloadEdited) != 0;
  v.note = optional_text(r.note, r.lengths[4]);
  v.conversation = optional_text(r.conversation, r.lengths[5]);
  return v;
}

std::optional<std::size_t> LoadedRows::find(std::uint64_t packet_number) const noexcept {
  if (size_ == 0 || packet_number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  if (packet_table_.empty()) {  // a run of consecutive numbers from the first row's (see index_packet)
    const auto first = static_cast<std::uint64_t>(fixed(0).packet_number);
    if (packet_number < first || packet_number - first >= size_) return std::nullopt;
    return static_cast<std::size_t>(packet_number - first);
  }
  const std::size_t mask = packet_table_.size() - 1;
  for (std::size_t slot = hash_packet(packet_number) & mask; packet_table_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t row = packet_table_[slot] - 1;
    if (static_cast<std::uint64_t>(fixed(row).packet_number) == packet_number) return row;
  }
  return std::nullopt;
}

std::size_t LoadedRows::bytes_used() const noexcept {
  std::size_t bytes = blocks_.size() * kBlockRows * sizeof(FixedRow);
  for (const auto& chunk : chunks_) bytes += chunk.capacity();
  return bytes + packet_table_.size() * sizeof(std::uint32_t) + text_table_.size() * sizeof(TextSlot);
}

bool operator==(const LoadedRows& a, const LoadedRows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].to_row() != b[i].to_row()) return false;
  }
  return true;
}

// The table is built again from the rows before `size_` in order (reading them one after the other), each
// number's first row, at least twice as large as they need.
void LoadedRows::grow_packet_table() {
  std::size_t slots = std::max<std::size_t>(64, packet_table_.size() * 2);
  while ((size_ + 1) * 2 > slots) slots *= 2;
  packet_table_.assign(slots, 0);
  for (std::size_t row = 0; row < size_; ++row) index_packet(row);
}

// Only packets with a number of 0 or more are found, and only the first row of a number. While every row's
// number is the first row's plus the row's index (a page in packet order, unfiltered, the most common one),
// find subtracts and the table stays empty, so that appending such rows writes nothing at a random place; the
// first row that breaks the run (or a first row below 0) builds the table, which then stays.
void LoadedRows::index_packet(std::size_t row) {
  const std::int64_t number = fixed(row).packet_number;
  if (packet_table_.empty()) {
    const std::int64_t first = fixed(0).packet_number;
    // Unsigned, so that no difference can overflow.
    if (first >= 0 && number >= first &&
        static_cast<std::uint64_t>(number) - static_cast<std::uint64_t>(first) == row) {
      return;
    }
    grow_packet_table();
  }
  if (number < 0) return;
  if ((row + 1) * 2 > packet_table_.size()) grow_packet_table();
  const std::size_t mask = packet_table_.size() - 1;
  std::size_t slot = hash_packet(static_cast<std::uint64_t>(number)) & mask;
  while (packet_table_[slot] != 0) {
    if (fixed(packet_table_[slot] - 1).packet_number == number) return;
    slot = (slot + 1) & mask;
  }
  packet_table_[slot] = static_cast<std::uint32_t>(row + 1);
}

void LoadedRows::append(std::span<const pcap::PacketListRow> rows) {
  if (size_ + rows.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many loaded rows");
  }
  for (const pcap::PacketListRow& row : rows) {
    if ((size_ & (kBlockRows - 1)) == 0) blocks_.emplace_back().reserve(kBlockRows);
    std::uint8_t flags = 0;
    if (row.dropped) flags |= kDropped;
    if (row.payload_edited) flags |= kPayloadEdited;
    if (row.edited_timestamp_sec) flags |= kEditedSec;
    if (row.edited_timestamp_usec) flags |= kEditedUsec;
    if (row.src_port) flags |= kSrcPort;
    if (row.dst_port) flags |= kDstPort;
    const auto length = [](const std::optional<std::string>& text) {
      return static_cast<std::uint16_t>(text ? std::min<std::size_t>(text->size(), kLongText) : 0);
    };
    blocks_.back().push_back(FixedRow{
        .packet_number = row.packet_number,
        .edit_order = row.edit_order,
        .timestamp_sec = row.timestamp_sec,
        .timestamp_usec = row.timestamp_usec,
        .original_timestamp_sec = row.original_timestamp_sec,
        .original_timestamp_usec = row.original_timestamp_usec,
        .edited_timestamp_sec = row.edited_timestamp_sec.value_or(0),
        .edited_timestamp_usec = row.edited_timestamp_usec.value_or(0),
        .length = row.length,
        .original_len = row.original_len,
        .protocol = intern_text(row.protocol),
        .src = intern_optional(row.src),
        .dst = intern_optional(row.dst),
        // Info lines rarely repeat: they are stored as they come.
        .info = row.info ? store_text(*row.info) : kNoText,
        .note = intern_optional(row.note),
        .conversation = intern_optional(row.conversation),
        .lengths = {static_cast<std::uint16_t>(std::min<std::size_t>(row.protocol.size(), kLongText)),
                    length(row.src), length(row.dst), length(row.info), length(row.note), length(row.conversation)},
        .src_port = row.src_port.value_or(0),
        .dst_port = row.dst_port.value_or(0),
        .flags = flags,
    });
    index_packet(size_);
    ++size_;
  }
}

void LoadedRows::clear() noexcept {
  blocks_ = {};
  size_ = 0;
  chunks_ = {};
  packet_table_ = {};
  text_table_ = {};
  interned_ = 0;
}

void LoadedRows::bump() noexcept {
  if (revision_ != std::numeric_limits<std::uint64_t>::max()) ++revision_;
}

// [SECTION] Page

void change_loaded_rows(LoadedPage& page, RowsChange change, const PageRows& rows) {
  if (change == RowsChange::Replace) {
    page.rows.clear();
    page.offset = rows.offset;
    page.limit = rows.limit;
  }
  page.rows.append(rows.rows);
  page.total = rows.total;
  page.rows.bump();
}

}  // namespace tindral
