// A table of distinct texts, each with a number (its position, from 0 in order of first sight) and a value.
// The analysis keeps up to millions of endpoints, conversations and directions per pass: here their texts live
// in an arena of large blocks, entries and values in blocks of a fixed count, and the lookup is one flat array
// with linear probing, so a pass allocates nothing per entry, never copies what it stored to grow, and frees
// a few hundred blocks at its end. Each slot holds the upper half of its text's hash beside the entry number,
// so a probe past another text rarely has to look at the entries or the arena.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pcap {

// The block sizes below. The fuzzing build makes them small: a fuzz input holds a few rows, so only small blocks
// let it cross block boundaries, and blocks of hundreds of kilobytes would cost each input a fresh mapping
// under AddressSanitizer.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::size_t kTextTableBlockShift = 4;
inline constexpr std::size_t kTextTableArenaBlock = 256;
#else
inline constexpr std::size_t kTextTableBlockShift = 14;
inline constexpr std::size_t kTextTableArenaBlock = std::size_t{1} << 20;
#endif

// A growing sequence in blocks of 2^kTextTableBlockShift elements: what it holds never moves.
template <class T>
class BlockVector {
 public:
  std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) noexcept { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](std::size_t i) const noexcept { return blocks_[i >> kShift][i & kMask]; }
  void push_back(T value) {
    if ((size_ >> kShift) == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(kMask + 1));
    (*this)[size_] = std::move(value);
    ++size_;
  }

 private:
  static constexpr std::size_t kShift = kTextTableBlockShift;
  static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

// An open-addressing hash map of small, trivially copyable keys and values, stored inline: no allocation per
// entry, and a handful of frees at its end however many entries it took.
template <class K, class V, class Hash>
class FlatHashMap {
 public:
  // The value of `key`, adding it with `value` when it is new; the flag says whether it was added.
  std::pair<V*, bool> try_emplace(const K& key, V value = V{}) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = Hash{}(key) & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (!slot.used) {
        slot = Slot{key, value, true};
        ++size_;
        return {&slot.value, true};
      }
      if (slot.key == key) return {&slot.value, false};
    }
  }
  std::size_t size() const noexcept { return size_; }

 private:
  struct Slot {
    K key{};
    V value{};
    bool used = false;
  };

  void grow() {
    std::vector<Slot> slots(slots_.empty() ? 64 : slots_.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& old : slots_) {
      if (!old.used) continue;
      std::size_t s = Hash{}(old.key) & mask;
      while (slots[s].used) s = (s + 1) & mask;
      slots[s] = old;
    }
    slots_ = std::move(slots);
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

template <class V>
class TextTable {
 public:
  // The number of `text`, adding it with `value` when it is new; the flag says whether it was added.
  std::pair<std::size_t, bool> find_or_add(std::string_view text, V value = V{}) {
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) grow();
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::uint64_t tag = hash & kTagBits;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const std::uint64_t slot = slots_[s];
      if (slot == 0) {
        slots_[s] = tag | (entries_.size() + 1);
        entries_.push_back(Entry{hash, store(text), text.size()});
        values_.push_back(std::move(value));
        return {entries_.size() - 1, true};
      }
      const std::size_t i = static_cast<std::size_t>(slot & ~kTagBits) - 1;
      if ((slot & kTagBits) == tag && this->text(i) == text) return {i, false};
    }
  }

  // The number of `text`, or none.
  std::optional<std::size_t> find(std::string_view text) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::uint64_t tag = hash & kTagBits;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const std::uint64_t slot = slots_[s];
      if (slot == 0) return std::nullopt;
      const std::size_t i = static_cast<std::size_t>(slot & ~kTagBits) - 1;
      if ((slot & kTagBits) == tag && this->text(i) == text) return i;
    }
  }

  std::size_t size() const noexcept { return entries_.size(); }
  std::string_view text(std::size_t i) const noexcept { return {entries_[i].data, entries_[i].length}; }
  V& value(std::size_t i) noexcept { return values_[i]; }
  const V& value(std::size_t i) const noexcept { return values_[i]; }
  // Asks the cache for entry i and its value (not its text) ahead of use.
  void prefetch(std::size_t i) const noexcept {
    __builtin_prefetch(&entries_[i]);
    __builtin_prefetch(&values_[i]);
  }

 private:
  static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000ull;
  static constexpr std::size_t kArenaBlock = kTextTableArenaBlock;

  struct Entry {
    std::uint64_t hash = 0;
    const char* data = nullptr;
    std::size_t length = 0;
  };

  // A copy of `text` in the arena; a text never spans two blocks.
  const char* store(std::string_view text) {
    if (text.empty()) return "";
    if (arena_free_ < text.size()) {
      const std::size_t size = std::max(kArenaBlock, text.size());
      arena_.push_back(std::make_unique_for_overwrite<char[]>(size));
      arena_next_ = arena_.back().get();
      arena_free_ = size;
    }
    char* at = arena_next_;
    std::memcpy(at, text.data(), text.size());
    arena_next_ += text.size();
    arena_free_ -= text.size();
    return at;
  }

  void grow() {
    std::vector<std::uint64_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t s = entries_[i].hash & mask;
      while (slots[s] != 0) s = (s + 1) & mask;
      slots[s] = (entries_[i].hash & kTagBits) | (i + 1);
    }
    slots_ = std::move(slots);
  }

  std::vector<std::unique_ptr<char[]>> arena_;
  char* arena_next_ = nullptr;
  std::size_t arena_free_ = 0;
  BlockVector<Entry> entries_;
  BlockVector<V> values_;
  std::vector<std::uint64_t> slots_;  // upper hash half | entry number + 1; 0 is free
};

}  // namespace pcap
