// SPDX-License-Identifier: MIT
#include "engine/edge_spool.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/run_error.h"

namespace tabulink {
namespace {
constexpr size_t kBlock = size_t{1} << 20;
constexpr size_t kLongestHead = 18;  // two numbers of 4 bytes and a varint of at most 10
}  // namespace

EdgeSpool::EdgeSpool() = default;

EdgeSpool::Reader::Reader(ByteSource& source)
    : source_(source), buffer_(new char[kBlock]), capacity_(kBlock) {}

EdgeSpool::Reader::~Reader() = default;

bool EdgeSpool::Reader::Ensure(size_t bytes) {
  while (end_ - pos_ < bytes) {
    const size_t have = end_ - pos_;
    if (capacity_ < bytes) {
      const size_t grown = std::max(bytes, capacity_ * 2);
      std::unique_ptr<char[]> bigger(new char[grown]);
      std::memcpy(bigger.get(), buffer_.get() + pos_, have);
      buffer_ = std::move(bigger);
      capacity_ = grown;
    } else if (pos_ != 0) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, have);
    }
    pos_ = 0;
    end_ = have;
    const size_t got = source_.Read(buffer_.get() + end_, capacity_ - end_);
    if (got == 0) return false;
    end_ += got;
  }
  return true;
}

uint64_t EdgeSpool::Reader::GetVarint() {
  uint64_t value = 0;
  for (int shift = 0; pos_ < end_ && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(buffer_[pos_++]);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
  throw RunError(ErrorKind::kDamagedTemporary);
}

bool EdgeSpool::Reader::Next(uint32_t& first, uint32_t& second, std::string_view& further_text) {
  if (end_ - pos_ < kLongestHead && !Ensure(kLongestHead) && pos_ == end_) return false;
  if (end_ - pos_ < 9) throw RunError(ErrorKind::kDamagedTemporary);
  std::memcpy(&first, buffer_.get() + pos_, sizeof first);
  std::memcpy(&second, buffer_.get() + pos_ + 4, sizeof second);
  pos_ += 8;
  uint64_t size = static_cast<unsigned char>(buffer_[pos_]);
  if (size < 0x80) {
    ++pos_;
  } else {
    size = GetVarint();
  }
  // A length that size_t cannot hold (on 32-bit systems) was never written.
  if (!std::in_range<size_t>(size)) throw RunError(ErrorKind::kDamagedTemporary);
  const auto length = static_cast<size_t>(size);
  if (end_ - pos_ < length && !Ensure(length)) throw RunError(ErrorKind::kDamagedTemporary);
  further_text = std::string_view(buffer_.get() + pos_, length);
  pos_ += length;
  return true;
}

}  // namespace tabulink
