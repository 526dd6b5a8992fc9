// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/platform/page_memory.h"
#include "engine/platform/win32_unicode.h"

namespace tabulink {
namespace {

constexpr size_t kPage = 4096;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

// VirtualAlloc gives zeroed pages on 64 KB boundaries; large pages need a privilege that ordinary
// accounts lack, so the blocks use normal ones.
void* AllocatePages(size_t bytes) {
  void* block = VirtualAlloc(nullptr, RoundUp(bytes == 0 ? 1 : bytes, kPage),
                             MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* GrowPages(void* pages, size_t old_bytes, size_t new_bytes) {
  void* grown = AllocatePages(new_bytes);
  if (pages == nullptr) return grown;
  // Windows cannot move pages from one block into another: the content is copied, so for a moment
  // both blocks take memory.
  std::memcpy(grown, pages, old_bytes);
  FreePages(pages, old_bytes);
  return grown;
}

void ReleasePages(void* pages, size_t bytes) noexcept {
  const auto start = reinterpret_cast<uintptr_t>(pages);
  const uintptr_t first = RoundUp(start, kPage);
  const uintptr_t end = (start + bytes) / kPage * kPage;
  if (end <= first) return;
  // Decommitted and committed again, the pages take no memory until touched and read as zero.
  void* range = reinterpret_cast<void*>(first);
  if (VirtualFree(range, end - first, MEM_DECOMMIT)) {
    VirtualAlloc(range, end - first, MEM_COMMIT, PAGE_READWRITE);
  }
}

void FreePages(void* pages, size_t /*bytes*/) noexcept {
  if (pages != nullptr) VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace tabulink
