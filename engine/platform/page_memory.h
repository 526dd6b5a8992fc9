// SPDX-License-Identifier: MIT
// Large zeroed blocks straight from the system, for the tables that a run reads at random: aligned
// to 2 MB and marked for transparent huge pages where the system grants them, so that a random
// access costs fewer page-table walks.
#pragma once

#include <cstddef>
#include <utility>

namespace tabulink {

// `bytes` zeroed bytes; throws std::bad_alloc when the system has none. Release with FreePages and
// the same size.
void* AllocatePages(size_t bytes);
void FreePages(void* pages, size_t bytes) noexcept;
// Makes a block of AllocatePages (or nullptr with `old_bytes` 0) `new_bytes` long, keeping its
// content; the new bytes are zero. The pages are moved, not copied, so the old and the new block
// never take memory together. Throws std::bad_alloc when the system has no room.
void* GrowPages(void* pages, size_t old_bytes, size_t new_bytes);
// Gives the memory of whole pages in [pages, pages + bytes) of a block back to the system; they
// read as zero afterwards.
void ReleasePages(void* pages, size_t bytes) noexcept;
// Writes a zero into every page of [pages, pages + bytes), a page-aligned part of a block, so that
// each page is made by its first write. A page read first is the system's shared page of zeros
// until a write replaces it, and that replacement flushes the address translations of every core
// that runs a thread of the process; a table read at random before it is written pays that for
// nearly every page.
inline void PrepareForWriting(void* pages, size_t bytes) {
  auto* const page = static_cast<volatile char*>(pages);
  for (size_t at = 0; at < bytes; at += 4096) page[at] = 0;
}

// The owner of a block of AllocatePages: freed when it goes away; moving it moves the ownership.
class PageBlock {
 public:
  PageBlock() = default;
  explicit PageBlock(size_t bytes)
      : data_(static_cast<char*>(AllocatePages(bytes))), size_(bytes) {}
  ~PageBlock() { FreePages(data_, size_); }
  PageBlock(PageBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PageBlock& operator=(PageBlock&& other) noexcept {
    PageBlock old(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;

  char* get() const { return data_; }
  size_t size() const { return size_; }
  // GrowPages on the block: `bytes` long, the content kept, the new bytes zero.
  void Grow(size_t bytes) {
    data_ = static_cast<char*>(GrowPages(data_, size_, bytes));
    size_ = bytes;
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace tabulink
