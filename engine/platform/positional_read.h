// SPDX-License-Identifier: MIT
// Reads at a place in a file, for the formats that are read from their end first (a zip archive's
// directory): the size of an open regular file, and reads at an offset that leave the file
// position alone where the system allows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/file.h"

namespace tabulink {

// The size of the open regular file; anything else (a pipe, a terminal) is refused with ESPIPE.
uint64_t RegularFileSize(Descriptor descriptor, const std::string& name);

// Reads up to `size` bytes from `offset` and returns their number, fewer only at the end of the
// file. Interrupted and partial reads are retried.
size_t ReadAt(Descriptor descriptor, uint64_t offset, char* buffer, size_t size,
              const std::string& name);

}  // namespace tabulink
