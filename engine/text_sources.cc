// SPDX-License-Identifier: MIT
#include "engine/text_sources.h"

#include <algorithm>
#include <cstring>

namespace tabulink {

size_t StringSource::Read(char* buffer, size_t size) {
  const size_t n = std::min(size, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

size_t ReplaySource::Read(char* buffer, size_t size) {
  if (!ahead_done_) {
    if (const size_t n = ahead_.Read(buffer, size); n > 0) return n;
    ahead_done_ = true;
  }
  return rest_.Read(buffer, size);
}

}  // namespace tabulink
