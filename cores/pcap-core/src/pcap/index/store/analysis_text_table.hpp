// The analysis's working tables. A table of distinct texts, each with a number (its position, from 0 in order
// of first sight) and a value: the analysis keeps up to millions of endpoints, conversations and directions per
// pass, so each entry holds its value and, when short, its text (longer texts live in an arena of growing
// blocks), the entries lie in growing blocks too, and the lookup is one flat array with linear probing, so a
// pass allocates nothing per entry, never copies what it stored to grow, and frees a few dozen blocks at its end.
// Each slot holds bits of its text's hash beside the entry number, so a probe past another text rarely has to
// look at the entries or the arena. Tables of fixed keys (KeyedTable) and of endpoint texts packed into
// fixed keys (EndpointTable) are built the same way and hold no text at all where a key gives it back.
#pragma once

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pcap/index/store/large_blocks.hpp"
#include "pcap/text/address_text.hpp"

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

// A growing sequence in blocks, the first of 2^kTextTableBlockShift elements and each later one as large as all
// before it together: what it holds never moves, a short sequence takes little, and a long one lies in a few
// large blocks (see large_blocks.hpp). A block's elements are made only as they are pushed, so the memory past
// the last one is never touched; the blocks take ordinary pages, which keeps that memory free (a huge page would
// be resident whole as soon as its first element is made).
template <class T>
class BlockVector {
 public:
  BlockVector() = default;
  BlockVector(const BlockVector&) = delete;
  BlockVector& operator=(const BlockVector&) = delete;
  BlockVector(BlockVector&& other) noexcept
      : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {
    other.blocks_.clear();
  }
  BlockVector& operator=(BlockVector&& other) noexcept {
    if (this != &other) {
      release();
      blocks_ = std::move(other.blocks_);
      other.blocks_.clear();
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~BlockVector() { release(); }

  std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) noexcept { return *at(i); }
  const T& operator[](std::size_t i) const noexcept { return *at(i); }
  void push_back(T value) {
    if (size_ == capacity_) {
      const std::size_t count = block_count(blocks_.size());
      blocks_.push_back(static_cast<T*>(allocate_large_block(count * sizeof(T), LargeBlockPages::Ordinary)));
      capacity_ += count;
    }
    ::new (static_cast<void*>(at(size_))) T(std::move(value));
    ++size_;
  }

 private:
  static constexpr std::size_t kShift = kTextTableBlockShift;
  static_assert(alignof(T) <= alignof(std::max_align_t));

  // Block b holds 2^(kShift+b) elements from (2^b - 1) << kShift on.
  static constexpr std::size_t block_count(std::size_t b) noexcept { return std::size_t{1} << (kShift + b); }
  T* at(std::size_t i) const noexcept {
    const std::size_t b = static_cast<std::size_t>(std::bit_width((i >> kShift) + 1)) - 1;
    return blocks_[b] + (i - (((std::size_t{1} << b) - 1) << kShift));
  }
  void release() noexcept {
    for (std::size_t i = 0; i < size_; ++i) at(i)->~T();
    for (std::size_t b = 0; b < blocks_.size(); ++b) free_large_block(blocks_[b], block_count(b) * sizeof(T));
    blocks_.clear();
    size_ = capacity_ = 0;
  }

  std::vector<T*> blocks_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// How a FlatHashMap tells its free slots: by a flag beside each entry (FlaggedFreeSlots), or by a key that no
// entry ever has (FreeSlotKey<k>), which spares the flag and the padding it brings.
struct FlaggedFreeSlots {};
template <auto kFreeKey>
struct FreeSlotKey {};

template <class K, class V, class Free>
struct FlatHashSlot {
  K key{};
  [[no_unique_address]] V value{};
  bool used = false;
  bool is_used() const noexcept { return used; }
  static FlatHashSlot filled(const K& k, const V& v) noexcept { return FlatHashSlot{k, v, true}; }
};
template <class K, class V, auto kFreeKey>
struct FlatHashSlot<K, V, FreeSlotKey<kFreeKey>> {
  K key = kFreeKey;
  [[no_unique_address]] V value{};
  bool is_used() const noexcept { return !(key == kFreeKey); }
  static FlatHashSlot filled(const K& k, const V& v) noexcept { return FlatHashSlot{k, v}; }
};

// A value that holds nothing, for a FlatHashMap used as a set.
struct NoValue {};

// An open-addressing hash map of small, trivially copyable keys and values, stored inline: no allocation per
// entry, and a handful of frees at its end however many entries it took. With FreeSlotKey<k>, k is never added.
template <class K, class V, class Hash, class Free = FlaggedFreeSlots>
class FlatHashMap {
 public:
  // The value of `key`, adding it with `value` when it is new; the flag says whether it was added.
  std::pair<V*, bool> try_emplace(const K& key, V value = V{}) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = Hash{}(key) & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (!slot.is_used()) {
        slot = Slot::filled(key, value);
        ++size_;
        return {&slot.value, true};
      }
      if (slot.key == key) return {&slot.value, false};
    }
  }
  // The value of `key`, set to `value` whether or not the key was there.
  void insert_or_assign(const K& key, V value) { *try_emplace(key, value).first = value; }
  // The value of `key`, or null.
  const V* find(const K& key) const noexcept {
    const std::size_t s = slot_of(key);
    return s == kNone ? nullptr : &slots_[s].value;
  }
  // Removes `key` if it is there. The entries after it in its run move back into the hole when the hole lies
  // on their probe path, so a later lookup never stops short of them and no slot is left marked as removed.
  void erase(const K& key) noexcept {
    std::size_t hole = slot_of(key);
    if (hole == kNone) return;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t n = (hole + 1) & mask; slots_[n].is_used(); n = (n + 1) & mask) {
      const std::size_t home = Hash{}(slots_[n].key) & mask;
      if (((n - home) & mask) >= ((n - hole) & mask)) {
        slots_[hole] = slots_[n];
        hole = n;
      }
    }
    slots_[hole] = Slot{};
    --size_;
  }
  // Calls f(key, value) for each entry, in no particular order.
  template <class F>
  void for_each(F f) const {
    for (const Slot& slot : slots_)
      if (slot.is_used()) f(slot.key, slot.value);
  }
  std::size_t size() const noexcept { return size_; }

 private:
  using Slot = FlatHashSlot<K, V, Free>;

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t slot_of(const K& key) const noexcept {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = Hash{}(key) & mask;; s = (s + 1) & mask) {
      if (!slots_[s].is_used()) return kNone;
      if (slots_[s].key == key) return s;
    }
  }

  void grow() {
    LargeVector<Slot> slots(slots_.empty() ? 64 : slots_.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& old : slots_) {
      if (!old.is_used()) continue;
      std::size_t s = Hash{}(old.key) & mask;
      while (slots[s].is_used()) s = (s + 1) & mask;
      slots[s] = old;
    }
    slots_ = std::move(slots);
  }

  LargeVector<Slot> slots_;
  std::size_t size_ = 0;
};

