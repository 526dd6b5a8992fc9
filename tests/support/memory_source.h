// SPDX-License-Identifier: MIT
// A table in memory as a byte source, handed out in pieces so that rows cross block boundaries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/byte_source.h"

namespace tabulink::testing {

class MemorySource : public ByteSource {
 public:
  // Reads of at most `step` bytes; with a `pattern` other than 0, reads of varying, often tiny,
  // sizes chosen by it instead.
  explicit MemorySource(std::string_view data, size_t step = SIZE_MAX, uint8_t pattern = 0)
      : data_(data), step_(step), pattern_(pattern) {}

  size_t Read(char* buffer, size_t size) override {
    size_t chunk = pattern_ == 0 ? step_ : 1 + (pattern_ * ++calls_) % 97;
    chunk = std::min({chunk, size, data_.size() - pos_});
    std::memcpy(buffer, data_.data() + pos_, chunk);
    pos_ += chunk;
    return chunk;
  }

 private:
  std::string data_;
  size_t step_;
  uint8_t pattern_;
  size_t pos_ = 0;
  size_t calls_ = 0;
};

// A table in memory read by position.
class MemoryPositionalSource : public PositionalSource {
 public:
  explicit MemoryPositionalSource(std::string_view data) : data_(data) {}
  uint64_t size() const { return data_.size(); }
  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
    if (offset >= data_.size()) return 0;
    const size_t chunk = std::min(size, data_.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, data_.data() + offset, chunk);
    return chunk;
  }

 private:
  std::string data_;
};

}  // namespace tabulink::testing
