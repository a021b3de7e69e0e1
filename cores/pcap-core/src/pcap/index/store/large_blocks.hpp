// Memory for the large working tables of a pass over every packet (the analysis's counters and texts).
// The first touch of fresh memory costs a page fault for each 4 KiB page, and on a virtual machine a fault costs
// tens of microseconds: tables of a few hundred megabytes spent seconds there. A block of 2 MiB or more is
// mapped on its own, aligned to 2 MiB and offered to the kernel for transparent huge pages, so that it faults
// once per 2 MiB where the kernel grants them; smaller blocks come from the ordinary heap. A huge page is resident
// whole from its first touch, so a block that is filled little by little (a growing table's last block) is
// better left to ordinary pages: there the part not yet reached takes no memory.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace pcap {

enum class LargeBlockPages {
  Huge,      // written whole soon after it is made
  Ordinary,  // filled from its start as entries come
};

// At least `bytes` of memory aligned for any standard type; throws std::bad_alloc when none is to be had.
void* allocate_large_block(std::size_t bytes, LargeBlockPages pages = LargeBlockPages::Huge);
// Gives back a block from allocate_large_block, with the same byte count.
void free_large_block(void* block, std::size_t bytes) noexcept;

template <class T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}  // NOLINT: converts as std::allocator does
  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_large_block(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { free_large_block(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

}  // namespace pcap
