// The packet list's loaded rows, kept compactly: the fixed fields of every row in a flat array (in blocks, so
// that growing never copies what is there), the texts in one arena of the page, the texts that repeat (protocol,
// endpoints, conversation key, note) stored once, and a table from packet number to row so that the selection
// finds its row without a scan. A row is read by index through PacketRowView, which has the worker record's
// (pcap::PacketListRow) field names with its texts as views into the arena.
//
// The rows change only through change_loaded_rows, which bumps rows_revision(): screens key what they derive
// from the rows (column widths, filtered lists, counts) on it. UI thread only.
//
// Sections: Row view · Store · Page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pcap/index/store/packet_list_records.hpp"

namespace tindral {

// [SECTION] Row view

// One loaded row as the worker sent it; texts are views into the store, valid until its next change.
struct PacketRowView {
  std::int64_t packet_number = 0;
  std::int64_t edit_order = 0;
  std::uint32_t timestamp_sec = 0;
  std::uint32_t timestamp_usec = 0;
  std::uint32_t original_timestamp_sec = 0;
  std::uint32_t original_timestamp_usec = 0;
  std::optional<std::uint32_t> edited_timestamp_sec;
  std::optional<std::uint32_t> edited_timestamp_usec;
  std::uint32_t length = 0;
  std::uint32_t original_len = 0;
  std::string_view protocol;
  std::optional<std::string_view> src;
  std::optional<std::string_view> dst;
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::string_view> info;
  bool dropped = false;
  bool payload_edited = false;
  std::optional<std::string_view> note;
  std::optional<std::string_view> conversation;