// The slots of the tables below, 4 bytes each: an entry number + 1 in the low bits, as many as the slot count's
// (a power of two of which the tables fill at most three quarters, so the numbers fit), and above them as many
// bits of the upper half of the entry's hash as are left (the tag); 0 is free. A table holds at most 2^32 slots.
using TableSlot = std::uint32_t;
using TableSlots = LargeVector<TableSlot>;

struct SlotLayout {
  unsigned index_bits;
  TableSlot index_mask;

  explicit SlotLayout(std::size_t size) noexcept
      : index_bits(static_cast<unsigned>(std::countr_zero(size))),
        index_mask(index_bits >= 32 ? ~TableSlot{0} : (TableSlot{1} << index_bits) - 1) {}
  TableSlot tag(std::uint64_t hash) const noexcept {
    return index_bits >= 32 ? 0 : static_cast<TableSlot>((hash >> 32) << index_bits);
  }
};

// The next slot count of a table that holds `size` slots (64 for none); throws past 2^32.
inline std::size_t grown_slot_count(std::size_t size) {
  if (size == 0) return 64;
  if (size >= (std::size_t{1} << 32)) throw std::length_error("analysis table beyond 2^32 slots");
  return size * 2;
}

// The lookup of the tables below for `count` entries, entry i with the hash hash_of(i), in `size` slots (a power
// of two).
template <class HashOf>
TableSlots tagged_slots(std::size_t size, std::size_t count, HashOf hash_of) {
  TableSlots slots(size, 0);
  const SlotLayout layout(size);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t hash = hash_of(i);
    std::size_t s = hash & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = layout.tag(hash) | static_cast<TableSlot>(i + 1);
  }
  return slots;
}

