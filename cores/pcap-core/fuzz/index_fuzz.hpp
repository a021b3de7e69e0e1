// What the index fuzz targets share: the capture file of each input (scratch_file.hpp), and an index kept in
// memory for the whole fuzzing process.
//
// What the fuzzing build changes, and why: an index file is a SQLite database that every input would create,
// journal and sync, and whose nine tables and eight indexes it would build from nothing, which together were
// nearly all of an input's time. Here the index is SQLite's in-memory "memdb" database, named through the URI
// form that every index connection accepts; the schema is made once, by ensure_index_schema, and each input
// starts from it with no rows: what the import's own delete of the index file and its schema batch give on
// disk. The import still opens its own connections and runs all of its SQL unchanged; only durability
// differs. A memdb database lives while a connection to it is open, which the keeper is.
//
// The connections share one cache ("cache=shared"), so the schema is parsed once rather than by every
// connection an input opens (the import's, the page query's, the append's) and by the keeper again after
// each import's index rebuild changed it: those parses were a quarter of an input's time. The import's
// connection is the only one writing while it runs, so the shared cache's table locks never refuse it.
//
// SQLite's own memory comes from the C library's allocator rather than through AddressSanitizer: this SQLite
// build has no lookaside memory, so every statement it parses is hundreds of small allocations, which under
// the sanitizer were most of what was left. Our side of every value still lives in checked memory.
#pragma once

#include <malloc.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "scratch_file.hpp"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);
extern "C" int __libc_mallopt(int, int);

namespace pcapfuzz {

namespace sqlite_memory {

// Each block carries its size in a 16-byte header, which keeps the alignment malloc gives.
inline void* allocate(int n) {
  auto* p = static_cast<std::uint64_t*>(__libc_malloc(static_cast<std::size_t>(n) + 16));
  if (!p) return nullptr;
  p[0] = static_cast<std::uint64_t>(n);
  return p + 2;
}
inline void release(void* p) {
  if (p) __libc_free(static_cast<std::uint64_t*>(p) - 2);
}
inline void* reallocate(void* p, int n) {
  if (!p) return allocate(n);
  auto* q = static_cast<std::uint64_t*>(
      __libc_realloc(static_cast<std::uint64_t*>(p) - 2, static_cast<std::size_t>(n) + 16));
  if (!q) return nullptr;
  q[0] = static_cast<std::uint64_t>(n);
  return q + 2;
}
inline int size_of(void* p) { return p ? static_cast<int>(static_cast<std::uint64_t*>(p)[-2]) : 0; }
inline int round_up(int n) { return (n + 7) & ~7; }
inline int init(void*) { return SQLITE_OK; }
inline void shutdown(void*) {}

// Set before any SQLite call (static initialisation). The C library would give the memory of every closed
// connection back to the system and map it again for the next, a page-table flush each way: it keeps it here
// (through its own entry point, as the sanitizer intercepts mallopt).
inline const bool installed = [] {
  __libc_mallopt(M_TRIM_THRESHOLD, 1 << 30);
  static const sqlite3_mem_methods methods{allocate, release, reallocate, size_of, round_up, init, shutdown, nullptr};
  if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) std::abort();
  // Nothing here reads SQLite's memory statistics, and keeping them takes a mutex around every allocation.
  if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK) std::abort();
  return true;
}();

}  // namespace sqlite_memory

// Writes the input to the scratch capture file and returns its path (empty when it cannot be written).
inline std::string write_capture(const std::uint8_t* data, std::size_t size) {
  return write_scratch_file("capture", data, size);
}

inline constexpr const char* kIndex = "file:/fuzz_index?vfs=memdb&cache=shared";

// The keeper connection of the in-memory index, whose schema it made once.
inline pcap::SqliteConnection& index_keeper() {
  static pcap::SqliteConnection keeper = [] {
    auto conn = pcap::sqlite_open_connection(kIndex);
    if (!conn || !pcap::ensure_index_schema(*conn)) std::abort();
    return std::move(*conn);
  }();
  return keeper;
}

// Empties the index for the next import: the rows of the two tables an import writes.
inline void reset_index() {
  if (!index_keeper().execute_batch("delete from packets; delete from captures;")) std::abort();
}

inline std::int64_t count_rows() {
  auto stmt = index_keeper().prepare("select count(*) from packets");
  if (!stmt || !*pcap::sqlite_rows_advance(*stmt)) __builtin_trap();
  return *pcap::column_i64(*stmt, 0);
}

}  // namespace pcapfuzz
