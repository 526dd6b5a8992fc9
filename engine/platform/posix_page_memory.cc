// SPDX-License-Identifier: MIT
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "engine/platform/page_memory.h"

namespace tabulink {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* AllocatePages(size_t bytes) {
  const size_t size = RoundUp(bytes == 0 ? 1 : bytes, 4096);
  if (size < kHugePage) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  // Map one huge page more than needed and cut the ends off, so that the block starts on a huge
  // page boundary.
  const size_t mapped = size + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + size;
  if (start + mapped > tail) munmap(reinterpret_cast<void*>(tail), start + mapped - tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);  // a hint: without it the block works the same
  return block;
}

void* GrowPages(void* pages, size_t old_bytes, size_t new_bytes) {
  void* grown = AllocatePages(new_bytes);
  if (pages == nullptr) return grown;
  // The pages move into the new block, which keeps its alignment, so that huge pages stay huge.
  void* moved = mremap(pages, RoundUp(old_bytes == 0 ? 1 : old_bytes, 4096),
                       RoundUp(old_bytes, 4096), MREMAP_MAYMOVE | MREMAP_FIXED, grown);
  if (moved == MAP_FAILED) {
    FreePages(grown, new_bytes);
    throw std::bad_alloc();
  }
  return grown;
}

void ReleasePages(void* pages, size_t bytes) noexcept {
  const auto start = reinterpret_cast<uintptr_t>(pages);
  const uintptr_t first = RoundUp(start, 4096);
  const uintptr_t end = (start + bytes) / 4096 * 4096;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void FreePages(void* pages, size_t bytes) noexcept {
  if (pages != nullptr) munmap(pages, RoundUp(bytes == 0 ? 1 : bytes, 4096));
}

}  // namespace tabulink
