// A table of distinct texts, each with a number (its position, from 0 in order of first sight) and a value.
// The analysis keeps up to millions of endpoints, conversations and directions per pass: here their texts live
// in one growing arena and the lookup is one flat array with linear probing, so a pass allocates nothing per
// entry and frees a handful of blocks at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pcap {

template <class V>
class TextTable {
 public:
  // The number of `text`, adding it with `value` when it is new; the flag says whether it was added.
  std::pair<std::size_t, bool> find_or_add(std::string_view text, V value = V{}) {
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) grow();
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const std::uint32_t slot = slots_[s];
      if (slot == 0) {
        slots_[s] = static_cast<std::uint32_t>(entries_.size() + 1);
        entries_.push_back(Entry{hash, arena_.size(), text.size()});
        arena_.append(text);
        values_.push_back(std::move(value));
        return {entries_.size() - 1, true};
      }
      const Entry& e = entries_[slot - 1];
      if (e.hash == hash && this->text(slot - 1) == text) return {slot - 1, false};
    }
  }

  // The number of `text`, or none.
  std::optional<std::size_t> find(std::string_view text) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const std::uint32_t slot = slots_[s];
      if (slot == 0) return std::nullopt;
      const Entry& e = entries_[slot - 1];
      if (e.hash == hash && this->text(slot - 1) == text) return slot - 1;
    }
  }

  std::size_t size() const noexcept { return entries_.size(); }
  std::string_view text(std::size_t i) const noexcept {
    return {arena_.data() + entries_[i].offset, entries_[i].length};
  }
  V& value(std::size_t i) noexcept { return values_[i]; }
  const V& value(std::size_t i) const noexcept { return values_[i]; }

 private:
  struct Entry {
    std::uint64_t hash;
    std::size_t offset;
    std::size_t length;
  };

  void grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t s = entries_[i].hash & mask;
      while (slots[s] != 0) s = (s + 1) & mask;
      slots[s] = static_cast<std::uint32_t>(i + 1);
    }
    slots_ = std::move(slots);
  }

  std::string arena_;
  std::vector<Entry> entries_;
  std::vector<V> values_;
  std::vector<std::uint32_t> slots_;  // entry number + 1; 0 is free
};

}  // namespace pcap
