// KitMemory: the per-widget memory of one GUI context, a map from (widget id, record type) to one record.
// Records of different types under one id are independent entries. An entry is temporary (kept for the run)
// or persisted (also saved by the window shell into its state file; persisted.hpp encodes them).
//
// Every access happens on the UI thread inside the frame; no other thread reaches the memory (their only entry
// into a context is its repaint handle). Debug builds assert that the caller is the thread that created the
// memory, in place of a lock.
//
// Reads hand out copies, so a widget never keeps a reference into the memory; update and modify run a callable
// on the stored record in place, with one lookup.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "primitives/ids.hpp"

namespace zintu {

class KitMemory {
 public:
  KitMemory() : owner_(std::this_thread::get_id()) {}
  KitMemory(const KitMemory&) = delete;
  KitMemory& operator=(const KitMemory&) = delete;

  // A copy of the record of type T under the id, or nothing.
  template <class T>
  std::optional<T> read(WidgetId id) const {
    const Entry* e = find<T>(id);
    if (!e) return std::nullopt;
    return static_cast<const Record<T>&>(*e->record).value;
  }

  // The record, or `fallback` when there is none.
  template <class T>
  T read_or(WidgetId id, T fallback) const {
    const Entry* e = find<T>(id);
    return e ? static_cast<const Record<T>&>(*e->record).value : std::move(fallback);
  }

  // Runs fn(const T&) on the stored record without copying it, when there is one; returns whether there was.
  template <class T, class Fn>
  bool visit(WidgetId id, Fn&& fn) const {
    const Entry* e = find<T>(id);
    if (!e) return false;
    std::forward<Fn>(fn)(static_cast<const Record<T>&>(*e->record).value);
    return true;
  }

  // Inserts or replaces the temporary record (an entry that was persisted stays persisted). Replacing an
  // existing record of the same type allocates nothing beyond what T's assignment does.
  template <class T>
  void write(WidgetId id, T value) {
    slot<T>(id, std::move(value), false);
  }

  // The same, and the entry is saved by the window shell from now on.
  template <class T>
  void write_persisted(WidgetId id, T value) {
    slot<T>(id, std::move(value), true);
  }

  // Drops the record, if any.
  template <class T>
  void remove(WidgetId id) {
    check_thread();
    entries_.erase(Key{id, tag<T>()});
  }

  // Drops the record and returns it.
  template <class T>
  std::optional<T> take(WidgetId id) {
    check_thread();
    auto it = entries_.find(Key{id, tag<T>()});
    if (it == entries_.end()) return std::nullopt;
    std::optional<T> out(std::move(static_cast<Record<T>&>(*it->second.record).value));
    entries_.erase(it);
    return out;
  }

  // Reads the record (or `initial` when absent), runs fn(T&) on it in place and keeps the result; returns
  // what fn returns.
  template <class T, class Fn>
  decltype(auto) update_or(WidgetId id, T initial, Fn&& fn) {
    check_thread();
    auto [it, inserted] = entries_.try_emplace(Key{id, tag<T>()});
    if (inserted) it->second.record = std::make_unique<Record<T>>(std::move(initial));
    return std::forward<Fn>(fn)(static_cast<Record<T>&>(*it->second.record).value);
  }

  // update_or with the record's default value.
  template <class T, class Fn>
  decltype(auto) update(WidgetId id, Fn&& fn) {
    return update_or<T>(id, T{}, std::forward<Fn>(fn));
  }

  // Runs fn(T&) on the stored record in place only when there is one; returns whether there was.
  template <class T, class Fn>
  bool modify(WidgetId id, Fn&& fn) {
    check_thread();
    auto it = entries_.find(Key{id, tag<T>()});
    if (it == entries_.end()) return false;
    std::forward<Fn>(fn)(static_cast<Record<T>&>(*it->second.record).value);
    return true;
  }

  // Whether the record of type T under the id exists and is persisted.
  template <class T>
  bool is_persisted(WidgetId id) const {
    const Entry* e = find<T>(id);
    return e && e->persisted;
  }

  // Runs fn(id, const T&) on every persisted record of type T, in no particular order.
  template <class T, class Fn>
  void for_each_persisted(Fn&& fn) const {
    check_thread();
    for (const auto& [key, entry] : entries_) {
      if (key.type == tag<T>() && entry.persisted) fn(key.id, static_cast<const Record<T>&>(*entry.record).value);
    }
  }

  // The number of entries of every type.
  std::size_t size() const { return entries_.size(); }

 private:
  struct RecordBase {
    virtual ~RecordBase() = default;
  };
  template <class T>
  struct Record final : RecordBase {
    explicit Record(T v) : value(std::move(v)) {}
    T value;
  };
  struct Entry {
    std::unique_ptr<RecordBase> record;
    bool persisted = false;
  };
  struct Key {
    WidgetId id;
    const void* type;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      // Ids are hashes already; the type tag only needs mixing in.
      return static_cast<std::size_t>(k.id ^ (reinterpret_cast<std::uintptr_t>(k.type) * 0x9e3779b97f4a7c15ull));
    }
  };
  template <class T>
  struct TypeTag {
    static constexpr char tag = 0;
  };
  template <class T>
  static const void* tag() noexcept {
    return &TypeTag<T>::tag;
  }

  template <class T>
  const Entry* find(WidgetId id) const {
    check_thread();
    auto it = entries_.find(Key{id, tag<T>()});
    return it == entries_.end() ? nullptr : &it->second;
  }

  template <class T>
  void slot(WidgetId id, T value, bool persist) {
    check_thread();
    auto [it, inserted] = entries_.try_emplace(Key{id, tag<T>()});
    if (inserted) {
      it->second.record = std::make_unique<Record<T>>(std::move(value));
    } else {
      static_cast<Record<T>&>(*it->second.record).value = std::move(value);
    }
    it->second.persisted = it->second.persisted || persist;
  }

  void check_thread() const noexcept {
    assert(std::this_thread::get_id() == owner_ && "kit memory is reached from the UI thread only");
  }

  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::thread::id owner_;
};

}  // namespace zintu
