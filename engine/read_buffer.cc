// SPDX-License-Identifier: MIT
#include "engine/read_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_scan.h"

namespace tabulink {
namespace {

// Below this size the unread rest of a block is scanned again after a refill; above it (a very long
// row) its earlier scan result is kept, so a long row is not scanned over and over.
constexpr size_t kRescanLimit = 4096;
constexpr char kEndOfData = 26;

size_t PageRound(size_t bytes) { return (std::max<size_t>(bytes, 1) + 4095) / 4096 * 4096; }

}  // namespace

ReadBuffer::ReadBuffer(ByteSource& source, size_t block_size, bool exact_end_of_data)
    : source_(source),
      lead_(PageRound(block_size)),
      block_size_(std::max<size_t>(block_size, 1)),
      block_(lead_ + block_size_),
      exact_end_of_data_(exact_end_of_data) {
  data = block_.get();
  pos = end = lead_;
}

bool ReadBuffer::Fill() {
  const size_t carry = end - pos;
  if (carry > lead_) {
    size_t lead = lead_;
    while (lead < carry) lead *= 2;
    PageBlock bigger(lead + block_size_);
    std::memcpy(bigger.get() + lead - carry, data + pos, carry);
    block_ = std::move(bigger);
    data = block_.get();
    lead_ = lead;
  } else if (carry > 0) {
    std::memmove(data + lead_ - carry, data + pos, carry);
  }
  pos = lead_ - carry;
  end = lead_;
  const size_t got = source_.Read(data + end, block_size_);
  if (got == 0) {
    source_done_ = true;
    return false;
  }
  taken_ += got;
  ByteScan scan = ScanBytes(data + end, got);
  if (carry > 0 && carry <= kRescanLimit) {
    const ByteScan old = ScanBytes(data + pos, carry);
    scan.has_cr_or_eof |= old.has_cr_or_eof;
    scan.has_quote |= old.has_quote;
  } else if (carry > 0) {
    scan.has_cr_or_eof |= !plain;
    scan.has_quote |= has_quotes;
  }
  plain = !scan.has_cr_or_eof;
  has_quotes = scan.has_quote;
  // The CSV scan looks for bytes 26 only where the buffer may hold one; CRs do not matter to it.
  if (!plain && exact_end_of_data_) {
    may_end_data = std::memchr(data + pos, kEndOfData, end + got - pos) != nullptr;
  } else {
    may_end_data = !plain;
  }
  end += got;
  return true;
}

}  // namespace tabulink
