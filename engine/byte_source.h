// SPDX-License-Identifier: MIT
// Where a reader gets its bytes: a file, a temporary file read back, or memory in tests.
#pragma once

#include <cstddef>

namespace tabulink {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `buffer` with up to `size` bytes and returns how many, 0 at the end. Throws RunError when
  // the read fails.
  virtual size_t Read(char* buffer, size_t size) = 0;
};

}  // namespace tabulink
