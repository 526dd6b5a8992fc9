// SPDX-License-Identifier: MIT
// Buffered writing into a ByteSink: the small writes stay inline and in the buffer, and the sink is
// called only when the buffer is flushed or a write is larger than the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/byte_sink.h"
#include "engine/decimal.h"

namespace tabulink {

class BufferedWriter {
 public:
  // `sink` must outlive the writer; `buffer_size` is at least kLongestNumber.
  explicit BufferedWriter(ByteSink& sink, size_t buffer_size = size_t{1} << 20);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() <= capacity_ - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      WriteSlow(bytes);
    }
  }
  void Put(char c) {
    if (used_ == capacity_) Flush();
    buffer_[used_++] = c;
  }
  // Room for `size` bytes (at most the buffer's size) at the returned place; Wrote(n) then keeps
  // the n bytes written there.
  char* Space(size_t size) {
    if (capacity_ - used_ < size) Flush();
    return buffer_.get() + used_;
  }
  void Wrote(size_t size) { used_ += size; }
  // Writes `value` in decimal, no sign, no leading zeros.
  void WriteNumber(uint64_t value) {
    if (capacity_ - used_ < kLongestNumber) Flush();
    used_ += PutDecimal(buffer_.get() + used_, value);
  }
  // Writes the bytes of `value` (little-endian), as binary records do.
  void WriteU32(uint32_t value) {
    if (capacity_ - used_ < sizeof value) Flush();
    std::memcpy(buffer_.get() + used_, &value, sizeof value);
    used_ += sizeof value;
  }
  // Hands the buffered bytes to the sink.
  void Flush();
  // Flushes and gives the buffer's memory back, for a writer that is done: nothing may be written
  // after it.
  void ReleaseBuffer() {
    Flush();
    buffer_.reset();
    capacity_ = 0;
  }

 private:
  void WriteSlow(std::string_view bytes);

  ByteSink& sink_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t used_ = 0;
};

}  // namespace tabulink
