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

}  // namespace tabulink
