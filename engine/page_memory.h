// Large zeroed blocks straight from the system, for the tables that a run reads at random: aligned
// to 2 MB and marked for transparent huge pages where the system grants them, so that a random
// access costs fewer page-table walks.
#pragma once

#include <cstddef>

namespace tabulink {

// `bytes` zeroed bytes; throws std::bad_alloc when the system has none. Release with FreePages and
// the same size.
void* AllocatePages(size_t bytes);
void FreePages(void* pages, size_t bytes) noexcept;
// Makes a block of AllocatePages (or nullptr with `old_bytes` 0) `new_bytes` long, keeping its
// content; the new bytes are zero. The pages are moved, not copied, so the old and the new block
// never take memory together. Throws std::bad_alloc when the system has no room.
// Gives the memory of whole pages in [pages, pages + bytes) of a block back to the system; they
// read as zero afterwards.
void ReleasePages(void* pages, size_t bytes) noexcept;
void* GrowPages(void* pages, size_t old_bytes, size_t new_bytes);

}  // namespace tabulink
