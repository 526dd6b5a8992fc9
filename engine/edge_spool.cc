// SPDX-License-Identifier: MIT
#include "engine/edge_spool.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/run_error.h"

namespace tabulink {
namespace {
// Reads spooled records back through one growable buffer, and copies a spool into another under
// new vertex numbers. Next has Ensure bring in the bytes, decodes the head and returns views into
// the buffer, which the following call may move or replace. Records cut short and numbers outside
// the maps end in the damaged-temporary error.
constexpr size_t kBlock = size_t{1} << 20;
}  // namespace

EdgeSpool::EdgeSpool() = default;

EdgeSpool::Reader::Reader(ByteSource& source)
    : source_(source), buffer_(new char[kBlock]), capacity_(kBlock) {}

EdgeSpool::Reader::~Reader() = default;

// Moves the unread bytes to the front, then reads behind them. On false the source has ended, but
// the bytes it did deliver stay readable from pos_.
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
    // Counted before pos_ is reset, so that position() stays the same across the move.
    passed_ += pos_;
    pos_ = 0;
    end_ = have;
    const size_t got = source_.Read(buffer_.get() + end_, capacity_ - end_);
    if (got == 0) return false;
    end_ += got;
  }
  return true;
}

// Seven bits a byte, lowest first: AC 02 gives 44 + (2 << 7) = 300. It never refills, so Next must
// have the whole head buffered.
uint64_t EdgeSpool::Reader::GetVarint() {
  uint64_t value = 0;
  for (int shift = 0; pos_ < end_ && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(buffer_[pos_++]);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
  throw RunError(ErrorKind::kDamagedTemporary);
}

bool EdgeSpool::Reader::Next(EdgeRecord& edge) {
  // Fewer than kLongestHead bytes are normal for the last records; only an empty buffer is the
  // end.
  if (end_ - pos_ < kLongestHead && !Ensure(kLongestHead) && pos_ == end_) return false;
  if (end_ - pos_ < 9) throw RunError(ErrorKind::kDamagedTemporary);
  std::memcpy(&edge.from, buffer_.get() + pos_, sizeof edge.from);
  std::memcpy(&edge.to, buffer_.get() + pos_ + 4, sizeof edge.to);
  pos_ += 8;
  const unsigned head = static_cast<unsigned char>(buffer_[pos_++]);
  uint64_t size = head & 0x1F;
  uint64_t value_size = 0;
  if (head < kLong) {
    edge.has_value = head >= kAllValue;
    // A value "5" with six bytes of information has head 0x47 (kSplit | 7), then a byte 1.
    if (head >= kSplit) {
      if (pos_ == end_) throw RunError(ErrorKind::kDamagedTemporary);
      value_size = static_cast<unsigned char>(buffer_[pos_++]);
    } else if (edge.has_value) {
      value_size = size;
    }
  } else {
    size = GetVarint();
    const uint64_t value = GetVarint();
    edge.has_value = value > 0;
    // A mark of 1 is a value that is present but empty.
    value_size = edge.has_value ? value - 1 : 0;
  }
  // A length that size_t cannot hold (on 32-bit systems) was never written.
  if (value_size > size || !std::in_range<size_t>(size)) {
    throw RunError(ErrorKind::kDamagedTemporary);
  }
  const auto length = static_cast<size_t>(size);
  const auto value_length = static_cast<size_t>(value_size);
  if (end_ - pos_ < length && !Ensure(length)) throw RunError(ErrorKind::kDamagedTemporary);
  // Taken only after Ensure, which may replace the buffer.
  const char* const text = buffer_.get() + pos_;
  edge.value = std::string_view(text, value_length);
  edge.info = std::string_view(text + value_length, length - value_length);
  pos_ += length;
  return true;
}

void EdgeSpool::AppendAll(EdgeSpool& chunk, const std::vector<uint32_t>& first_map,
                          const std::vector<uint32_t>* second_map) {
  const std::vector<uint32_t>& to_map = second_map != nullptr ? *second_map : first_map;
  Reader records = chunk.ReadBack();
  EdgeRecord edge;
  while (records.Next(edge)) {
    // Numbers start at 1; a 0 would wrap around in the index below.
    if (edge.from < 1 || edge.from > first_map.size() || edge.to < 1 || edge.to > to_map.size()) {
      throw RunError(ErrorKind::kDamagedTemporary);
    }
    edge.from = first_map[edge.from - 1];
    edge.to = to_map[edge.to - 1];
    Append(edge);
  }
}

}  // namespace tabulink