// Where a probe of the slots for `hash` ended: at the entry for which matches(i) held, or at the free slot where a
// new entry would go (entry kNoSlotEntry).
inline constexpr std::size_t kNoSlotEntry = static_cast<std::size_t>(-1);
struct SlotProbe {
  std::size_t slot;
  std::size_t entry;
};

template <class Matches>
SlotProbe probe_slots(const TableSlots& slots, std::uint64_t hash, Matches matches) {
  const SlotLayout layout(slots.size());
  const TableSlot tag = layout.tag(hash);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const TableSlot slot = slots[s];
    if (slot == 0) return {s, kNoSlotEntry};
    const std::size_t i = static_cast<std::size_t>(slot & layout.index_mask) - 1;
    if ((slot & ~layout.index_mask) == tag && matches(i)) return {s, i};
  }
}

// Puts entry `number` with `hash` into the free slot a probe found.
inline void fill_slot(TableSlots& slots, const SlotProbe& probe, std::uint64_t hash, std::size_t number) noexcept {
  slots[probe.slot] = SlotLayout(slots.size()).tag(hash) | static_cast<TableSlot>(number + 1);
}

// The key of an entry that holds it in its `key` member.
struct MemberKey {
  template <class Entry>
  const auto& operator()(const Entry& entry) const noexcept {
    return entry.key;
  }
};

// A table of fixed-size entries found by their key (of type Key, equality-comparable; KeyOf gives an entry's,
// by default its `key` member), each with a number (its position, from 0 in order of first sight): the entries
// lie in a BlockVector and the lookup is one flat array of slots holding the upper half of the key's hash
// beside the entry number, 8 bytes a slot, so an entry costs its own size and a few bytes more.
template <class Entry, class Key, class Hash, class KeyOf = MemberKey>
class KeyedTable {
 public:
  KeyedTable() = default;
  explicit KeyedTable(KeyOf key_of) : key_of_(std::move(key_of)) {}

  // The number of the entry of `key`, adding a value-initialised one with that key when it is new; the flag
  // says whether it was added.
  std::pair<std::size_t, bool> find_or_add(const Key& key) {
    return find_or_add(key, [&key] {
      Entry entry{};
      entry.key = key;
      return entry;
    });
  }
  // The same, the new entry being make(), whose key is `key`.
  template <class Make>
  std::pair<std::size_t, bool> find_or_add(const Key& key, Make make) {
    if ((items_.size() + 1) * 4 > slots_.size() * 3) grow();
    const std::uint64_t hash = Hash{}(key);
    const SlotProbe probe = probe_slots(slots_, hash, [&](std::size_t i) { return key_of_(items_[i]) == key; });
    if (probe.entry != kNoSlotEntry) return {probe.entry, false};
    fill_slot(slots_, probe, hash, items_.size());
    items_.push_back(make());
    return {items_.size() - 1, true};
  }

  std::size_t size() const noexcept { return items_.size(); }
  Entry& operator[](std::size_t i) noexcept { return items_[i]; }
  const Entry& operator[](std::size_t i) const noexcept { return items_[i]; }
  void prefetch(std::size_t i) const noexcept { __builtin_prefetch(&items_[i]); }
  // Gives back the lookup; the entries stay readable, but nothing may be added any more.
  void drop_lookup() noexcept { TableSlots().swap(slots_); }

 private:

  void grow() {
    slots_ = tagged_slots(grown_slot_count(slots_.size()), items_.size(),
                          [this](std::size_t i) { return static_cast<std::uint64_t>(Hash{}(key_of_(items_[i]))); });
  }

