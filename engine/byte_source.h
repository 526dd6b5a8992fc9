// SPDX-License-Identifier: MIT
// Where a reader gets its bytes: a file, a temporary file read back, or memory in tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabulink {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `buffer` with up to `size` bytes and returns how many, 0 at the end. Throws RunError when
  // the read fails.
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// Bytes read by their place, so that several readers can take byte ranges of one file apart.
class PositionalSource {
 public:
  virtual ~PositionalSource() = default;
  // Fills `buffer` with up to `size` bytes from `offset` on and returns how many, 0 at the end.
  // Throws RunError when the read fails.
  virtual size_t ReadAt(uint64_t offset, char* buffer, size_t size) = 0;
};

}  // namespace tabulink
