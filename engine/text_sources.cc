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

size_t RangeSource::Read(char* buffer, size_t size) {
  if (at_ >= end_) return 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, end_ - at_));
  const size_t got = source_.ReadAt(at_, buffer, wanted);
  at_ += got;
  return got;
}

size_t ReplaySource::Read(char* buffer, size_t size) {
  if (!ahead_done_) {
    if (const size_t n = ahead_.Read(buffer, size); n > 0) return n;
    ahead_done_ = true;
  }
  return rest_.Read(buffer, size);
}

void DecodingSource::ReadHead(size_t wanted) {
  char chunk[4];
  while (head_.size() < wanted) {
    const size_t n = raw_.Read(chunk, wanted - head_.size());
    if (n == 0) {
      raw_done_ = true;
      return;
    }
    head_.append(chunk, n);
  }
}

size_t DecodingSource::Read(char* buffer, size_t size) {
  if (size == 0) return 0;
  if (!started_) {
    started_ = true;
    ReadHead(3);
    if (head_.starts_with("\xEF\xBB\xBF")) {
      encoding_ = TextEncoding::kUtf8Bom;
      head_pos_ = 3;
    } else if (head_.starts_with("\xFF\xFE")) {
      encoding_ = TextEncoding::kUtf16Le;
      in_ = head_.substr(2);
      head_.clear();
    } else if (head_.starts_with("\xFE\xFF")) {
      encoding_ = TextEncoding::kUtf16Be;
      in_ = head_.substr(2);
      head_.clear();
    }
  }
  if (encoding_ == TextEncoding::kUtf16Le || encoding_ == TextEncoding::kUtf16Be) {
    return ReadUtf16(buffer, size);
  }
  if (head_pos_ < head_.size()) {
    const size_t n = std::min(size, head_.size() - head_pos_);
    std::memcpy(buffer, head_.data() + head_pos_, n);
    head_pos_ += n;
    return n;
  }
  if (raw_done_) return 0;
  return raw_.Read(buffer, size);
}

void DecodingSource::PutUtf8(uint32_t c) {
  if (c < 0x80) {
    out_ += static_cast<char>(c);
  } else if (c < 0x800) {
    out_ += static_cast<char>(0xC0 | (c >> 6));
    out_ += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out_ += static_cast<char>(0xE0 | (c >> 12));
    out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out_ += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out_ += static_cast<char>(0xF0 | (c >> 18));
    out_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out_ += static_cast<char>(0x80 | (c & 0x3F));
  }
}

size_t DecodingSource::ReadUtf16(char* buffer, size_t size) {
  constexpr uint32_t kReplacement = 0xFFFD;
  const bool little = encoding_ == TextEncoding::kUtf16Le;
  while (out_pos_ == out_.size()) {
    out_.clear();
    out_pos_ = 0;
    if (raw_done_ && in_.size() < 2) {
      // The end: a pending high surrogate or an odd last byte is a broken character.
      if (high_surrogate_ != 0 || !in_.empty()) PutUtf8(kReplacement);
      high_surrogate_ = 0;
      in_.clear();
      if (out_.empty()) return 0;
      break;
    }
    if (!raw_done_) {
      const size_t had = in_.size();
      in_.resize(had + 65536);
      const size_t n = raw_.Read(in_.data() + had, 65536);
      in_.resize(had + n);
      if (n == 0) raw_done_ = true;
    }
    size_t i = 0;
    for (; i + 1 < in_.size(); i += 2) {
      const uint32_t b0 = static_cast<unsigned char>(in_[i]);
      const uint32_t b1 = static_cast<unsigned char>(in_[i + 1]);
      const uint32_t unit = little ? (b0 | b1 << 8) : (b1 | b0 << 8);
      if (high_surrogate_ != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          PutUtf8(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
          high_surrogate_ = 0;
          continue;
        }
        PutUtf8(kReplacement);
        high_surrogate_ = 0;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_surrogate_ = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        PutUtf8(kReplacement);
      } else {
        PutUtf8(unit);
      }
    }
    in_.erase(0, i);
  }
  const size_t n = std::min(size, out_.size() - out_pos_);
  std::memcpy(buffer, out_.data() + out_pos_, n);
  out_pos_ += n;
  return n;
}

}  // namespace tabulink
