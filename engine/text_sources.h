// SPDX-License-Identifier: MIT
// Byte sources that stand between a file and the table reader: bytes from memory, bytes read ahead
// and handed out again, a count of the bytes read, and the decoding of the text encodings that
// spreadsheets save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/byte_source.h"

namespace tabulink {

// The bytes of a string.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view data) : data_(data) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// First the bytes `ahead` that were read from `rest` before, then the rest of `rest`.
class ReplaySource : public ByteSource {
 public:
  ReplaySource(std::string_view ahead, ByteSource& rest) : ahead_(ahead), rest_(rest) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  StringSource ahead_;
  ByteSource& rest_;
  bool ahead_done_ = false;
};

// The bytes [begin, end) of a positional source, read in turn: one reader's range of a file that
// others read apart.
class RangeSource : public ByteSource {
 public:
  RangeSource(PositionalSource& source, uint64_t begin, uint64_t end)
      : source_(source), at_(begin), end_(end) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  PositionalSource& source_;
  uint64_t at_;
  uint64_t end_;
};

// Counts the bytes that pass from `raw` to its reader.
class CountingSource : public ByteSource {
 public:
  explicit CountingSource(ByteSource& raw) : raw_(raw) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t got = raw_.Read(buffer, size);
    bytes_ += got;
    return got;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  ByteSource& raw_;
  uint64_t bytes_ = 0;
};

}  // namespace tabulink
