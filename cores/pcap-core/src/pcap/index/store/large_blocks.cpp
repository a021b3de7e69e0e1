#include "pcap/index/store/large_blocks.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace pcap {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mapped_size(std::size_t bytes) noexcept { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocate_large_block(std::size_t bytes, LargeBlockPages pages) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const std::size_t size = mapped_size(bytes);
  if (size < bytes || size + kHugePage < size) throw std::bad_alloc();
  // One huge page more than needed, so that an aligned run of `size` lies inside; the ends are given back.
  void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  // Only advice: without huge pages the block is ordinary memory.
  if (pages == LargeBlockPages::Huge) (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void free_large_block(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kHugePage) {
    ::operator delete(block);
    return;
  }
  munmap(block, mapped_size(bytes));
}

}  // namespace pcap
