// SPDX-License-Identifier: MIT
#include "engine/text_sources.h"

#include <algorithm>
#include <cstring>

namespace tabulink {

size_t StringSource::Read(char* buffer, size_t size) {
  // Once pos_ reaches the end, n is 0 and nothing more is handed out.
  const size_t n = std::min(size, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

size_t RangeSource::Read(char* buffer, size_t size) {
  if (at_ >= end_) return 0;
  // The minimum is taken in 64 bits, so the cast loses nothing where size_t is narrower.
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, end_ - at_));
  const size_t got = source_.ReadAt(at_, buffer, wanted);
  at_ += got;
  return got;
}

size_t ReplaySource::Read(char* buffer, size_t size) {
  if (!ahead_done_) {
    // With 5 bytes left ahead and room for 8, this returns 5; the next call goes on to rest_.
    if (const size_t n = ahead_.Read(buffer, size); n > 0) return n;
    ahead_done_ = true;
  }
  return rest_.Read(buffer, size);
}

}  // namespace tabulink
