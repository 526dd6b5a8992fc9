// SPDX-License-Identifier: MIT
// Page memory in a browser (WebAssembly): one linear memory that only grows, where mremap always
// fails and munmap of part of a block frees nothing. Blocks come from the C heap, zeroed, and a
// block that grows is reallocated (the heap extends it in place when it is the last one).
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/platform/page_memory.h"

namespace tabulink {

void* AllocatePages(size_t bytes) {
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* GrowPages(void* pages, size_t old_bytes, size_t new_bytes) {
  if (pages == nullptr) return AllocatePages(new_bytes);
  void* grown = std::realloc(pages, new_bytes == 0 ? 1 : new_bytes);
  if (grown == nullptr) throw std::bad_alloc();
  if (new_bytes > old_bytes)
    std::memset(static_cast<char*>(grown) + old_bytes, 0, new_bytes - old_bytes);
  return grown;
}

// The linear memory never shrinks, so released pages are only zeroed, as the callers expect.
void ReleasePages(void* pages, size_t bytes) noexcept { std::memset(pages, 0, bytes); }

void FreePages(void* pages, size_t /*bytes*/) noexcept { std::free(pages); }

}  // namespace tabulink