  // A copy as the worker's record.
  pcap::PacketListRow to_row() const;
};

// [SECTION] Store

struct LoadedPage;
struct PageRows;
enum class RowsChange : std::uint8_t;
void change_loaded_rows(LoadedPage& page, RowsChange change, const PageRows& rows);

class LoadedRows {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = PacketRowView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PacketRowView;
    Iterator() = default;
    Iterator(const LoadedRows* rows, std::size_t i) : rows_(rows), i_(i) {}
    PacketRowView operator*() const { return (*rows_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++i_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

   private:
    const LoadedRows* rows_ = nullptr;
    std::size_t i_ = 0;
  };

  LoadedRows() = default;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // Row i (i < size()).
  PacketRowView operator[](std::size_t i) const noexcept;
  PacketRowView front() const noexcept { return (*this)[0]; }
  PacketRowView back() const noexcept { return (*this)[size_ - 1]; }
  // Row i's packet number alone, without its texts.
  std::int64_t packet_number(std::size_t i) const noexcept { return fixed(i).packet_number; }
  // Row i's shown timestamp and length alone, and its protocol alone: for a pass over every row that reads
  // no other field (the building of a whole view reads every text).
  struct TimeAndLength {
    std::uint32_t timestamp_sec = 0;
    std::uint32_t timestamp_usec = 0;
    std::uint32_t length = 0;
  };
  TimeAndLength time_and_length(std::size_t i) const noexcept {
    const FixedRow& r = fixed(i);
    return {r.timestamp_sec, r.timestamp_usec, r.length};
  }
  std::string_view protocol(std::size_t i) const noexcept { return text(fixed(i).protocol, fixed(i).lengths[0]); }
  Iterator begin() const noexcept { return {this, 0}; }
  Iterator end() const noexcept { return {this, size_}; }

  // The index of the first loaded row of the packet (a packet number of 0 or more), without a scan; none when
  // the packet is not loaded.
  std::optional<std::size_t> find(std::uint64_t packet_number) const noexcept;

  // Counts every change of the rows; never wraps (it stays at its largest value).
  std::uint64_t rows_revision() const noexcept { return revision_; }

  // The bytes the store holds for its rows (fixed fields, arena, tables), for the benchmarks' figures.
  std::size_t bytes_used() const noexcept;

  // Row by row equal, texts compared by their content.
  friend bool operator==(const LoadedRows& a, const LoadedRows& b);

 private:
  friend void change_loaded_rows(LoadedPage& page, RowsChange change, const PageRows& rows);

  using TextRef = std::uint32_t;
  static constexpr TextRef kNoText = 0xFFFFFFFFu;

  struct FixedRow {
    std::int64_t packet_number;
    std::int64_t edit_order;
    std::uint32_t timestamp_sec;
    std::uint32_t timestamp_usec;
    std::uint32_t original_timestamp_sec;
    std::uint32_t original_timestamp_usec;
    std::uint32_t edited_timestamp_sec;
    std::uint32_t edited_timestamp_usec;
    std::uint32_t length;
    std::uint32_t original_len;
    TextRef protocol;
    TextRef src;
    TextRef dst;
    TextRef info;
    TextRef note;
    TextRef conversation;
    // The texts' lengths in the order above, so that a view reads no text it is not asked for;
    // kLongText: read the length in the arena.
    std::uint16_t lengths[6];
    std::uint16_t src_port;
    std::uint16_t dst_port;
    std::uint8_t flags;
  };
  static constexpr std::uint16_t kLongText = 0xFFFF;
  static constexpr std::size_t kBlockShift = 12;  // 4,096 rows a block
  static constexpr std::size_t kBlockRows = std::size_t{1} << kBlockShift;

  const FixedRow& fixed(std::size_t i) const noexcept { return blocks_[i >> kBlockShift][i & (kBlockRows - 1)]; }
  std::string_view text(TextRef ref) const noexcept;
  std::optional<std::string_view> optional_text(TextRef ref) const noexcept;
  std::string_view text(TextRef ref, std::uint16_t length) const noexcept;
  std::optional<std::string_view> optional_text(TextRef ref, std::uint16_t length) const noexcept;

  void clear() noexcept;
  void append(std::span<const pcap::PacketListRow> rows);
  void bump() noexcept;
  TextRef store_text(std::string_view text);   // appended as it is
  TextRef intern_text(std::string_view text);  // stored once however often it comes
  TextRef intern_optional(const std::optional<std::string>& text);
  void index_packet(std::size_t row);
  void grow_packet_table();
  void grow_text_table();

  std::vector<std::vector<FixedRow>> blocks_;
  std::size_t size_ = 0;
  std::vector<std::vector<char>> chunks_;        // the arena; a text never spans two chunks
  std::vector<std::uint32_t> packet_table_;      // open addressing: row index + 1, 0 = empty
  struct TextSlot {
    std::uint32_t hash;  // the text's hash's low bits, so that a probe or a growth reads no text
    TextRef ref;         // kNoText: empty
  };
  std::vector<TextSlot> text_table_;             // open addressing over the interned texts
  std::size_t interned_ = 0;
  std::uint64_t revision_ = 0;
};

// [SECTION] Page

// How change_loaded_rows changes the rows.
enum class RowsChange : std::uint8_t {
  Replace,  // the rows become the given ones, with the given total, offset and limit
  Append,   // the given rows follow the loaded ones; the total becomes the given one, offset and limit stay
};

// What change_loaded_rows is given: the rows and the page's counts.
struct PageRows {
  std::span<const pcap::PacketListRow> rows;
  std::int64_t total = 0;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
};

// The rows of a worker page, borrowed, with its counts.
inline PageRows page_rows(const pcap::PacketPage& page) {
  return PageRows{page.rows, page.total, page.offset, page.limit};
}

// App's loaded page: the rows in their store and the counts of the page they came with.
struct LoadedPage {
  LoadedRows rows;
  std::int64_t total = 0;  // packets that match, the whole result
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
  friend bool operator==(const LoadedPage&, const LoadedPage&) = default;
};

// The one way the loaded rows change: replaces or appends them as `change` says and bumps rows_revision.
void change_loaded_rows(LoadedPage& page, RowsChange change, const PageRows& rows);

}  // namespace tindral
