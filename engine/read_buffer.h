// SPDX-License-Identifier: MIT
// The buffer mechanics of a reader: page-aligned blocks read from a byte source behind the bytes
// not parsed yet, and what a scan of those bytes found. The parser (TableReader) moves `pos` over
// the bytes in [pos, end) and calls Fill for more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/byte_source.h"
#include "engine/platform/page_memory.h"

namespace tabulink {

class ReadBuffer {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 20;

  // Reads from `source` in blocks of `block_size` bytes. With `exact_end_of_data`, whether a byte
  // 26 lies in the unread bytes is looked up exactly whenever a scan finds a CR or byte 26 (the CSV
  // rule, which keeps CRs in quoted text); else any CR counts as a possible byte 26.
  ReadBuffer(ByteSource& source, size_t block_size, bool exact_end_of_data);
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  // Moves the unread bytes [pos, end) in front of the next block (into a larger buffer when they
  // do not fit), reads one more block behind them and scans it. False, with nothing read, at the
  // end of the source. Every view into the buffer ends here.
  bool Fill();
  bool source_done() const { return source_done_; }
  // The bytes taken from the source so far.
  uint64_t bytes_taken() const { return taken_; }

  char* data = nullptr;
  size_t pos = 0;
  size_t end = 0;
  bool plain = false;        // no CR, no byte 26 in [pos, end)
  bool has_quotes = true;    // a double quote or apostrophe may lie in [pos, end)
  bool may_end_data = true;  // a byte 26 may lie in [pos, end)

 private:
  ByteSource& source_;
  // Page-aligned: [0, lead_) takes the unread rest of the last block, and every read fills
  // [lead_, lead_ + block_size_), so reads start on a page boundary (the kernel copies to an
  // aligned buffer much faster).
  size_t lead_;
  size_t block_size_;
  PageBlock block_;
  bool exact_end_of_data_;
  bool source_done_ = false;
  uint64_t taken_ = 0;
};

}  // namespace tabulink
