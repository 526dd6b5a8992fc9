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

// The encoding a text starts with.
enum class TextEncoding { kPlain, kUtf8Bom, kUtf16Le, kUtf16Be };

// Drops a UTF-8 byte order mark, and reads UTF-16 that starts with a byte order mark (either byte
// order) as UTF-8: a pair of surrogates becomes one character, a lone surrogate U+FFFD. Any other
// text passes unchanged, straight into the reader's buffer.
class DecodingSource : public ByteSource {
 public:
  explicit DecodingSource(ByteSource& raw) : raw_(raw) {}
  size_t Read(char* buffer, size_t size) override;
  // Known after the first Read.
  TextEncoding encoding() const { return encoding_; }

 private:
  // Reads into `head_` until it holds `wanted` bytes or the source ends.
  void ReadHead(size_t wanted);
  size_t ReadUtf16(char* buffer, size_t size);
  // Appends the UTF-8 of code point `c` to `out_`.
  void PutUtf8(uint32_t c);

  ByteSource& raw_;
  bool started_ = false;
  TextEncoding encoding_ = TextEncoding::kPlain;
  std::string head_;  // bytes read for the mark and not handed out yet
  size_t head_pos_ = 0;
  std::string in_;   // UTF-16 bytes not decoded yet
  std::string out_;  // UTF-8 not handed out yet
  size_t out_pos_ = 0;
  uint32_t high_surrogate_ = 0;
  bool raw_done_ = false;
};

}  // namespace tabulink