  [[no_unique_address]] KeyOf key_of_{};
  BlockVector<Entry> items_;
  TableSlots slots_;
};

// A 64-bit key spread over all 64 bits of its hash (the low bits pick the slot, the high ones are its tag).
struct U64KeyHash {
  std::size_t operator()(std::uint64_t k) const noexcept {
    std::uint64_t h = k * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

template <class V>
class TextTable {
 public:
  // The number of `text`, adding it with `value` when it is new; the flag says whether it was added.
  std::pair<std::size_t, bool> find_or_add(std::string_view text, V value = V{}) {
    if ((items_.size() + 1) * 4 > slots_.size() * 3) grow();
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const SlotProbe probe = probe_slots(slots_, hash, [&](std::size_t i) { return this->text(i) == text; });
    if (probe.entry != kNoSlotEntry) return {probe.entry, false};
    fill_slot(slots_, probe, hash, items_.size());
    items_.push_back(make_item(hash, text, std::move(value)));
    return {items_.size() - 1, true};
  }

  // The number of `text`, or none.
  std::optional<std::size_t> find(std::string_view text) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const SlotProbe probe = probe_slots(slots_, hash, [&](std::size_t i) { return this->text(i) == text; });
    if (probe.entry == kNoSlotEntry) return std::nullopt;
    return probe.entry;
  }

  std::size_t size() const noexcept { return items_.size(); }
  // The text of entry i; the buffer is unused (it is there for tables that make their texts, EndpointTable).
  std::string_view text(std::size_t i, std::string& /*buffer*/) const noexcept { return text(i); }
  std::string_view text(std::size_t i) const noexcept {
    const Item& item = items_[i];
    if (item.length <= kLocalText) return {item.local, item.length};
    const char* stored = nullptr;
    std::memcpy(&stored, item.local, sizeof stored);
    return {stored, item.length};
  }
  V& value(std::size_t i) noexcept { return items_[i].value; }
  const V& value(std::size_t i) const noexcept { return items_[i].value; }
  // Asks the cache for entry i and its value (not a long text) ahead of use.
  void prefetch(std::size_t i) const noexcept { __builtin_prefetch(&items_[i]); }

 private:
  static constexpr std::size_t kArenaBlock = kTextTableArenaBlock;

  // An entry: its hash, its text and its value side by side, so that a lookup past its slot reads one place in
  // memory. A text of up to kLocalText bytes lies in the entry itself, a longer one in the arena, whose
  // address the entry's first bytes then hold. 35 bytes fill an entry with a one-byte value to 48 bytes, the
  // size its hash and length already round it to, and hold most IPv6 endpoint texts.
  static constexpr std::size_t kLocalText = 35;
  struct Item {
    std::uint64_t hash = 0;
    std::uint32_t length = 0;
    char local[kLocalText] = {};
    V value{};
  };

  Item make_item(std::uint64_t hash, std::string_view text, V value) {
    Item item{hash, static_cast<std::uint32_t>(text.size()), {}, std::move(value)};
    if (text.size() <= kLocalText) {
      if (!text.empty()) std::memcpy(item.local, text.data(), text.size());
    } else {
      const char* stored = store(text);
      std::memcpy(item.local, &stored, sizeof stored);
    }
    return item;
  }

  // A copy of a long `text` in the arena; a text never spans two blocks. Each block is as large as the arena was
  // before it, from kArenaBlock on.
  const char* store(std::string_view text) {
    if (text.empty()) return "";
    if (arena_free_ < text.size()) {
      const std::size_t size = std::max({kArenaBlock, arena_size_, text.size()});
      arena_.push_back(ArenaBlock(static_cast<char*>(allocate_large_block(size)), ArenaFree{size}));
      arena_size_ += size;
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
    slots_ = tagged_slots(grown_slot_count(slots_.size()), items_.size(),
                          [this](std::size_t i) { return items_[i].hash; });
  }

  struct ArenaFree {
    std::size_t size = 0;
    void operator()(char* block) const noexcept { free_large_block(block, size); }
  };
  using ArenaBlock = std::unique_ptr<char[], ArenaFree>;

  std::vector<ArenaBlock> arena_;
  std::size_t arena_size_ = 0;
  char* arena_next_ = nullptr;
  std::size_t arena_free_ = 0;
  BlockVector<Item> items_;
  TableSlots slots_;
};

// The endpoint texts of a pass ("{address}" or "{address}:{port}") as fixed 64-bit keys. A text made of an IPv4
// address in dotted decimal without leading zeros, alone or with a decimal port without leading zeros (at most
// 65535), is packed into the key itself; an IPv6 text of the packed form (Ipv6EndpointKey) takes a number in a
// table of fixed IPv6 keys; any other text takes a number in a text table. A text packs in one way only, so
// equal texts give equal keys, and every key gives its text back.
inline constexpr std::uint64_t kEndpointTextKey = std::uint64_t{1} << 63;  // the low bits are the text's number
inline constexpr std::uint64_t kEndpointIpv4Key = std::uint64_t{1} << 62;  // the low 32 bits are the address
inline constexpr std::uint64_t kEndpointPortBit = std::uint64_t{1} << 48;  // bits 32-47 are the port
inline constexpr std::uint64_t kEndpointIpv6Key = std::uint64_t{1} << 61;  // the low bits are the IPv6 key's number

// A decimal number at text[at] of 1 to `digits` digits, without a leading zero, at most `max`; moves `at` past it.
inline std::optional<std::uint32_t> parse_canonical_decimal(std::string_view text, std::size_t& at, std::size_t digits,
                                                            std::uint32_t max) noexcept {
  const std::size_t from = at;
  std::uint32_t value = 0;
  while (at < text.size() && at - from <= digits && text[at] >= '0' && text[at] <= '9')
    value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
  const std::size_t length = at - from;
  if (length == 0 || length > digits || (length > 1 && text[from] == '0') || value > max) return std::nullopt;
  return value;
}

// The packed key of an endpoint text, or none when the text is not of the packed form.
inline std::optional<std::uint64_t> pack_endpoint_text(std::string_view text) noexcept {
  std::size_t at = 0;
  std::uint64_t address = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const auto value = parse_canonical_decimal(text, at, 3, 255);
    if (!value) return std::nullopt;
    address = address << 8 | *value;
  }
  if (at == text.size()) return kEndpointIpv4Key | address;
  if (text[at] != ':') return std::nullopt;
  ++at;
  const auto port = parse_canonical_decimal(text, at, 5, 65535);
  if (!port || at != text.size()) return std::nullopt;
  return kEndpointIpv4Key | kEndpointPortBit | std::uint64_t{*port} << 32 | address;
}

// The decimal digits of `value` appended to `out`.
inline void append_decimal(std::string& out, std::uint32_t value) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < sizeof digits);
  while (count > 0) out.push_back(digits[--count]);
}

