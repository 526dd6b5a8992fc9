// SPDX-License-Identifier: MIT
// What interrupt_cleanup.cc asks of each system: the handlers' table of steps, the removal of a
// file, and the seed of unique names.
#pragma once

#include <cstdint>
#include <string>

namespace tabulink {

// Registers a step for the handlers: `path` removed, or renamed over `*rename_to`. Returns the
// step's slot, or -1 when there is no memory for it.
int RegisterCleanup(const std::string& path, const std::string* rename_to = nullptr) noexcept;
// Drops the step in `slot` (none when -1); the caller holds an InterruptHold.
void DropCleanup(int slot) noexcept;
// Removes the file `path`, if it can.
void RemoveFileNow(const std::string& path) noexcept;
// What tells this process's unique names from another's: its number and the time.
uint64_t UniqueSeed();

}  // namespace tabulink