// The text of a packed key, appended to `out`.
inline void append_packed_endpoint_text(std::string& out, std::uint64_t key) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    append_decimal(out, static_cast<std::uint32_t>((key >> shift) & 0xFF));
    if (shift > 0) out.push_back('.');
  }
  if (key & kEndpointPortBit) {
    out.push_back(':');
    append_decimal(out, static_cast<std::uint32_t>((key >> 32) & 0xFFFF));
  }
}

// An IPv6 endpoint text as a fixed key: the address's sixteen bytes and the port with kIpv6EndpointPortBit, 0
// without one. A text packs when it is an address in the RFC 5952 form (text::format_ipv6_text), alone or
// followed by ":" and a decimal port without leading zeros; a text that reads both ways (an address whose last
// group could be a port) is taken as the address alone. A text so packs in one way only and comes back exactly.
inline constexpr std::uint32_t kIpv6EndpointPortBit = std::uint32_t{1} << 16;
struct Ipv6EndpointKey {
  std::array<std::uint8_t, 16> address{};
  std::uint32_t port = 0;
  friend bool operator==(const Ipv6EndpointKey&, const Ipv6EndpointKey&) = default;
};
struct Ipv6EndpointKeyHash {
  std::size_t operator()(const Ipv6EndpointKey& k) const noexcept {
    std::uint64_t high = 0, low = 0;
    std::memcpy(&high, k.address.data(), 8);
    std::memcpy(&low, k.address.data() + 8, 8);
    std::uint64_t h = (high * 0x9E3779B97F4A7C15ull) ^ std::rotl(low * 0xC2B2AE3D27D4EB4Full, 31) ^ k.port;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// True when `text` is the RFC 5952 form of an IPv6 address, which is put into `address`.
inline bool read_canonical_ipv6_text(std::string_view text, std::array<std::uint8_t, 16>& address) {
  char buffer[INET6_ADDRSTRLEN];
  if (text.size() < 2 || text.size() >= sizeof buffer || text.find(':') == std::string_view::npos) return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return inet_pton(AF_INET6, buffer, address.data()) == 1 && text::format_ipv6_text(address) == text;
}

// The key of an IPv6 endpoint text, or none when the text is not of the packed form.
inline std::optional<Ipv6EndpointKey> pack_ipv6_endpoint_text(std::string_view text) {
  Ipv6EndpointKey key;
  if (read_canonical_ipv6_text(text, key.address)) return key;
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::size_t at = colon + 1;
  const auto port = parse_canonical_decimal(text, at, 5, 65535);
  if (!port || at != text.size() || !read_canonical_ipv6_text(text.substr(0, colon), key.address)) return std::nullopt;
  key.port = kIpv6EndpointPortBit | *port;
  return key;
}

// The text of an IPv6 key, appended to `out`.
inline void append_ipv6_endpoint_text(std::string& out, const Ipv6EndpointKey& key) {
  out.append(text::format_ipv6_text(key.address));
  if (key.port & kIpv6EndpointPortBit) {
    out.push_back(':');
    append_decimal(out, key.port & 0xFFFF);
  }
}

// Endpoint entries (each with a `key` member of 64 bits) found by their texts, each with a number from 0 in order
// of first sight. An entry holds no text: an IPv4 endpoint's text is made again from its key.
template <class Entry>
class EndpointTable {
 public:
  std::pair<std::size_t, bool> find_or_add(std::string_view text) {
    if (const auto packed = pack_endpoint_text(text)) return entries_.find_or_add(*packed);
    if (const auto ipv6 = pack_ipv6_endpoint_text(text)) return entries_.find_or_add(kEndpointIpv6Key | ipv6_.find_or_add(*ipv6).first);
    return entries_.find_or_add(kEndpointTextKey | texts_.find_or_add(text).first);
  }
  std::size_t size() const noexcept { return entries_.size(); }
  Entry& operator[](std::size_t i) noexcept { return entries_[i]; }
  const Entry& operator[](std::size_t i) const noexcept { return entries_[i]; }
  void prefetch(std::size_t i) const noexcept { entries_.prefetch(i); }
  // Gives back the lookup of the packed keys; the entries and texts stay readable, but nothing may be added.
  void drop_lookup() noexcept { entries_.drop_lookup(); }

  // The text of entry i appended to `out`.
  void append_text(std::size_t i, std::string& out) const {
    const std::uint64_t key = entries_[i].key;
    if (key & kEndpointTextKey)
      out.append(texts_.text(static_cast<std::size_t>(key & ~kEndpointTextKey)));
    else if (key & kEndpointIpv6Key)
      append_ipv6_endpoint_text(out, ipv6_[static_cast<std::size_t>(key & ~kEndpointIpv6Key)].key);
    else
      append_packed_endpoint_text(out, key);
  }
  // The text of entry i, made in `buffer` (replacing its content).
  std::string_view text(std::size_t i, std::string& buffer) const {
    buffer.clear();
    append_text(i, buffer);
    return buffer;
  }

 private:
  struct Ipv6Entry {
    Ipv6EndpointKey key;
  };
  KeyedTable<Ipv6Entry, Ipv6EndpointKey, Ipv6EndpointKeyHash> ipv6_;  // the IPv6 texts that pack
  TextTable<char> texts_;  // the texts that pack in neither way
  KeyedTable<Entry, std::uint64_t, U64KeyHash> entries_;
};

}  // namespace pcap
